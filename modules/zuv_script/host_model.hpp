#pragma once
// The Model host module: the current object's model: colour, visibility and animation playback.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule model_module;

}  // namespace zuv_script
