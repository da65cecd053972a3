/*
 * Checks how the swapchain's settings are picked from what a surface reports: format, present
 * mode, composite alpha, image count and size. Each choice is a function of plain values, so the
 * tests need no window or device and mostly run through small tables. Together the tables fix the
 * order of preference and the fallback when nothing preferred is offered.
 */
#include <gtest/gtest.h>

#include "zuv_base/fatal.hpp"
#include "zuv_graphics/swapchain.hpp"

namespace zuv_graphics {
namespace {

TEST(SurfaceFormat, PrefersSrgbNonlinearElseTheFirst) {
    const VkColorSpaceKHR nonlinear = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    const VkColorSpaceKHR other = VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT;
    struct Case {
        const char* what;
        std::vector<VkSurfaceFormatKHR> formats;
        VkSurfaceFormatKHR chosen;
    } cases[] = {
        {"unorm only",
         {{VK_FORMAT_B8G8R8A8_UNORM, nonlinear}},
         {VK_FORMAT_B8G8R8A8_UNORM, nonlinear}},
        {"unorm and srgb",
         {{VK_FORMAT_B8G8R8A8_UNORM, nonlinear}, {VK_FORMAT_B8G8R8A8_SRGB, nonlinear}},
         {VK_FORMAT_B8G8R8A8_SRGB, nonlinear}},
        {"rgba srgb",
         {{VK_FORMAT_A2B10G10R10_UNORM_PACK32, nonlinear}, {VK_FORMAT_R8G8B8A8_SRGB, nonlinear}},
         {VK_FORMAT_R8G8B8A8_SRGB, nonlinear}},
        {"srgb in another colour space does not count",
         {{VK_FORMAT_B8G8R8A8_UNORM, nonlinear}, {VK_FORMAT_B8G8R8A8_SRGB, other}},
         {VK_FORMAT_B8G8R8A8_UNORM, nonlinear}},
    };
    for (const Case& c : cases) {
        VkSurfaceFormatKHR got = choose_surface_format(c.formats);
        // Compared member by member because the Vulkan C struct has no equality operator.
        EXPECT_EQ(got.format, c.chosen.format) << c.what;
        EXPECT_EQ(got.colorSpace, c.chosen.colorSpace) << c.what;
    }
}

TEST(PresentMode, VsyncForcesFifoElseMailboxThenImmediate) {
    const auto F = VK_PRESENT_MODE_FIFO_KHR, M = VK_PRESENT_MODE_MAILBOX_KHR,
               I = VK_PRESENT_MODE_IMMEDIATE_KHR, R = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    // Vulkan guarantees FIFO, so it is the answer even for an empty list. Relaxed FIFO is not
    // picked when offered, and without vsync mailbox goes before immediate.
    struct Case {
        bool vsync;
        std::vector<VkPresentModeKHR> modes;
        VkPresentModeKHR chosen;
    } cases[] = {{false, {F, I}, I},
                 {false, {F, M, I}, M},
                 {true, {F, M, I}, F},
                 {false, {}, F},
                 {false, {F, R}, F}};
    for (const Case& c : cases) EXPECT_EQ(choose_present_mode(c.vsync, c.modes), c.chosen);
}

TEST(CompositeAlpha, FollowsTheWindowsWishInOrder) {
    const auto O = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, P = VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
               Q = VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR,
               H = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    // A transparent window takes premultiplied before postmultiplied, and inherit before opaque.
    // An opaque window takes opaque first, then inherit before premultiplied. An empty mask gives
    // opaque in both cases.
    struct Case {
        bool transparent;
        VkCompositeAlphaFlagsKHR supported;
        VkCompositeAlphaFlagBitsKHR chosen;
    } cases[] = {{true, O | H, H},      {false, P, P},     {true, O | P | Q, P}, {true, Q | O, Q},
                 {false, O | H | P, O}, {false, H | P, H}, {false, 0, O},        {true, 0, O}};
    for (const Case& c : cases) {
        EXPECT_EQ(choose_composite_alpha(c.transparent, c.supported), c.chosen)
            << c.transparent << " " << c.supported;
    }
}

TEST(ImageCount, OneMoreThanTheMinimumWithinTheMaximum) {
    // A maximum of 0 means no upper limit in Vulkan, so 2 and 0 give 3. With 3 and 3 the extra
    // image would make 4, which is cut back to 3.
    struct Case {
        uint32_t min, max, count;
    } cases[] = {{2, 0, 3}, {3, 3, 3}, {2, 3, 3}, {1, 8, 2}, {2, 2, 2}};
    for (const Case& c : cases) {
        VkSurfaceCapabilitiesKHR caps{};
        caps.minImageCount = c.min;
        caps.maxImageCount = c.max;
        EXPECT_EQ(choose_image_count(caps), c.count) << c.min << ".." << c.max;
    }
}

TEST(Extent, SurfaceDecidesUnlessItLeavesItToTheWindow) {
    VkSurfaceCapabilitiesKHR caps{};
    // A size fixed by the surface wins over the 100 by 100 passed in.
    caps.currentExtent = {640, 480};
    EXPECT_EQ(choose_extent(caps, 100, 100).width, 640u);
    caps.currentExtent = {0, 0};  // minimised
    EXPECT_EQ(choose_extent(caps, 100, 100).width, 0u);

    // This special value means that the swapchain sets the size, so the window's size is used,
    // clamped per axis: 4000 drops to 1024 and 8 rises to 16.
    caps.currentExtent = {UINT32_MAX, UINT32_MAX};
    caps.minImageExtent = {16, 16};
    caps.maxImageExtent = {1024, 768};
    VkExtent2D clamped = choose_extent(caps, 4000, 8);
    EXPECT_EQ(clamped.width, 1024u);
    EXPECT_EQ(clamped.height, 16u);
    VkExtent2D inside = choose_extent(caps, 300, 200);
    EXPECT_EQ(inside.width, 300u);
    EXPECT_EQ(inside.height, 200u);

    // The minimum width is now above the maximum of 1024, so no width can satisfy both and the
    // call has to throw.
    caps.minImageExtent = {2000, 16};
    EXPECT_THROW(choose_extent(caps, 300, 200), zuv_base::Fatal);
}

}  // namespace
}  // namespace zuv_graphics
