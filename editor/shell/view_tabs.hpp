#pragma once
// The strip at the top of the main view: the Game View, Scene View and
// Preview tabs, and the label of the mode that fills the area (a previewed
// Diagram, an interface document).

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_shell/main_window.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

void main_view_tabs(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state,
                    const MainWindow& window);

// Back to the scene looking through the game's camera (true) or the
// editor's: the interface document and the preview are closed, a Diagram
// shown by a preview goes back to where the Diagram view was.
void return_to_scene(UiState& ui_state, EditorState& state, bool game_camera);

// Closes the asset preview: the Preview tab left, its sound stopped, the
// Diagram view's remembered state restored.
void close_preview(UiState& ui_state, EditorState& state);

}  // namespace zuv_editor
