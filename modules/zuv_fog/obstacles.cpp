/*
 * Works out how geometry presses on a puff, from two independent sources. Terrain goes through
 * collect_ground, which picks the usable height grids, and then ground_test, which handles one
 * puff on one grid and accumulates into the caller's shade and push. Colliders go through
 * probe_physics, which returns a push and clearance of its own; probe_colliders wraps it for a
 * single query by fetching the physics resource and building the terrain list itself. A
 * GroundTerrain holds a view of the heights, so it must not outlive the terrain storage or a
 * resize of them.
 */
#include "zuv_fog/obstacles.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "zuv_gamesys/queries.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_fog {

namespace {

using zuv_base::Mat4;
using zuv_gamesys::terrain::Terrain;
using zuv_scene::GlobalTransform;

// The matrix is indexed column first, so the translation sits in at(3, 0..2). The fourth row is
// ignored, which limits this to affine matrices.
Vec3 transform_point(const Mat4& m, Vec3 p) {
    return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0),
            m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1),
            m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2)};
}

Vec3 transform_vector(const Mat4& m, Vec3 v) {
    return {m.at(0, 0) * v.x + m.at(1, 0) * v.y + m.at(2, 0) * v.z,
            m.at(0, 1) * v.x + m.at(1, 1) * v.y + m.at(2, 1) * v.z,
            m.at(0, 2) * v.x + m.at(1, 2) * v.y + m.at(2, 2) * v.z};
}

// The unit vector along v, or zero for a zero vector.
Vec3 normalized_or_zero(Vec3 v) {
    const float len = zuv_base::length(v);
    // Written as a negated test so that a NaN length also gives zero.
    if (!(len > 0.0f)) return {};
    return v / len;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

std::vector<GroundTerrain> collect_ground(const World& world,
                                          const zuv_ecs::SparseSet<Terrain>& terrains) {
    std::vector<GroundTerrain> ground;
    for (const auto [e, terrain] : terrains) {
        if (!terrain.collide) continue;
        const std::uint64_t res = terrain.resolution;
        // The resolution is widened to 64 bits so that the product cannot wrap: 65536 squared
        // would be 0 in 32 bits and let any grid pass.
        if (res < 2 || terrain.heights.size() < res * res) continue;
        if (!zuv_scene::is_active(world, e) || zuv_gamesys::feature_disabled(world, e, "Terrain"))
            continue;
        const std::optional<GlobalTransform> global = world.get_cloned<GlobalTransform>(e);
        if (!global) continue;
        ground.push_back({global->matrix, zuv_base::inverse(global->matrix), terrain.heights,
                          terrain.resolution, terrain.size});
    }
    return ground;
}

void ground_test(const GroundTerrain& ground, Vec3 x, float r, float& shade, Vec3& push) {
    const Vec3 l = transform_point(ground.inverse, x);
    const std::uint32_t res = ground.resolution;
    const float m = static_cast<float>(res - 1);
    const float cell = ground.size / m;
    const float half = ground.size / 2.0f;
    const float gx = (l.x + half) / cell;
    const float gz = (l.z + half) / cell;
    // Off the grid there is no ground. The negated form also turns NaN away, before the
    // conversions to unsigned below, which need values in range.
    if (!(gx >= 0.0f && gx <= m && gz >= 0.0f && gz <= m)) return;

    const std::uint32_t last = res - 1;
    auto at = [&](std::uint32_t column, std::uint32_t row) {
        return ground.heights[std::size_t{row} * res + column];
    };
    const std::uint32_t x0 = static_cast<std::uint32_t>(std::floor(gx));
    const std::uint32_t z0 = static_cast<std::uint32_t>(std::floor(gz));
    // On the far edge gx equals m, so x0 is already the last column; x1 is held there and fx is 0.
    const std::uint32_t x1 = std::min(x0 + 1, last);
    const std::uint32_t z1 = std::min(z0 + 1, last);
    const float fx = gx - static_cast<float>(x0);
    const float fz = gz - static_cast<float>(z0);
    const float near_row = at(x0, z0) + (at(x1, z0) - at(x0, z0)) * fx;
    const float far_row = at(x0, z1) + (at(x1, z1) - at(x0, z1)) * fx;
    const float h = near_row + (far_row - near_row) * fz;

    const float e = l.y - h;
    // The floor of 0.05 keeps the divisor above zero for a puff of no size.
    shade = std::min(shade, clamp01(e / std::max(1.5f * r, 0.05f)));
    if (!(e < r)) return;

    const std::uint32_t ix = std::min(static_cast<std::uint32_t>(std::round(gx)), last);
    const std::uint32_t iz = std::min(static_cast<std::uint32_t>(std::round(gz)), last);
    const std::uint32_t left = ix == 0 ? 0 : ix - 1;
    const std::uint32_t right = std::min(ix + 1, last);
    const std::uint32_t back = iz == 0 ? 0 : iz - 1;
    const std::uint32_t front = std::min(iz + 1, last);
    // Central difference around the nearest sample. Heights 0 and 10 on either side with cells of
    // 5 give (0 - 10) / 10 = -1, a normal leaning away from the rise.
    const float dx = (at(left, iz) - at(right, iz)) / (2.0f * cell);
    const float dz = (at(ix, back) - at(ix, front)) / (2.0f * cell);
    const Vec3 local_normal = normalized_or_zero({dx, 1.0f, dz});
    Vec3 normal = normalized_or_zero(transform_vector(ground.world, local_normal));
    // A matrix that flattens the normal to nothing still has to give a way out, so straight up is
    // used.
    if (normal == Vec3{}) normal = {0.0f, 1.0f, 0.0f};
    // Below the surface e is negative and the depth r - e would grow without limit; the cap holds
    // it at r.
    push = push + normal * std::min(r - e, r);
}

std::vector<Entity> terrain_entities(const World& world) {
    auto terrains = world.storage<Terrain>();
    if (!terrains) return {};
    const auto entities = terrains->entities();
    return {entities.begin(), entities.end()};
}

ColliderProbe probe_physics(const World& world, const zuv_collider::Physics* physics,
                            std::span<const Entity> terrains, Vec3 x, float r, Vec3 direction,
                            float probe) {
    ColliderProbe out;
    if (!physics) return out;
    for (Entity hit : physics->overlap_sphere_except(x, terrains, zuv_collider::kAllLayers, r)) {
        const std::optional<GlobalTransform> global = world.get_cloned<GlobalTransform>(hit);
        // A hit without a pose has no centre to push from, and it leaves the clearance alone too.
        if (!global) continue;
        const Vec3 centre{global->matrix.at(3, 0), global->matrix.at(3, 1),
                          global->matrix.at(3, 2)};
        // The push is a unit vector from the entity's origin, whatever the collider's size. A puff
        // exactly on the origin gets no push, yet its clearance still drops to 0.
        out.push = out.push + normalized_or_zero(x - centre);
        out.clearance = 0.0f;
    }
    if (direction != Vec3{}) {
        const auto hit = physics->sphere_cast(x, direction, std::nullopt, zuv_collider::kAllLayers,
                                              0.7f * r, probe);
        if (hit) {
            out.push = out.push + hit->normal;
            // Taking the minimum keeps the 0 of an overlap. A hit at 0.5 with a probe of 2 gives
            // 0.25.
            out.clearance = std::min(out.clearance, clamp01(hit->distance / probe));
        }
    }
    return out;
}

ColliderProbe probe_colliders(const World& world, Vec3 position, float r, Vec3 direction,
                              float probe) {
    // This handle stays in scope through the call because probe_physics gets only a raw pointer
    // into it.
    auto physics = world.get_resource<zuv_collider::Physics>();
    return probe_physics(world, physics ? &*physics : nullptr, terrain_entities(world), position, r,
                         direction, probe);
}

}  // namespace zuv_fog
