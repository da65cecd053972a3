/*
 * Builds an app whose physics advance only on request. The fixture constructor inserts the
 * resources, adds the modules and applies the settings; a test then spawns entities as plain
 * components and calls frame(), which sets the time delta and runs collision_step alone, outside
 * the app's schedule. That step turns components into bodies, so a spawned or changed entity is
 * unknown to the physics world until the next frame(). Results are read back from the Transform,
 * the CollisionEvents resource or the world behind physics().
 */
#pragma once
// An App with the scene, game-systems and collider modules, physics
// switched on, and helpers to spawn bodies and run collision steps with a
// chosen frame delta.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "zuv_collider/collision_events.hpp"
#include "zuv_collider/module.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_collider/physics_world.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/module.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_collider::testing {

using zuv_base::Quat;
using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::ColliderShape;
using zuv_gamesys::physics::CollisionEvent;
using zuv_gamesys::physics::CollisionEvents;
using zuv_gamesys::terrain::Terrain;
using zuv_scene::Transform;

struct SceneModule {
    static constexpr std::string_view name = "scene";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(zuv_core::App& app) {
        app.stage_systems(zuv_core::Stage::PostUpdate)
            .push_back({"propagate_transforms", zuv_scene::propagate_transforms_system, false});
    }
};

inline RigidBody dynamic_body(float mass = 1.0f) {
    RigidBody body;
    body.kind = BodyKind::Dynamic;
    body.mass = mass;
    // Without damping a spin set by a test keeps its value, which LockedAxesAndDamping compares
    // exactly after 60 frames.
    body.angular_damping = 0.0f;
    return body;
}

inline RigidBody static_body() {
    RigidBody body;
    body.kind = BodyKind::Static;
    return body;
}

inline Collider box_collider(Vec3 size, std::uint8_t layer = 0) {
    Collider c;
    c.shape = ColliderShape::Box{size};
    c.layer = layer;
    return c;
}

inline Collider sphere_collider(float radius, bool trigger = false) {
    Collider c;
    c.shape = ColliderShape::Sphere{radius};
    c.trigger = trigger;
    return c;
}

// A flat terrain of `size` with `n` samples per side, all at `height`.
inline Terrain flat_terrain(float size, std::uint32_t n, float height) {
    Terrain t;
    t.size = size;
    t.resolution = n;
    // Widening n first keeps n * n from wrapping in 32 bits.
    t.heights.assign(std::size_t{n} * n, height);
    return t;
}

class PhysicsTest : public ::testing::Test {
  protected:
    PhysicsTest() {
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        app.add_module<SceneModule>();
        app.add_module<zuv_gamesys::GameSysModule>();
        app.add_module<ColliderModule>();
        zuv_resource::PhysicsSection settings;
        settings.gravity = {0.0f, -10.0f, 0.0f};
        // Has to follow the modules: without a Physics resource the call has nothing to set and
        // creates nothing. At gravity 10, one step of 1/60 s changes a falling speed by 10/60.
        apply_physics_settings(app, settings);
    }

    World& world() { return app.world; }

    // Fetched anew on each call, and usable only while the resource holds a PhysicsWorld: for
    // another implementation the cast gives null.
    PhysicsWorld& physics() {
        PhysicsWorld* p = app.world.resource_mut<Physics>()->as<PhysicsWorld>();
        EXPECT_NE(p, nullptr);
        return *p;
    }

    // One collision_step with the given scaled frame delta.
    void frame(float dt = 1.0f / 60.0f) {
        app.world.resource_mut<zuv_core::Time>()->delta = dt;
        collision_step(app);
    }
    void frames(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) frame(dt);
    }

    // A copy, so it outlasts the next frame's replacement of the list.
    std::vector<CollisionEvent> events() { return app.world.resource<CollisionEvents>()->events; }

    Entity spawn(Vec3 at, std::optional<Collider> collider = std::nullopt,
                 std::optional<RigidBody> body = std::nullopt, Vec3 scale = {1.0f, 1.0f, 1.0f}) {
        // With a collider but no RigidBody, the entity is moved by its Transform alone, as a
        // kinematic body.
        const Entity e = zuv_scene::spawn_named(app.world, "body", Transform{at, Quat{}, scale});
        if (collider) app.world.insert(e, *collider);
        if (body) app.world.insert(e, *body);
        return e;
    }

    // A static 20 x 1 x 20 slab whose top face lies at y = 0.
    Entity spawn_ground() {
        return spawn({0.0f, -0.5f, 0.0f}, box_collider({20.0f, 1.0f, 20.0f}), static_body());
    }

    Entity spawn_terrain(const Terrain& terrain, Vec3 at = {}, Vec3 scale = {1.0f, 1.0f, 1.0f}) {
        const Entity e = zuv_scene::spawn_named(app.world, "terrain", Transform{at, Quat{}, scale});
        app.world.insert(e, terrain);
        return e;
    }

    Vec3 position(Entity e) { return app.world.get<Transform>(e)->translation; }

    // Takes effect at the next frame, which reads the jump as motion: 1 m in a 1/60 s frame is 60
    // m/s.
    void move_to(Entity e, Vec3 at) { app.world.get_mut<Transform>(e)->translation = at; }

    zuv_core::App app;
};

}  // namespace zuv_collider::testing
