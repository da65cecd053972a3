#pragma once
// The Diagram host module: Emit posts a named event, optionally with a
// value, to the game's event queue.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule diagram_module;

}  // namespace zuv_script
