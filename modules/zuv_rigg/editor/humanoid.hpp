#pragma once
// The humanoid rig template: 27 rig volumes shaped like a standing person,
// sized and placed from the bounds of the model's mesh (in the model's own
// space). The arms hang beside the body of a narrow mesh and reach out
// sideways on a wide one. A starting point the user fits afterwards.

#include "zuv_ecs/world.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_rigg {

// Spawns the group "Rig Volumes" as the model's last child, with the
// template's volumes under it; the group. Any bounds are taken: a flat mesh
// gets a tiny but complete template.
zuv_ecs::Entity spawn_humanoid_rig(zuv_ecs::World& world, zuv_ecs::Entity model,
                                   zuv_scene::Vec3 min, zuv_scene::Vec3 max);

}  // namespace zuv_rigg
