#pragma once
// A world with Time, followers spawned as named roots, and a fake physics
// world with bodies and infinite walls.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_path/path.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_path::testing {

using zuv_base::Vec3;
using zuv_gamesys::physics::PathFollow;
using zuv_gamesys::physics::PathLoop;

// An endless plane that blocks only rays coming from the side its normal points to.
struct Wall {
    Vec3 point;
    Vec3 normal;  // unit, facing the followers
};

struct RayCall {
    Vec3 origin, direction;
    std::optional<Entity> exclude;
    float max_distance;
};

class FakePhysics final : public PathPhysics {
  public:
    bool is_present = true;
    std::map<Entity, Vec3> bodies;  // entity -> velocity
    std::map<Entity, bool> gravity_suspended;
    std::vector<Wall> walls;
    std::vector<std::string> commands;
    // Mutable because raycast is const yet has to record its calls.
    mutable std::vector<RayCall> rays;

    bool present(const World&) const override { return is_present; }
    std::optional<Vec3> linear_velocity(const World&, Entity e) const override {
        auto it = bodies.find(e);
        if (it == bodies.end()) return std::nullopt;
        return it->second;
    }
    void set_linear_velocity(World&, Entity e, Vec3 v) override {
        // Logged even for an entity without a body, while the map is written only for a known one:
        // adding an entry here would give the entity a body and change how it is moved.
        commands.push_back(fmt::format("velocity ({}, {}, {})", v.x, v.y, v.z));
        if (bodies.contains(e)) bodies[e] = v;
    }
    void set_gravity_suspended(World&, Entity e, bool suspended) override {
        commands.push_back(suspended ? "suspend gravity" : "restore gravity");
        gravity_suspended[e] = suspended;
    }
    std::optional<PathRayHit> raycast(const World&, Vec3 origin, Vec3 direction,
                                      std::optional<Entity> exclude,
                                      float max_distance) const override {
        // The excluded entity is recorded but plays no part in the result, since walls belong to
        // no follower.
        rays.push_back({origin, direction, exclude, max_distance});
        std::optional<PathRayHit> best;
        for (const Wall& w : walls) {
            const float towards = zuv_base::dot(direction, w.normal);
            // Skips walls that the ray runs along or leaves from behind, which also keeps the
            // division below away from zero.
            if (!(towards < 0.0f)) continue;
            // Ray against plane: from the origin along +X to a wall at x = 3 with normal (-1, 0,
            // 0), towards is -1 and the dot product -3, so t = 3.
            const float t = zuv_base::dot(w.point - origin, w.normal) / towards;
            if (t < 0.0f || t > max_distance) continue;
            if (!best || t < best->distance)
                best = PathRayHit{Entity{99, 0}, t, origin + direction * t, w.normal};
        }
        return best;
    }
};

class PathWorld : public ::testing::Test {
  protected:
    // follow_paths dereferences Time without a check, so it has to exist before the first frame.
    PathWorld() { app.world.insert_resource(zuv_core::Time{}); }

    World& world() { return app.world; }

    Entity follower(Vec3 at, std::vector<Vec3> points, PathLoop mode = PathLoop::Once,
                    float speed = 1.0f) {
        const Entity e =
            zuv_scene::spawn_named(world(), "follower", zuv_scene::Transform{at, {}, {1, 1, 1}});
        PathFollow follow;
        follow.points = std::move(points);
        follow.speed = speed;
        follow.mode = mode;
        // Unsmoothed, so the samples are the given points and the expected positions can be worked
        // out by hand.
        follow.smooth = false;
        follow.face_direction = false;
        world().insert(e, follow);
        return e;
    }

    // The world and the fixture share ownership, so a test can go on changing walls and bodies
    // through the returned reference.
    FakePhysics& install_physics() {
        physics = std::make_shared<FakePhysics>();
        world().insert_resource(PathPhysicsLink{physics});
        return *physics;
    }

    // Calls the system directly instead of through the app's stages, so pausing has no effect
    // here.
    void frame(float dt) {
        world().resource_mut<zuv_core::Time>()->delta = dt;
        follow_paths(app);
    }

    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) frame(dt);
    }

    // Reads the world matrix, which place_on_path writes at once, so no propagation is needed
    // after a frame.
    Vec3 position(Entity e) {
        const auto g = world().get<zuv_scene::GlobalTransform>(e);
        return {g->matrix.at(3, 0), g->matrix.at(3, 1), g->matrix.at(3, 2)};
    }

    // The entity's world -Z axis.
    Vec3 forward(Entity e) {
        const auto g = world().get<zuv_scene::GlobalTransform>(e);
        return {-g->matrix.at(2, 0), -g->matrix.at(2, 1), -g->matrix.at(2, 2)};
    }

    // Needs an entity that already has a PathState, so at least one processed frame must come
    // first.
    PathState state(Entity e) { return *world().get_cloned<PathState>(e); }

    zuv_core::App app;
    std::shared_ptr<FakePhysics> physics;
};

inline void expect_near(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace zuv_path::testing
