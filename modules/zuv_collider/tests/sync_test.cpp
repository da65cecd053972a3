// Mirroring entities into the physics world: creation, the change test,
// pose following, write-back and terrains.

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "physics_fixture.hpp"
#include "zuv_base/log.hpp"
#include "zuv_gamesys/features.hpp"

namespace zuv_collider::testing {
namespace {

using zuv_gamesys::DisabledFeatures;

// Runs the physics mirror through whole frames and checks it from two sides: Transforms read back
// from the world, and rays, overlaps and tracked records read from the physics. The tests share
// one rhythm: spawn entities, run frames, change a component through the World, then run at least
// one more frame, since a change reaches the physics only while a frame runs. Table-driven tests
// use one world for all their cases, so each round clears away its entities before the next one
// relies on the scene. Expected heights come from simple sizes: the ground's top lies at y = 0, so
// a resting unit box has its centre at 0.5.
TEST_F(PhysicsTest, FallingBoxSettlesOnGroundAndStopsWriting) {
    const Entity ground = spawn_ground();
    const Entity box = spawn({0.0f, 3.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());

    frames(10);
    EXPECT_LT(position(box).y, 3.0f);  // written back while it falls
    frames(230);

    EXPECT_NEAR(position(box).y, 0.5f, 0.02f);
    EXPECT_NEAR(position(box).x, 0.0f, 0.001f);
    EXPECT_EQ(position(ground).y, -0.5f);  // static: never written
    // The box has no parent, so the translation in its world matrix must equal its local position
    // to the last bit. A write-back that touched only the Transform would leave the two apart.
    EXPECT_EQ(world().get<zuv_scene::GlobalTransform>(box)->matrix.at(3, 1), position(box).y);

    // At rest: further frames leave the Transform exactly as it is.
    const Transform rest = *world().get<Transform>(box);
    frames(30);
    // Compared exactly, not within a tolerance: even a write that changed only the last digit
    // would fail here and would mark a resting entity as changed in every frame.
    EXPECT_EQ(*world().get<Transform>(box), rest);
    EXPECT_EQ(physics().touching(box), std::vector<Entity>{ground});
}

TEST_F(PhysicsTest, RestingBodyMovedThroughItsTransformFollows) {
    spawn_ground();
    const Entity box = spawn({0.0f, 0.5f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    frames(200);  // settled and asleep: its world matrix no longer changes
    // The physics has no pose of its own to report for a sleeping body, so the sync must notice
    // this edit by itself and carry it to the body.
    move_to(box, {6.0f, 3.0f, 0.0f});
    frame();
    // One frame after the move the box is still near y = 3, so a downward ray at x = 6 meets it
    // before the ground. Had the body stayed at x = 0, the ray would miss the box.
    const std::optional<RayHit> hit =
        physics().raycast({6.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, std::nullopt, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->entity, box);
    frames(60);
    EXPECT_NEAR(position(box).x, 6.0f, 0.01f);
    EXPECT_NEAR(position(box).y, 0.5f, 0.02f);  // fell from where it was put
}

// After every step each GlobalTransform is what a full propagation gives,
// whether the moved body is a lone root, a root with a child or a child.
TEST_F(PhysicsTest, WriteBackLeavesWorldMatricesCurrent) {
    spawn_ground();
    const Entity lone =
        spawn({-4.0f, 3.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    const Entity carrier =
        spawn({0.0f, 3.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    const Entity rider =
        zuv_scene::spawn_named(world(), "rider", Transform{{0, 2, 0}, {}, {1, 1, 1}});
    // The rider has no collider. Its matrix can change only because its carrier moved, so the
    // write-back has to reach the children of a moved body too.
    zuv_scene::set_parent(world(), rider, carrier);
    const Entity holder =
        zuv_scene::spawn_named(world(), "holder", Transform{{4, 0, 0}, {}, {1, 1, 1}});
    const Entity held = spawn({0.0f, 3.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    // Parenting puts the box at world (4, 3, 0) while its Transform stays (0, 3, 0). The
    // write-back must therefore turn the body's world pose into one relative to the holder.
    zuv_scene::set_parent(world(), held, holder);

    const std::vector<Entity> all{lone, carrier, rider, held};
    for (int f = 0; f < 40; ++f) {
        frame();
        std::vector<zuv_base::Mat4> after_step;
        // The matrices are copied before the full propagation below overwrites them. Without the
        // copies the comparison would set each matrix against itself.
        for (Entity e : all)
            after_step.push_back(world().get<zuv_scene::GlobalTransform>(e)->matrix);
        zuv_scene::propagate_transforms(world());
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(after_step[i], world().get<zuv_scene::GlobalTransform>(all[i])->matrix)
                << "entity " << i << " frame " << f;
    }
    EXPECT_LT(position(lone).y, 3.0f);
    EXPECT_LT(position(carrier).y, 3.0f);
    EXPECT_LT(position(held).y, 3.0f);
}

TEST_F(PhysicsTest, ColliderWithoutRigidBodyFollowsItsTransform) {
    const Entity mover = spawn({0.0f, 5.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}));
    frames(3);
    EXPECT_EQ(position(mover).y, 5.0f);  // kinematic: no gravity, never written

    move_to(mover, {4.0f, 5.0f, 0.0f});
    frame();
    const std::optional<RayHit> hit =
        physics().raycast({4.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, std::nullopt, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->entity, mover);
    // The ray starts at y = 10 and the unit box centred at 5 has its top at 5.5, which leaves 4.5.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
    EXPECT_EQ(position(mover), (Vec3{4.0f, 5.0f, 0.0f}));
}

TEST_F(PhysicsTest, DisabledWorldIgnoresRigidBodiesUntilSwitchedOn) {
    physics().set_enabled(false);
    const Entity box = spawn({0.0f, 3.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    frames(20);
    EXPECT_EQ(position(box).y, 3.0f);
    // The entity is tracked even while the world is disabled; it is mirrored as a collider without
    // a rigid body, so the box hangs at its height and tracked() is not null.
    EXPECT_FALSE(physics().tracked(box)->dynamic);
    EXPECT_FALSE(physics().tracked(box)->rigid_body);

    // Nothing on the entity changes here. The switch alone must make the next sync see a different
    // wanted body and rebuild it as dynamic.
    physics().set_enabled(true);
    frames(20);
    EXPECT_TRUE(physics().tracked(box)->dynamic);
    EXPECT_LT(position(box).y, 3.0f);
}

// What happens to a moving dynamic body when its components or its world
// scale change under it: a rebuild starts it at rest, anything else keeps
// its motion.
TEST_F(PhysicsTest, ChangesRebuildOnlyWhatTheyMust) {
    // `change` gets both entities because a scale on the parent alters the box's world scale
    // without touching the box. `rebuilds` decides both later checks: whether the body handle
    // differs and whether the fall speed was lost.
    struct Case {
        std::string name;
        std::function<void(World&, Entity parent, Entity box)> change;
        bool rebuilds;
    };
    const std::vector<Case> cases = {
        {"friction", [](World& w, Entity, Entity b) { w.get_mut<Collider>(b)->friction = 0.2f; },
         true},
        {"layer", [](World& w, Entity, Entity b) { w.get_mut<Collider>(b)->layer = 4; }, true},
        {"mass", [](World& w, Entity, Entity b) { w.get_mut<RigidBody>(b)->mass = 3.0f; }, true},
        {"parent scale",
         [](World& w, Entity p, Entity) {
             w.get_mut<Transform>(p)->scale = {2, 2, 2};
         },
         true},
        {"tiny scale",
         [](World& w, Entity p, Entity) {
             // A relative change of 0.00005 lies within what the change test tolerates. Rounding
             // in a chain of matrices can produce differences of this order, and a rebuild for
             // each would keep stopping moving bodies.
             w.get_mut<Transform>(p)->scale = {1.00005f, 1.0f, 1.0f};
         },
         false},
        {"physics feature off",
         [](World& w, Entity, Entity b) { w.insert(b, DisabledFeatures{{"physics"}}); }, true},
        {"gravity scale",
         [](World& w, Entity, Entity b) { w.get_mut<RigidBody>(b)->gravity_scale = 0.5f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entity parent = spawn({0.0f, 0.0f, 0.0f});
        const Entity box =
            spawn({0.0f, 50.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
        // The parent sits unscaled and unturned at the origin, so taking the box in as a child
        // leaves its world pose at y = 50, high enough to keep falling through the whole round.
        zuv_scene::set_parent(world(), box, parent);
        frames(30);
        const EngineHandle before = physics().tracked(box)->body;
        const float falling = physics().linear_velocity(box)->y;
        // Guards the speed check below: the body must fall fast enough that a restart from rest,
        // followed by a single step, is clearly more than 1 slower.
        ASSERT_LT(falling, -4.0f);

        c.change(world(), parent, box);
        frame();
        // A rebuild gives the entity a new engine body, so the handle tells it apart from an
        // update in place. With the \"physics\" feature off the entity still has a body, only no
        // longer one that falls.
        EXPECT_EQ(physics().tracked(box)->body != before, c.rebuilds);
        const float now = physics().linear_velocity(box)->y;
        if (c.rebuilds)
            EXPECT_GT(now, falling + 1.0f);
        else
            EXPECT_LT(now, falling);  // still speeding up
        // Takes the box along with its parent. The frame after it lets the sync drop the body, so
        // the next case starts with an empty world.
        zuv_scene::despawn_recursive(world(), parent);
        frame();
    }
}

TEST_F(PhysicsTest, GravityScaleChangeActsOnTheLiveBody) {
    const Entity box = spawn({0.0f, 50.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    frames(30);
    const float v0 = physics().linear_velocity(box)->y;
    // Must reach the existing body. A rebuild would also end the acceleration, but it would reset
    // the speed to zero, which the comparison with v0 rules out.
    world().get_mut<RigidBody>(box)->gravity_scale = 0.0f;
    frames(30);
    EXPECT_NEAR(physics().linear_velocity(box)->y, v0,
                1e-3f);  // keeps falling, no longer speeds up
    // The tracked record must take over the new value as well, since later syncs compare against
    // it.
    EXPECT_EQ(physics().tracked(box)->rigid_body->gravity_scale, 0.0f);
}

// A body whose description holds a number the engine cannot compute with
// (an infinity a scene file's 1e39 reads as, or a finite float so large
// that the engine's arithmetic overflows) would turn NaN at its next step
// and hand NaN on to the box it leans on. It waits instead: a live body
// keeps the body it had, a new one gets none, the neighbour stays where it
// rests, and one warning names the part.
TEST_F(PhysicsTest, AnUnusableBodyDescriptionWaitsAndSparesItsNeighbour) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* part;
        std::function<void(World&, Entity)> change;
    };
    // Covers each part that the warning can name here with values that fail in different ways:
    // infinite, finite but beyond 1e10, and not a number. The collider size appears twice because
    // it can grow through the Transform's scale or through the shape itself.
    const Case cases[] = {
        {"gravity scale",
         [&](World& w, Entity e) { w.get_mut<RigidBody>(e)->gravity_scale = inf; }},
        {"gravity scale",
         [](World& w, Entity e) { w.get_mut<RigidBody>(e)->gravity_scale = 1e38f; }},
        {"gravity scale",
         [](World& w, Entity e) {
             // NaN fails every ordered comparison, so a check that only asks whether a value is
             // too large would let it pass.
             w.get_mut<RigidBody>(e)->gravity_scale = std::numeric_limits<float>::quiet_NaN();
         }},
        {"mass", [](World& w, Entity e) { w.get_mut<RigidBody>(e)->mass = 3e38f; }},
        {"collider offset", [&](World& w, Entity e) { w.get_mut<Collider>(e)->offset.x = inf; }},
        {"collider size at its world scale",
         [](World& w, Entity e) {
             // The box is 1 wide, so its world size becomes 1e15: a finite float, but far past the
             // 1e10 limit.
             w.get_mut<Transform>(e)->scale = {1e15f, 1e15f, 1e15f};
         }},
        {"collider size at its world scale",
         [](World& w, Entity e) {
             *w.get_mut<Collider>(e) = box_collider({1e15f, 1e15f, 1e15f});
         }},
    };
    const auto finite = [](Vec3 v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    // Each description is tried on a body that has already settled and on an entity that never had
    // one, because the two wait differently: the first keeps its old body, the second has none.
    for (const bool from_the_start : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.part << (from_the_start ? " at spawn" : ""));
            std::vector<std::string> warnings;
            // The sink writes into this round's `warnings`, so it must be reset before that vector
            // goes out of scope.
            zuv_base::set_log_sink(
                [&](zuv_base::LogLevel level, std::string_view, std::string_view line) {
                    if (level == zuv_base::LogLevel::Warn) warnings.emplace_back(line);
                });
            world().despawn_all();
            physics().clear();
            spawn_ground();
            const Entity bad =
                spawn({0.0f, 0.5f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
            // Both boxes are 1 wide and their centres are 1 apart, so their faces meet at x = 0.5.
            // Only in contact could a broken body pass its NaN on.
            const Entity neighbour =
                spawn({1.0f, 0.5f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
            if (from_the_start) c.change(world(), bad);
            frames(30);
            if (!from_the_start) c.change(world(), bad);
            frames(120);
            zuv_base::reset_log_sink();
            EXPECT_TRUE(finite(position(neighbour)));
            EXPECT_NEAR(position(neighbour).x, 1.0f, 0.01f);
            EXPECT_NEAR(position(neighbour).y, 0.5f, 0.01f);
            // An exact comparison: neither the old body nor the missing one may have written
            // anything to the Transform.
            EXPECT_EQ(position(bad), (Vec3{0.0f, 0.5f, 0.0f}));
            EXPECT_EQ(physics().find_body(bad).has_value(), !from_the_start);
            // The whole list is compared, so the 120 frames or more spent with the bad value must
            // yield exactly one warning, not one in each frame.
            EXPECT_EQ(warnings, (std::vector<std::string>{fmt::format(
                                    "\"body\": the {} of its body is not a number between -1e10 "
                                    "and 1e10; the body stays as it was until that is mended",
                                    c.part)}));
        }
    }
}

TEST_F(PhysicsTest, RemovedWhenNoLongerWanted) {
    struct Case {
        std::string name;
        std::function<void(World&, Entity)> change;
    };
    // Four ways to lose the claim to a body. Turning off the \"Collider\" feature removes it
    // entirely, whereas turning off \"physics\" in the rebuild test above leaves a body in place.
    const std::vector<Case> cases = {
        {"collider removed", [](World& w, Entity e) { w.remove<Collider>(e); }},
        {"inactive", [](World& w, Entity e) { w.insert(e, zuv_scene::Inactive{}); }},
        {"collider feature off",
         [](World& w, Entity e) { w.insert(e, DisabledFeatures{{"Collider"}}); }},
        {"despawned", [](World& w, Entity e) { w.despawn(e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entity e = spawn({}, box_collider({1.0f, 1.0f, 1.0f}));
        frame();
        ASSERT_NE(physics().tracked(e), nullptr);
        c.change(world(), e);
        frame();
        EXPECT_EQ(physics().tracked(e), nullptr);
        // tracked() returning null shows only that the lookup fails; the count shows that no
        // record of a dead or changed entity stays behind.
        EXPECT_EQ(physics().tracked_count(), 0u);
        // No frame is needed afterwards, because the physics has already let go of the entity.
        world().despawn(e);
    }
}

// Shapes are built from the world scale; a ray from above measures the
// top of each.
TEST_F(PhysicsTest, ShapesFollowTheWorldScale) {
    struct Case {
        std::string name;
        ColliderShape shape;
        Vec3 scale;
        float top;  // height of the shape's top above its entity
    };
    // A box doubles or triples with its own axis: height 1 at scale 3 gives a top at 1.5, and a
    // negative scale counts by its size. A sphere stays round and takes the largest axis, 0.5 * 3
    // = 1.5. A capsule's height includes its caps, so 4 gives 2; when the radius 2 exceeds half
    // the height 1, the radius decides.
    const std::vector<Case> cases = {
        {"box", ColliderShape::Box{{2.0f, 1.0f, 2.0f}}, {1.0f, 3.0f, 1.0f}, 1.5f},
        {"mirrored box", ColliderShape::Box{{2.0f, 1.0f, 2.0f}}, {-1.0f, 2.0f, 1.0f}, 1.0f},
        {"sphere", ColliderShape::Sphere{0.5f}, {1.0f, 3.0f, 1.0f}, 1.5f},
        {"capsule", ColliderShape::Capsule{4.0f, 0.5f}, {1.0f, 1.0f, 1.0f}, 2.0f},
        {"capsule wider than tall", ColliderShape::Capsule{1.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, 2.0f},
        {"cylinder", ColliderShape::Cylinder{3.0f, 0.5f}, {2.0f, 2.0f, 2.0f}, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collider collider;
        collider.shape = c.shape;
        const Entity e = spawn({0.0f, 2.0f, 0.0f}, collider, std::nullopt, c.scale);
        frame();
        // The direction has length 2 on purpose: the distance must come back in world units and
        // not in multiples of the given vector.
        const std::optional<RayHit> hit =
            physics().raycast({0.0f, 20.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, std::nullopt, 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->entity, e);
        // From y = 20 to the entity at y = 2 is 18, less the part of the shape above its centre.
        // The box with top 1.5 is hit at 16.5.
        EXPECT_NEAR(hit->distance, 18.0f - c.top, 2e-3f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
        // The next round's frame removes this body in the same sync that adds the new one, before
        // its ray is cast.
        world().despawn(e);
    }
}

TEST_F(PhysicsTest, OffsetTurnsWithTheEntity) {
    Collider collider = box_collider({1.0f, 1.0f, 1.0f});
    collider.offset = {2.0f, 0.0f, 0.0f};
    // A quarter turn about Y carries local +X to world -Z.
    const float h = std::sqrt(0.5f);
    const Entity e = zuv_scene::spawn_named(world(), "turned",
                                            Transform{{0, 0, 0}, Quat{0, h, 0, h}, {1, 1, 1}});
    world().insert(e, collider);
    frame();
    EXPECT_EQ(physics().overlap_sphere({0.0f, 0.0f, -2.0f}, std::nullopt, kAllLayers, 0.1f),
              std::vector<Entity>{e});
    // This is where the box would be if the offset were added without turning it.
    EXPECT_TRUE(
        physics().overlap_sphere({2.0f, 0.0f, 0.0f}, std::nullopt, kAllLayers, 0.1f).empty());
}

TEST_F(PhysicsTest, TerrainBecomesAHeightField) {
    // 11 samples over a size of 10 leave 10 cells of width 1, centred on the entity, so column c
    // lies at x = c - 5.
    Terrain terrain = flat_terrain(10.0f, 11, 0.0f);
    // A ramp along local x: height = x + 5 at column spacing 1.
    for (std::uint32_t r = 0; r < 11; ++r)
        for (std::uint32_t c = 0; c < 11; ++c) terrain.heights[r * 11 + c] = static_cast<float>(c);
    const Entity land = spawn_terrain(terrain, {0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 1.0f});
    // A sphere this large would enclose the start of the rays below, so the expected distances
    // hold only if the collider is ignored.
    world().insert(land, sphere_collider(50.0f));  // ignored: the height field rules
    frame();

    for (float x : {-4.5f, 0.0f, 2.25f}) {
        SCOPED_TRACE(x);
        const std::optional<RayHit> hit =
            physics().raycast({x, 40.0f, 0.3f}, {0.0f, -1.0f, 0.0f}, std::nullopt, 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->entity, land);
        // The entity's height and scale apply to the samples: at x = 2.25 the ramp is 7.25 high,
        // which gives 1 + 2 * 7.25 = 15.5 in the world and a distance of 24.5. That x lies between
        // two columns, so the surface must be interpolated.
        EXPECT_NEAR(hit->distance, 40.0f - (1.0f + 2.0f * (x + 5.0f)), 1e-3f);
    }
    // Terrains are on every layer.
    EXPECT_TRUE(physics().raycast_layers({0, 40, 0}, {0, -1, 0}, std::nullopt, 1u << 7, 100.0f));

    // Sculpting changes the content and so the field.
    const EngineHandle before = physics().tracked(land)->body;
    // 121 is 11 * 11, so the grid stays complete. The flat height 3 ends up at 1 + 2 * 3 = 7 in
    // the world.
    world().get_mut<Terrain>(land)->heights.assign(121, 3.0f);
    frame();
    EXPECT_NE(physics().tracked(land)->body, before);
    EXPECT_NEAR(physics().raycast({0, 40, 0}, {0, -1, 0}, std::nullopt, 100.0f)->distance,
                40.0f - 7.0f, 1e-3f);
}

// A terrain's body is built from its grid alone: what shapes the field
// rebuilds it, its colours do not.
TEST_F(PhysicsTest, TerrainRebuildsOnlyForItsGrid) {
    struct Case {
        std::string name;
        std::function<void(Terrain&)> change;
        bool rebuilds;
    };
    // The base grid is 5 by 5, so index 12 is its middle sample, and a value pushed onto the end
    // is the 26th, which no grid point reads. A larger size keeps the samples but widens the cells
    // from 2 to 2.25.
    const std::vector<Case> cases = {
        {"one height", [](Terrain& t) { t.heights[12] = 0.5f; }, true},
        {"size", [](Terrain& t) { t.size = 9.0f; }, true},
        {"resolution", [](Terrain& t) { t = flat_terrain(8.0f, 6, 0.0f); }, true},
        {"heights past the grid", [](Terrain& t) { t.heights.push_back(7.0f); }, false},
        {"grass colour",
         [](Terrain& t) {
             t.grass = {1.0f, 0.0f, 0.0f, 1.0f};
         },
         false},
        {"snow line", [](Terrain& t) { t.snow_height = 4.0f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entity land = spawn_terrain(flat_terrain(8.0f, 5, 0.0f));
        frame();
        const EngineHandle before = physics().tracked(land)->body;
        c.change(*world().get_mut<Terrain>(land));
        frame();
        EXPECT_EQ(physics().tracked(land)->body != before, c.rebuilds);
        world().despawn(land);
        frame();
    }
}

TEST_F(PhysicsTest, BoxComesToRestOnATerrain) {
    spawn_terrain(flat_terrain(20.0f, 21, 1.0f));
    const Entity box = spawn({0.0f, 4.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    frames(240);
    // The terrain's surface is at 1, and half of the box's height comes on top.
    EXPECT_NEAR(position(box).y, 1.5f, 0.02f);
}

// A terrain that cannot make a height field is left out, not read past
// its list, and is built once mended.
TEST_F(PhysicsTest, TerrainsWithoutAFullGridAreSkipped) {
    struct Case {
        std::string name;
        std::function<void(Terrain&)> spoil;
    };
    // The first two cases have a height list that matches their resolution, so only the resolution
    // itself can rule them out: a field needs at least one cell, hence two samples per side. The
    // short list holds 24 of 25 values, the smallest shortfall possible.
    const std::vector<Case> cases = {
        {"one sample per side",
         [](Terrain& t) {
             t.resolution = 1;
             t.heights = {0.0f};
         }},
        {"no samples",
         [](Terrain& t) {
             t.resolution = 0;
             t.heights.clear();
         }},
        {"short height list", [](Terrain& t) { t.heights.resize(t.heights.size() - 1); }},
        {"no heights", [](Terrain& t) { t.heights.clear(); }},
        {"not-a-number height", [](Terrain& t) { t.heights[3] = std::nanf(""); }},
        {"zero size", [](Terrain& t) { t.size = 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain terrain = flat_terrain(8.0f, 5, 0.0f);
        c.spoil(terrain);
        const Entity land = spawn_terrain(terrain);
        frame();
        EXPECT_EQ(physics().tracked(land), nullptr);
        EXPECT_FALSE(physics().raycast({0, 10, 0}, {0, -1, 0}, std::nullopt, 100.0f));

        *world().get_mut<Terrain>(land) = flat_terrain(8.0f, 5, 0.0f);
        frame();
        // The entity was never respawned, so a skipped terrain has to be looked at again once its
        // content changes.
        EXPECT_NE(physics().tracked(land), nullptr);
        world().despawn(land);
        frame();
    }
}

TEST_F(PhysicsTest, VelocitySetBeforeTheFirstSyncIsApplied) {
    // Without gravity the speed set below is the only source of motion, which keeps the expected
    // values exact.
    physics().set_gravity({0.0f, 0.0f, 0.0f});
    const Entity box = spawn({}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    // No frame has run, so there is no body to receive the speed. The command is queued under the
    // entity and linear_velocity has nothing to report yet.
    physics().set_linear_velocity(box, {3.0f, 0.0f, 0.0f});
    EXPECT_EQ(physics().pending_count(), 1u);
    EXPECT_FALSE(physics().linear_velocity(box));

    frame();
    EXPECT_EQ(physics().pending_count(), 0u);
    EXPECT_NEAR(physics().linear_velocity(box)->x, 3.0f, 1e-4f);
    // One frame steps 1/60 s, so 3 / 60 = 0.05. The queued speed must be applied before the step;
    // applied after it, the box would still be at 0.
    EXPECT_NEAR(position(box).x, 3.0f / 60.0f, 1e-4f);

    // A command for an entity that never gets a body is dropped.
    const Entity bare = spawn({});
    physics().apply_impulse(bare, {1.0f, 0.0f, 0.0f});
    frame();
    EXPECT_EQ(physics().pending_count(), 0u);
}

}  // namespace
}  // namespace zuv_collider::testing
