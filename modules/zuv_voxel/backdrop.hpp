#pragma once
// The space backdrop: stars, a sun with a halo, a ringed gas giant and a
// moon, ordinary scene entities under one root that follows the viewer, so
// the bodies keep their directions like a distant sky. The sun sits where
// the scene's directional light comes from.

#include <cstdint>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_voxel {

using zuv_base::Vec3;

struct BackdropHandles {
    zuv_ecs::Entity root;
    zuv_ecs::Entity sun;
    zuv_ecs::Entity halo;
};

// The root "Space backdrop" with the stars first, then Sun, Sun halo, Gas
// giant, Gas giant band, Gas giant rings and Moon as its children.
BackdropHandles spawn_space_backdrop(zuv_ecs::World& world, std::uint32_t seed,
                                     std::uint32_t stars);

// Moves the root to the viewer (scene space) and the sun and halo to the
// direction of the first directional light.
void update_space_backdrop(const BackdropHandles& handles, zuv_ecs::World& world, Vec3 viewer);

}  // namespace zuv_voxel
