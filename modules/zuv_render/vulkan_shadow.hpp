#pragma once
// The renderer's side of stencil shadow volumes: the records it keeps
// between its frame preparation (which gathers the frame's volume casters
// and their geometry) and the recording of each view.

#include <cstdint>

#include "zuv_graphics/vk.hpp"

namespace zuv_render {

// The depth pre-pass pipelines of the volume pass: receivers' depth into the
// volume targets, one for mesh vertices and one for terrain vertices.
struct VolumePrepassPipelines {
    VkPipeline mesh = VK_NULL_HANDLE;
    VkPipeline terrain = VK_NULL_HANDLE;
};

// Casters the frame's caster collection left out, for the view statistics.
struct VolumeCasterSkips {
    std::uint32_t transparent = 0;
    std::uint32_t alpha_tested = 0;
};

}  // namespace zuv_render
