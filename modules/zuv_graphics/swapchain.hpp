#pragma once
// A window's swapchain with two frames in flight. An acquire hands out a
// command buffer already recording and a swapchain image already in
// COLOR_ATTACHMENT_OPTIMAL; submit_and_present moves the image to
// PRESENT_SRC_KHR, submits and presents. Re-creation (after a resize, or a
// suboptimal or out-of-date result) happens inside the next acquire, after
// the device is idle.
//
// Teardown by the owner: wait for the device to be idle, then destroy()
// (which runs release_retired), then destroy the surface.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zuv_graphics/gfx.hpp"

namespace zuv_graphics {

// What the re-creation decides from the surface's reports, as pure functions.
VkSurfaceFormatKHR choose_surface_format(std::span<const VkSurfaceFormatKHR> formats);  // non-empty
VkPresentModeKHR choose_present_mode(bool vsync, std::span<const VkPresentModeKHR> modes);
VkCompositeAlphaFlagBitsKHR choose_composite_alpha(bool transparent,
                                                   VkCompositeAlphaFlagsKHR supported);
uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& caps);
// The extent to create; fatal when a surface that leaves the extent to the
// application reports a minimum above its maximum.
VkExtent2D choose_extent(const VkSurfaceCapabilitiesKHR& caps, uint32_t requested_width,
                         uint32_t requested_height);

struct SwapchainFrame {
    VkCommandBuffer command_buffer = VK_NULL_HANDLE;
    uint32_t frame_index = 0;  // 0 or 1: which frame in flight
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkExtent2D extent{};
    uint32_t image_index = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
};

class Swapchain {
  public:
    struct FrameSync {
        VkCommandBuffer command_buffer = VK_NULL_HANDLE;
        VkFence in_flight = VK_NULL_HANDLE;
        VkSemaphore image_available = VK_NULL_HANDLE;
        // The fence will be signalled: it was created signalled or its last
        // reset was followed by a successful submission. Waiting on a fence
        // that is not armed would never return.
        bool armed = true;
        // The semaphore saw an acquire that was never waited on by a
        // submission; it is replaced before its next use.
        bool stale = false;
        // The context's ticket of the frame last recorded here (0: none).
        std::uint64_t ticket = 0;
    };

    static Result<Swapchain> create(const Gfx& gfx, VkSurfaceKHR surface, uint32_t width,
                                    uint32_t height, bool vsync, bool transparent);

    // A frame to record, nothing (draw nothing this frame and try again next
    // frame), or an error.
    Result<std::optional<SwapchainFrame>> acquire_next_image(const Gfx& gfx);
    Result<void> submit_and_present(const Gfx& gfx, const SwapchainFrame& frame);
    // Destroys the image views and render-finished semaphores and forgets
    // the images.
    void release_retired(const Gfx& gfx);
    // The whole teardown after the device is idle: release_retired, the
    // frames' fences and semaphores, the pool and the swapchain. The surface
    // stays with its owner.
    void destroy(const Gfx& gfx);

    // The owner calls this on a window resize (and then asks for a redraw).
    void request_resize(uint32_t width, uint32_t height) {
        requested_width = width;
        requested_height = height;
        needs_recreate = true;
    }

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR handle = VK_NULL_HANDLE;
    std::vector<VkImage> images;
    std::vector<VkImageView> views;
    std::vector<VkSemaphore> render_finished;
    std::array<FrameSync, 2> frames{};
    VkCommandPool command_pool = VK_NULL_HANDLE;
    uint64_t frame_index = 0;
    VkExtent2D extent{};
    uint32_t requested_width = 0;
    uint32_t requested_height = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
    bool vsync = true;
    bool transparent = false;
    bool needs_recreate = true;
    bool transfer_source = false;  // the images can be copied from (read back)

  private:
    Result<void> recreate(const Gfx& gfx, VkColorSpaceKHR color_space);
};

}  // namespace zuv_graphics
