#pragma once
// Path following's view of the physics world. The path module only knows
// its small PathPhysics interface; this adapter answers it against the
// world's Physics resource, borrowed for each call alone (shared for reads
// and ray casts, exclusive for commands), so a follower sees whatever
// physics world is in place at that moment, or none.

#include <optional>

#include "zuv_ecs/world.hpp"
#include "zuv_path/physics_link.hpp"

namespace zuv_engine {

class PathPhysicsAdapter final : public zuv_path::PathPhysics {
  public:
    bool present(const zuv_ecs::World& world) const override;
    std::optional<zuv_path::Vec3> linear_velocity(const zuv_ecs::World& world,
                                                  zuv_ecs::Entity entity) const override;
    void set_linear_velocity(zuv_ecs::World& world, zuv_ecs::Entity entity,
                             zuv_path::Vec3 velocity) override;
    void set_gravity_suspended(zuv_ecs::World& world, zuv_ecs::Entity entity,
                               bool suspended) override;
    std::optional<zuv_path::PathRayHit> raycast(const zuv_ecs::World& world, zuv_path::Vec3 origin,
                                                zuv_path::Vec3 direction,
                                                std::optional<zuv_ecs::Entity> exclude,
                                                float max_distance) const override;
};

// The link resource holding a PathPhysicsAdapter.
zuv_path::PathPhysicsLink path_physics_link();

}  // namespace zuv_engine
