#pragma once
// The Debug host module: a monotonic clock and temporary lines, rays and wire spheres.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule debug_module;

}  // namespace zuv_script
