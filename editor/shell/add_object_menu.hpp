#pragma once
// The Objects view's add-object menu: the fourteen kinds, queued as
// AddObject actions.

#include <vector>

#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_shell/object_menus.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// "Add {name}" per kind, marked "add_object {name}"; a click appends an AddObject of the kind
// without parent and closes the menu (the remaining entries are still drawn).
void add_object_menu(zuv_ui::Ui& ui, std::vector<ObjectAction>& actions);

}  // namespace zuv_editor
