/*
 * Lays out fixed pieces of several panels and menus: the functions set the grids, gaps, scrolling
 * and buttons, and the caller's content fills them. Nothing is kept between calls; clicks go back
 * through the caller's flags.
 */
#include "zuv_editor_ui/panel_containers.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor::containers {

namespace new_project {
void form_area(zuv_ui::Ui& ui, const Content& template_picker, const Content& form_rows) {
    ui.group_frame(template_picker);
    ui.space(8);
    ui.grid("new_project_fields", 2, {12, 8}, form_rows);
}
}  // namespace new_project

namespace shortcuts {
void table(zuv_ui::Ui& ui, const Content& rows) {
    ui.grid("shortcuts_table", 2, {30, 6}, rows);
}
}  // namespace shortcuts

namespace hook_host {
float section_gap(float space) {
    // Rounds to the nearest 1/32, so 5.3 gives 170 / 32 = 5.3125.
    return std::round(space * 32.0f) / 32.0f;
}
void spaced_section(zuv_ui::Ui& ui, float space, const Content& section_body) {
    ui.space(section_gap(space));
    ui.group(section_body);
}
}  // namespace hook_host

namespace shell_menu {
void scrolling_body(zuv_ui::Ui& ui, float max_height, const Content& items) {
    // The menu takes its whole room, so short items do not narrow it.
    ui.label_in({std::max(ui.available().x, 64.0f), 0.0f}, "");
    // A max_height below 64, even zero or negative, still gives a 64 high list.
    ui.scroll_area("shell_menu_items", std::max(max_height, 64.0f), true, items);
}
}  // namespace shell_menu

namespace new_asset {
// A click sets its flag to true and nothing here clears it, so the caller must reset both.
void button_row(zuv_ui::Ui& ui, bool& create_requested, bool& cancel_requested) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        if (widgets::title_with_note(ui, "Create", std::nullopt).clicked) create_requested = true;
        widgets::mark(ui, "new_asset_create");
        ui.same_line();
        if (widgets::tinted_button(ui, "Cancel").clicked) cancel_requested = true;
        widgets::mark(ui, "new_asset_cancel");
    });
}

// Adds up what button_row places side by side; a changed label or button there must be changed
// here too.
float button_row_width(zuv_ui::Ui& ui) {
    return widgets::title_with_note_width(ui, "Create", std::nullopt) + ui.item_spacing().x +
           widgets::tinted_button_width(ui, "Cancel");
}
}  // namespace new_asset

}  // namespace zuv_editor::containers
