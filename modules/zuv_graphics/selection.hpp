#pragma once
// The decisions the GPU context makes while it starts, as pure functions of
// what the loader and the GPUs report: validation switch, loader version,
// instance and device extensions, GPU choice, ray paths, sample count,
// depth-stencil format and timestamp period.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_graphics/display.hpp"
#include "zuv_graphics/vk.hpp"

namespace zuv_graphics {

inline constexpr uint32_t kVulkan13 = VK_MAKE_API_VERSION(0, 1, 3, 0);  // 0x403000

// Names offered by the loader or a device.
using NameSet = std::set<std::string, std::less<>>;

// ZUV_VALIDATION turns the validation layer on only for exactly "1" or "true";
// null means the variable is not set.
bool validation_requested(const char* value);

// The loader's version (absent when it has no vkEnumerateInstanceVersion,
// which counts as 1.0.0) must be at least 1.3.
Result<void> check_loader_version(std::optional<uint32_t> version);

// The instance extension that makes surfaces for a display of this kind.
Result<const char*> surface_extension_for(DisplayKind kind);

struct InstanceExtensionChoice {
    std::vector<const char*> names;
    bool portability_enumeration = false;  // create with ENUMERATE_PORTABILITY
    bool debug_utils = false;
};
InstanceExtensionChoice choose_instance_extensions(std::optional<DisplayKind> display,
                                                   bool validation_layer_enabled,
                                                   const NameSet& offered);

// What the GPU choice looks at for one physical device.
struct DeviceFacts {
    uint32_t api_version = 0;
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    bool has_swapchain = false;  // only meaningful with a display
    std::vector<VkQueueFlags> queue_families;
};

int device_type_score(VkPhysicalDeviceType type);
// The first family whose flags contain GRAPHICS.
std::optional<uint32_t> graphics_queue_family(std::span<const VkQueueFlags> families);

struct DeviceChoice {
    size_t index;
    uint32_t queue_family;
};
// Best score wins; on equal scores the device enumerated first stays.
std::optional<DeviceChoice> choose_device(std::span<const DeviceFacts> devices, bool with_display);

// The device features the ray paths depend on.
struct RayFeatureSupport {
    bool ray_tracing_pipeline = false;
    bool acceleration_structure = false;
    bool buffer_device_address = false;
    bool ray_query = false;
    bool descriptor_binding_partially_bound = false;
};
struct RayPaths {
    bool pipeline = false;
    bool query = false;
    bool any() const { return pipeline || query; }
};
RayPaths choose_ray_paths(const NameSet& device_extensions, const RayFeatureSupport& features);

std::vector<const char*> choose_device_extensions(bool with_display, const NameSet& offered,
                                                  RayPaths paths);

uint32_t choose_msaa_samples(VkSampleCountFlags color_counts, VkSampleCountFlags depth_counts);
float choose_timestamp_period(const VkPhysicalDeviceLimits& limits);
// The first depth-stencil format usable as an optimal-tiling attachment.
std::optional<VkFormat> choose_depth_stencil_format(
    const std::function<VkFormatFeatureFlags(VkFormat)>& optimal_features);

// Text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// A fixed-size name field: empty when it holds no NUL.
std::string name_from_fixed(std::span<const char> field);

}  // namespace zuv_graphics
