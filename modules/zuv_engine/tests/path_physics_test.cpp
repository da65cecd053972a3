// Path following against the real physics world, through the link that the
// runtime assembly inserts.

#include "zuv_engine/path_physics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shader_project.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_engine/assembly.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_engine {
namespace {

using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::Collider;
using zuv_gamesys::physics::ColliderShape;
using zuv_gamesys::physics::PathFollow;
using zuv_gamesys::physics::PathLoop;
using zuv_gamesys::physics::RigidBody;

TEST(PathPhysicsAdapter, WithoutPhysicsThereIsNothingToAsk) {
    zuv_ecs::World world;
    PathPhysicsAdapter adapter;
    const Entity e = world.spawn();
    EXPECT_FALSE(adapter.present(world));
    EXPECT_EQ(adapter.linear_velocity(world, e), std::nullopt);
    EXPECT_FALSE(adapter.raycast(world, {}, {1.0f, 0.0f, 0.0f}, std::nullopt, 100.0f).has_value());
    // Commands without a physics world are dropped.
    adapter.set_linear_velocity(world, e, {1.0f, 0.0f, 0.0f});
    adapter.set_gravity_suspended(world, e, true);
    EXPECT_FALSE(adapter.present(world));
}

class PathPhysicsRuntime : public ::testing::Test {
  protected:
    PathPhysicsRuntime() {
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        assemble_runtime(app, project.path(), zuv_resource::ProjectConfig::defaults());
    }

    Entity spawn(Vec3 at, Collider collider) {
        const Entity e =
            zuv_scene::spawn_named(app.world, "thing", zuv_scene::Transform{at, {}, {1, 1, 1}});
        app.world.insert(e, collider);
        return e;
    }
    void follow(Entity e, std::vector<Vec3> points, float speed) {
        PathFollow path;
        path.points = std::move(points);
        path.speed = speed;
        path.mode = PathLoop::Once;
        path.smooth = false;
        path.face_direction = false;
        app.world.insert(e, path);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) app.update(1.0f / 60.0f);
    }
    Vec3 position(Entity e) { return app.world.get<zuv_scene::Transform>(e)->translation; }

    static Collider sphere(float radius) {
        Collider c;
        c.shape = ColliderShape::Sphere{radius};
        return c;
    }
    static Collider box(Vec3 size) {
        Collider c;
        c.shape = ColliderShape::Box{size};
        return c;
    }

    testing::ShaderProject project;
    zuv_core::App app;
};

TEST_F(PathPhysicsRuntime, TheAssemblyLinksPathsToThePhysicsWorld) {
    auto link = app.world.get_resource<zuv_path::PathPhysicsLink>();
    ASSERT_TRUE(link);
    ASSERT_NE(link->physics, nullptr);
    EXPECT_TRUE(link->physics->present(app.world));
}

TEST_F(PathPhysicsRuntime, ADrivenBodyTravelsThroughItsVelocityWithoutFalling) {
    const Entity body = spawn({0.0f, 5.0f, 0.0f}, sphere(0.5f));
    RigidBody rb;
    rb.kind = BodyKind::Dynamic;
    app.world.insert(body, rb);
    follow(body, {{0.0f, 5.0f, 0.0f}, {10.0f, 5.0f, 0.0f}}, 2.0f);

    frames(60);
    // The path set the body's velocity and the physics step moved it; with
    // gravity suspended it kept its height.
    const auto velocity = app.world.resource<zuv_collider::Physics>()->linear_velocity(body);
    ASSERT_TRUE(velocity.has_value());
    EXPECT_NEAR(velocity->x, 2.0f, 1e-3f);
    EXPECT_NEAR(velocity->y, 0.0f, 1e-3f);
    const Vec3 p = position(body);
    EXPECT_NEAR(p.x, 2.0f, 0.1f);
    EXPECT_NEAR(p.y, 5.0f, 0.01f);
}

// A path's speed and points come from its component as they are: a scene
// file's 1e39 reads as an infinity. A leg whose length a float cannot hold
// has no direction, and a step along it would place the follower at NaN
// before its body exists; a fast leg asks for a velocity beyond what the
// physics world can take. The follower and the box it pushes stay finite,
// and the body is handed only velocities within the limit.
TEST_F(PathPhysicsRuntime, ADrivenBodyIsNeverHandedAVelocityThatMakesItOrItsNeighbourVanish) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Vec3 to;
        float speed;
    };
    const Case cases[] = {
        {.to = {3e38f, 0.5f, 0.0f}, .speed = inf},    {.to = {3e38f, 0.5f, 3e38f}, .speed = 1e30f},
        {.to = {1e15f, 0.5f, 0.0f}, .speed = 1e30f},  {.to = {1.5e19f, 0.5f, 0.0f}, .speed = 1e20f},
        {.to = {1e19f, 0.5f, 1e19f}, .speed = 1e20f},
    };
    const auto finite = [](Vec3 v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to.x << " " << c.to.z << " at " << c.speed);
        app.world.despawn_all();
        const Entity ground = spawn({0.0f, -0.5f, 0.0f}, box({2000.0f, 1.0f, 2000.0f}));
        RigidBody fixed;
        fixed.kind = BodyKind::Static;
        app.world.insert(ground, fixed);
        RigidBody dynamic;
        dynamic.kind = BodyKind::Dynamic;
        const Entity neighbour = spawn({1.0f, 0.5f, 0.0f}, box({1.0f, 1.0f, 1.0f}));
        app.world.insert(neighbour, dynamic);
        const Entity body = spawn({0.0f, 0.5f, 0.0f}, sphere(0.5f));
        app.world.insert(body, dynamic);
        follow(body, {{0.0f, 0.5f, 0.0f}, c.to}, c.speed);
        frames(30);
        EXPECT_TRUE(finite(position(neighbour)));
        EXPECT_TRUE(finite(position(body)));
        const auto velocity = app.world.resource<zuv_collider::Physics>()->linear_velocity(body);
        ASSERT_TRUE(velocity.has_value());
        EXPECT_TRUE(zuv_collider::finite_for_physics(*velocity));
    }
}

TEST_F(PathPhysicsRuntime, ASweptFollowerStopsAtAColliderAcrossItsPath) {
    // A static wall whose near face is at x = 2.9.
    const Entity wall = spawn({3.0f, 1.0f, 0.0f}, box({0.2f, 4.0f, 4.0f}));
    RigidBody fixed;
    fixed.kind = BodyKind::Static;
    app.world.insert(wall, fixed);
    const Entity mover = spawn({0.0f, 1.0f, 0.0f}, sphere(0.5f));
    follow(mover, {{0.0f, 1.0f, 0.0f}, {6.0f, 1.0f, 0.0f}}, 3.0f);

    frames(180);
    const Vec3 p = position(mover);
    // It ends one radius (and a hair) short of the face instead of passing.
    EXPECT_LE(p.x, 2.9f - 0.5f);
    EXPECT_GT(p.x, 2.3f);
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace zuv_engine
