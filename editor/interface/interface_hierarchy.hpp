#pragma once
// The left panel while an interface document is open: the "INTERFACE"
// caption, the element palette, "Remove selected" and the element tree,
// filtered by the hierarchy's search text (the Objects view's). Main
// thread only.

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

void interface_hierarchy_panel(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

}  // namespace zuv_editor
