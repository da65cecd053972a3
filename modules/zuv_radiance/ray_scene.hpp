#pragma once
// The ray-tracing pipeline of the water lighting with its shader binding
// table, and the acceleration structures of the scene it traces against.
// Everything here is made only on devices with the ray-tracing pipeline
// path; elsewhere the renderer draws water without ray-traced lighting.

#include <cstdint>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"

namespace zuv_radiance {

using zuv_base::Result;
using zuv_graphics::Gfx;

struct RayPipeline {
    VkPipeline pipeline = VK_NULL_HANDLE;
};

struct RayScene {
};

}  // namespace zuv_radiance
