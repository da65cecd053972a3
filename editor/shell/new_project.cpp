/*
 * Draws the form that sets up a new project and turns what the user did in it into requests, or
 * into closing the form. Each frame new_project_body lays out the fields, which edit the
 * NewProjectWizard in place, then checks the edited values and hands the result to the buttons.
 * Buttons that leave the form only fill wizard.outcome; take_new_project_outcome empties that slot
 * once drawing is over. The order matters because cancel and close destroy the wizard, to which
 * the drawing code holds references. The modal and the dialog panel share the body and differ in
 * how they notice a dismissal.
 */
#include "zuv_editor_shell/new_project.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/panel_containers.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

namespace {

using zuv_ui::Ui;

// The picker's order: the starters first, the empty ones last.
constexpr std::array<ProjectTemplate, kProjectTemplateCount> kPickerOrder = {
    ProjectTemplate::Starter3d, ProjectTemplate::Explorer3d, ProjectTemplate::DiagramStarter,
    ProjectTemplate::Starter2d, ProjectTemplate::Empty3d,    ProjectTemplate::Empty2d};

// About what the grid's caption column takes, for the fields' widths.
constexpr float kCaptionColumn = 150.0f;

// A darker red on the light theme and a paler one otherwise, to keep contrast with the background.
// It is asked for on each call, so it follows a theme change.
zuv_ui::Color32 error_color() {
    return theme::is_light() ? zuv_ui::rgb(196, 43, 75) : zuv_ui::rgb(255, 143, 163);
}

// The enum's numeric value is the index into the icon, name and description tables, so those must
// keep the enum's order, not that of kPickerOrder.
std::size_t index_of(ProjectTemplate kind) {
    return static_cast<std::size_t>(kind);
}

void template_picker(Ui& ui, NewProjectWizard& wizard, float width) {
    ui.label("Template", {.family = kInterSemiBold});
    // A row that wraps: a button goes to the next line when it would pass
    // the right edge.
    const float right = ui.cursor().x + width;
    const float padding = ui.context().style().button_padding.x * 2;
    const float spacing = ui.context().style().item_spacing.x;
    bool first = true;
    for (const ProjectTemplate kind : kPickerOrder) {
        const std::string caption =
            fmt::format("{} {}", kTemplateIcons[index_of(kind)], kTemplateNames[index_of(kind)]);
        // The button's own width, which hides the parameter inside the loop; `right` was worked
        // out from the parameter beforehand, and the description below uses the parameter again.
        const float width = ui.measure(caption).x + padding;
        // `first` keeps the first button from moving up beside the "Template" label. For the
        // others, with `right` at 560, the last button ending at 400 and a spacing of 8, a button
        // 150 wide ends at 558 and stays on the line, while one 160 wide would end at 568 and
        // wraps.
        if (!first && ui.last_rect().max.x + spacing + width <= right) ui.same_line();
        first = false;
        const zuv_ui::Response button =
            ui.selectable(caption, wizard.choices.template_kind == kind);
        // Marked by enum value rather than by place in the row, so reordering kPickerOrder leaves
        // the marks as they are.
        widgets::mark(ui, fmt::format("template {}", index_of(kind)));
        if (button.clicked) wizard.choose_template(kind);
    }
    // Looked up after the loop, so a choice made by a click in this frame is already taken into
    // account.
    const zuv_ui::TextRun description{
        kTemplateDescriptions[index_of(wizard.choices.template_kind)]};
    ui.text({&description, 1}, width);
}

// A caption in the grid's first column and the value cell after it.
void field_row(Ui& ui, std::string_view caption, const std::function<void(Ui&)>& cell) {
    ui.table_row();
    ui.table_cell(0);
    ui.label(caption);
    ui.table_cell(1);
    ui.horizontal(cell);
}

// The text field of a row whose cell ends with `button`, so that the row
// fills `width`. The window sizes itself to its content, so widths come
// from the body's width rather than from the room left.
float field_width(Ui& ui, float width, std::string_view button) {
    // Style padding counts on both sides of the button. For a width of 562, a button text of 90
    // and a padding of 16 in total, the field gets 562 - 150 - 90 - 16 - 36 = 270. In a narrow
    // window the floor of 80 wins, and the row may then be wider than `width`.
    const float padding = ui.context().style().button_padding.x * 2;
    // 12 between field and button, 24 for the scroll bar.
    return std::max(80.0f, width - kCaptionColumn - ui.measure(button).x - padding - 36.0f);
}

// Where the name row ends, its field, the spacing and its button: the
// width the other rows' value cells keep to.
float name_row_width(Ui& ui, float width) {
    // Has to match the button caption in the "Project name" row, or the rows no longer end at the
    // same place.
    constexpr std::string_view kButton = "Suggest name";
    const zuv_ui::Style& style = ui.context().style();
    // The button's share, subtracted in field_width, is added back here. Unless the floor of 80
    // applies, a width of 562 with a spacing of 8 gives 562 - 150 - 36 + 8 = 384, whatever the
    // caption's length.
    return field_width(ui, width, kButton) + style.item_spacing.x + ui.measure(kButton).x +
           style.button_padding.x * 2;
}

// Each of the two size fields around the "×" between them: halves of the
// name row's width, so that both fit the row at one width.
float size_field_width(Ui& ui, float width) {
    // Taken twice below, once for each side of the "×". A row of 384 with a sign 8 wide and a
    // spacing of 8 leaves (384 - 8 - 16) / 2 = 180 for each field.
    const float spacing = ui.context().style().item_spacing.x;
    return (name_row_width(ui, width) - ui.measure("\u00d7").x - spacing * 2) * 0.5f;
}

// For the kinds that carry no data: folder and choices keep their defaults. The slot is
// overwritten, so the last control to report in a frame wins.
void outcome(NewProjectWizard& wizard, NewProjectOutcome::Kind kind) {
    NewProjectOutcome taken;
    taken.kind = kind;
    wizard.outcome = std::move(taken);
}

}  // namespace

void open_new_project_wizard(UiState& ui_state) {
    ui_state.new_project_wizard =
        NewProjectWizard::for_parent(default_projects_folder(home_folder()));
}

void new_project_fields(Ui& ui, NewProjectWizard& wizard, float width) {
    // Both lambdas refer to this call's parameters, so they are valid only while form_area runs.
    const auto picker = [&](Ui& ui) { template_picker(ui, wizard, width - 12.0f); };
    containers::new_project::form_area(ui, picker, [&](Ui& ui) {
        field_row(ui, "Project name", [&](Ui& ui) {
            if (ui.text_edit("project_name", wizard.choices.name,
                             field_width(ui, width, "Suggest name"))
                    .changed)
                wizard.follow_name();
            widgets::mark(ui, "project_name");
            ui.same_line();
            if (ui.button("Suggest name").clicked) wizard.suggest_name();
            widgets::mark(ui, "suggest_name");
        });
        field_row(ui, "Parent folder", [&](Ui& ui) {
            if (ui.text_edit("parent_folder", wizard.parent_folder,
                             field_width(ui, width, "Browse\u2026"))
                    .changed)
                wizard.follow_name();
            widgets::mark(ui, "parent_folder");
            ui.same_line();
            if (ui.button("Browse\u2026").clicked)
                outcome(wizard, NewProjectOutcome::Kind::browse_parent);
            widgets::mark(ui, "browse_parent");
        });
        field_row(ui, "Project folder name", [&](Ui& ui) {
            // Typing a folder name cuts its link to the project name, so that later edits of the
            // name can leave it alone.
            if (ui.text_edit("folder_name", wizard.folder_name,
                             field_width(ui, width, "Suggest folder"))
                    .changed)
                wizard.folder_follows_name = false;
            widgets::mark(ui, "folder_name");
            ui.same_line();
            if (ui.button("Suggest folder").clicked) {
                // Set before follow_name, so that this call already runs with the link restored
                // instead of waiting for the next edit of the name or parent.
                wizard.folder_follows_name = true;
                wizard.follow_name();
            }
            widgets::mark(ui, "suggest_folder");
        });
        field_row(ui, "Game window", [&](Ui& ui) {
            const float size_width = size_field_width(ui, width);
            // Width and height have separate ranges and no ratio between them is enforced here.
            widgets::drag_number_suffix(widgets::drag_number(wizard.choices.window_width), " px")
                .range(320, 7680)
                .width(size_width)
                .show(ui, "window_width");
            widgets::mark(ui, "window_width");
            ui.same_line();
            ui.label("\u00d7");
            ui.same_line();
            widgets::drag_number_suffix(widgets::drag_number(wizard.choices.window_height), " px")
                .range(240, 4320)
                .width(size_width)
                .show(ui, "window_height");
            widgets::mark(ui, "window_height");
        });
        field_row(ui, "Physics", [&](Ui& ui) {
            ui.checkbox("Simulate rigid bodies", wizard.choices.simulate_rigid_bodies);
            widgets::mark(ui, "simulate_rigid_bodies");
        });
    });
}

void new_project_buttons(Ui& ui, NewProjectWizard& wizard,
                         const zuv_base::Result<std::filesystem::path>& target) {
    ui.disabled(!target, [&](Ui& ui) {
        const zuv_ui::Response create =
            widgets::title_with_note(ui, "Create Project", std::nullopt);
        widgets::mark(ui, "create_project");
        // Testing `target` again guards the dereference below without relying on how a disabled
        // button reports clicks. Folder and choices are copied into the outcome, so later edits in
        // the form do not alter a request already made.
        if (create.clicked && target)
            wizard.outcome = NewProjectOutcome{.kind = NewProjectOutcome::Kind::create,
                                               .folder = *target,
                                               .choices = wizard.choices};
    });
    // Outside the disabled block, so that the form can be cancelled while its fields are invalid.
    ui.same_line();
    if (ui.button("Cancel").clicked) outcome(wizard, NewProjectOutcome::Kind::cancel);
    widgets::mark(ui, "cancel_project");
}

void new_project_body(Ui& ui, NewProjectWizard& wizard, zuv_ui::Vec2 screen) {
    // At most 562 wide: a screen 1200 wide gives 590 - 28, one 400 wide gives 372.
    const float width = std::min(screen.x, 590.0f) - 28.0f;
    ui.group([&](Ui& ui) {
        // The body's width: the window sizes itself to what it holds, and
        // the scroll area below takes the width it finds.
        ui.label_in({width, 1}, "");
        ui.label("New Project", {.family = kInterSemiBold, .size = 20});
        ui.label("Choose a template and where Zuv should create the project.");
        ui.space(10);
        // The heading, the check line and the buttons stay outside the scroll area and have to fit
        // in the 230 held back. A screen 800 high gives the form 570; below 330 the height stays
        // at 100.
        ui.scroll_area("new_project_form", std::max(screen.y - 230.0f, 100.0f), true,
                       [&](Ui& ui) { new_project_fields(ui, wizard, width); });
        // Runs after the fields, so it sees this frame's edits. The same result feeds the line
        // shown and the Create button, so the two cannot disagree.
        const zuv_base::Result<std::filesystem::path> target = check_new_project(wizard);
        const std::string line =
            target ? fmt::format("Creates {}", target->string()) : target.error().message();
        const zuv_ui::TextRun check{
            line, {.color = target ? std::optional<zuv_ui::Color32>() : error_color()}};
        ui.text({&check, 1}, width);
        widgets::mark(ui, "new_project_check");
        // Separate from the check: an earlier attempt may have failed although the target passes
        // now, so both messages can show at once.
        if (wizard.error) {
            ui.label(*wizard.error, {.color = error_color()});
            widgets::mark(ui, "new_project_error");
        }
        ui.space(8);
        ui.horizontal([&](Ui& ui) { new_project_buttons(ui, wizard, target); });
    });
}

void take_new_project_outcome(UiState& ui_state) {
    if (!ui_state.new_project_wizard || !ui_state.new_project_wizard->outcome) return;
    NewProjectWizard& wizard = *ui_state.new_project_wizard;
    // The slot is emptied before anything is done, so the outcome is not served again next frame,
    // and `taken` is a value of its own that does not depend on the wizard.
    const NewProjectOutcome taken = *std::exchange(wizard.outcome, std::nullopt);
    switch (taken.kind) {
        case NewProjectOutcome::Kind::create:
            std::erase_if(ui_state.pending_requests, [](const DialogRequest& request) {
                return std::holds_alternative<dialog_request::CreateProject>(request);
            });
            ui_state.pending_requests.emplace_back(
                dialog_request::CreateProject{taken.folder, taken.choices});
            break;
        case NewProjectOutcome::Kind::browse_parent:
            ui_state.pending_requests.emplace_back(dialog_request::ChooseProjectParent{});
            break;
        case NewProjectOutcome::Kind::cancel:
        case NewProjectOutcome::Kind::close:
            // The reference `wizard` dangles from here on; nothing after the switch may use it.
            ui_state.new_project_wizard.reset();
            break;
    }
}

void new_project_modal(Ui& ui, EditorState&, UiState& ui_state) {
    if (!ui_state.new_project_wizard) return;
    bool open = true;
    const zuv_ui::Ui::ModalLook frame{.padding = 24.0f,
                                      .rounding = 10.0f,
                                      .stroke = 1.0f,
                                      .stroke_color = look::card_stroke(),
                                      .fill = look::modal_fill()};
    const zuv_ui::Vec2 screen = ui.context().input().screen_size;
    ui.modal("New Project##new_project_wizard", open, frame,
             [&](Ui& ui) { new_project_body(ui, *ui_state.new_project_wizard, screen); });
    // Comes after the body, so a dismissal replaces the outcome of a button clicked in the same
    // frame.
    if (!open && ui_state.new_project_wizard)
        outcome(*ui_state.new_project_wizard, NewProjectOutcome::Kind::close);
    // Only once the modal has returned, since its content works on the wizard that this call may
    // destroy.
    take_new_project_outcome(ui_state);
}

void NewProjectDialog::draw(EditorState&, UiState& ui_state, Ui& ui) {
    if (!ui_state.new_project_wizard) return;
    NewProjectWizard& wizard = *ui_state.new_project_wizard;
    new_project_body(ui, wizard, ui.context().input().screen_size);
    // Takes the place of the modal's `open` flag, and likewise overrides a button's outcome from
    // the same frame.
    if (ui.key_pressed("Escape", false)) outcome(wizard, NewProjectOutcome::Kind::close);
    take_new_project_outcome(ui_state);
}

}  // namespace zuv_editor
