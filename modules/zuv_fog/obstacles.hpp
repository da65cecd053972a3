#pragma once
// What keeps fog puffs out of geometry: the collidable terrains, tested
// against their height grids, and the physics world's colliders, probed
// with a sphere overlap and a sphere cast.

#include <cstdint>
#include <span>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_fog/fog.hpp"
#include "zuv_gamesys/terrain.hpp"

namespace zuv_fog {

// One terrain that puffs rest on this frame, with its matrices worked out
// once. `heights` points into the Terrain storage, which the caller keeps
// borrowed while the list is in use.
struct GroundTerrain {
    zuv_base::Mat4 world;
    zuv_base::Mat4 inverse;
    std::span<const float> heights;
    std::uint32_t resolution = 0;
    float size = 0.0f;
};

// The terrains with `collide` on, active, feature "Terrain" not disabled and
// a GlobalTransform, in storage order. A terrain whose grid cannot be
// indexed (fewer than 2 samples per side, or fewer heights than samples) is
// left out: it has no ground to rest on.
std::vector<GroundTerrain> collect_ground(
    const World& world, const zuv_ecs::SparseSet<zuv_gamesys::terrain::Terrain>& terrains);

// The ground under one puff of radius r at x: lowers `shade` to the puff's
// height above the surface relative to max(1.5 r, 0.05), and adds to `push`
// along the surface normal while the puff is less than r above it.
void ground_test(const GroundTerrain& ground, Vec3 x, float r, float& shade, Vec3& push);

// The entities with a Terrain component, whose hits the collider probe
// drops: the sphere overlap does not ask about them at all.
std::vector<Entity> terrain_entities(const World& world);

// probe_colliders on an already borrowed physics resource (none: no push,
// full clearance), `terrains` being terrain_entities.
ColliderProbe probe_physics(const World& world, const zuv_collider::Physics* physics,
                            std::span<const Entity> terrains, Vec3 x, float r, Vec3 direction,
                            float probe);

}  // namespace zuv_fog
