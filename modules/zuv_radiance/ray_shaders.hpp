#pragma once
// The three ray shader programs of the water lighting. Group 0 is the ray
// set: 0 the scene's top-level structure, 1 the camera block, 2 the "water
// ray radiance" output image, 3 per-primitive materials, 4 the environment
// radiance, 5 the ray-casting lights.

#include <string_view>

namespace zuv_radiance {

inline constexpr std::string_view kRaygenLabel = "zuv ray water raygen";
inline constexpr std::string_view kMissLabel = "zuv ray water miss";
inline constexpr std::string_view kClosestHitLabel = "zuv ray water closest-hit";

// Each text has one entry point, `main`, of its stage.
std::string_view raygen_shader_text();
std::string_view miss_shader_text();
std::string_view closest_hit_shader_text();

}  // namespace zuv_radiance
