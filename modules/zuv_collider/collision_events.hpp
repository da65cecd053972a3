#pragma once
// The contacts and trigger overlaps that began or ended during the last
// physics frame, published by the collider module's step for scripts and
// diagrams to react to. Declared with the physics component records'
// namespace because every reader knows it from there.

#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/entity.hpp"

namespace zuv_gamesys::physics {

struct CollisionEvent {
    zuv_ecs::Entity entity_a;
    zuv_ecs::Entity entity_b;
    // Deepest contact point in world space, on entity_a's collider; zeros for
    // ended and trigger events.
    zuv_base::Vec3 point{};
    // Unit world-space normal pointing from entity_a's collider towards
    // entity_b's; zeros for ended and trigger events.
    zuv_base::Vec3 normal{};
    // Sum of the contact impulses over every contact point of the pair.
    float impulse = 0.0f;
    bool started = false;  // false: the contact or overlap ended
    bool trigger = false;  // one of the two colliders is a sensor

    bool operator==(const CollisionEvent&) const = default;
};

// In the order the events arose during the frame's steps.
struct CollisionEvents {
    std::vector<CollisionEvent> events;
};
ZUV_TYPE_NAME(CollisionEvents, "zuv_gamesys::physics::CollisionEvents")

}  // namespace zuv_gamesys::physics
