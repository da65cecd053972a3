#pragma once
// The New Project wizard's window: the template picker, the fields, the
// line that says where the project will be made (or what is wrong) and the
// Create/Cancel row. One body serves the main window's modal and the
// wizard's own dialog window. The controls write the wizard's outcome
// slot; after drawing, the outcome is turned into the frame's requests:
// Create queues one CreateProject (served after the frame; success closes
// the wizard, failure writes its error), Browse… queues the parent folder
// dialog, Cancel and dismissing close it. Main thread only.

#include <string_view>

#include "zuv_editor_core/new_project.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// Opens the wizard with its defaults for the default projects folder,
// replacing an open one.
void open_new_project_wizard(UiState& ui_state);

// The wizard's body for one frame in a window of `screen` points.
void new_project_body(zuv_ui::Ui& ui, NewProjectWizard& wizard, zuv_ui::Vec2 screen);
// The template block and the fields grid, `width` points wide.
void new_project_fields(zuv_ui::Ui& ui, NewProjectWizard& wizard, float width);
// "Create Project" (only with a checked target) and "Cancel".
void new_project_buttons(zuv_ui::Ui& ui, NewProjectWizard& wizard,
                         const zuv_base::Result<std::filesystem::path>& target);

// Turns the outcome the wizard's controls left into requests and clears
// it. A new CreateProject replaces one still waiting.
void take_new_project_outcome(UiState& ui_state);

// The wizard as a modal of the main window (ModalWindow::new_project),
// with the identifier "new_project_wizard"; Escape or a click outside
// dismisses it.
void new_project_modal(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// The wizard as the content of its dialog window; Escape dismisses it.
class NewProjectDialog final : public Panel {
  public:
    std::string_view title() const override { return "New Project"; }
    std::string_view id() const override { return "new_project_wizard"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;
};

}  // namespace zuv_editor
