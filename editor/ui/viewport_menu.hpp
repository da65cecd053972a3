#pragma once
// The Scene View's add-object menu, which writes the chosen kind for the
// viewport to place.

#include <optional>

#include "zuv_editor_core/object_kind.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The Scene View's menu: "Add {name}" per kind, the pyramid, plane and
// terrain rows marked "viewport_add_pyramid", "viewport_add_plane" and
// "viewport_add_terrain". A click writes the kind and closes the menu;
// without a choice `chosen` keeps its value.
void viewport_add_menu(zuv_ui::Ui& ui, std::optional<ObjectKind>& chosen);

}  // namespace zuv_editor
