#pragma once
// The Collider host module: friction, bounciness, trigger flag and layer of
// the current object's collider.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule collider_module;

}  // namespace zuv_script
