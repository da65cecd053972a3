#pragma once
// The Post-Processing Volume section: the volume's shape, what it affects,
// priority, blend and weight, and its seven effect groups, each inheriting,
// switched on with its own values, or off.

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// The rows over a PostVolume, edited in place. A group's values show only
// while it is On; the Fog group's shadow samples is pulled into 1 to 32
// whenever its rows are drawn.
void post_volume_rows(zuv_ui::Ui& ui, zuv_gamesys::post::PostVolume& volume);

// The body over the entity's PostVolume, written back on a real change.
void post_volume_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity);

}  // namespace zuv_editor::inspector
