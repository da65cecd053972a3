#pragma once
// The functions the rows of the kind table (kinds.cpp) name: value nodes'
// evaluations (evaluate.cpp) and execution nodes' actions (actions.cpp).
// Internal to zuv_diagram.

#include <span>
#include <string>
#include <string_view>

#include "zuv_diagram/runtime.hpp"
#include "zuv_gamesys/physics.hpp"

namespace zuv_diagram::exec {

// The outputs most actions continue from, each one object, so that a walk
// finds their wires by address instead of comparing texts.
extern const std::string then_pins[1];
extern const std::string true_pins[1];
extern const std::string false_pins[1];

// Zeroes a dynamic body's velocity after a teleport, when physics is there;
// true when it did.
bool stop_dynamic_body(World& world, Entity target);
// The same, answered here for the many worlds that have no bodies at all.
inline bool stop_body(World& world, Entity target) {
    if (!world.storage_cell<zuv_gamesys::physics::RigidBody>()) return false;
    return stop_dynamic_body(world, target);
}

NodeResult<Value> evaluate_get_self(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_get_position(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_get_velocity(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_dataset_row(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_constant(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_get_variable(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_compare(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_math(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_logic(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_convert(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_make_vector3(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_break_vector3(NodeCall& c, std::string_view output);
NodeResult<Value> evaluate_get_script_field(NodeCall& c, std::string_view output);

NodeResult<std::span<const std::string>> act_set_position(NodeCall& c);
NodeResult<std::span<const std::string>> act_move_over_time(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_rotation(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_scale(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_transform(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_visible(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_tint(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_gravity_scale(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_scene_gravity(NodeCall& c);
NodeResult<std::span<const std::string>> act_impulse_or_velocity(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_variable(NodeCall& c);
NodeResult<std::span<const std::string>> act_branch(NodeCall& c);
NodeResult<std::span<const std::string>> act_sequence(NodeCall& c);
NodeResult<std::span<const std::string>> act_delay(NodeCall& c);
NodeResult<std::span<const std::string>> act_set_script_field(NodeCall& c);
NodeResult<std::span<const std::string>> act_play_sound(NodeCall& c);
NodeResult<std::span<const std::string>> act_stop_sound(NodeCall& c);
NodeResult<std::span<const std::string>> act_emit_event(NodeCall& c);
NodeResult<std::span<const std::string>> act_run_script(NodeCall& c);

}  // namespace zuv_diagram::exec
