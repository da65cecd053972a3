// Followers that the physics world drives or blocks, against a fake world.
#include <gtest/gtest.h>

#include "path_fixture.hpp"

namespace zuv_path::testing {
namespace {

using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::Collider;
using zuv_gamesys::physics::ColliderShape;
using zuv_gamesys::physics::RigidBody;
using zuv_scene::Transform;

// The other collider fields keep their defaults here, so tests that need a trigger set that flag
// on the returned copy.
Collider sphere(float radius) {
    Collider c;
    c.shape = ColliderShape::Sphere{radius};
    return c;
}

// Checks the radius through the length of the ray, since the sweep looks ahead by the radius plus
// the step of this frame. At speed 2 and 0.5 s the step is 1.0, so the box case, with edges scaled
// to 2, 2 and 3, has radius 1.5 and casts 2.5 far. The mirrored cylinder shows that the sign of
// the scale is dropped: 0.25 x 4 gives 1.0.
TEST_F(PathWorld, SweptRadiusFromShapeAndWorldScale) {
    struct Case {
        const char* what;
        ColliderShape shape;
        Vec3 scale;
        float radius;
    };
    const std::vector<Case> cases = {
        {"sphere", ColliderShape::Sphere{0.5f}, {1, 1, 1}, 0.5f},
        {"sphere, largest scale", ColliderShape::Sphere{0.5f}, {1, 3, 1}, 1.5f},
        {"box, largest scaled edge halved", ColliderShape::Box{{1, 2, 3}}, {2, 1, 1}, 1.5f},
        {"capsule ignores y scale", ColliderShape::Capsule{2.0f, 0.5f}, {2, 10, 4}, 2.0f},
        {"cylinder, mirrored", ColliderShape::Cylinder{5.0f, 0.25f}, {-4, 1, 1}, 1.0f},
    };
    FakePhysics& fake = install_physics();
    for (const Case& c : cases) {
        const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {10, 0, 0}}, PathLoop::Once, 2.0f);
        world().get_mut<Transform>(e)->scale = c.scale;
        Collider collider;
        collider.shape = c.shape;
        collider.offset = {5, 5, 5};  // not used
        world().insert(e, collider);
        // The fake is shared by the cases, so rays of the previous one must go before the count
        // below means anything.
        fake.rays.clear();
        frame(0.5f);
        ASSERT_EQ(fake.rays.size(), 1u) << c.what;
        EXPECT_NEAR(fake.rays[0].max_distance, c.radius + 1.0f, 1e-5f) << c.what;
        expect_near(fake.rays[0].direction, {1, 0, 0});
        // The ray starts inside the follower's own collider, so the follower itself has to be
        // excluded from the query.
        EXPECT_EQ(fake.rays[0].exclude, e) << c.what;
        // A follower left alive would cast its own ray in the next case's frame and break the
        // count of one.
        zuv_scene::despawn_recursive(world(), e);
    }
}

// Each case pairs the ray count with the resulting position, so a follower that is swept but not
// stopped, or stopped without a sweep, fails too.
TEST_F(PathWorld, WhoIsSweptTable) {
    struct Case {
        const char* what;
        bool link, present, collider, trigger;
        std::size_t rays;
    };
    const std::vector<Case> cases = {
        {"collider with physics", true, true, true, false, 1},
        {"trigger collider", true, true, true, true, 0},
        {"no collider", true, true, false, false, 0},
        {"physics world absent", true, false, true, false, 0},
        {"no link at all", false, false, true, false, 0},
    };
    for (const Case& c : cases) {
        zuv_core::App fresh;
        // A fresh app per case keeps followers and resources of the earlier cases out. The new
        // world has no clock yet, and the old fake has to be dropped so that the case without a
        // link really runs without one.
        std::swap(app, fresh);
        world().insert_resource(zuv_core::Time{});
        physics.reset();
        if (c.link) install_physics().is_present = c.present;
        // The wall is 0.5 away and the follower needs 0.5 + 0.01 of clearance, so a swept one
        // cannot move at all, while an unswept one covers its full step of 1.0.
        if (physics) physics->walls.push_back({{0.5f, 0, 0}, {-1, 0, 0}});  // right in the way
        const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {10, 0, 0}}, PathLoop::Once, 2.0f);
        if (c.collider) {
            Collider collider = sphere(0.5f);
            collider.trigger = c.trigger;
            world().insert(e, collider);
        }
        frame(0.5f);
        EXPECT_EQ(physics ? physics->rays.size() : 0u, c.rays) << c.what;
        // Unswept followers pass straight through the wall.
        EXPECT_EQ(position(e).x, c.rays ? 0.0f : 1.0f) << c.what;
    }
}

// A head-on block leaves no sideways part to slide with, so the follower waits at the wall until
// the stuck timer ends the path.
TEST_F(PathWorld, SweptFollowerStopsAtAWallAndGivesUp) {
    FakePhysics& fake = install_physics();
    fake.walls.push_back({{3, 0, 0}, {-1, 0, 0}});
    const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {10, 0, 0}}, PathLoop::Once, 2.0f);
    world().insert(e, sphere(0.5f));

    // At x = 1 the wall is 2 away, beyond the reach of 0.5 + 1.0, so both steps are full ones.
    frames(2, 0.5f);
    expect_near(position(e), {2, 0, 0});
    frame(0.5f);  // the wall is within reach: stop r + 0.01 before it
    expect_near(position(e), {2.49f, 0, 0});
    // Pressed against it: no room, nothing to slide along. The distance is
    // measured before each move, so the last progress counts in frame 4.
    frames(3, 0.5f);
    expect_near(position(e), {2.49f, 0, 0});
    EXPECT_FALSE(state(e).finished);
    // Frame 4 still sees the distance drop from 8 to 7.51 and leaves the timer at zero. Frames 5
    // and 6 add 0.5 s each, and such sums are exact in a float, so plain equality works.
    EXPECT_EQ(state(e).stuck_time, 1.0f);
    // One ray per frame, also while pressed against the wall: a slide of zero length casts no
    // second ray.
    EXPECT_EQ(fake.rays.size(), 6u);
    frame(0.5f);  // 1.5 s without getting closer
    EXPECT_TRUE(state(e).finished);
    expect_near(position(e), {2.49f, 0, 0});
}

TEST_F(PathWorld, SweptFollowerSlidesAlongAWall) {
    FakePhysics& fake = install_physics();
    fake.walls.push_back({{3, 0, 0}, {-1, 0, 0}});
    const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {10, 0, 10}}, PathLoop::Once, 2.0f);
    world().insert(e, sphere(0.5f));

    frames(4, 0.5f);
    // The 0.51 of clearance is measured along the ray, not square to the wall. On a 45 degree path
    // that leaves a gap of about 0.36 in x, so the follower stops near x = 2.64.
    const float touching = 3.0f - 0.51f / std::sqrt(2.0f);  // stopped along the diagonal
    EXPECT_NEAR(position(e).x, touching, 1e-4f);
    const float z_before = position(e).z;

    fake.rays.clear();
    frame(0.5f);
    // One ray into the wall, one along it after the slide.
    ASSERT_EQ(fake.rays.size(), 2u);
    EXPECT_NEAR(fake.rays[1].direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(fake.rays[1].direction.z, 1.0f, 1e-6f);
    EXPECT_NEAR(position(e).x, touching, 1e-4f);
    // With no room ahead, the z part of the unit step remains, about 0.7, so 0.5 is a cautious
    // lower bound.
    EXPECT_GT(position(e).z, z_before + 0.5f);
}

// The first wall is about 0.42 away along the diagonal, less than the 0.51 needed, so nothing of
// the step of 2 is spent on it. The slide keeps about 1.41 along z, and the second wall cuts that
// to 1 - 0.51 = 0.49. Two rays in total show that the second hit does not start another slide.
TEST_F(PathWorld, SecondHitOfASlideShortensTheMove) {
    FakePhysics& fake = install_physics();
    fake.walls.push_back({{0.3f, 0, 0}, {-1, 0, 0}});  // no room left towards it
    fake.walls.push_back({{0, 0, 1.0f}, {0, 0, -1}});  // ahead of the slide
    const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {10, 0, 10}}, PathLoop::Once, 4.0f);
    world().insert(e, sphere(0.5f));
    frame(0.5f);
    EXPECT_EQ(fake.rays.size(), 2u);
    expect_near(position(e), {0, 0, 0.49f});
}

// Adds followers that carry a rigid body, for which the tests compare the recorded commands in
// order as well as the motion.
class DrivenPath : public PathWorld {
  protected:
    // Builds on a fake that is already installed, so a test may set one up first. Turning to face
    // the path is switched on so that tests can tell a body that is turned from one that is left
    // alone. The entry in the fake's bodies holds the velocity that later tests overwrite.
    Entity driven(Vec3 at, std::vector<Vec3> points, float speed,
                  BodyKind kind = BodyKind::Dynamic) {
        FakePhysics& fake = physics ? *physics : install_physics();
        const Entity e = follower(at, std::move(points), PathLoop::Once, speed);
        world().get_mut<PathFollow>(e)->face_direction = true;
        world().insert(e, sphere(0.5f));
        RigidBody body;
        body.kind = kind;
        world().insert(e, body);
        fake.bodies[e] = {0, 0, 0};
        return e;
    }
};

TEST_F(DrivenPath, VelocityAlongThePathWithGravitySuspended) {
    const Entity e = driven({0, 0, 0}, {{0, 0, 0}, {10, 0, 0}}, 2.0f);
    const Transform before = *world().get_cloned<Transform>(e);
    frame(0.5f);
    // Gravity has to be suspended before the velocity is set, and the comparison fixes that order.
    EXPECT_EQ(physics->commands,
              (std::vector<std::string>{"suspend gravity", "velocity (2, 0, 0)"}));
    EXPECT_TRUE(physics->rays.empty());
    // No pose written and no turn: the physics step moves it.
    EXPECT_EQ(*world().get_cloned<Transform>(e), before);
}

TEST_F(DrivenPath, WideReachFinishesThenStopsOnce) {
    // Reach is max(1.5 dt speed, 0.08) = 1.5: 1.4 away already counts.
    const Entity e = driven({8.6f, 0, 0}, {{0, 0, 0}, {10, 0, 0}}, 2.0f);
    // The stored hash is computed from the same two points the follower gets, so the two lists
    // have to change together.
    world().insert(e, PathState{1, samples_hash(std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}}), 1,
                                std::numeric_limits<float>::max(), 0.0f, false, false});
    frame(0.5f);
    EXPECT_TRUE(state(e).finished);
    EXPECT_FALSE(state(e).halted);
    // The finishing frame sends no velocity. Stopping the body is left to the next frame, which is
    // why `halted` is still false.
    EXPECT_EQ(physics->commands, (std::vector<std::string>{"suspend gravity"}));

    physics->commands.clear();
    physics->bodies[e] = {1, -3, 0};  // falling keeps falling
    frame(0.5f);
    // Stopping clears the sideways speed of 1 but keeps the -3 downwards, so a body in the air
    // does not hang for a moment.
    EXPECT_EQ(physics->commands,
              (std::vector<std::string>{"restore gravity", "velocity (0, -3, 0)"}));
    EXPECT_TRUE(state(e).halted);
    physics->commands.clear();
    frame(0.5f);
    // Once halted, the body belongs to the physics world again, and repeated commands would keep
    // cancelling its motion.
    EXPECT_TRUE(physics->commands.empty());
}

TEST_F(DrivenPath, SwitchedOffWhileClimbingKeepsNoUpwardSpeed) {
    const Entity e = driven({0, 0, 0}, {{0, 0, 0}, {0, 10, 0}}, 2.0f);
    frame(0.5f);
    world().get_mut<PathFollow>(e)->playing = false;
    physics->commands.clear();
    // Upward speed is cut to zero, unlike the downward speed in the test above, or the body would
    // fly on after the path lets go.
    physics->bodies[e] = {1, 2, 0};
    frame(0.5f);
    EXPECT_EQ(physics->commands,
              (std::vector<std::string>{"restore gravity", "velocity (0, 0, 0)"}));
    EXPECT_FALSE(physics->gravity_suspended[e]);

    // Playing again has to undo the halt: gravity is suspended once more and the climb resumes at
    // the path's speed.
    world().get_mut<PathFollow>(e)->playing = true;
    physics->commands.clear();
    frame(0.5f);
    EXPECT_EQ(physics->commands,
              (std::vector<std::string>{"suspend gravity", "velocity (0, 2, 0)"}));
}

// The body kind picks the route: this one gets a ray, a written position one step along and a
// turn, and no commands.
TEST_F(DrivenPath, OnlyDynamicBodiesAreDriven) {
    // A kinematic body with a collider is swept and placed instead.
    const Entity e = driven({0, 0, 0}, {{0, 0, 0}, {10, 0, 0}}, 2.0f, BodyKind::Kinematic);
    frame(0.5f);
    EXPECT_TRUE(physics->commands.empty());
    EXPECT_EQ(physics->rays.size(), 1u);
    expect_near(position(e), {1, 0, 0});
    expect_near(forward(e), {1, 0, 0});
}

}  // namespace
}  // namespace zuv_path::testing
