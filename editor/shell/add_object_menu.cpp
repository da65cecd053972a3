/*
 * Draws one button per kind, in the order of kAddObjectOrder, and turns a click into an entry in
 * the caller's action list; the editor's state itself is not touched here.
 */
#include "zuv_editor_shell/add_object_menu.hpp"

#include <fmt/format.h>

#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

void add_object_menu(zuv_ui::Ui& ui, std::vector<ObjectAction>& actions) {
    for (ObjectKind kind : kAddObjectOrder) {
        const bool clicked = ui.button(fmt::format("Add {}", object_kind_name(kind))).clicked;
        widgets::mark(ui, fmt::format("add_object {}", object_kind_name(kind)));
        if (clicked) {
            actions.emplace_back(object_action::AddObject{kind, std::nullopt});
            ui.close_popup();
        }
    }
}

}  // namespace zuv_editor
