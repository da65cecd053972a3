/*
 * Lays out small panel pieces around bodies that the caller passes in as PanelBody callbacks. Each
 * callback is tested before the call, so an empty one leaves its place blank while the rest of the
 * piece is still drawn.
 */
#include "zuv_editor_ui/cards.hpp"

#include <algorithm>

#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

void card_header(zuv_ui::Ui& ui, std::string_view caption, const PanelBody& button) {
    ui.horizontal([&](zuv_ui::Ui& row) {
        widgets::caps_label(row, caption);
        row.same_line();
        // The id comes from the caption, so equal buttons in two cards, such as two "+", stay
        // apart as long as the captions differ.
        row.with_id(zuv_ui::child_id("card_header", caption), [&](zuv_ui::Ui& inner) {
            if (button) button(inner);
        });
    });
}

void inspector_empty_state(zuv_ui::Ui& ui) {
    ui.label("Nothing selected", {.color = look::muted()});
    ui.label("Click an object in the viewport or the scene list.",
             {.size = 11.0f, .color = look::muted()});
}

void add_component_button(zuv_ui::Ui& ui, const PanelBody& contents) {
    look::menu_button(
        ui, "add_component_menu", "add_component_menu",
        [&](zuv_ui::Ui& ui) { return ui.button("+  Add component", {.color = look::accent()}); },
        [&](zuv_ui::Ui& ui) {
            if (contents) contents(ui);
        });
}

void assistant_body_layout(zuv_ui::Ui& ui, float height, const PanelBody& header,
                           const PanelBody& rest) {
    // A row: the header block, a separator line, and the rest beside it in
    // what is left of the width (below the header it would be out of view).
    ui.child("assistant_rows", {ui.available().x, height}, false, [&](zuv_ui::Ui& ui) {
        ui.child("assistant_header", {150.0f, height}, false, [&](zuv_ui::Ui& ui) {
            if (header) header(ui);
        });
        ui.same_line(8.0f);
        // Taken before the line is drawn, so the separator starts at the row's top; the skip then
        // moves the rest clear of it.
        const zuv_ui::Vec2 at = ui.cursor();
        ui.line(at, {at.x, at.y + height}, look::card_stroke());
        ui.skip(9.0f);
        // In a panel too narrow for the header and the gaps nothing may be left, so the width is
        // held at 1 or more.
        ui.child("assistant_rest", {std::max(1.0f, ui.available().x), height}, false,
                 [&](zuv_ui::Ui& ui) {
                     if (rest) rest(ui);
                 });
    });
}

}  // namespace zuv_editor
