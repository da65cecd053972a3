#pragma once
// The Physics host module: the current object's body, the world's gravity,
// and rays, sphere sweeps, nearby objects and contacts from the physics
// world (the zuv_collider::Physics resource).

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule physics_module;

}  // namespace zuv_script
