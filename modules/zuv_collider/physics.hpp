#pragma once
// The physics world as other modules see it: the `Physics` resource and the
// operations behind it. Scripts, diagrams, path following, fog and the
// editor reach bodies and scene queries only through these calls, so they
// never depend on the rigid-body engine.
//
//     if (auto physics = world.get_resource<zuv_collider::Physics>())
//         hit = physics->raycast(origin, down, self, 100.0f);
//
// Borrow the resource shared for queries and velocity reads, exclusively for
// commands. Entities that have no body give none or an empty list; commands
// for them are queued until the next synchronisation (see PhysicsWorld).
// Vectors are world axes and units; velocities are per second.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/entity.hpp"

namespace zuv_collider {

using zuv_base::Vec3;
using zuv_ecs::Entity;

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

struct RayHit {
    Entity entity;          // owner of the collider hit
    float distance = 0.0f;  // along the unit direction
    Vec3 point{};           // world space
    Vec3 normal{};          // world-space surface normal at the hit
    bool operator==(const RayHit&) const = default;
};

enum class CommandKind : std::uint32_t {
    SetLinearVelocity = 0,
    SetAngularVelocity = 1,
    ApplyImpulse = 2,
    AddForce = 3,
};

struct PhysicsCommand {
    Entity entity;
    CommandKind kind = CommandKind::SetLinearVelocity;
    Vec3 vector{};  // velocity (units/s or rad/s), impulse or force
    bool operator==(const PhysicsCommand&) const = default;
};

// The operations of a physics world, in a fixed order. Queries normalise
// their direction (a zero or non-finite one finds nothing), skip the
// excluded entity's colliders and consider only colliders whose layer bit
// is in the mask (terrains are on every layer; a mask of 0 finds nothing).
class PhysicsInterface {
  public:
    virtual ~PhysicsInterface() = default;

    // Identity of the concrete type, for as<T>().
    virtual zuv_base::TypeId type_id() const = 0;
    virtual std::optional<Vec3> linear_velocity(Entity entity) const = 0;
    virtual void set_linear_velocity(Entity entity, Vec3 velocity) = 0;
    virtual std::optional<Vec3> angular_velocity(Entity entity) const = 0;
    virtual void set_angular_velocity(Entity entity, Vec3 velocity) = 0;
    virtual void apply_impulse(Entity entity, Vec3 impulse) = 0;
    // Acts during the steps of the current frame only.
    virtual void add_force(Entity entity, Vec3 force) = 0;
    // The closest non-trigger collider on any layer; a ray starting inside
    // a collider hits it at distance 0.
    virtual std::optional<RayHit> raycast(Vec3 origin, Vec3 direction,
                                          std::optional<Entity> exclude,
                                          float max_distance) const = 0;
    virtual std::optional<RayHit> raycast_layers(Vec3 origin, Vec3 direction,
                                                 std::optional<Entity> exclude, std::uint32_t mask,
                                                 float max_distance) const = 0;
    // Entities whose colliders, triggers included, intersect the sphere of
    // radius max(radius, 0.0001); ascending, each once.
    virtual std::vector<Entity> overlap_sphere(Vec3 centre, std::optional<Entity> exclude,
                                               std::uint32_t mask, float radius) const = 0;
    // overlap_sphere less the listed entities. A world that can leave their
    // colliders out of the query itself (never asking a terrain's height
    // field about a sphere whose terrain hits would be dropped) does so.
    virtual std::vector<Entity> overlap_sphere_except(Vec3 centre, std::span<const Entity> except,
                                                      std::uint32_t mask, float radius) const {
        std::vector<Entity> found = overlap_sphere(centre, std::nullopt, mask, radius);
        std::erase_if(found, [&](Entity e) {
            return std::find(except.begin(), except.end(), e) != except.end();
        });
        return found;
    }
    // A sphere of radius max(radius, 0.0001) swept along the direction; the
    // distance is the travel of its centre, the point lies on the surface
    // hit and the normal points from that surface back to the sphere.
    virtual std::optional<RayHit> sphere_cast(Vec3 origin, Vec3 direction,
                                              std::optional<Entity> exclude, std::uint32_t mask,
                                              float radius, float max_distance) const = 0;
    // The entities in contact or overlap with this one now, ascending.
    virtual std::vector<Entity> touching(Entity entity) const = 0;
    // Suspended: the body ignores gravity; otherwise its own gravity scale.
    virtual void set_gravity_suspended(Entity entity, bool suspended) = 0;
    virtual Vec3 gravity() const = 0;
    virtual void set_gravity(Vec3 gravity) = 0;
    virtual const void* as_any() const = 0;
    virtual void* as_any_mut() = 0;
};

// Whether a number or a vector may be handed to the physics world: every
// part finite and within kPhysicsLimit. One that is not turns a body's
// position NaN at its next step (a gravity: every dynamic body's), and the
// body vanishes from the frame. A float can be finite and still too large:
// the engine squares lengths and multiplies by masses and step lengths in
// 32 bits, so a velocity of 3e38, or a gravity scale of 1e38, overflows
// within a step, and a body that turned NaN this way hands NaN on through
// the contact solver to the bodies it touches. The physics world itself
// takes any value; every route that hands one on (the script host's Physics
// and Collider setters, the Diagram's physics actions, the project's
// settings, and the physics world's own sync for what components hold)
// asks this first and refuses such a value with its own error, leaving the
// body as it was.
inline constexpr float kPhysicsLimit = 1.0e10f;
// How a refusal names what finite_for_physics takes ("the mass must be a
// number between -1e10 and 1e10"), kPhysicsLimit written as a user reads it.
inline constexpr std::string_view kPhysicsRange = "between -1e10 and 1e10";
inline bool finite_for_physics(float value) {
    return std::abs(value) <= kPhysicsLimit;  // false for a NaN
}
inline bool finite_for_physics(Vec3 v) {
    return finite_for_physics(v.x) && finite_for_physics(v.y) && finite_for_physics(v.z);
}

// The velocity a route that works one out itself (a Diagram's Move Over
// Time, a path driving a body) hands on: beyond kPhysicsLimit along any axis
// it is shortened along its direction, so the body keeps heading where it
// was sent, and one that is not a number at all gives none. Worked out from
// doubles, so a difference or a quotient that overflows a float is still
// shortened rather than lost.
inline Vec3 velocity_for_physics(double x, double y, double z) {
    const double largest = std::max({std::abs(x), std::abs(y), std::abs(z)});
    if (!std::isfinite(largest)) return {};
    const double scale = largest > kPhysicsLimit ? kPhysicsLimit / largest : 1.0;
    const Vec3 v{static_cast<float>(x * scale), static_cast<float>(y * scale),
                 static_cast<float>(z * scale)};
    return finite_for_physics(v) ? v : Vec3{};
}

// The world resource: one physics world behind its interface. It owns the
// object; the collider module installs a PhysicsWorld.
class Physics {
  public:
    explicit Physics(std::unique_ptr<PhysicsInterface> world) : world_(std::move(world)) {}

    // The object behind the interface when it is a T, else null.
    template <typename T>
    T* as() {
        if (world_->type_id() != zuv_base::type_id<T>()) return nullptr;
        return static_cast<T*>(world_->as_any_mut());
    }
    template <typename T>
    const T* as() const {
        if (world_->type_id() != zuv_base::type_id<T>()) return nullptr;
        return static_cast<const T*>(world_->as_any());
    }

    PhysicsInterface& interface() { return *world_; }
    const PhysicsInterface& interface() const { return *world_; }

    std::optional<Vec3> linear_velocity(Entity e) const { return world_->linear_velocity(e); }
    void set_linear_velocity(Entity e, Vec3 v) { world_->set_linear_velocity(e, v); }
    std::optional<Vec3> angular_velocity(Entity e) const { return world_->angular_velocity(e); }
    void set_angular_velocity(Entity e, Vec3 v) { world_->set_angular_velocity(e, v); }
    void apply_impulse(Entity e, Vec3 impulse) { world_->apply_impulse(e, impulse); }
    void add_force(Entity e, Vec3 force) { world_->add_force(e, force); }
    std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, std::optional<Entity> exclude,
                                  float max_distance) const {
        return world_->raycast(origin, direction, exclude, max_distance);
    }
    std::optional<RayHit> raycast_layers(Vec3 origin, Vec3 direction, std::optional<Entity> exclude,
                                         std::uint32_t mask, float max_distance) const {
        return world_->raycast_layers(origin, direction, exclude, mask, max_distance);
    }
    std::vector<Entity> overlap_sphere(Vec3 centre, std::optional<Entity> exclude,
                                       std::uint32_t mask, float radius) const {
        return world_->overlap_sphere(centre, exclude, mask, radius);
    }
    std::vector<Entity> overlap_sphere_except(Vec3 centre, std::span<const Entity> except,
                                              std::uint32_t mask, float radius) const {
        return world_->overlap_sphere_except(centre, except, mask, radius);
    }
    std::optional<RayHit> sphere_cast(Vec3 origin, Vec3 direction, std::optional<Entity> exclude,
                                      std::uint32_t mask, float radius, float max_distance) const {
        return world_->sphere_cast(origin, direction, exclude, mask, radius, max_distance);
    }
    std::vector<Entity> touching(Entity e) const { return world_->touching(e); }
    void set_gravity_suspended(Entity e, bool suspended) {
        world_->set_gravity_suspended(e, suspended);
    }
    Vec3 gravity() const { return world_->gravity(); }
    void set_gravity(Vec3 gravity) { world_->set_gravity(gravity); }

  private:
    std::unique_ptr<PhysicsInterface> world_;
};
ZUV_TYPE_NAME(Physics, "zuv_collider::Physics")

}  // namespace zuv_collider
