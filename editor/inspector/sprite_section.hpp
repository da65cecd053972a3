#pragma once
// The Sprite section's body: size, colour, texture, mirroring and
// visibility.

#include <span>
#include <string>

#include "zuv_ecs/world.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// The rows over the entity's Sprite, written back when one changed it.
// The size fields have no range: zero and negative sizes are stored.
void sprite_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                 std::span<const std::string> image_list);

}  // namespace zuv_editor::inspector
