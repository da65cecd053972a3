/*
 * Tests how terrain and colliders act on puffs, mostly through update_fog and, for finer detail,
 * through probe_colliders. Each puff is placed at rest with a known distance to simple geometry,
 * and the expected values follow from that distance. One step of 0.1 moves the clearance 0.4 of
 * the way to its target, and a push adds 0.125 to the speed of a puff of radius 0.5; these two
 * figures recur throughout.
 */
#include "zuv_fog/obstacles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fog_fixture.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_fog::testing {
namespace {

using zuv_gamesys::terrain::Terrain;

// A square terrain of side 10 centred on its entity, 3 samples per side
// (cells of 5), with heights from `height(column, row)`.
Terrain grid(float (*height)(int column, int row)) {
    // Samples are stored row by row with the column running fastest, the order in which
    // ground_test indexes them.
    Terrain t;
    t.size = 10.0f;
    t.resolution = 3;
    t.heights.clear();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) t.heights.push_back(height(column, row));
    }
    return t;
}

Entity spawn_terrain(World& world, const Terrain& terrain, Vec3 at = {}) {
    Entity e = world.spawn();
    world.insert(e, terrain);
    world.insert(e, GlobalTransform{translation(at)});
    return e;
}

TEST(FogGround, PuffNearTheGroundIsPushedUpAndDimmed) {
    World world;
    spawn_terrain(world, grid([](int, int) { return 1.0f; }), {0.0f, 2.0f, 0.0f});
    // Radius 0.5, resting 0.2 above the surface at world height 3.
    Entity e = spawn_with_puff(world, resting_puff({1.0f, 3.2f, -2.0f}, 1.0f));
    update_fog(world, 0.1f);
    const FogPuff p = only_puff(world, e);
    // Height over max(1.5 x 0.5, 0.05) = 0.75, about 0.267. The smoothed clearance after one step
    // is then about 0.707.
    const float shade = 0.2f / 0.75f;
    EXPECT_NEAR(p.clearance, 1.0f + 0.4f * (shade - 1.0f), 1e-5f);
    EXPECT_NEAR(p.brightness, 0.55f + 0.45f * p.clearance, 1e-6f);
    // The overlap with the ground is 0.3 here, and 0.4 in the slope test, yet both expect a gain
    // of 0.125: the direction of the push counts, not its length.
    EXPECT_FLOAT_EQ(p.velocity.y, 1.25f * 0.1f);
    // Besides the velocity, the puff rises by a small term of its own, 0.002 in this step.
    EXPECT_NEAR(p.position.y, 3.2f + 0.04f * 0.5f * 0.1f + p.velocity.y * 0.1f, 1e-6f);
    EXPECT_EQ(p.velocity.x, 0.0f);
}

TEST(FogGround, PushFollowsTheSlopeNormal) {
    World world;
    // Rising by 1 per unit along x: the surface normal is (-1, 1, 0) / sqrt 2.
    spawn_terrain(world, grid([](int column, int) { return 5.0f * static_cast<float>(column); }));
    // Above the centre sample, whose height is 5.
    Entity e = spawn_with_puff(world, resting_puff({0.0f, 5.1f, 0.0f}, 1.0f));
    update_fog(world, 0.1f);
    const FogPuff p = only_puff(world, e);
    const float n = 1.25f * 0.1f / std::sqrt(2.0f);
    EXPECT_NEAR(p.velocity.x, -n, 1e-6f);
    EXPECT_NEAR(p.velocity.y, n, 1e-6f);
    EXPECT_NEAR(p.velocity.z, 0.0f, 1e-6f);
}

TEST(FogGround, HighPuffsAndPuffsOffTheGridAreFree) {
    World world;
    spawn_terrain(world, grid([](int, int) { return 0.0f; }));
    // Two units up is past both limits: 2 / 0.75 is clamped to full clearance, and the push ends
    // at 0.5.
    Entity high = spawn_with_puff(world, resting_puff({0.0f, 2.0f, 0.0f}, 1.0f));
    // The grid ends at x = 5. At 5.5 the column position is 10.5 / 5 = 2.1, beyond the last column
    // 2, so a height of only 0.1 has no effect.
    Entity beside = spawn_with_puff(world, resting_puff({5.5f, 0.1f, 0.0f}, 1.0f));
    update_fog(world, 0.1f);
    for (Entity e : {high, beside}) {
        const FogPuff p = only_puff(world, e);
        EXPECT_EQ(p.clearance, 1.0f);
        EXPECT_EQ(p.velocity, Vec3{});
    }
}

TEST(FogGround, TerrainsThatDoNotCountAreIgnored) {
    struct Case {
        const char* name;
        void (*spoil)(World&, Entity);
    };
    const std::vector<Case> cases = {
        {"collide off", [](World& w, Entity t) { w.get_mut<Terrain>(t)->collide = false; }},
        {"inactive", [](World& w, Entity t) { w.insert(t, zuv_scene::Inactive{}); }},
        {"feature",
         [](World& w, Entity t) { zuv_gamesys::set_feature_disabled(w, t, "terrain", true); }},
        {"no pose", [](World& w, Entity t) { w.remove<GlobalTransform>(t); }},
        // Grids that cannot be indexed are left out rather than read past
        // their end or divided by a zero cell count.
        {"one sample",
         [](World& w, Entity t) {
             auto terrain = w.get_mut<Terrain>(t);
             terrain->resolution = 1;
             terrain->heights = {0.0f};
         }},
        {"no samples",
         [](World& w, Entity t) {
             auto terrain = w.get_mut<Terrain>(t);
             terrain->resolution = 0;
             terrain->heights.clear();
         }},
        {"short heights", [](World& w, Entity t) { w.get_mut<Terrain>(t)->heights.resize(4); }},
    };
    for (const Case& c : cases) {
        World world;
        Entity terrain = spawn_terrain(world, grid([](int, int) { return 0.0f; }));
        c.spoil(world, terrain);
        // Just 0.1 above the surface, so a terrain that still counted would push and dim it. Near
        // the corner the grid position is 1.98, whose interpolation reaches sample 8, the last
        // one, and so would run past a shortened list.
        Entity e = spawn_with_puff(world, resting_puff({4.9f, 0.1f, 4.9f}, 1.0f));
        update_fog(world, 0.1f);
        EXPECT_EQ(only_puff(world, e).clearance, 1.0f) << c.name;
        EXPECT_EQ(only_puff(world, e).velocity, Vec3{}) << c.name;
    }
}

TEST(FogColliders, PuffInsideAColliderSinksAndIsPushedAway) {
    World world;
    SpherePhysics& physics = install_sphere_physics(world);
    Entity rock = world.spawn();
    world.insert(rock, GlobalTransform{translation({0.0f, 0.0f, 0.0f})});
    physics.spheres.push_back({rock, {0.0f, 0.0f, 0.0f}, 1.0f});
    Entity e = spawn_with_puff(world, resting_puff({0.5f, 0.0f, 0.0f}, 1.0f));

    update_fog(world, 0.1f);
    FogPuff p = only_puff(world, e);
    // Inside a collider the target is 0, so the clearance is multiplied by 0.6 in each step: 0.6,
    // then 0.36.
    EXPECT_FLOAT_EQ(p.clearance, 0.6f);
    EXPECT_FLOAT_EQ(p.velocity.x, 0.125f);
    update_fog(world, 0.1f);
    p = only_puff(world, e);
    EXPECT_FLOAT_EQ(p.clearance, 0.36f);
    // After the first step the puff is at about 0.51, still well inside, so it gains the same
    // 0.125 again.
    EXPECT_FLOAT_EQ(p.velocity.x, 0.25f);
}

TEST(FogColliders, ProbeSkipsTerrainsAndUnplacedEntities) {
    World world;
    SpherePhysics& physics = install_sphere_physics(world);
    Entity ground = world.spawn();
    world.insert(ground, grid([](int, int) { return -50.0f; }));
    // The terrain has a pose, so only the terrain list can be what keeps it out.
    world.insert(ground, GlobalTransform{});
    Entity ghost = world.spawn();  // a body whose entity has no pose
    // Both spheres surround the probe point and would report an overlap if they were not skipped.
    physics.spheres = {{ground, {}, 5.0f}, {ghost, {}, 5.0f}};
    const ColliderProbe probe = probe_colliders(world, {1.0f, 0.0f, 0.0f}, 0.5f, Vec3{}, 0.5f);
    EXPECT_EQ(probe, ColliderProbe{});
}

TEST(FogColliders, CastAheadLimitsTheClearanceAndAddsTheNormal) {
    World world;
    SpherePhysics& physics = install_sphere_physics(world);
    // The normal is at right angles to the direction of travel, which shows that the push is the
    // hit's normal and not simply the way back.
    physics.wall = zuv_collider::RayHit{Entity{}, 0.5f, {}, {0.0f, 0.0f, 1.0f}};
    const ColliderProbe probe = probe_colliders(world, {}, 0.5f, {1.0f, 0.0f, 0.0f}, 2.0f);
    EXPECT_EQ(probe.push, (Vec3{0.0f, 0.0f, 1.0f}));
    // Free for 0.5 of the 2 units probed.
    EXPECT_FLOAT_EQ(probe.clearance, 0.25f);
    ASSERT_EQ(physics.cast_radii.size(), 1u);
    // The cast uses 0.7 of the puff's radius: 0.7 x 0.5.
    EXPECT_FLOAT_EQ(physics.cast_radii[0], 0.35f);

    // No cast for a still puff; a moving puff looks r + 0.75 |v| ahead, at
    // most 4 r.
    physics.cast_radii.clear();
    EXPECT_EQ(probe_colliders(world, {}, 0.5f, Vec3{}, 2.0f), ColliderProbe{});
    EXPECT_TRUE(physics.cast_radii.empty());

    FogPuff fast = resting_puff({}, 1.0f);
    fast.velocity = {10.0f, 0.0f, 0.0f};
    // At speed 10 the look-ahead would be 0.5 + 7.5 = 8, but 4 r holds it to 2. The wall at 1.9 is
    // therefore just in range and leaves 1.9 / 2 = 0.95 free.
    physics.wall->distance = 1.9f;
    Entity e = spawn_with_puff(world, fast);
    update_fog(world, 0.1f);
    EXPECT_FLOAT_EQ(only_puff(world, e).clearance, 1.0f + 0.4f * (0.95f - 1.0f));
}

TEST(FogColliders, WithoutPhysicsThereIsNoPushAndFullClearance) {
    World world;
    // A moving direction is passed, so the cast has to be skipped as well as the overlap.
    EXPECT_EQ(probe_colliders(world, {}, 0.5f, {1.0f, 0.0f, 0.0f}, 1.0f), ColliderProbe{});
}

}  // namespace
}  // namespace zuv_fog::testing
