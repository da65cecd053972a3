/*
 * Gives each family of functions one shared shape, so that a table row can name a function of the
 * right family without knowing its kind. The pin functions and title functions take a node kind
 * and the game data and return a fresh result, while the offer functions append entries to a list
 * that the caller owns. Only the offer functions are handed the graph's variables, so a variable
 * node's pins can't be typed from the arguments a pin function gets; Graph::node_pins is the call
 * that types them. A signature can't change alone: every function of its family, and whatever
 * calls through the table, has to change with it.
 */
#pragma once
// The functions the rows of the kind table (kinds.cpp) name for the
// catalogue: each kind's pins and computed title (catalogue.cpp), and the
// palette entries of kinds that offer more than their plain tag. Internal
// to zuv_diagram.

#include <span>
#include <string>
#include <vector>

#include "zuv_diagram/catalogue.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_diagram/node_kind.hpp"

namespace zuv_diagram {

// All pin functions keep this exact signature, even where a kind has no use for one of the
// arguments, because they are named side by side in one table. The lists are returned by value, so
// the caller owns them and may alter them freely.
NodePins pins_on_start(const NodeKind& k, const GameData& data);
NodePins pins_on_interact(const NodeKind& k, const GameData& data);
NodePins pins_on_trigger(const NodeKind& k, const GameData& data);
NodePins pins_on_timer(const NodeKind& k, const GameData& data);
NodePins pins_on_custom_event(const NodeKind& k, const GameData& data);
NodePins pins_get_self(const NodeKind& k, const GameData& data);
NodePins pins_get_position(const NodeKind& k, const GameData& data);
NodePins pins_set_position(const NodeKind& k, const GameData& data);
NodePins pins_move_over_time(const NodeKind& k, const GameData& data);
NodePins pins_set_rotation(const NodeKind& k, const GameData& data);
NodePins pins_set_scale(const NodeKind& k, const GameData& data);
NodePins pins_set_transform(const NodeKind& k, const GameData& data);
NodePins pins_set_visible(const NodeKind& k, const GameData& data);
NodePins pins_set_tint(const NodeKind& k, const GameData& data);
NodePins pins_set_gravity_scale(const NodeKind& k, const GameData& data);
NodePins pins_set_scene_gravity(const NodeKind& k, const GameData& data);
NodePins pins_apply_impulse(const NodeKind& k, const GameData& data);
NodePins pins_set_velocity(const NodeKind& k, const GameData& data);
NodePins pins_get_velocity(const NodeKind& k, const GameData& data);
NodePins pins_dataset_row(const NodeKind& k, const GameData& data);
NodePins pins_constant(const NodeKind& k, const GameData& data);
// No variable list arrives here or in pins_set_variable, so the type of a variable pin has to be
// filled in by a caller that holds the graph. Until then the pin counts as unresolved and has no
// default value.
NodePins pins_get_variable(const NodeKind& k, const GameData& data);
NodePins pins_set_variable(const NodeKind& k, const GameData& data);
NodePins pins_compare(const NodeKind& k, const GameData& data);
NodePins pins_branch(const NodeKind& k, const GameData& data);
NodePins pins_sequence(const NodeKind& k, const GameData& data);
NodePins pins_delay(const NodeKind& k, const GameData& data);
NodePins pins_math(const NodeKind& k, const GameData& data);
NodePins pins_logic(const NodeKind& k, const GameData& data);
NodePins pins_convert(const NodeKind& k, const GameData& data);
NodePins pins_make_vector3(const NodeKind& k, const GameData& data);
NodePins pins_break_vector3(const NodeKind& k, const GameData& data);
NodePins pins_get_script_field(const NodeKind& k, const GameData& data);
NodePins pins_set_script_field(const NodeKind& k, const GameData& data);
NodePins pins_play_sound(const NodeKind& k, const GameData& data);
NodePins pins_stop_sound(const NodeKind& k, const GameData& data);
NodePins pins_emit_event(const NodeKind& k, const GameData& data);
NodePins pins_run_script(const NodeKind& k, const GameData& data);

// Titles are returned as new strings because they are computed from the kind and the game data;
// nothing ties their lifetime to either argument.
std::string title_on_custom_event(const NodeKind& k, const GameData& data);
std::string title_dataset_row(const NodeKind& k, const GameData& data);
std::string title_constant(const NodeKind& k, const GameData& data);
std::string title_get_named(const NodeKind& k, const GameData& data);
std::string title_set_named(const NodeKind& k, const GameData& data);
std::string title_compare(const NodeKind& k, const GameData& data);
std::string title_math(const NodeKind& k, const GameData& data);
std::string title_logic(const NodeKind& k, const GameData& data);
std::string title_convert(const NodeKind& k, const GameData& data);
std::string title_emit_event(const NodeKind& k, const GameData& data);
std::string title_run_script(const NodeKind& k, const GameData& data);

// The palette offers the plain tag.
template <NodeKind::Tag T>
void offer(std::vector<NodeKind>& out, const GameData&, std::span<const Variable>) {
    // The tag converts implicitly to a NodeKind. As the tag is a template argument and not a
    // parameter, each instantiation is an ordinary function with the same type as the offer
    // functions below, and fits the same table column.
    out.push_back(T);
}
void offer_custom_event(std::vector<NodeKind>& out, const GameData& data,
                        std::span<const Variable> variables);
void offer_dataset_rows(std::vector<NodeKind>& out, const GameData& data,
                        std::span<const Variable> variables);
void offer_constants(std::vector<NodeKind>& out, const GameData& data,
                     std::span<const Variable> variables);
// The span only borrows the variables, so they must outlive the call.
void offer_variables(std::vector<NodeKind>& out, const GameData& data,
                     std::span<const Variable> variables);
void offer_compare(std::vector<NodeKind>& out, const GameData& data,
                   std::span<const Variable> variables);
void offer_sequence(std::vector<NodeKind>& out, const GameData& data,
                    std::span<const Variable> variables);
void offer_math(std::vector<NodeKind>& out, const GameData& data,
                std::span<const Variable> variables);
void offer_logic(std::vector<NodeKind>& out, const GameData& data,
                 std::span<const Variable> variables);
void offer_convert(std::vector<NodeKind>& out, const GameData& data,
                   std::span<const Variable> variables);
void offer_emit_event(std::vector<NodeKind>& out, const GameData& data,
                      std::span<const Variable> variables);
void offer_run_script(std::vector<NodeKind>& out, const GameData& data,
                      std::span<const Variable> variables);

}  // namespace zuv_diagram
