/*
 * Draws one button for each kind in kAddObjectOrder and writes a clicked kind to the caller's
 * optional, leaving the placing to the caller.
 */
#include "zuv_editor_ui/viewport_menu.hpp"

#include <fmt/format.h>

#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

void viewport_add_menu(zuv_ui::Ui& ui, std::optional<ObjectKind>& chosen) {
    for (ObjectKind kind : kAddObjectOrder) {
        const bool clicked = ui.button(fmt::format("Add {}", object_kind_name(kind))).clicked;
        // mark takes no item, so it is called right after the button it names, before a click
        // closes the popup.
        switch (kind) {
            case ObjectKind::Pyramid:
                widgets::mark(ui, "viewport_add_pyramid");
                break;
            case ObjectKind::Plane:
                widgets::mark(ui, "viewport_add_plane");
                break;
            case ObjectKind::Terrain:
                widgets::mark(ui, "viewport_add_terrain");
                break;
            default:
                break;
        }
        if (clicked) {
            chosen = kind;
            ui.close_popup();
        }
    }
}

}  // namespace zuv_editor
