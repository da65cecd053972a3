#pragma once
// The Entity host module: the current object's id, name, parent, children
// and tags, and its destruction (queued).

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule entity_module;

}  // namespace zuv_script
