/*
 * Makes the start-up choices of instance extensions, device, queue family, optional features and
 * formats from facts the caller has already queried. The functions make no Vulkan calls of their
 * own and keep no state; the depth format choice asks through a callback. Results build on one
 * another: the ray paths chosen for a device decide which device extensions are enabled. The last
 * two functions turn driver-supplied name fields into valid UTF-8.
 */
#include "zuv_graphics/selection.hpp"

#include <cstring>

#include "zuv_base/utf8.hpp"

namespace zuv_graphics {

// The match is exact and case-sensitive: "TRUE", "yes" and an empty value leave validation off, as
// does null.
bool validation_requested(const char* value) {
    if (!value) return false;
    return std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0;
}

Result<void> check_loader_version(std::optional<uint32_t> version) {
    // A missing version counts as 1.0, since loaders of that version have no call to report one.
    uint32_t v = version.value_or(VK_MAKE_API_VERSION(0, 1, 0, 0));
    if (v < kVulkan13) {
        // The minor version is the 10 bits above the 12-bit patch: for 1.2.0, shifting by 12 gives
        // 1026, and the mask leaves 2.
        return zuv_base::fail("Zuv needs Vulkan 1.3, but the installed loader is {}.{}", v >> 22,
                              (v >> 12) & 0x3ff);
    }
    return {};
}

// The names are string literals, so the pointers stay valid for the whole run and can be stored in
// extension lists.
Result<const char*> surface_extension_for(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::Win32:
            return "VK_KHR_win32_surface";
        case DisplayKind::Xlib:
            return "VK_KHR_xlib_surface";
        case DisplayKind::Xcb:
            return "VK_KHR_xcb_surface";
        case DisplayKind::Wayland:
            return "VK_KHR_wayland_surface";
        case DisplayKind::Android:
            return "VK_KHR_android_surface";
        case DisplayKind::Metal:
            return "VK_EXT_metal_surface";
        case DisplayKind::Other:
            break;
    }
    return vk_fail(VK_ERROR_EXTENSION_NOT_PRESENT);
}

InstanceExtensionChoice choose_instance_extensions(std::optional<DisplayKind> display,
                                                   bool validation_layer_enabled,
                                                   const NameSet& offered) {
    InstanceExtensionChoice choice;
    // Surface extensions are added without consulting `offered`, as a display cannot do without
    // them. The optional ones below are added only when offered, because instance creation fails
    // on an unsupported name.
    if (display) {
        choice.names.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
        // The caller has already refused kinds without a surface extension.
        if (auto ext = surface_extension_for(*display)) choice.names.push_back(*ext);
    }
    if (validation_layer_enabled && offered.contains(VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
        choice.names.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        choice.debug_utils = true;
    }
    // The loader hides portability drivers unless this extension is enabled and a matching
    // instance create flag is set; `portability_enumeration` records that the extension was
    // chosen.
    if (offered.contains(VK_KHR_PORTABILITY_ENUMERATION_EXTENSION_NAME)) {
        choice.names.push_back(VK_KHR_PORTABILITY_ENUMERATION_EXTENSION_NAME);
        choice.portability_enumeration = true;
    }
    if (offered.contains(VK_KHR_GET_PHYSICAL_DEVICE_PROPERTIES_2_EXTENSION_NAME)) {
        choice.names.push_back(VK_KHR_GET_PHYSICAL_DEVICE_PROPERTIES_2_EXTENSION_NAME);
    }
    return choice;
}

int device_type_score(VkPhysicalDeviceType type) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return 3;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return 2;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
            return 1;
        default:
            return 0;
    }
}

std::optional<uint32_t> graphics_queue_family(std::span<const VkQueueFlags> families) {
    for (uint32_t i = 0; i < families.size(); ++i) {
        if (families[i] & VK_QUEUE_GRAPHICS_BIT) return i;
    }
    return std::nullopt;
}

// Filters out devices that cannot run the engine, then takes the highest type score. Only a
// strictly higher score replaces the choice, so ties go to the earlier device: integrated,
// discrete, discrete gives index 1. A device scoring 0 can still be chosen if nothing better
// qualifies. The index refers to the position in `devices`.
std::optional<DeviceChoice> choose_device(std::span<const DeviceFacts> devices, bool with_display) {
    std::optional<DeviceChoice> chosen;
    int chosen_score = -1;
    for (size_t i = 0; i < devices.size(); ++i) {
        const DeviceFacts& d = devices[i];
        if (d.api_version < kVulkan13) continue;
        if (with_display && !d.has_swapchain) continue;
        auto family = graphics_queue_family(d.queue_families);
        if (!family) continue;
        int score = device_type_score(d.type);
        if (!chosen || score > chosen_score) {
            chosen = DeviceChoice{i, *family};
            chosen_score = score;
        }
    }
    return chosen;
}

// The two paths are decided independently, so a device may have either, both or neither. Both need
// the acceleration structure extension, which itself depends on deferred host operations. An
// offered extension is not enough: the matching feature bits must be set too.
RayPaths choose_ray_paths(const NameSet& ext, const RayFeatureSupport& f) {
    bool accel = ext.contains(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME) &&
                 ext.contains(VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME);
    RayPaths paths;
    paths.pipeline = accel && ext.contains(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME) &&
                     f.ray_tracing_pipeline && f.acceleration_structure && f.buffer_device_address;
    paths.query = accel && ext.contains(VK_KHR_RAY_QUERY_EXTENSION_NAME) &&
                  f.acceleration_structure && f.buffer_device_address && f.ray_query &&
                  f.descriptor_binding_partially_bound;
    return paths;
}

// The ray names are not checked against `offered` again, so `paths` must come from
// choose_ray_paths for the same device. Likewise the swapchain relies on choose_device having
// required it.
std::vector<const char*> choose_device_extensions(bool with_display, const NameSet& offered,
                                                  RayPaths paths) {
    std::vector<const char*> names;
    if (with_display) names.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // Vulkan requires this extension to be enabled whenever a device offers it.
    if (offered.contains("VK_KHR_portability_subset")) names.push_back("VK_KHR_portability_subset");
    if (paths.any()) {
        names.push_back(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);
        names.push_back(VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME);
    }
    if (paths.pipeline) names.push_back(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME);
    if (paths.query) names.push_back(VK_KHR_RAY_QUERY_EXTENSION_NAME);
    return names;
}

uint32_t choose_msaa_samples(VkSampleCountFlags color_counts, VkSampleCountFlags depth_counts) {
    // Colour and depth attachments share one sample count, so only counts in both masks qualify.
    // Colour 1, 2, 4 (mask 7) and depth 1, 2 (mask 3) leave 3, which gives 2 samples. Higher
    // counts are not considered.
    VkSampleCountFlags both = color_counts & depth_counts;
    if (both & VK_SAMPLE_COUNT_4_BIT) return 4;
    if (both & VK_SAMPLE_COUNT_2_BIT) return 2;
    return 1;
}

// The period is in nanoseconds per tick; 0 means timestamps are not guaranteed on all graphics and
// compute queues, so callers must test for it before relying on timings.
float choose_timestamp_period(const VkPhysicalDeviceLimits& limits) {
    return limits.timestampComputeAndGraphics ? limits.timestampPeriod : 0.0f;
}

// Tries the formats in order of preference and returns the first usable as a depth-stencil
// attachment, or nothing if none is.
std::optional<VkFormat> choose_depth_stencil_format(
    const std::function<VkFormatFeatureFlags(VkFormat)>& optimal_features) {
    for (VkFormat f :
         {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D16_UNORM_S8_UINT}) {
        if (optimal_features(f) & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) return f;
    }
    return std::nullopt;
}

// Copies valid sequences unchanged and replaces broken ones, advancing at least one byte per
// broken sequence so the loop ends. The bytes E2 82 41 give one replacement and then "A", while
// two stray continuation bytes give two. A replacement takes three bytes, so the result can
// outgrow the reserved size.
std::string lossy_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const zuv_base::Utf8Char c = zuv_base::decode_utf8(s, i);
        if (c.valid) {
            out.append(s.substr(i, c.length));
            i += c.length;
            continue;
        }
        out += "\xEF\xBF\xBD";
        const bool lead = static_cast<unsigned char>(s[i]) >= 0xC0;
        ++i;
        // Unlike zuv_base::utf8_lossy, a broken sequence that began with a
        // lead byte gives one replacement: its continuation bytes go with it.
        while (lead && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

std::string name_from_fixed(std::span<const char> field) {
    const void* nul = std::memchr(field.data(), 0, field.size());
    // A field without a terminator gives an empty name instead of a read past its end. Bytes after
    // the first null are ignored, so "GPU", a null and leftovers give "GPU".
    if (!nul) return {};
    size_t len = static_cast<const char*>(nul) - field.data();
    return lossy_utf8(std::string_view(field.data(), len));
}

}  // namespace zuv_graphics
