#pragma once
// The strip at the top of the main view: the Game View, Scene View and
// Preview tabs, a tab for each open script, and the label of the mode that
// fills the area (a previewed Diagram, an interface document).

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_shell/main_window.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

void main_view_tabs(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state,
                    const MainWindow& window);

}  // namespace zuv_editor
