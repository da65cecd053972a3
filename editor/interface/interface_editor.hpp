#pragma once
// The interface editor's views over the open document (UiState's
// interface_editor): the central view that takes the main view from the
// scene while a document is open (its header line, its toolbar, then the
// source text or the canvas), the "Canvas", "Source" and "Save" row of the
// properties panel, and the panels the program registers for the main
// window's interface slots. Main thread only.

#include <memory>
#include <string_view>
#include <vector>

#include "zuv_editor_core/interface_document.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The theme's colours of the interface views (dark, light).
zuv_ui::Color32 interface_error_color();  // #ff8fa3, #c42b4b
zuv_ui::Color32 interface_body_color();   // #faf9fc, #1a1822

// The path with " *" while dirty, in strong text.
void interface_header(zuv_ui::Ui& ui, const InterfaceEditor& editor);
// "Canvas", "Source", "Live Preview", "Undo" (marked "interface_undo"),
// "Redo" and "Revert", acting at once.
void interface_toolbar(zuv_ui::Ui& ui, InterfaceEditor& editor);
// The source text in a code editor filling `size`; each frame that changes
// it is one undo step and parses it again.
void interface_source_view(zuv_ui::Ui& ui, InterfaceEditor& editor, zuv_ui::Vec2 size);
// "Canvas", "Source" and "Save" in a plain row.
void interface_tab_buttons(zuv_ui::Ui& ui, InterfaceEditor& editor, EditorState& state);
// The whole central view: header, toolbar, the error line, then the source
// or the canvas in the rest of the room.
void interface_central_view(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// The panels of the main window's "interface_canvas",
// "interface_hierarchy" and "interface_properties" slots.
std::vector<std::unique_ptr<Panel>> make_interface_panels();

}  // namespace zuv_editor
