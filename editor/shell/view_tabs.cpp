#include "zuv_editor_shell/view_tabs.hpp"

#include <fmt/format.h>

#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

namespace {

// One tab an open script, named by its file ("*" after it while it has
// unsaved changes) and showing its whole path on hover; a click shows it.
void script_tabs(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state) {
    for (std::size_t i = 0; i < state.script_tabs.size(); ++i) {
        const ScriptTab& tab = state.script_tabs[i];
        const std::size_t slash = tab.path.rfind('/');
        const std::string_view name = slash == std::string::npos
                                          ? std::string_view(tab.path)
                                          : std::string_view(tab.path).substr(slash + 1);
        const bool unsaved = tab.text != tab.saved_text;
        zuv_ui::Response r;
        ui.with_id(tab.path, [&](zuv_ui::Ui& ui) {
            r = ui.selectable(unsaved ? fmt::format("{} *", name) : std::string(name),
                              state.active_tab == i);
        });
        widgets::mark(ui, fmt::format("script_tab {}", tab.path));
        ui.hover_text(r, tab.path);
        ui.same_line();
        if (r.clicked) {
            state.active_tab = i;
            ui_state.game_keyboard_focus = false;
        }
    }
}

}  // namespace

void main_view_tabs(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state,
                    const MainWindow& window) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        // A tab's box reaches half the item spacing past its text: the
        // first one's would stand over the view's left edge.
        ui.skip(ui.context().style().item_spacing.x * 0.5f);
        // A shown script tab stands over every other mode.
        const bool script_shown = state.active_tab.has_value();
        const bool scene_mode = !script_shown && !ui_state.show_preview &&
                                !ui_state.interface_editor &&
                                ui_state.diagram_open_before_preview == 2;
        const zuv_ui::Response game =
            ui.selectable("Game View", scene_mode && state.game_view_active);
        widgets::mark(ui, "return_game_view");
        ui.hover_text(game, "What the game's camera sees");
        ui.same_line();
        const zuv_ui::Response scene =
            ui.selectable("Scene View", scene_mode && !state.game_view_active);
        widgets::mark(ui, "scene_view");
        ui.hover_text(scene, "The editor: free camera, selection and gizmos (also while playing)");
        ui.same_line();
        // Both tabs are drawn before either acts; Game View acts first.
        if (game.clicked) return_to_scene(ui_state, state, true);
        if (scene.clicked) return_to_scene(ui_state, state, false);

        bool preview_clicked = false;
        ui.disabled(state.playing, [&](zuv_ui::Ui& ui) {
            preview_clicked =
                ui.selectable("Preview", !script_shown && ui_state.show_preview).clicked;
            widgets::mark(ui, "open_preview");
        });
        ui.same_line();
        if (preview_clicked) state.active_tab.reset();
        if (preview_clicked && !ui_state.show_preview) {
            // The last previewed asset comes back while it is still a file;
            // else the Preview shows its empty state.
            const bool reopen = window.links.preview_asset && ui_state.preview_path &&
                                state.project &&
                                state.project->resources.is_file(*ui_state.preview_path);
            if (reopen) {
                const std::string path = *ui_state.preview_path;
                window.links.preview_asset(state, ui_state, path);
            } else {
                ui_state.game_keyboard_focus = false;
                ui_state.show_preview = true;
            }
        }
        if (!script_shown && window.links.script_tab) window.links.script_tab(ui, state, ui_state);
        script_tabs(ui, ui_state, state);
        // A shown script's own tab says what fills the area.
        if (!script_shown && ui_state.diagram_open_before_preview != 2) {
            ui.label("Diagram View");
        } else if (!script_shown && !ui_state.show_preview && ui_state.interface_editor) {
            ui.label("Interface");
        }
        if (window.links.cinematic_menu && state.circuits.has("zuv.cinematics")) {
            ui.same_line();
            ui.with_id("cinematic_menu_area",
                       [&](zuv_ui::Ui& ui) { window.links.cinematic_menu(ui, state, ui_state); });
        }
    });
}

}  // namespace zuv_editor
