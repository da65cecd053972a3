#pragma once
// The Circuits built into the engine. A project turns one on by listing its
// id in "circuits.lock" (an `[[circuit]]` entry whose `enabled` is not
// false); each module asks the lock itself. This table is what the docs'
// id table, the lock's id check and the scene's "needs a Circuit" check
// read, so the three name the same ids.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_ecs/world.hpp"

namespace zuv_engine {

struct BuiltinCircuit {
    std::string_view id;
    std::string_view name;  // as the Circuit Manager lists it
    std::string_view what;  // one line for the docs
    // The scene keys of entity records that do nothing while it is off.
    std::span<const std::string_view> scene_keys;
};

// In the order docs/circuits.md lists them.
std::span<const BuiltinCircuit> builtin_circuits();

// The built-in Circuit of this id (byte for byte); nullptr for any other.
const BuiltinCircuit* find_builtin_circuit(std::string_view id);

// The ids that a lock text lists, each once, in file order, with whether an
// entry enables it. A text that is not TOML, or whose `circuit` is not an
// array, lists nothing; entries without a text `id` are passed over.
struct LockedCircuit {
    std::string id;
    bool enabled = true;
};
std::vector<LockedCircuit> locked_circuits(std::string_view lock_text);

// One warning per locked id that is not a built-in one but most likely
// misspells one, or that claims the engine's own names (`zuv.` or `zuv_`):
// "circuits.lock: `zuv.cinematic` is not a Circuit id; did you mean
// `zuv.cinematics`?".
std::vector<std::string> lock_id_warnings(std::string_view lock_text);

// Tells the scene reader which scene keys belong to built-in Circuits that
// the lock leaves off (scene_file::OffCircuitKeys), so that loading a scene
// that uses one warns.
void note_off_circuits(zuv_ecs::World& world, std::string_view lock_text);

// The Markdown table of docs/circuits.md.
std::string builtin_circuit_table();

}  // namespace zuv_engine
