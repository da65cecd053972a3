#pragma once
// The cinematics Circuit gate: cinematics run only in a project whose
// "circuits.lock" enables the Circuit "zuv.cinematics". Settled once per run
// of the game (cinematics_stop sets it back to Unchecked).

#include <string_view>

#include "zuv_cinematics/records.hpp"

namespace zuv_cinematics {

inline constexpr std::string_view kCircuitId = "zuv.cinematics";

// True when an entry of the lock's "circuit" array has the id and does not
// set "enabled" to the boolean false. Invalid TOML gives false.
bool lock_enables_cinematics(std::string_view lock_text);

// Settles an Unchecked gate from the project's lock (Off without project
// files or a readable lock), publishes it as CinematicRequests::available,
// and when it turns On stops the path-following shot cameras until their
// shot begins.
void check_gate(World& world, CinematicsState& state);

}  // namespace zuv_cinematics
