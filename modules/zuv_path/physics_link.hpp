#pragma once
// What path following asks of the physics world, and how it finds it.
//
// The path module does not depend on the physics module. Instead the
// physics side puts a PathPhysicsLink resource into the world whose object
// answers these few calls against its own physics resource. Without the
// link (or while the link reports no physics world) nothing is driven or
// swept: every follower is simply placed, and no ray ever hits.
//
// Each call receives the world and is expected to borrow the physics
// resource itself for just that call: shared for the velocity read and the
// ray cast, exclusive for the velocity and gravity commands.

#include <memory>
#include <optional>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_path {

using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;

struct PathRayHit {
    Entity entity;
    float distance = 0.0f;  // along the unit direction
    Vec3 point{};
    Vec3 normal{};  // world-space surface normal at the hit
};

class PathPhysics {
  public:
    virtual ~PathPhysics() = default;
    // Whether the world holds the physics resource now.
    virtual bool present(const World& world) const = 0;
    // The linear velocity of the entity's body; none when it has no body.
    virtual std::optional<Vec3> linear_velocity(const World& world, Entity entity) const = 0;
    virtual void set_linear_velocity(World& world, Entity entity, Vec3 velocity) = 0;
    // A suspended body ignores gravity until it is given back.
    virtual void set_gravity_suspended(World& world, Entity entity, bool suspended) = 0;
    // The closest non-trigger collider of any layer along the ray, the
    // excluded entity's own colliders left out.
    virtual std::optional<PathRayHit> raycast(const World& world, Vec3 origin, Vec3 direction,
                                              std::optional<Entity> exclude,
                                              float max_distance) const = 0;
};

struct PathPhysicsLink {
    std::shared_ptr<PathPhysics> physics;
};
ZUV_TYPE_NAME(PathPhysicsLink, "zuv_path::PathPhysicsLink")

}  // namespace zuv_path
