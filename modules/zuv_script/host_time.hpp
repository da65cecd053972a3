#pragma once
// The Time host module: the game clock, and timers and coroutines of the
// running script (queued as requests, run later by the script runtime).

#include <cstdint>

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule time_module;

// The next id for a timer or coroutine: one process-wide counter from 1,
// shared by both and never reset.
std::uint64_t next_schedule_id();

}  // namespace zuv_script
