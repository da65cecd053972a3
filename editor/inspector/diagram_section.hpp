#pragma once
// The Diagram section: which Diagram file the object runs, and the button
// that shows or hides the Diagram view, naming its key binding.

#include <span>
#include <string>

#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// The project's Diagram files ("zdiagram", compared without regard to
// case), in the asset list's order and their own case.
std::vector<std::string> diagram_assets(std::span<const std::string> assets);

// "Open Diagram view (7)" while the view is hidden, else "Hide Diagram
// view (7)", with the binding's text taken from `controls`.
std::string diagram_button_text(bool view_shown, const Controls& controls);

// The "Graph" choice over `graph` (the frame's copy) and the view button.
// While the view is hidden the button opens `graph` through the links'
// open_diagram, and is disabled while that link is empty; while it is
// shown it hides the view.
void diagram_body(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, std::string& graph,
                  std::span<const std::string> diagram_list, const AreaLinks& links);

}  // namespace zuv_editor::inspector
