#pragma once
// The Path host module: playback and speed of the sketched path the current object follows.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule path_module;

}  // namespace zuv_script
