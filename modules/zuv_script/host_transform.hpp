#pragma once
// The Transform host module: moving, turning and scaling the current object
// and converting points and directions between its space and the world.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule transform_module;

// The main list alone (the functions on the local Transform), as Scene
// forwards to it: "entity has no transform" before the name is looked at.
HostResult call_transform_main(ModuleCall& call);

}  // namespace zuv_script
