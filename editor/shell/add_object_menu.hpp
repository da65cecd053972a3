#pragma once
// The add-object menus: the Objects view's list of the fourteen kinds,
// queued as AddObject actions, and the Scene View's context menu, which
// writes the chosen kind for the viewport to place.

#include <optional>
#include <vector>

#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_shell/object_menus.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// "Add {name}" per kind, marked "add_object {name}"; a click appends an AddObject of the kind
// without parent and closes the menu (the remaining entries are still drawn).
void add_object_menu(zuv_ui::Ui& ui, std::vector<ObjectAction>& actions);

// The Scene View's menu: "Add {name}" per kind, the pyramid, plane and
// terrain rows marked "viewport_add_pyramid", "viewport_add_plane" and
// "viewport_add_terrain". A click writes the kind and closes the menu;
// without a choice `chosen` keeps its value.
void viewport_add_menu(zuv_ui::Ui& ui, std::optional<ObjectKind>& chosen);

}  // namespace zuv_editor
