#pragma once
// The Terrain host module: ground height sampled from the world's terrains.

#include <optional>

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule terrain_module;

// The world height of the ground under (x, z): the first terrain, in
// storage order, that a ray straight down hits; none when none lies there.
std::optional<float> terrain_height_at(const World& world, float x, float z);

}  // namespace zuv_script
