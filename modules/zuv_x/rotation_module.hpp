#pragma once
// The Rotation module: rotations as VECTORs of Euler angles in degrees, with
// quaternion arithmetic in between. Every function is pure.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zuv_x/value.hpp"

namespace zuv_x::Rotation {

// Calls `Rotation.<name>(args)`: a value, or the error message text.
std::expected<XValue, std::string> call(std::string_view name, std::span<const XValue> args);

}  // namespace zuv_x::Rotation
