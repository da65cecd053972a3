/*
 * Builds the small worlds the fog tests run in. Emitters and puffs come with motion and release
 * switched off, so a test turns on just the setting it examines and can predict the result by
 * hand. SpherePhysics answers the overlap and cast queries from plain public data and records how
 * it was asked; its other queries report nothing and its setters do nothing.
 * install_sphere_physics hands it to the world and returns a reference through which the test goes
 * on editing it.
 */
#pragma once
// A world with fog emitters, and a physics stand-in whose colliders are
// spheres, for the fog tests.

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "zuv_collider/physics.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_fog/fog.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_fog::testing {

using zuv_base::Mat4;
using zuv_collider::RayHit;
using zuv_gamesys::fog::FogEmitter;
using zuv_scene::GlobalTransform;

// The centre here decides whether a puff overlaps, while the push is measured from the entity's
// GlobalTransform. A test has to keep the two in step itself.
struct SphereCollider {
    Entity entity;
    Vec3 centre;
    float radius;
};

// Overlaps are sphere against sphere; a cast reports the `wall` when one
// is set, whatever the direction.
class SpherePhysics final : public zuv_collider::PhysicsInterface {
  public:
    std::vector<SphereCollider> spheres;
    std::optional<RayHit> wall;
    // The recorders are mutable because the queries that write them are const.
    mutable int overlap_calls = 0;
    mutable std::vector<float> cast_radii;

    zuv_base::TypeId type_id() const override { return zuv_base::type_id<SpherePhysics>(); }
    std::optional<Vec3> linear_velocity(Entity) const override { return std::nullopt; }
    void set_linear_velocity(Entity, Vec3) override {}
    std::optional<Vec3> angular_velocity(Entity) const override { return std::nullopt; }
    void set_angular_velocity(Entity, Vec3) override {}
    void apply_impulse(Entity, Vec3) override {}
    void add_force(Entity, Vec3) override {}
    std::optional<RayHit> raycast(Vec3, Vec3, std::optional<Entity>, float) const override {
        return std::nullopt;
    }
    std::optional<RayHit> raycast_layers(Vec3, Vec3, std::optional<Entity>, std::uint32_t,
                                         float) const override {
        return std::nullopt;
    }
    std::vector<Entity> overlap_sphere(Vec3 centre, std::optional<Entity>, std::uint32_t,
                                       float radius) const override {
        ++overlap_calls;
        std::vector<Entity> found;
        for (const SphereCollider& s : spheres) {
            // Strictly less, so spheres that merely touch do not overlap.
            if (zuv_base::length(centre - s.centre) < radius + s.radius) found.push_back(s.entity);
        }
        return found;
    }
    std::optional<RayHit> sphere_cast(Vec3, Vec3, std::optional<Entity>, std::uint32_t,
                                      float radius, float max_distance) const override {
        // Recorded before the wall is looked at, so casts that miss are listed too.
        cast_radii.push_back(radius);
        // A wall beyond the probe length is not reported, as with a real cast; one exactly at that
        // length is.
        if (wall && wall->distance <= max_distance) return wall;
        return std::nullopt;
    }
    std::vector<Entity> touching(Entity) const override { return {}; }
    void set_gravity_suspended(Entity, bool) override {}
    Vec3 gravity() const override { return {}; }
    void set_gravity(Vec3) override {}
    const void* as_any() const override { return this; }
    void* as_any_mut() override { return this; }
};
ZUV_TYPE_NAME(SpherePhysics, "zuv_fog::testing::SpherePhysics")

inline Mat4 translation(Vec3 at) {
    // Only the translation column is written, the rest stays as a default Mat4 has it.
    Mat4 m;
    m.at(3, 0) = at.x;
    m.at(3, 1) = at.y;
    m.at(3, 2) = at.z;
    return m;
}

// Nothing released, no drift, no wobble: puffs placed by a test move only
// by what pushes them.
inline FogEmitter still_emitter() {
    FogEmitter e;
    e.rate = 0.0f;
    e.burst = 0;
    // Long enough that no puff expires during a test of a few short steps.
    e.lifetime = 100.0f;
    e.drift = {0.0f, 0.0f, 0.0f};
    e.turbulence = 0.0f;
    return e;
}

inline Entity spawn_emitter(World& world, const FogEmitter& emitter, Vec3 at = {}) {
    Entity e = world.spawn();
    world.insert(e, emitter);
    world.insert(e, GlobalTransform{translation(at)});
    return e;
}

inline FogPuff resting_puff(Vec3 at, float size) {
    FogPuff p;
    p.position = at;
    p.size = size;
    p.lifetime = 100.0f;
    return p;
}

// An emitter that holds exactly the given puff and releases nothing.
inline Entity spawn_with_puff(World& world, const FogPuff& puff) {
    Entity e = spawn_emitter(world, still_emitter());
    // Giving the state up front means the emitter is not on its first frame, so no fresh state
    // replaces the puff.
    world.insert(e, FogState{{puff}, 0.0f, 1});
    return e;
}

inline FogPuff only_puff(const World& world, Entity e) {
    // Needs an entity that has a state; at() throws if the puff has already died.
    return world.get<FogState>(e)->puffs.at(0);
}

inline std::size_t puff_count(const World& world, Entity e) {
    auto state = world.get<FogState>(e);
    // A missing state and an empty one both count 0; tests that care about the difference ask
    // has<FogState>.
    return state ? state->puffs.size() : 0;
}

inline SpherePhysics& install_sphere_physics(World& world) {
    auto physics = std::make_unique<SpherePhysics>();
    // The reference is taken before the pointer is moved. Moving a unique_ptr leaves the object
    // where it is, so the reference holds for as long as the world keeps this Physics resource.
    SpherePhysics& ref = *physics;
    world.insert_resource(zuv_collider::Physics(std::move(physics)));
    return ref;
}

}  // namespace zuv_fog::testing
