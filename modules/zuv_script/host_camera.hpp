#pragma once
// The Camera host module (screen rays, world-to-screen, the active camera,
// field of view and size) and picking the object under a screen point.

#include <optional>

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule camera_module;

// The object hit first by the ray from the active camera through the pixel
// (x, y), within 10000 units; none without an active camera, without the
// physics module or without a hit.
std::optional<Entity> pick_entity_at_screen(World& world, float x, float y);

}  // namespace zuv_script
