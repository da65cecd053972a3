#pragma once
// The Physics section over a RigidBody: the body kind, mass and gravity,
// damping, locks and continuous collision, the missing-collider warning,
// the live velocity while playing and the way to the world settings.

#include <optional>
#include <string>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// "x, y, z  (speed u/s)", two decimals each: (1, -2.5, 0) reads
// "1.00, -2.50, 0.00  (2.69 u/s)".
std::string velocity_text(zuv_base::Vec3 velocity);

// The rows over `body`. `velocity` is the body's while the game runs;
// `settings_request` is set when "World settings…" was clicked.
void rigid_body_rows(zuv_ui::Ui& ui, zuv_gamesys::physics::RigidBody& body, bool has_collider,
                     std::optional<zuv_base::Vec3> velocity, bool& settings_request);

// The body over the entity's RigidBody, written back on a real change;
// the velocity is asked of the world's physics only while `playing`.
void rigid_body_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity, bool playing,
                     bool& settings_request);

}  // namespace zuv_editor::inspector
