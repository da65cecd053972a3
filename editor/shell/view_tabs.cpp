#include "zuv_editor_shell/view_tabs.hpp"

#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

MainViewTab shown_main_view_tab(const UiState& ui_state, const EditorState& state) {
    if (ui_state.diagram_open_before_preview != 2) return MainViewTab::diagram;
    if (ui_state.preview || ui_state.show_preview) return MainViewTab::preview;
    if (ui_state.interface_editor && !state.playing) return MainViewTab::interface;
    return state.game_view_active ? MainViewTab::game_view : MainViewTab::scene_view;
}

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
        if (window.links.script_tab) window.links.script_tab(ui, state, ui_state);
        // The tab of the mode that fills the area, highlighted while it
        // shows.
        if (shown == MainViewTab::diagram) {
            ui.selectable("Diagram View", true);
        } else if (!ui_state.show_preview && ui_state.interface_editor) {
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
