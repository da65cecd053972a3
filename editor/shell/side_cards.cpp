/*
 * Draws the framed cards around the editor's side panels and views, and the small controls that go
 * with them. The contents come from the caller as PanelBody callbacks; an empty one leaves its
 * place blank. What the user does goes back through the references passed in, such as the dock's
 * tab, the clear request, the list of object actions and the overlay's open flag, and the caller
 * acts on them.
 */
#include "zuv_editor_shell/side_cards.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/panel_containers.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

void card_frame(zuv_ui::Ui& ui, std::string_view id, Margins m, const PanelBody& body) {
    // Position and room are read before the cursor moves, since the frame covers the whole
    // remaining room and only the body is inset.
    const zuv_ui::Vec2 at = ui.cursor();
    const zuv_ui::Vec2 room = ui.available();
    const zuv_ui::Rect rect = zuv_ui::Rect::from_min_size(at, room);
    ui.fill_rect(rect, look::card_fill(), 8.0f);
    ui.stroke_rect(rect, look::card_stroke(), 8.0f, 1.0f);
    ui.set_cursor({at.x + m.left, at.y + m.top});
    // Margins wider than the room would give a negative size, so each side is kept at 1 point or
    // more: 300 points with 12 on either side leave 276, while 20 points leave 1 instead of -4.
    const zuv_ui::Vec2 inner{std::max(1.0f, room.x - m.left - m.right),
                             std::max(1.0f, room.y - m.top - m.bottom)};
    ui.child(id, inner, false, [&](zuv_ui::Ui& ui) {
        if (body) body(ui);
    });
}

void side_panel_card(zuv_ui::Ui& ui, std::string_view id, const PanelBody& body) {
    card_frame(ui, id, {12, 12, 12, 12}, body);
}

void left_card_body(zuv_ui::Ui& ui, UiState& ui_state, const SideBodies& bodies) {
    // While the interface editor is on, its hierarchy takes the place of the objects under the
    // same tab and the same open flag; right_card_body swaps the inspector by the same switch.
    const PanelBody& objects =
        ui_state.interface_editor ? bodies.interface_hierarchy : bodies.objects;
    const auto draw = [&](const PanelBody& body) {
        if (body) body(ui);
    };
    if (ui_state.objects_open && ui_state.assets_open) {
        // The tabs come before the body is chosen, so a click shows the other panel in the same
        // frame. With only one panel open there are no tabs, and the remembered tab is left
        // unread.
        dock_tabs(ui, ui_state.left_dock_tab);
        ui.separator();
        draw(ui_state.left_dock_tab == 1 ? bodies.assets : objects);
    } else if (ui_state.objects_open) {
        draw(objects);
    } else if (ui_state.assets_open) {
        draw(bodies.assets);
    }
}

void right_card_body(zuv_ui::Ui& ui, const UiState& ui_state, const SideBodies& bodies) {
    const PanelBody& body =
        ui_state.interface_editor ? bodies.interface_properties : bodies.inspector;
    if (body) body(ui);
}

void dock_tabs(zuv_ui::Ui& ui, std::uint8_t& tab) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        if (ui.selectable("Objects", tab == 0).clicked) tab = 0;
        widgets::mark(ui, "objects_tab");
        // Something dragged over the tab opens the hierarchy, where it can
        // be dropped on an object.
        const bool object_over = ui.drop_target(widgets::kObjectPayload).hovered;
        // Both payloads are asked about before the test, so the || below cannot skip one of the
        // calls. Hovering alone switches the tab, without a drop, and both questions must come
        // before the Assets tab is drawn to concern the Objects one.
        const bool asset_over = ui.drop_target(widgets::kAssetPayload).hovered;
        if (object_over || asset_over) tab = 0;
        ui.same_line();
        if (ui.selectable("Assets", tab == 1).clicked) tab = 1;
        widgets::mark(ui, "assets_tab");
    });
}

void view_frame_assistant(zuv_ui::Ui& ui, const PanelBody& body) {
    card_frame(ui, "assistant_frame", {14, 14, 10, 10}, body);
}
void view_frame_diagram(zuv_ui::Ui& ui, const PanelBody& body) {
    card_frame(ui, "diagram_frame", {12, 12, 10, 10}, body);
}
void view_frame_console(zuv_ui::Ui& ui, const PanelBody& body) {
    card_frame(ui, "console_frame", {14, 14, 10, 10}, body);
}

// Only ever raises the flag; whoever clears the console has to lower it again.
void console_clear_button(zuv_ui::Ui& ui, bool& clear_requested) {
    if (ui.button("Clear", {.size = 11.0f, .color = look::muted()}, {.frame = false}).clicked)
        clear_requested = true;
    widgets::mark(ui, "console_clear");
}

void objects_add_area(zuv_ui::Ui& ui, bool playing, std::vector<ObjectAction>& actions) {
    add_object_button(ui, !playing, actions);
}

// Leaves 170 points of the screen for what stands around the list: 800 gives 630, and anything
// under 270 gives the least height of 100.
float shortcuts_list_height(float screen_height) {
    return std::max(screen_height - 170.0f, 100.0f);
}

void shortcuts_overlay(zuv_ui::Ui& ui, const Controls& controls, bool& open, float area_height) {
    ui.child("shortcuts_body", {380.0f, 0.0f}, false, [&](zuv_ui::Ui& ui) {
        ui.label("Shortcuts", {.size = 20.0f});
        ui.space(8.0f);
        const float h = shortcuts_list_height(area_height);
        // Two columns: the names, and the keys after the widest name.
        ui.scroll_area("shortcuts_list", h, true, [&](zuv_ui::Ui& ui) {
            containers::shortcuts::table(ui, [&](zuv_ui::Ui& ui) {
                for (Shortcut action : shortcuts()) {
                    const std::string_view name = shortcut_label(action);
                    ui.table_row();
                    ui.table_cell(0);
                    ui.label(name, {.color = widgets::caption_color()});
                    ui.table_cell(1);
                    // The text is read from the controls on each draw, so a rebound shortcut shows
                    // its new keys here at once.
                    ui.label(controls.shortcut_text(action), {.color = look::muted()});
                    widgets::mark(ui, fmt::format("shortcut_keys {}", name));
                }
            });
        });
        ui.label("Rebind keys and pointer gestures in Project Settings \u2192 Editor Controls.");
        ui.space(10.0f);
        if (widgets::tinted_button(ui, "Got it").clicked) open = false;
        widgets::mark(ui, "shortcuts_done");
    });
}

}  // namespace zuv_editor
