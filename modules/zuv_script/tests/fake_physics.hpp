/*
 * Stands in for the physics engine: queries return answers the test has set beforehand, and
 * velocity, impulse and force calls are logged, not simulated. A test installs it in the world,
 * keeps the returned reference, fills in the answers, runs the code under test and then reads the
 * two logs. Entries are appended in call order and nothing here clears them. The answers are
 * shared between calls, so both ray casts and the sphere cast give the same hit whatever they are
 * asked.
 */
#pragma once
// A physics world for the host module tests: it records every query and
// command and answers with whatever the test put in.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuv_collider/physics.hpp"

namespace zuv_script::testing {

using zuv_collider::RayHit;

// One shape for all the query kinds. Values a kind does not use are logged as zero, so a whole
// entry can be checked without special cases.
struct Query {
    std::string kind;  // "raycast", "raycast_layers", "sphere_cast", "overlap_sphere"
    zuv_base::Vec3 origin{};
    zuv_base::Vec3 direction{};
    std::optional<zuv_ecs::Entity> exclude;
    std::uint32_t mask = 0;
    float radius = 0.0f;
    float max_distance = 0.0f;
};

class FakePhysics final : public zuv_collider::PhysicsInterface {
  public:
    // Answers.
    std::optional<RayHit> hit;
    // Returned by overlap_sphere as it stands: neither the mask nor the excluded entity filters
    // it, so a test must check those in the log.
    std::vector<zuv_ecs::Entity> near;
    std::vector<zuv_ecs::Entity> contacts;
    // The answer for linear and angular velocity alike, for any entity. The setters log a command
    // and leave this unchanged, so a value that was set can't be read back.
    std::optional<zuv_base::Vec3> velocity;
    // Unlike the velocity, this is replaced by set_gravity and read back by gravity, and the
    // change is not logged.
    zuv_base::Vec3 world_gravity{0, -9.81f, 0};
    // What was asked (queries are const operations; the log is no state).
    mutable std::vector<Query> queries;
    std::vector<zuv_collider::PhysicsCommand> commands;

    // Names the concrete type that the as_any pointers below refer to; the two must agree for a
    // cast back to FakePhysics to be valid.
    zuv_base::TypeId type_id() const override { return zuv_base::type_id<FakePhysics>(); }
    std::optional<zuv_base::Vec3> linear_velocity(zuv_ecs::Entity) const override {
        return velocity;
    }
    void set_linear_velocity(zuv_ecs::Entity e, zuv_base::Vec3 v) override {
        commands.push_back({e, zuv_collider::CommandKind::SetLinearVelocity, v});
    }
    std::optional<zuv_base::Vec3> angular_velocity(zuv_ecs::Entity) const override {
        return velocity;
    }
    void set_angular_velocity(zuv_ecs::Entity e, zuv_base::Vec3 v) override {
        commands.push_back({e, zuv_collider::CommandKind::SetAngularVelocity, v});
    }
    void apply_impulse(zuv_ecs::Entity e, zuv_base::Vec3 v) override {
        commands.push_back({e, zuv_collider::CommandKind::ApplyImpulse, v});
    }
    void add_force(zuv_ecs::Entity e, zuv_base::Vec3 v) override {
        commands.push_back({e, zuv_collider::CommandKind::AddForce, v});
    }
    std::optional<RayHit> raycast(zuv_base::Vec3 origin, zuv_base::Vec3 direction,
                                  std::optional<zuv_ecs::Entity> exclude,
                                  float max_distance) const override {
        // This form takes no mask, so the log shows kAllLayers, while raycast_layers logs the mask
        // it was given.
        record(
            {"raycast", origin, direction, exclude, zuv_collider::kAllLayers, 0.0f, max_distance});
        return hit;
    }
    std::optional<RayHit> raycast_layers(zuv_base::Vec3 origin, zuv_base::Vec3 direction,
                                         std::optional<zuv_ecs::Entity> exclude, std::uint32_t mask,
                                         float max_distance) const override {
        record({"raycast_layers", origin, direction, exclude, mask, 0.0f, max_distance});
        return hit;
    }
    std::vector<zuv_ecs::Entity> overlap_sphere(zuv_base::Vec3 centre,
                                                std::optional<zuv_ecs::Entity> exclude,
                                                std::uint32_t mask, float radius) const override {
        // The centre is logged as the origin; direction and distance stay zero because an overlap
        // has neither.
        record({"overlap_sphere", centre, {}, exclude, mask, radius, 0.0f});
        return near;
    }
    std::optional<RayHit> sphere_cast(zuv_base::Vec3 origin, zuv_base::Vec3 direction,
                                      std::optional<zuv_ecs::Entity> exclude, std::uint32_t mask,
                                      float radius, float max_distance) const override {
        record({"sphere_cast", origin, direction, exclude, mask, radius, max_distance});
        return hit;
    }
    std::vector<zuv_ecs::Entity> touching(zuv_ecs::Entity) const override { return contacts; }
    void set_gravity_suspended(zuv_ecs::Entity, bool) override {}
    zuv_base::Vec3 gravity() const override { return world_gravity; }
    void set_gravity(zuv_base::Vec3 g) override { world_gravity = g; }
    const void* as_any() const override { return this; }
    void* as_any_mut() override { return this; }

  private:
    // Const so that the const queries can call it, which works because the log is mutable.
    void record(Query q) const { queries.push_back(std::move(q)); }
};

// Puts a FakePhysics into the world as its Physics resource and returns it.
inline FakePhysics& install_fake_physics(zuv_ecs::World& world) {
    auto fake = std::make_unique<FakePhysics>();
    // Taken before the pointer is moved away. Moving a unique_ptr does not move the object, so the
    // reference stays valid as long as the world keeps this Physics resource.
    FakePhysics& ref = *fake;
    world.insert_resource(zuv_collider::Physics(std::move(fake)));
    return ref;
}

}  // namespace zuv_script::testing
