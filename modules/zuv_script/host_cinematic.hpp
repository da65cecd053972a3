#pragma once
// The Cinematic host module: starting, stopping and inspecting cinematic sequences.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule cinematic_module;

}  // namespace zuv_script
