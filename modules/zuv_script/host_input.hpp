#pragma once
// The Input host module: keys, actions, axes, sticks, the mouse, touches
// and the action bindings of the Input resource.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule input_module;

}  // namespace zuv_script
