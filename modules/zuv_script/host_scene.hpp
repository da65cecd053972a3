#pragma once
// The Scene host module: finding objects by name or tag, testing and
// destroying ids, queueing scene loads, and Transform functions on an
// object named by id.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule scene_module;

}  // namespace zuv_script
