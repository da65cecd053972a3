#include "zuv_engine/path_physics.hpp"

#include <memory>

#include "zuv_collider/physics.hpp"

namespace zuv_engine {

using zuv_collider::Physics;

bool PathPhysicsAdapter::present(const zuv_ecs::World& world) const {
    return world.resource_cell<Physics>() != nullptr;
}

std::optional<zuv_path::Vec3> PathPhysicsAdapter::linear_velocity(const zuv_ecs::World& world,
                                                                  zuv_ecs::Entity entity) const {
    auto physics = world.get_resource<Physics>();
    if (!physics) return std::nullopt;
    return physics->linear_velocity(entity);
}

void PathPhysicsAdapter::set_linear_velocity(zuv_ecs::World& world, zuv_ecs::Entity entity,
                                             zuv_path::Vec3 velocity) {
    // A path's speed and points are whatever its component holds (a scene
    // file's 1e39 reads as an infinity): the velocity they make is handed on
    // within the physics world's limit, or the body would vanish with any
    // body it touches.
    if (auto physics = world.get_resource_mut<Physics>())
        physics->set_linear_velocity(
            entity, zuv_collider::velocity_for_physics(velocity.x, velocity.y, velocity.z));
}

void PathPhysicsAdapter::set_gravity_suspended(zuv_ecs::World& world, zuv_ecs::Entity entity,
                                               bool suspended) {
    if (auto physics = world.get_resource_mut<Physics>())
        physics->set_gravity_suspended(entity, suspended);
}

std::optional<zuv_path::PathRayHit> PathPhysicsAdapter::raycast(
    const zuv_ecs::World& world, zuv_path::Vec3 origin, zuv_path::Vec3 direction,
    std::optional<zuv_ecs::Entity> exclude, float max_distance) const {
    auto physics = world.get_resource<Physics>();
    if (!physics) return std::nullopt;
    auto hit = physics->raycast(origin, direction, exclude, max_distance);
    if (!hit) return std::nullopt;
    return zuv_path::PathRayHit{hit->entity, hit->distance, hit->point, hit->normal};
}

zuv_path::PathPhysicsLink path_physics_link() {
    return zuv_path::PathPhysicsLink{std::make_shared<PathPhysicsAdapter>()};
}

}  // namespace zuv_engine
