#include "zuv_editor_shell/view_tabs.hpp"

#include <optional>

#include <fmt/format.h>

#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

MainViewTab shown_main_view_tab(const UiState& ui_state, const EditorState& state) {
    // A shown script tab stands over every other body, but for the game's
    // own picture while it plays.
    if (state.active_tab && !state.playing) return MainViewTab::script;
    if (ui_state.diagram_open_before_preview != 2) return MainViewTab::diagram;
    if (ui_state.preview || ui_state.show_preview) return MainViewTab::preview;
    if (ui_state.interface_editor && !state.playing) return MainViewTab::interface;
    return state.game_view_active ? MainViewTab::game_view : MainViewTab::scene_view;
}

namespace {

// One tab an open script, named by its file ("*" after it while it has
// unsaved changes) and showing its whole path on hover; a click shows it,
// a click with the close gesture's button closes it.
void script_tabs(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state, MainViewTab shown) {
    const zuv_ui::PointerButton close_button =
        widgets::pointer_button(state.controls.gestures.close_script_tab);
    std::optional<std::size_t> closing;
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
                              shown == MainViewTab::script && state.active_tab == i);
        });
        const bool close = ui.clicked_with(close_button);
        widgets::mark(ui, fmt::format("script_tab {}", tab.path));
        ui.hover_text(r, tab.path);
        ui.same_line();
        if (close) {
            closing = i;
        } else if (r.clicked) {
            state.active_tab = i;
            ui_state.game_keyboard_focus = false;
        }
    }
    // After the strip: the rest of its tabs were drawn from the list as
    // it stood.
    if (closing) state.close_script_tab(*closing);
}

}  // namespace

void main_view_tabs(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state,
                    const MainWindow& window) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        // A tab's box reaches half the item spacing past its text: the
        // first one's would stand over the view's left edge.
        ui.skip(ui.context().style().item_spacing.x * 0.5f);
        const MainViewTab shown = shown_main_view_tab(ui_state, state);
        const zuv_ui::Response game = ui.selectable("Game View", shown == MainViewTab::game_view);
        widgets::mark(ui, "return_game_view");
        ui.hover_text(game, "What the game's camera sees");
        ui.same_line();
        const zuv_ui::Response scene =
            ui.selectable("Scene View", shown == MainViewTab::scene_view);
        widgets::mark(ui, "scene_view");
        ui.hover_text(scene, "The editor: free camera, selection and gizmos (also while playing)");
        ui.same_line();
        // Both tabs are drawn before either acts; Game View acts first.
        // While playing, the open interface stays, drawn over either.
        const auto show_scene = [&](bool game_camera) {
            if (state.playing && ui_state.interface_editor) {
                state.game_view_active = game_camera;
                state.active_tab.reset();
            } else {
                return_to_scene(ui_state, state, game_camera);
            }
        };
        if (game.clicked) show_scene(true);
        if (scene.clicked) show_scene(false);

        bool preview_clicked = false;
        ui.disabled(state.playing, [&](zuv_ui::Ui& ui) {
            preview_clicked = ui.selectable("Preview", shown == MainViewTab::preview).clicked;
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
        if (shown != MainViewTab::script && window.links.script_tab)
            window.links.script_tab(ui, state, ui_state);
        script_tabs(ui, ui_state, state, shown);
        // The tab of the mode that fills the area, highlighted while it
        // shows.
        if (shown == MainViewTab::diagram) {
            ui.selectable("Diagram View", true);
        } else if (shown != MainViewTab::script && !ui_state.show_preview &&
                   ui_state.interface_editor) {
            ui.selectable("Interface", shown == MainViewTab::interface);
        }
        if (window.links.cinematic_menu && state.circuits.has("zuv.cinematics")) {
            ui.same_line();
            ui.with_id("cinematic_menu_area",
                       [&](zuv_ui::Ui& ui) { window.links.cinematic_menu(ui, state, ui_state); });
        }
    });
}

}  // namespace zuv_editor
