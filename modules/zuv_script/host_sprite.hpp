#pragma once
// The Sprite host module: the current object's 2D sprite: colour, size, flipping and visibility.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule sprite_module;

}  // namespace zuv_script
