/*
 * Checks the decisions made while setting up Vulkan, using plain values in place of a real driver.
 * Sets of offered extension names, version numbers, device facts, limits and format features go
 * in; the chosen extensions, device, queue family, ray paths, sample count or format come out and
 * are compared with tables of expected answers. The ray path test chains two decisions, feeding
 * the chosen paths into the choice of device extensions. The last test covers the cleaning of
 * names that come in fixed-size fields or with broken UTF-8.
 */
#include "zuv_graphics/selection.hpp"

#include <gtest/gtest.h>

namespace zuv_graphics {
namespace {

TEST(Validation, OnlyExactOneOrTrueTurnsItOn) {
    // The match is exact: case counts and spaces are not trimmed. A null pointer, meaning the
    // variable is unset, and an empty string both leave validation off.
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"1", true}, {"true", true}, {"TRUE", false},  {"yes", false},   {"0", false},
                 {"", false}, {" 1", false},  {"true ", false}, {nullptr, false}, {"\xff", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(validation_requested(c.value), c.on) << (c.value ? c.value : "<unset>");
    }
}

TEST(LoaderVersion, BelowOneThreeIsRefusedWithItsNumbers) {
    EXPECT_TRUE(check_loader_version(VK_MAKE_API_VERSION(0, 1, 3, 0)));
    EXPECT_TRUE(check_loader_version(VK_MAKE_API_VERSION(0, 1, 4, 2)));
    // No version at all is reported as 1.0, because a Vulkan 1.0 loader has no command to ask for
    // its version.
    auto missing = check_loader_version(std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "Zuv needs Vulkan 1.3, but the installed loader is 1.0");
    // The message shows major and minor only, so 1.2.198 reads as 1.2.
    auto old = check_loader_version(VK_MAKE_API_VERSION(0, 1, 2, 198));
    ASSERT_FALSE(old);
    EXPECT_EQ(old.error().text(), "Zuv needs Vulkan 1.3, but the installed loader is 1.2");
}

TEST(InstanceExtensions, FollowDisplayValidationAndOffer) {
    // Neither surface extension is in this set, yet both are expected in the result: they are
    // asked for because there is a display, whatever the offer says. The other names appear only
    // because they are offered.
    NameSet offered = {"VK_EXT_debug_utils", "VK_KHR_portability_enumeration",
                       "VK_KHR_get_physical_device_properties2"};
    auto with_x = choose_instance_extensions(DisplayKind::Xlib, true, offered);
    EXPECT_EQ(std::vector<std::string>(with_x.names.begin(), with_x.names.end()),
              (std::vector<std::string>{"VK_KHR_surface", "VK_KHR_xlib_surface",
                                        "VK_EXT_debug_utils", "VK_KHR_portability_enumeration",
                                        "VK_KHR_get_physical_device_properties2"}));
    // Reported apart from the name list because Vulkan also wants a flag in the instance create
    // info before it lists portability devices.
    EXPECT_TRUE(with_x.portability_enumeration);
    EXPECT_TRUE(with_x.debug_utils);

    // Headless and without validation: none of the surface or debug names.
    auto headless = choose_instance_extensions(std::nullopt, false, NameSet{"VK_EXT_debug_utils"});
    EXPECT_TRUE(headless.names.empty());
    EXPECT_FALSE(headless.debug_utils);
    EXPECT_FALSE(headless.portability_enumeration);
}

TEST(InstanceExtensions, SurfaceExtensionPerDisplayKind) {
    struct Case {
        DisplayKind kind;
        const char* ext;
    } cases[] = {{DisplayKind::Win32, "VK_KHR_win32_surface"},
                 {DisplayKind::Xlib, "VK_KHR_xlib_surface"},
                 {DisplayKind::Xcb, "VK_KHR_xcb_surface"},
                 {DisplayKind::Wayland, "VK_KHR_wayland_surface"},
                 {DisplayKind::Android, "VK_KHR_android_surface"},
                 {DisplayKind::Metal, "VK_EXT_metal_surface"}};
    for (const Case& c : cases) EXPECT_STREQ(*surface_extension_for(c.kind), c.ext);
    // A display kind without a surface extension yields an error with the text of a Vulkan result,
    // not an empty name.
    auto other = surface_extension_for(DisplayKind::Other);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().text(), vk_result_text(VK_ERROR_EXTENSION_NOT_PRESENT));
}

constexpr uint32_t v13 = VK_MAKE_API_VERSION(0, 1, 3, 0);
constexpr uint32_t v12 = VK_MAKE_API_VERSION(0, 1, 2, 0);
constexpr VkQueueFlags kGraphics = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
// Lacks the graphics bit, so a device with only this family cannot be chosen.
constexpr VkQueueFlags kCompute = VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;

// The defaults describe a device that passes every requirement tested here, so each case spells
// out only what it changes.
DeviceFacts device(VkPhysicalDeviceType type, uint32_t version = v13, bool swapchain = true,
                   std::vector<VkQueueFlags> families = {kGraphics}) {
    return DeviceFacts{version, type, swapchain, std::move(families)};
}

TEST(DeviceChoice, ScoresTypesAndKeepsTheFirstOnTies) {
    const auto D = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, I = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU,
               V = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, C = VK_PHYSICAL_DEVICE_TYPE_CPU;
    struct Case {
        const char* what;
        std::vector<DeviceFacts> devices;
        bool display;
        // Index into devices, or nullopt when the choice has to fail.
        std::optional<size_t> chosen;
    } cases[] = {
        {"discrete after integrated", {device(I), device(D)}, false, 1},
        {"discrete before integrated", {device(D), device(I)}, false, 0},
        {"two discrete: first", {device(D), device(D)}, false, 0},
        {"virtual beats cpu", {device(C), device(V)}, false, 1},
        {"cpu alone", {device(C)}, false, 0},
        {"1.2 discrete skipped", {device(D, v12), device(C)}, false, 1},
        {"no swapchain skipped with display", {device(D, v13, false), device(I)}, true, 1},
        {"no swapchain fine headless", {device(D, v13, false), device(I)}, false, 0},
        {"no graphics family skipped", {device(D, v13, true, {kCompute}), device(C)}, false, 1},
        {"nothing usable", {device(D, v12), device(I, v13, true, {})}, false, std::nullopt},
        {"empty list", {}, false, std::nullopt},
    };
    // Requirements come before the score: a discrete GPU at 1.2, or one without a graphics family,
    // loses to a plain CPU device. A missing swapchain extension rules a device out only when
    // there is a display. Between equal scores the lower index wins, so the result depends on the
    // order of the list.
    for (const Case& c : cases) {
        auto choice = choose_device(c.devices, c.display);
        if (!c.chosen) {
            EXPECT_FALSE(choice) << c.what;
        } else {
            // Ends the whole test on failure, since the next line reads through the optional; the
            // label tells which case it was.
            ASSERT_TRUE(choice) << c.what;
            EXPECT_EQ(choice->index, *c.chosen) << c.what;
        }
    }
}

TEST(DeviceChoice, QueueFamilyIsTheFirstWithGraphics) {
    // Family 0 has compute only, and families 1 and 2 both have graphics, so the answer is 1.
    auto choice = choose_device(std::vector{device(VK_PHYSICAL_DEVICE_TYPE_CPU, v13, true,
                                                   {kCompute, kGraphics, kGraphics})},
                                false);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->queue_family, 1u);
}

TEST(RayPaths, NeedTheirExtensionsAndFeatures) {
    const RayFeatureSupport all{true, true, true, true, true};
    // Needed by both ray paths. Each later set copies the one before and adds a name, so
    // query_only and both differ only in the pipeline extension.
    NameSet base = {"VK_KHR_acceleration_structure", "VK_KHR_deferred_host_operations"};
    NameSet query_only = base;
    query_only.insert("VK_KHR_ray_query");
    NameSet both = query_only;
    both.insert("VK_KHR_ray_tracing_pipeline");

    RayPaths q = choose_ray_paths(query_only, all);
    EXPECT_TRUE(q.query);
    EXPECT_FALSE(q.pipeline);
    std::vector<std::string> exts;
    // The chosen paths decide which ray extensions are enabled, and the expected list fixes their
    // order as well.
    for (const char* e : choose_device_extensions(false, query_only, q)) exts.push_back(e);
    EXPECT_EQ(exts,
              (std::vector<std::string>{"VK_KHR_acceleration_structure",
                                        "VK_KHR_deferred_host_operations", "VK_KHR_ray_query"}));

    RayPaths p = choose_ray_paths(both, all);
    EXPECT_TRUE(p.pipeline && p.query);

    // Only ray queries depend on partially bound descriptors; the ray pipeline path stays
    // available.
    RayFeatureSupport no_partial = all;
    no_partial.descriptor_binding_partially_bound = false;  // as on lavapipe
    RayPaths np = choose_ray_paths(both, no_partial);
    EXPECT_TRUE(np.pipeline);
    EXPECT_FALSE(np.query);

    // Without buffer device addresses both paths are lost, although all the extensions are
    // offered.
    RayFeatureSupport no_address = all;
    no_address.buffer_device_address = false;
    EXPECT_FALSE(choose_ray_paths(both, no_address).any());

    // VK_KHR_acceleration_structure depends on this extension, so removing it takes both paths
    // away too.
    NameSet no_deferred = both;
    no_deferred.erase("VK_KHR_deferred_host_operations");
    EXPECT_FALSE(choose_ray_paths(no_deferred, all).any());
}

// Vulkan requires VK_KHR_portability_subset to be enabled on a device that offers it, so it is
// chosen with and without a display. The swapchain extension is offered in both calls but taken
// only in the first.
TEST(DeviceExtensions, SwapchainOnlyWithDisplayAndPortabilityWhenOffered) {
    NameSet offered = {"VK_KHR_swapchain", "VK_KHR_portability_subset"};
    std::vector<std::string> with, without;
    for (const char* e : choose_device_extensions(true, offered, {})) with.push_back(e);
    for (const char* e : choose_device_extensions(false, offered, {})) without.push_back(e);
    EXPECT_EQ(with, (std::vector<std::string>{"VK_KHR_swapchain", "VK_KHR_portability_subset"}));
    EXPECT_EQ(without, (std::vector<std::string>{"VK_KHR_portability_subset"}));
}

TEST(Capabilities, SampleCountNeedsBothColourAndDepth) {
    // The masks are sets of supported counts, and s4 deliberately skips 2. With s4 for colour and
    // s2 for depth the only common bit is 1, so the result is 1 and not the smaller of the two
    // maxima, 2.
    const VkSampleCountFlags s1 = VK_SAMPLE_COUNT_1_BIT, s2 = s1 | VK_SAMPLE_COUNT_2_BIT,
                             s4 = s1 | VK_SAMPLE_COUNT_4_BIT, s124 = s2 | VK_SAMPLE_COUNT_4_BIT;
    struct Case {
        VkSampleCountFlags color, depth;
        uint32_t samples;
    } cases[] = {{s124, s124, 4}, {s4, s4, 4}, {s124, s2, 2},
                 {s2, s124, 2},   {s4, s2, 1}, {s1, s124, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(choose_msaa_samples(c.color, c.depth), c.samples) << c.color << " " << c.depth;
    }
}

// Zero stands for no usable timestamps. The period is passed on unchanged only when the limits
// promise timestamps on all graphics and compute queues.
TEST(Capabilities, TimestampPeriodNeedsTimestampsEverywhere) {
    VkPhysicalDeviceLimits limits{};
    limits.timestampPeriod = 52.5f;
    limits.timestampComputeAndGraphics = VK_FALSE;
    EXPECT_EQ(choose_timestamp_period(limits), 0.0f);
    limits.timestampComputeAndGraphics = VK_TRUE;
    EXPECT_EQ(choose_timestamp_period(limits), 52.5f);
}

TEST(Capabilities, DepthStencilFormatIsTheFirstAttachable) {
    // Builds a feature query in which formats outside the set still report a feature, just not the
    // attachment one, so a mere non-zero test would choose wrongly. The set is captured by value
    // because the returned lambda outlives the parameter.
    auto only = [](std::set<VkFormat> usable) {
        return [usable](VkFormat f) -> VkFormatFeatureFlags {
            return usable.contains(f) ? VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT
                                      : VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
        };
    };
    EXPECT_EQ(choose_depth_stencil_format(
                  only({VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT})),
              VK_FORMAT_D32_SFLOAT_S8_UINT);
    EXPECT_EQ(choose_depth_stencil_format(
                  only({VK_FORMAT_D16_UNORM_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT})),
              VK_FORMAT_D24_UNORM_S8_UINT);
    // This format can be attached but has no stencil part, so it does not count.
    EXPECT_EQ(choose_depth_stencil_format(only({VK_FORMAT_D32_SFLOAT})), std::nullopt);
}

TEST(Names, FixedFieldsNeedTheirNulAndBadUtf8IsReplaced) {
    char name[8] = {'l', 'v', 'p', 0, 'x', 'x', 'x', 'x'};
    EXPECT_EQ(name_from_fixed(name), "lvp");
    // No terminator within the four bytes: the result is empty, and nothing past the array is
    // read.
    char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(name_from_fixed(full), "");
    // A malformed sequence becomes one U+FFFD as a whole, not one per byte: the two bytes left of
    // a cut character and the three bytes of a surrogate each give a single replacement. Valid
    // text, including four-byte characters, comes back unchanged.
    struct Case {
        std::string in, out;
    } cases[] = {{"plain", "plain"},
                 {"caf\xc3\xa9", "caf\xc3\xa9"},
                 {"a\xffz", "a\xef\xbf\xbdz"},
                 {"cut\xe2\x82", "cut\xef\xbf\xbd"},
                 {"\xc0\xaf", "\xef\xbf\xbd"},      // overlong
                 {"\xed\xa0\x80", "\xef\xbf\xbd"},  // surrogate
                 {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"}};
    for (const Case& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zuv_graphics
