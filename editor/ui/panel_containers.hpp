#pragma once
// The containers some windows open around their own content: the New
// Project form's frame and grid, the Shortcuts window's table, a Hook
// panel section's body, a scrolling menu of the window shell, and the
// New-asset dialog's button row. Each opens its container with fixed
// settings and runs the caller's content inside; none keeps state. They
// stand in their own namespace: their windows' names are taken nearby
// (`shortcuts()` lists the editor's shortcuts).

#include <functional>

#include "zuv_ui/ui.hpp"

namespace zuv_editor::containers {

using Content = std::function<void(zuv_ui::Ui&)>;

namespace new_project {
// The template picker in a group frame, 8 points, then the form rows in
// the grid "new_project_fields" of 2 columns, 12 across and 8 down.
void form_area(zuv_ui::Ui& ui, const Content& template_picker, const Content& form_rows);
}  // namespace new_project

namespace shortcuts {
// The rows in a grid of 2 columns, 30 across and 6 down.
void table(zuv_ui::Ui& ui, const Content& rows);
}  // namespace shortcuts

namespace hook_host {
// The vertical gap, `space` rounded to the nearest 1/32 point.
float section_gap(float space);
// The gap, then the body in a nested top-down area.
void spaced_section(zuv_ui::Ui& ui, float space, const Content& section_body);
}  // namespace hook_host

namespace shell_menu {
// The menu as wide as its room, its items in a scroll area at most
// `max_height` high (at least 64 x 64 once scrolled).
void scrolling_body(zuv_ui::Ui& ui, float max_height, const Content& items);
}  // namespace shell_menu

namespace new_asset {
// The accent "Create" (marked "new_asset_create") and "Cancel": a click
// sets its request; the dialog acts on them after the row.
void button_row(zuv_ui::Ui& ui, bool& create_requested, bool& cancel_requested);
// The row's width, known before it is drawn.
float button_row_width(zuv_ui::Ui& ui);
}  // namespace new_asset

}  // namespace zuv_editor::containers
