#pragma once
// The Light host module: a light's colour, brightness and shadow settings.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule light_module;

}  // namespace zuv_script
