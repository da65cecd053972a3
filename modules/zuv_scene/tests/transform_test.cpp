/*
 * Checks the passes that turn local Transforms into GlobalTransforms, and the matrix and
 * quaternion arithmetic below them. Propagation tests build a small tree, run propagate_transforms
 * or propagate_transforms_of and read the matrices; some compare two routes to one result and ask
 * for exact equality, because both must do the same arithmetic. The whole-world pass remembers the
 * storages' write counts and skips its walk while they are unchanged, so a counted change has to
 * lie between two passes if the second is to walk again. Arithmetic tests use hand-worked values
 * or round trips, mostly within a tolerance.
 */
#include "zuv_scene/transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_scene {
namespace {

constexpr float kTol = 1e-5f;

Transform at(Vec3 translation, Vec3 scale = {1, 1, 1}) {
    Transform t;
    t.translation = translation;
    t.scale = scale;
    return t;
}

// Mat4::at takes the column first, so the translation is column 3, rows 0 to 2. The entity must
// already have a GlobalTransform.
Vec3 world_translation(const World& world, Entity e) {
    const Mat4& m = world.get<GlobalTransform>(e)->matrix;
    return {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
}

// Quaternions q and -q are the same rotation.
void expect_same_rotation(Quat got, Quat want, float tol = kTol) {
    // A negative dot product means the two quaternions lie on opposite sides, so got is flipped
    // before comparing. With got (0, 0, -1, 0) and want (0, 0, 1, 0) the dot is -1 and the flipped
    // z matches.
    const float sign =
        (got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(got.x * sign, want.x, tol);
    EXPECT_NEAR(got.y * sign, want.y, tol);
    EXPECT_NEAR(got.z * sign, want.z, tol);
    EXPECT_NEAR(got.w * sign, want.w, tol);
}

void expect_near(Vec3 got, Vec3 want, float tol = kTol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Rotates through to_matrix rather than a quaternion formula, so it can serve as a separate check
// on right() and look_at(). Each result component sums one row over the three columns; scale stays
// 1 and the translation column is left out.
Vec3 rotate(Quat q, Vec3 v) {
    Transform t;
    t.rotation = q;
    const Mat4 m = t.to_matrix();
    return {m.at(0, 0) * v.x + m.at(1, 0) * v.y + m.at(2, 0) * v.z,
            m.at(0, 1) * v.x + m.at(1, 1) * v.y + m.at(2, 1) * v.z,
            m.at(0, 2) * v.x + m.at(1, 2) * v.y + m.at(2, 2) * v.z};
}

TEST(Propagation, ChildFollowsParentScaleAndTranslation) {
    World world;
    Entity root = spawn_named(world, "root", at({1, 0, 0}, {2, 2, 2}));
    Entity child = spawn_named(world, "child", at({0, 2, 0}));
    set_parent(world, child, root);
    propagate_transforms(world);
    // The parent's scale acts on the child's translation before the parent's own is added: y is 2
    // * 2 + 0 = 4 and x is 2 * 0 + 1 = 1.
    expect_near(world_translation(world, child), {1, 4, 0});
    expect_near(world_translation(world, root), {1, 0, 0});
}

TEST(Propagation, ParentWithoutTransformCutsOffItsSubtree) {
    World world;
    Entity root = spawn_named(world, "root", at({1, 0, 0}));
    Entity middle = spawn_named(world, "middle", at({0, 1, 0}));
    Entity leaf = world.spawn();  // Transform, no GlobalTransform yet
    world.insert(leaf, at({0, 0, 1}));
    set_parent(world, middle, root);
    set_parent(world, leaf, middle);
    const GlobalTransform before = *world.get<GlobalTransform>(middle);
    // The walk reaches middle through root's list, finds no Transform and drops it without pushing
    // its children. So middle keeps its old matrix and leaf, which lies below it, never receives a
    // GlobalTransform.
    world.remove<Transform>(middle);
    propagate_transforms(world);
    EXPECT_EQ(*world.get<GlobalTransform>(middle), before);
    EXPECT_FALSE(world.has<GlobalTransform>(leaf));
}

TEST(Propagation, ReachesOnlyThroughChildrenLists) {
    World world;
    Entity root = spawn_named(world, "root", at({1, 0, 0}));
    Entity listed = world.spawn();
    world.insert(listed, at({0, 1, 0}));
    set_parent(world, listed, root);
    Entity orphan = spawn_named(world, "orphan", at({0, 0, 5}));
    // A Parent keeps the orphan out of the set of roots, and the walk descends only by Children
    // lists, so nothing leads to it.
    world.insert(orphan, Parent{root});  // has a Parent, missing from root's Children
    const GlobalTransform before = *world.get<GlobalTransform>(orphan);
    propagate_transforms(world);
    expect_near(world_translation(world, listed), {1, 1, 0});  // inserted by the walk
    EXPECT_EQ(*world.get<GlobalTransform>(orphan), before);
}

TEST(Propagation, RunsAsANonPausableSystemWhilePaused) {
    zuv_core::App app;
    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    // The last field is the pausable flag: false keeps the system running while app.paused is set,
    // so the new translation still reaches the GlobalTransform.
    app.stage_systems(zuv_core::Stage::PostUpdate)
        .push_back({"propagate_transforms", propagate_transforms_system, false});
    app.paused = true;
    Entity e = spawn_named(app.world, "e", Transform{});
    app.world.get_mut<Transform>(e)->translation = {3, 0, 0};
    app.update(0.016f);
    expect_near(world_translation(app.world, e), {3, 0, 0});
}

TEST(Propagation, DeepChainNeedsNoRecursion) {
    World world;
    Entity parent = spawn_named(world, "root", at({1, 0, 0}));
    Entity last = parent;
    for (int i = 0; i < 100000; ++i) {
        Entity e = world.spawn();
        world.insert(e, at({1, 0, 0}));
        world.insert(e, Parent{last});
        world.insert(last, Children{{e}});
        last = e;
    }
    propagate_transforms(world);
    // The root and 100000 descendants add 1 each. Floats hold whole numbers exactly up to 2^24,
    // far above this sum, so exact equality is fair.
    EXPECT_EQ(world_translation(world, last).x, 100001.0f);
}

// One tree propagated from any of its entities matches the whole world's
// propagation there, bit for bit, and leaves the other trees as they were.
TEST(Propagation, OneTreeAsTheWholeWorldWouldLeaveIt) {
    World world;
    Entity a = spawn_named(world, "a", at({1, 0, 0}, {2, 2, 2}));
    Entity a_child = spawn_named(world, "a child", at({0, 2, 0}));
    Entity a_leaf = world.spawn();  // no GlobalTransform yet: the walk gives it one
    world.insert(a_leaf, at({0, 0, 3}));
    set_parent(world, a_child, a);
    set_parent(world, a_leaf, a_child);
    Entity b = spawn_named(world, "b", at({5, 0, 0}));
    Entity bare = world.spawn();  // a root without Transform
    world.insert(bare, GlobalTransform{});
    propagate_transforms(world);
    world.get_mut<Transform>(a)->rotation = rotation_from_degrees(0, 30, 0);
    world.get_mut<Transform>(a_leaf)->translation = {1, 1, 1};
    world.get_mut<Transform>(b)->translation = {6, 0, 0};
    // Taken after b's Transform moved to x = 6, but the matrix still says 5: changing a Transform
    // does not touch the GlobalTransform until a pass runs.
    const GlobalTransform b_before = *world.get<GlobalTransform>(b);

    // Starting at the leaf still updates the whole tree: the function climbs the Parent chain to a
    // and walks down from there, so a's new rotation reaches all three entities.
    propagate_transforms_of(world, a_leaf);
    // This root has no Transform, so the call returns early and its default GlobalTransform stays.
    propagate_transforms_of(world, bare);
    const GlobalTransform a_once = *world.get<GlobalTransform>(a);
    const GlobalTransform child_once = *world.get<GlobalTransform>(a_child);
    const GlobalTransform leaf_once = *world.get<GlobalTransform>(a_leaf);
    EXPECT_EQ(*world.get<GlobalTransform>(b), b_before);
    EXPECT_EQ(*world.get<GlobalTransform>(bare), GlobalTransform{});

    propagate_transforms(world);
    EXPECT_EQ(*world.get<GlobalTransform>(a), a_once);
    EXPECT_EQ(*world.get<GlobalTransform>(a_child), child_once);
    EXPECT_EQ(*world.get<GlobalTransform>(a_leaf), leaf_once);
    expect_near(world_translation(world, b), {6, 0, 0});
}

// A root without children placed on its own gets the very bits the whole
// walk writes, signed zeros too (the walk's identity product makes -0 +0).
TEST(Propagation, ALoneRootAsTheWholeWorldWouldLeaveIt) {
    World world;
    Transform t = at({-0.0f, 3, -0.0f});
    t.rotation = rotation_from_degrees(0, 180, 0);
    Entity lone = spawn_named(world, "lone", t);
    propagate_transforms(world);
    // This edit raises the Transform write count, so the whole pass further down walks again and
    // really recomputes the matrix instead of skipping.
    world.get_mut<Transform>(lone)->translation = {-0.0f, 4, -0.0f};
    // With no Children and a GlobalTransform already present, this takes the short path through
    // lone_root_matrix, not the general tree walk.
    propagate_transforms_of(world, lone);
    const GlobalTransform once = *world.get<GlobalTransform>(lone);
    propagate_transforms(world);
    const GlobalTransform whole = *world.get<GlobalTransform>(lone);
    // Compared as bytes because == treats -0 and +0 as equal and would miss a differing sign.
    EXPECT_EQ(std::memcmp(&once, &whole, sizeof once), 0);
}

// A pass after a pass with nothing changed between them may skip the walk;
// every kind of change in between must still reach the GlobalTransforms.
TEST(Propagation, EveryChangeBetweenPassesIsPickedUp) {
    // The lambdas capture nothing, so they convert to plain function pointers and get the world
    // and both entities as arguments.
    struct Case {
        const char* what;
        void (*change)(World&, Entity root, Entity child);
    };
    const Case cases[] = {
        {"a Transform changed in place",
         [](World& w, Entity, Entity c) {
             w.get_mut<Transform>(c)->translation = {0, 5, 0};
         }},
        {"a Transform inserted over the old one",
         [](World& w, Entity, Entity c) {
             w.insert(c, at({0, 5, 0}));
         }},
        {"the child moved to another root",
         [](World& w, Entity, Entity c) {
             // Spawning the new root adds a Transform as well, so both the tree and the set of
             // roots change here.
             set_parent(w, c, spawn_named(w, "other", at({0, 4, 0})));
         }},
        {"the child detached", [](World& w, Entity, Entity c) { detach_from_parent(w, c); }},
        {"a GlobalTransform written by hand",
         [](World& w, Entity, Entity c) { w.get_mut<GlobalTransform>(c)->matrix.at(3, 1) = 9; }},
        {"a GlobalTransform removed",
         [](World& w, Entity, Entity c) { w.remove<GlobalTransform>(c); }},
        {"a grandchild added", [](World& w, Entity, Entity c) {
             Entity g = w.spawn();
             w.insert(g, at({0, 0, 1}));
             set_parent(w, g, c);
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Entity root = spawn_named(world, "root", at({1, 0, 0}, {2, 2, 2}));
        Entity child = spawn_named(world, "child", at({0, 2, 0}));
        set_parent(world, child, root);
        propagate_transforms(world);
        // The second pass finds the counts unchanged and skips. Its own exclusive borrow of the
        // GlobalTransforms still counts as one write, so the skip path must move the mark on by
        // one, or transforms_propagated would answer false next.
        propagate_transforms(world);
        EXPECT_TRUE(transforms_propagated(world));
        c.change(world, root, child);
        EXPECT_FALSE(transforms_propagated(world));
        propagate_transforms(world);
        EXPECT_TRUE(transforms_propagated(world));
        std::vector<std::pair<Entity, GlobalTransform>> got;
        {
            // The inner block ends this read borrow before the inserts below write to the same
            // storage.
            const auto globals = world.storage<GlobalTransform>();
            for (auto [e, g] : *globals) got.emplace_back(e, g);
        }
        // Every GlobalTransform wiped, which the next pass must walk over.
        for (const auto& [e, g] : got) world.insert(e, GlobalTransform{Mat4{{}}});
        // The wiping inserts count as writes, so this pass cannot skip. Its matrices are the
        // reference: had the earlier pass left a stale one, the saved copy would differ.
        propagate_transforms(world);
        for (const auto& [e, g] : got) EXPECT_EQ(g, *world.get<GlobalTransform>(e)) << e.index;
    }
}

TEST(SetWorldTransform, SolvesForTheLocalTransformUnderTheParent) {
    World world;
    Entity parent = spawn_named(world, "p", at({5, 0, 0}));
    Entity child = spawn_named(world, "c", at({0, 0, 0}));
    set_parent(world, child, parent);
    // Brings the child's matrix to x = 5, the value that must still be there right after
    // set_world_transform.
    propagate_transforms(world);
    // The local matrix is the parent's inverse times the wanted one: 6 - 5 = 1 on x. Only the
    // Transform is written, so the GlobalTransform lags until the next pass.
    set_world_transform(world, child, at({6, 0, 0}).to_matrix());
    expect_near(world.get<Transform>(child)->translation, {1, 0, 0});
    expect_near(world_translation(world, child), {5, 0, 0});  // until the next propagation
    propagate_transforms(world);
    expect_near(world_translation(world, child), {6, 0, 0});

    Entity bare = world.spawn();  // no Transform: nothing happens
    set_world_transform(world, bare, at({1, 1, 1}).to_matrix());
    EXPECT_FALSE(world.has<Transform>(bare));
}

TEST(TransformMath, MatrixColumnsAndDecomposition) {
    Transform t;
    t.translation = {1, 2, 3};
    t.rotation = rotation_from_degrees(0, 0, 90);
    t.scale = {2, 3, 4};
    const Mat4 m = t.to_matrix();
    // Column 0 is the x axis turned onto +y and scaled by 2.
    EXPECT_NEAR(m.at(0, 0), 0, kTol);
    EXPECT_NEAR(m.at(0, 1), 2, kTol);
    // Column 1 is the y axis, which a quarter turn about z carries onto -x, scaled by 3.
    EXPECT_NEAR(m.at(1, 0), -3, kTol);
    EXPECT_EQ(m.at(3, 2), 3);
    EXPECT_EQ(m.at(3, 3), 1);
    const Transform back = Transform::from_matrix(m);
    expect_near(back.translation, t.translation);
    expect_near(back.scale, t.scale);
    expect_same_rotation(back.rotation, t.rotation);
}

TEST(TransformMath, DecompositionRoundTripsAcrossAllFourBranches) {
    std::mt19937 rng(7);
    // Sizes start at 0.1 because from_matrix divides each axis by its length, so a zero scale
    // could not be recovered. They stay positive because a mirrored matrix has its sign moved to
    // x, which would not round-trip for y or z.
    std::uniform_real_distribution<float> angle(-180, 180), pitch(-89, 89), size(0.1f, 4);
    for (int i = 0; i < 500; ++i) {
        Transform t;
        t.rotation = rotation_from_degrees(angle(rng), pitch(rng), angle(rng));
        t.scale = {size(rng), size(rng), size(rng)};
        t.translation = {angle(rng), angle(rng), angle(rng)};
        const Transform back = Transform::from_matrix(t.to_matrix());
        expect_same_rotation(back.rotation, t.rotation, 1e-4f);
        expect_near(back.scale, t.scale, 1e-4f);
    }
}

TEST(TransformMath, MirroringShowsAsNegativeXScale) {
    const Transform mirror_x = Transform::from_matrix(at({0, 0, 0}, {-1, 1, 1}).to_matrix());
    EXPECT_EQ(mirror_x.scale, (Vec3{-1, 1, 1}));
    expect_same_rotation(mirror_x.rotation, Quat{0, 0, 0, 1});
    const Transform mirror_y = Transform::from_matrix(at({0, 0, 0}, {1, -1, 1}).to_matrix());
    // The determinant shows that there is a mirroring but not on which axis, so the sign goes to
    // x. Dividing by (-1, 1, 1) turns the axes into (-1, 0, 0), (0, -1, 0), (0, 0, 1), which is a
    // half turn about z.
    EXPECT_EQ(mirror_y.scale, (Vec3{-1, 1, 1}));
    expect_same_rotation(mirror_y.rotation, Quat{0, 0, 1, 0});  // half turn about z
}

TEST(TransformMath, EulerDegrees) {
    const Quat q = rotation_from_degrees(90, 0, 0);
    EXPECT_FLOAT_EQ(q.x, 0.70710677f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_FLOAT_EQ(q.w, 0.70710677f);
    // x, then the new y, then the new z: on a vector z acts first, then y, then x.
    expect_near(rotate(rotation_from_degrees(90, 90, 0), {0, 0, 1}), {1, 0, 0}, 1e-6f);

    struct Case {
        Vec3 in, out;
    };
    // At y = 90 the x and z turns share one axis and only their sum is known. rotation_to_degrees
    // then sets z to 0 and puts everything into x, so (30, 90, 20) comes back as (50, 90, 0).
    for (const Case& c : {Case{{10, 20, 30}, {10, 20, 30}}, Case{{30, 90, 20}, {50, 90, 0}},
                          Case{{-170, -45, 120}, {-170, -45, 120}}, Case{{0, 0, 0}, {0, 0, 0}}}) {
        expect_near(rotation_to_degrees(rotation_from_degrees(c.in)), c.out, 2e-3f);
    }
}

TEST(TransformMath, RightIsTheFirstMatrixColumn) {
    Transform t;
    t.rotation = rotation_from_degrees(25, -40, 110);
    const Mat4 m = t.to_matrix();
    // right() works straight from the quaternion; with scale 1 the matrix's first column is the
    // same turned x axis.
    expect_near(t.right(), {m.at(0, 0), m.at(0, 1), m.at(0, 2)});
}

TEST(TransformMath, LookAtTurnsMinusZTowardsTheTarget) {
    Transform t;
    t.scale = {2, 2, 2};
    expect_same_rotation(t.look_at({0, 0, -5}, {0, 1, 0}).rotation, Quat{0, 0, 0, 1});
    // Carrying -z onto +x takes a turn of -90 degrees about y, hence y = -sin(45) and w = cos(45).
    const Transform turned = t.look_at({5, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(turned.rotation.x, 0);
    EXPECT_FLOAT_EQ(turned.rotation.y, -0.70710677f);
    EXPECT_FLOAT_EQ(turned.rotation.z, 0);
    EXPECT_FLOAT_EQ(turned.rotation.w, 0.70710677f);
    EXPECT_EQ(turned.scale, t.scale);

    Transform placed = at({1, 2, 3});
    placed.rotation = rotation_from_degrees(10, 20, 30);
    // The distance is 0, its reciprocal is infinite, and look_at returns the transform as it was.
    EXPECT_EQ(placed.look_at({1, 2, 3}, {0, 1, 0}), placed);  // own position: unchanged

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-10, 10);
    for (int i = 0; i < 200; ++i) {
        const Vec3 target{coord(rng), coord(rng), coord(rng)};
        const Quat r = placed.look_at(target, {0, 1, 0}).rotation;
        const Vec3 dir = zuv_base::normalize(target - placed.translation);
        if (std::fabs(dir.y) > 0.99f) continue;  // up nearly parallel: undefined
        expect_near(rotate(r, {0, 0, -1}), dir, 1e-4f);
        EXPECT_NEAR(rotate(r, {1, 0, 0}).y, 0, 1e-4f);  // stays level with the up vector
    }
}

TEST(TransformMath, InverseUndoesAnAffineMatrix) {
    Transform t = at({4, -2, 7}, {2, 0.5f, 3});
    t.rotation = rotation_from_degrees(30, 60, -45);
    // The uneven scale matters: for a pure rotation a transposed matrix would already be the
    // inverse, here it would not.
    const Mat4 product = zuv_base::inverse(t.to_matrix()) * t.to_matrix();
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(product.at(c, r), c == r ? 1.0f : 0.0f, 1e-5f);
    }
}

}  // namespace
}  // namespace zuv_scene
