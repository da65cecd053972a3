#pragma once
// The Interface host module: showing, hiding and restyling elements of the game's interface
// documents.

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

extern const HostModule interface_module;

}  // namespace zuv_script

namespace zuv_script {

// "#rrggbbaa": each channel clamped to 0..1, times 255, cut toward zero.
std::string interface_color_text(Vec4 color);

}  // namespace zuv_script
