#pragma once
// The Camera section's body (projection, clip planes, clear colour, the
// active switch) and the Interface section's body, which attaches a game
// interface document drawn over the camera's picture.

#include <span>
#include <string>

#include "zuv_ecs/world.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// The rows over the entity's Camera. Switching the projection replaces its
// three numbers by the new kind's defaults (50°, 0.05, 500 and 10, -100,
// 100); a stored FOV outside 10 to 120 is pulled into it when drawn.
void camera_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity);

// The "Asset" drop-down over the frame's copy of the attached document's
// path ("None" for the empty path) and its note.
void camera_interface_body(zuv_ui::Ui& ui, std::string& path,
                           std::span<const std::string> interface_list);

}  // namespace zuv_editor::inspector
