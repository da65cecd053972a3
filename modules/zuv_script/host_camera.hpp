#pragma once
// The Camera host module (screen rays, world-to-screen, the active camera,
// field of view and size) and picking the object under a screen point.

#include <optional>

#include "zuv_script/dispatch.hpp"
#include "zuv_script/loading.hpp"

namespace zuv_script {

extern const HostModule camera_module;

// The first physics hit on the ray from the active camera through the
// window position `cursor`, within 10000 units: the object, point, normal and
// distance, since a click delivers all four. None without an active camera,
// without the physics module or without a hit.
std::optional<Click> pick_object_at_cursor(World& world, zuv_base::Vec2 cursor);

}  // namespace zuv_script
