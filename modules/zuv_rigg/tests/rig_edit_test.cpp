/*
 * Checks the rig editing calls (binding, dragging, mirroring, poses, spawning, mesh bounds) by
 * running them on a small World and comparing component values afterwards. The fixture builds one
 * bound arm for each test, so a test can distort the tree without affecting the next. Calls write
 * Transform, while position and distance read GlobalTransform, so a test that edits a Transform by
 * hand has to propagate before it compares places in the world. Rest matrices live in RigVolume
 * and saved poses in the Rig on the body, which is why the body is passed along with the volume.
 */
#include "zuv_rigg/editor/rig_edit.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/matrix.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_rigg {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigVolume;
using zuv_scene::GlobalTransform;

// World position, taken from the translation column of GlobalTransform. The entity must have that
// component, and the result is only as fresh as the last propagation.
Vec3 position(const World& world, Entity e) {
    return zuv_base::column3(world.get<GlobalTransform>(e)->matrix, 3);
}

// A NaN coordinate fails too, because no difference with NaN lies within the tolerance.
void expect_near(Vec3 got, Vec3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// An arm on a body at x = 2: Shoulder under the body (not a volume), then
// UpperArm, Forearm and Hand one unit apart down -x, bound as they stand.
struct ArmFixture : ::testing::Test {
    World world;
    Entity body, shoulder, upper, fore, hand;

    void SetUp() override {
        body = zuv_scene::spawn_named(world, "Body", {{2, 0, 0}, {}, {1, 1, 1}});
        world.insert(body, Rig{});
        // This entity gets no RigVolume, so it is where a walk up the chain of volumes stops.
        shoulder = zuv_scene::spawn_named(world, "Socket", {{0, 1, 0}, {}, {1, 1, 1}});
        zuv_scene::set_parent(world, shoulder, body);
        // Offsets are local to the parent. In world space the Socket is at (2, 1, 0), so the upper
        // arm stands at (1, 1, 0), the forearm at (0, 1, 0) and the hand at (-1, 1, 0).
        upper = spawn_volume(world, shoulder, "L_UpperArm", RigShape::Sphere{0.1f},
                             {{-1, 0, 0}, {}, {1, 1, 1}});
        fore = spawn_volume(world, upper, "L_Forearm", RigShape::Capsule{0.1f, 0.5f},
                            {{-1, 0, 0}, {}, {1, 1, 1}});
        hand = spawn_volume(world, fore, "L_Hand", RigShape::Sphere{0.2f},
                            {{-1, 0, 0}, {}, {1, 1, 1}});
        // Must come after the whole arm is in place: the rest matrices taken here supply the unit
        // link lengths that drags keep and the pose that reset_pose returns to.
        capture_rest_transforms(world, body);
    }

    float distance(Entity a, Entity b) {
        return zuv_base::length(position(world, a) - position(world, b));
    }
};

TEST_F(ArmFixture, BindingMakesEverySkinMatrixTheIdentity) {
    world.get_mut<Transform>(hand)->translation = {-1.0f, 2.0f, 0.0f};
    capture_rest_transforms(world, body);  // an earlier rest is overwritten
    const Mat4 inv_root = zuv_base::inverse(world.get<GlobalTransform>(body)->matrix);
    for (Entity v : {upper, fore, hand}) {
        // The product is the identity only if rest holds the volume's matrix relative to the body,
        // not to its parent or the world. The moved hand is at (-1, 3, 0) in the world, so its
        // rest translation has to be (-3, 3, 0).
        const Mat4 skin = inv_root * world.get<GlobalTransform>(v)->matrix *
                          zuv_base::inverse(*world.get<RigVolume>(v)->rest);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(skin.m[i], Mat4::identity().m[i], 1e-5f);
    }
}

// The forearm is placed one unit from the hand's new point towards its own old place: (3, -1.5,
// -0.5) has length 3.39, giving about (-2.12, 2.06, 0.35). The upper arm follows the forearm in
// the same way and ends about 3.3 units from the Socket instead of 1, since that link is not held.
TEST_F(ArmFixture, DraggingAHandKeepsEveryRestLengthOfTheChain) {
    // Straight out and up: the chain follows along the line of pull.
    drag_volume_point(world, body, hand, {-3.0f, 2.5f, 0.5f});
    // Nothing propagates between the drag and this read, so drag_volume_point itself has to leave
    // GlobalTransform up to date.
    expect_near(position(world, hand), {-3.0f, 2.5f, 0.5f});
    EXPECT_NEAR(distance(hand, fore), 1.0f, 1e-4f);
    EXPECT_NEAR(distance(fore, upper), 1.0f, 1e-4f);
    // The topmost volume's parent is not a volume: it takes the rest.
    expect_near(position(world, shoulder), {2.0f, 1.0f, 0.0f});
    // Rotations and scales stay.
    EXPECT_EQ(world.get<Transform>(fore)->rotation, zuv_base::Quat{});
}

TEST_F(ArmFixture, EachParentFollowsAlongTheLineOfPull) {
    // The arm lies along x: upper arm at (1, 1), forearm at (0, 1), hand at
    // (-1, 1). The hand goes straight up from the forearm's place: the
    // forearm stays on that line, one unit below the hand; the upper arm
    // lands one unit from the forearm on the line towards where it stood.
    drag_volume_point(world, body, hand, {0.0f, 4.0f, 0.0f});
    expect_near(position(world, hand), {0.0f, 4.0f, 0.0f});
    expect_near(position(world, fore), {0.0f, 3.0f, 0.0f});
    const float unit = 1.0f / std::sqrt(5.0f);  // (1, -2) at unit length
    expect_near(position(world, upper), {unit, 3.0f - 2.0f * unit, 0.0f});
}

TEST_F(ArmFixture, DraggingOntoTheParentMovesItBackAlongTheRestLink) {
    // Copied before the drag, because the forearm moves during it. With the target on this point
    // the direction from hand to forearm has zero length and cannot be normalised, so the rest
    // pose supplies one.
    const Vec3 fore_at = position(world, fore);
    drag_volume_point(world, body, hand, fore_at);
    expect_near(position(world, hand), fore_at);
    EXPECT_NEAR(distance(hand, fore), 1.0f, 1e-4f);
    // d = hand rest - forearm rest = (-1, 0, 0): the forearm goes to +1 x.
    expect_near(position(world, fore), fore_at + Vec3{1.0f, 0.0f, 0.0f});
}

TEST_F(ArmFixture, DraggingAVolumeUnderANonVolumeMovesOnlyIt) {
    // The offset from upper arm to hand is (-1, 1, 0) - (1, 1, 0) = (-2, 0, 0) and must be the
    // same after the move.
    const Vec3 hand_before = position(world, hand);
    drag_volume_point(world, body, upper, {0.0f, 4.0f, 0.0f});
    expect_near(position(world, upper), {0.0f, 4.0f, 0.0f});
    // Its children ride along, unchanged relative to it.
    expect_near(position(world, hand) - position(world, upper),
                hand_before - Vec3{1.0f, 1.0f, 0.0f});
}

TEST_F(ArmFixture, DraggingToANonFinitePointChangesNothing) {
    const Transform before = *world.get<Transform>(hand);
    drag_volume_point(world, body, hand, {NAN, 0.0f, 0.0f});
    EXPECT_EQ(*world.get<Transform>(hand), before);
}

// The walk upwards goes hand, forearm, upper arm and back to the hand. Parent is inserted directly
// because set_parent would refuse this link. No position is checked; reaching the end is the
// result.
TEST_F(ArmFixture, DraggingThroughAParentCycleEnds) {
    // A broken tree (a direct component edit) where two volumes name each
    // other as parent: the chain walk must still end.
    world.insert(upper, zuv_scene::Parent{hand});
    drag_volume_point(world, body, hand, {-3.0f, 1.0f, 0.0f});
    SUCCEED();
}

TEST_F(ArmFixture, MirroringCopiesPoseAndShapeToTheOtherSide) {
    const Entity right_upper = spawn_volume(world, shoulder, "R_UpperArm", RigShape::Sphere{0.3f},
                                            {{1, 0, 0}, {}, {1, 1, 1}});
    // Its parent is the upper arm, with no forearm between, so the two sides differ in structure.
    // The mirrored hand belongs at (5, 1, 0) in the world, which is (2, 0, 0) under R_UpperArm at
    // (3, 1, 0); negating the left hand's local x would give 1 and fail.
    const Entity right_hand = spawn_volume(world, right_upper, "R_Hand", RigShape::Sphere{0.3f},
                                           {{5, 5, 5}, {}, {1, 1, 1}});
    world.get_mut<Transform>(hand)->rotation = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
    world.get_mut<RigVolume>(hand)->influence = 0.25f;
    world.get_mut<RigVolume>(hand)->falloff = 0.4f;
    zuv_scene::propagate_transforms(world);

    EXPECT_EQ(mirror_volume(world, body, hand), right_hand);
    zuv_scene::propagate_transforms(world);
    // Across the body's own YZ plane (x = 2).
    const Vec3 left = position(world, hand);
    expect_near(position(world, right_hand), {4.0f - left.x, left.y, left.z});
    // The right hand was spawned after SetUp captured the rests, so it has none. A mirror that
    // copied the whole component would bring the left hand's rest along.
    const auto copied = world.get_cloned<RigVolume>(right_hand);
    EXPECT_EQ(copied->shape, RigShape(RigShape::Sphere{0.2f}));
    EXPECT_EQ(copied->influence, 0.25f);
    EXPECT_EQ(copied->falloff, 0.4f);
    EXPECT_FALSE(copied->rest);  // its own binding stays
    const Vec3 scale = world.get<Transform>(right_hand)->scale;
    expect_near(scale, {1.0f, 1.0f, 1.0f});

    // And back: the left side lands where it was.
    const Transform left_before = *world.get<Transform>(hand);
    // Puts the hand far off, so the check below passes only if the mirror call really writes it.
    world.get_mut<Transform>(hand)->translation = {9, 9, 9};
    EXPECT_EQ(mirror_volume(world, body, right_hand), hand);
    const Transform left_after = *world.get<Transform>(hand);
    expect_near(left_after.translation, left_before.translation);
}

TEST_F(ArmFixture, MirroringWithoutACounterpartReturnsNone) {
    // Neither name has a side to swap: "Spine_01" does not begin with one, and "L" is a side
    // letter with nothing after it.
    const Entity spine = spawn_volume(world, body, "Spine_01", RigShape{}, {});
    const Entity letter = spawn_volume(world, body, "L", RigShape{}, {});
    EXPECT_EQ(mirror_volume(world, body, spine), std::nullopt);
    EXPECT_EQ(mirror_volume(world, body, letter), std::nullopt);
    EXPECT_EQ(mirror_volume(world, body, hand), std::nullopt);  // no R_Hand
}

TEST_F(ArmFixture, PosesAreSavedReplacedAppliedAndReset) {
    world.get_mut<Transform>(hand)->translation = {-1.0f, 0.5f, 0.0f};
    save_pose(world, body, "Wave");
    save_pose(world, body, "Other");
    world.get_mut<Transform>(hand)->translation = {-1.0f, 0.8f, 0.0f};
    save_pose(world, body, "Wave");
    {
        // The inner block ends this guard before the calls below work on the same components.
        auto rig = world.get<Rig>(body);
        ASSERT_EQ(rig->poses.size(), 2u);
        // Saving "Wave" again drops the old entry and appends the new one, so "Other" moves to the
        // front. Overwriting in place would leave "Wave" first.
        EXPECT_EQ(rig->poses[0].name, "Other");
        EXPECT_EQ(rig->poses[1].name, "Wave");
        // Upper arm, forearm and hand; the body and the Socket are not volumes and are not stored.
        EXPECT_EQ(rig->poses[1].volumes.size(), 3u);
    }

    reset_pose(world, body);
    zuv_scene::propagate_transforms(world);
    expect_near(world.get<Transform>(hand)->translation, {-1.0f, 0.0f, 0.0f});

    EXPECT_TRUE(apply_pose(world, body, "Wave"));
    // 0.8 comes from the second save; 0.5 would mean the replaced pose was still found.
    expect_near(world.get<Transform>(hand)->translation, {-1.0f, 0.8f, 0.0f});
    EXPECT_FALSE(apply_pose(world, body, "Missing"));
    EXPECT_FALSE(apply_pose(world, hand, "Wave"));  // no Rig there
}

TEST_F(ArmFixture, AppliedRotationsAreNormalisedAndBrokenOnesAreTheIdentity) {
    struct Case {
        std::array<float, 4> stored;
        zuv_base::Quat applied;
    };
    // {0, 3, 0, 4} has length 5 and becomes {0, 0.6, 0, 0.8}. The last three have no usable
    // length: dividing by it would give 0/0, NaN or infinity/infinity, so the identity is expected
    // instead.
    const std::vector<Case> cases{
        {{0.0f, 0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.0f, 3.0f, 0.0f, 4.0f}, {0.0f, 0.6f, 0.0f, 0.8f}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {}},
        {{NAN, 0.0f, 0.0f, 1.0f}, {}},
        {{INFINITY, 0.0f, 0.0f, 1.0f}, {}},
    };
    for (const Case& c : cases) {
        {
            auto rig = world.get_mut<Rig>(body);
            // A stored volume is ten floats: translation, then the rotation as x, y, z, w, then
            // scale.
            rig->poses = {
                {"P",
                 {{"L_Hand",
                   {0, 0, 0, c.stored[0], c.stored[1], c.stored[2], c.stored[3], 1, 1, 1}}}}};
        }
        // Starts each case from a half turn about x, which matches none of the expected results,
        // so an apply that skipped the rotation would be caught.
        world.get_mut<Transform>(hand)->rotation = {1.0f, 0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(apply_pose(world, body, "P"));
        const zuv_base::Quat q = world.get<Transform>(hand)->rotation;
        EXPECT_NEAR(q.x, c.applied.x, 1e-6f);
        EXPECT_NEAR(q.y, c.applied.y, 1e-6f);
        EXPECT_NEAR(q.z, c.applied.z, 1e-6f);
        EXPECT_NEAR(q.w, c.applied.w, 1e-6f);
    }
}

TEST(SpawnVolume, GivesANewUnboundVolumeAsTheLastChild) {
    World world;
    const Entity root = zuv_scene::spawn_named(world, "Body", {});
    const Entity first = spawn_volume(world, root, "A", RigShape::Sphere{0.3f}, {});
    const Entity second =
        spawn_volume(world, root, "B", RigShape::Box{}, {{0, 1, 0}, {}, {1, 1, 1}});
    // Compares the order as well as the members: the later spawn has to stand after the earlier
    // one.
    EXPECT_EQ(zuv_scene::children_of(world, root), (std::vector<Entity>{first, second}));
    const auto volume = world.get_cloned<RigVolume>(second);
    EXPECT_EQ(volume->influence, 1.0f);
    EXPECT_EQ(volume->falloff, 0.15f);
    EXPECT_FALSE(volume->rest);
    EXPECT_EQ(volume->shape, RigShape(RigShape::Box{}));
    EXPECT_EQ(world.get<zuv_scene::Name>(second)->value, "B");
}

TEST(MeshBounds, AreKnownOnlyForALoadedMesh) {
    RigRuntime runtime;
    runtime.mesh_cache["builtin:Cube"] = CachedMesh{{}, {}, {-1, -2, -3}, {1, 2, 3}};
    // A key with an empty value and a key that is absent are different cache states, and both must
    // give no bounds.
    runtime.mesh_cache["broken.glb"] = std::nullopt;
    const auto bounds = mesh_bounds(runtime, "builtin:Cube");
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->first, (Vec3{-1, -2, -3}));
    EXPECT_EQ(bounds->second, (Vec3{1, 2, 3}));
    EXPECT_FALSE(mesh_bounds(runtime, "broken.glb"));
    EXPECT_FALSE(mesh_bounds(runtime, "not_loaded.glb"));
}

}  // namespace
}  // namespace zuv_rigg
