#pragma once
// The colour target a view is recorded into.

#include <cstdint>

#include "zuv_graphics/vk.hpp"

namespace zuv_render {

// The colour target of one view, borrowed for one render_view call. The
// image is in COLOR_ATTACHMENT_OPTIMAL before and after the call.
struct ViewTarget {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = VK_FORMAT_UNDEFINED;  // pipelines are made per colour format
};

}  // namespace zuv_render
