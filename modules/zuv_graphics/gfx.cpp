/*
 * Builds the Vulkan context step by step: loader, instance, debug messenger, GPU choice, device
 * and queue, allocator, one-time command pool, then the capability values read from the GPU.
 * Gfx::init runs these steps in a fixed order and stops at the first failure, passing what a step
 * learns to the later ones through InitState. At run time a ticket counter ties queued releases to
 * frames, so an object is freed once the frame that may use it has finished. The destructor waits
 * for the device and then tears down in reverse order of creation.
 */
#include "zuv_graphics/gfx.hpp"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "zuv_base/log.hpp"
#include "zuv_graphics/selection.hpp"

namespace zuv_graphics {

namespace {

constexpr std::string_view kLog = "zuv_graphics";
constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Counts for the whole process, across all Gfx objects, and is not reset, so a check for new
// errors compares the count before and after. Messages can arrive on whichever thread made the
// Vulkan call, hence the atomic; relaxed order is enough because the count guards no other data.
std::atomic<uint64_t> g_validation_errors{0};

// Runs inside the Vulkan call that caused the message, so it just counts and logs. Errors raise
// the count that validation_error_count returns; warnings do not.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void*) {
    std::string text = (data && data->pMessage) ? lossy_utf8(data->pMessage) : "<no message>";
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        g_validation_errors.fetch_add(1, std::memory_order_relaxed);
        zuv_base::log_error(kLog, "vulkan: {}", text);
    } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        zuv_base::log_warn(kLog, "vulkan: {}", text);
    } else {
        zuv_base::log(zuv_base::LogLevel::Debug, kLog, "vulkan: {}", text);
    }
    // VK_FALSE lets the Vulkan call that caused the message go on; VK_TRUE would ask for it to be
    // aborted.
    return VK_FALSE;
}

Result<NameSet> device_extension_names(const InstanceCommands& vki, VkPhysicalDevice pd) {
    uint32_t count = 0;
    ZUV_VK_TRY(vki.EnumerateDeviceExtensionProperties(pd, nullptr, &count, nullptr));
    std::vector<VkExtensionProperties> props(count);
    ZUV_VK_TRY(vki.EnumerateDeviceExtensionProperties(pd, nullptr, &count, props.data()));
    NameSet names;
    // The second query writes the number of entries it filled back into count, so the loop goes by
    // count and not by the size of props.
    for (uint32_t i = 0; i < count; ++i) names.insert(name_from_fixed(props[i].extensionName));
    return names;
}

}  // namespace

uint64_t validation_error_count() {
    return g_validation_errors.load(std::memory_order_relaxed);
}

// Without a display the context is headless: no surface or swapchain commands are loaded, and
// create_surface fails.
Result<std::unique_ptr<Gfx>> Gfx::create(std::optional<DisplayHandle> display,
                                         std::string_view app_name) {
    std::unique_ptr<Gfx> gfx(new Gfx());
    // On failure the destructor releases whatever was made so far.
    if (auto r = gfx->init(display, app_name); !r) return std::unexpected(std::move(r.error()));
    return gfx;
}

// What the steps of Gfx::init learn and hand to the later ones.
struct Gfx::InitState {
    // Empty for a context that presents to no window.
    std::optional<DisplayHandle> display;
    bool validation_layer = false;
    // Besides the names to enable, its flags tell create_instance whether to list portability
    // drivers and create_debug_messenger whether there is anything to do.
    InstanceExtensionChoice instance_extensions;
    // Describes the chosen GPU; choose_gpu fills it and read_capabilities takes the limits from
    // it.
    VkPhysicalDeviceProperties properties{};
    NameSet device_extensions;
    VkPhysicalDeviceFeatures supported_features{};
    // Drives the device extensions, the feature chain and the allocator's buffer address setting,
    // so that the three agree.
    RayPaths ray_paths;
};

// The order matters: choosing a GPU needs the instance commands, creating the device needs the ray
// paths picked by read_device_features, and the allocator and command pool need the device
// commands. read_capabilities comes last and cannot fail.
Result<void> Gfx::init(std::optional<DisplayHandle> display, std::string_view app_name) {
    InitState state;
    state.display = display;
    if (auto r = open_loader(); !r) return r;
    if (auto r = choose_instance_extensions_and_layers(state); !r) return r;
    if (auto r = create_instance(state, app_name); !r) return r;
    if (auto r = create_debug_messenger(state); !r) return r;
    if (auto r = load_surface_commands_for_display(state); !r) return r;
    if (auto r = choose_gpu(state); !r) return r;
    if (auto r = read_device_features(state); !r) return r;
    if (auto r = create_device(state); !r) return r;
    if (auto r = create_allocator(state); !r) return r;
    if (auto r = create_one_time_pool(); !r) return r;
    read_capabilities(state);
    return {};
}

Result<void> Gfx::open_loader() {
    auto loader = Loader::open();
    if (!loader) {
        return zuv_base::fail(
            "Vulkan was not found ({}). Install your GPU driver's Vulkan support (or MoltenVK "
            "on macOS).",
            loader.error().text());
    }
    // Moved into the member before use, because the later steps and the instance itself need the
    // loader to stay open.
    entry = std::move(*loader);
    const GlobalCommands& g = entry.commands;
    std::optional<uint32_t> loader_version;
    // A Vulkan 1.0 loader does not have this command; the version then stays empty and
    // check_loader_version decides what that means.
    if (g.EnumerateInstanceVersion) {
        uint32_t v = 0;
        ZUV_VK_TRY(g.EnumerateInstanceVersion(&v));
        loader_version = v;
    }
    return check_loader_version(loader_version);
}

Result<void> Gfx::choose_instance_extensions_and_layers(InitState& state) {
    const GlobalCommands& g = entry.commands;
    uint32_t count = 0;
    ZUV_VK_TRY(g.EnumerateInstanceLayerProperties(&count, nullptr));
    std::vector<VkLayerProperties> layers(count);
    ZUV_VK_TRY(g.EnumerateInstanceLayerProperties(&count, layers.data()));
    // The second call may fill fewer entries than the first one announced, so the unused tail is
    // cut off.
    layers.resize(count);
    count = 0;
    ZUV_VK_TRY(g.EnumerateInstanceExtensionProperties(nullptr, &count, nullptr));
    std::vector<VkExtensionProperties> exts(count);
    ZUV_VK_TRY(g.EnumerateInstanceExtensionProperties(nullptr, &count, exts.data()));
    exts.resize(count);
    NameSet offered;
    for (const auto& e : exts) offered.insert(name_from_fixed(e.extensionName));

    // The layer is looked for only when the environment variable asks for it, and a missing layer
    // costs a warning, not the start.
    if (validation_requested(std::getenv("ZUV_VALIDATION"))) {
        for (const auto& l : layers) {
            if (name_from_fixed(l.layerName) == kValidationLayer) state.validation_layer = true;
        }
        if (!state.validation_layer) {
            zuv_base::log_warn(kLog,
                               "Vulkan validation layer not installed; continuing without it");
        }
    }

    if (state.display) {
        // Called only for its error: a display kind without a surface extension stops here, before
        // an instance is made. The name is not kept, since choose_instance_extensions is given the
        // kind.
        if (auto ext = surface_extension_for(state.display->kind); !ext) {
            return std::unexpected(std::move(ext.error()));
        }
    }
    std::optional<DisplayKind> kind;
    if (state.display) kind = state.display->kind;
    state.instance_extensions = choose_instance_extensions(kind, state.validation_layer, offered);
    return {};
}

Result<void> Gfx::create_instance(const InitState& state, std::string_view app_name) {
    const GlobalCommands& g = entry.commands;
    // A string_view need not end in NUL, but Vulkan wants a C string. The copy must live until
    // CreateInstance returns, as app points into it.
    std::string name(app_name);
    // Vulkan would read only up to the first NUL, so a name that holds one is dropped whole: "ab",
    // NUL, "cd" becomes empty, not "ab".
    if (name.find('\0') != std::string::npos) name.clear();
    auto app = vk_struct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    app.pApplicationName = name.c_str();
    app.applicationVersion = 0;
    app.pEngineName = "Zuv";
    app.engineVersion = 1;
    app.apiVersion = kVulkan13;
    auto ici = vk_struct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    ici.pApplicationInfo = &app;
    // Without this flag the loader leaves out portability drivers such as MoltenVK. The flag is
    // valid only with its extension enabled, which is why it follows the extension choice.
    if (state.instance_extensions.portability_enumeration) {
        ici.flags |= VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR;
    }
    const char* layer_names[] = {kValidationLayer};
    if (state.validation_layer) {
        ici.enabledLayerCount = 1;
        ici.ppEnabledLayerNames = layer_names;
    }
    ici.enabledExtensionCount = static_cast<uint32_t>(state.instance_extensions.names.size());
    ici.ppEnabledExtensionNames = state.instance_extensions.names.data();
    if (VkResult r = g.CreateInstance(&ici, nullptr, &instance); r < 0) {
        // The handle is undefined after a failed call; null tells the destructor that there is no
        // instance to destroy.
        instance = VK_NULL_HANDLE;
        return std::unexpected(vk_error(r).with_context("creating Vulkan instance"));
    }
    auto instance_commands = load_instance_commands(g.GetInstanceProcAddr, instance);
    if (!instance_commands) return std::unexpected(instance_commands.error());
    vki = *instance_commands;
    return {};
}

Result<void> Gfx::create_debug_messenger(const InitState& state) {
    // Having no debug-utils extension is not an error; the context then simply runs without a
    // messenger.
    if (!state.instance_extensions.debug_utils) return {};
    auto commands = load_debug_utils_commands(entry.commands.GetInstanceProcAddr, instance);
    if (!commands) return std::unexpected(commands.error());
    auto mci = vk_struct<VkDebugUtilsMessengerCreateInfoEXT>(
        VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
    mci.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                          VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    mci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    mci.pfnUserCallback = debug_callback;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    ZUV_VK_TRY(commands->CreateDebugUtilsMessengerEXT(instance, &mci, nullptr, &messenger));
    // The commands are kept with the handle because the destructor needs them to destroy the
    // messenger, which must happen before the instance goes.
    debug_messenger = DebugMessenger{*commands, messenger};
    zuv_base::log_info(kLog, "Vulkan validation enabled");
    return {};
}

Result<void> Gfx::load_surface_commands_for_display(const InitState& state) {
    // A headless context leaves surface_commands empty, which create_surface and destroy_surface
    // test.
    if (!state.display) return {};
    auto commands = load_surface_commands(entry.commands.GetInstanceProcAddr, instance);
    if (!commands) return std::unexpected(commands.error());
    surface_commands = *commands;
    return {};
}

// Gathers facts about the GPUs and leaves the decision to choose_device, which is given no Vulkan
// handles. The facts and devices lists run in parallel, so the returned index fits both: a choice
// of 1 means devices[1].
Result<void> Gfx::choose_gpu(InitState& state) {
    uint32_t count = 0;
    ZUV_VK_TRY(vki.EnumeratePhysicalDevices(instance, &count, nullptr));
    std::vector<VkPhysicalDevice> devices(count);
    ZUV_VK_TRY(vki.EnumeratePhysicalDevices(instance, &count, devices.data()));
    devices.resize(count);
    std::vector<DeviceFacts> facts(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        VkPhysicalDeviceProperties props{};
        vki.GetPhysicalDeviceProperties(devices[i], &props);
        facts[i].api_version = props.apiVersion;
        facts[i].type = props.deviceType;
        // An older device keeps its entry, without queue families, so that the indices of the two
        // lists still match.
        if (props.apiVersion < kVulkan13) continue;
        // Only presenting needs a swapchain, so a headless context skips this query and leaves
        // has_swapchain at its default.
        if (state.display) {
            auto names = device_extension_names(vki, devices[i]);
            if (!names) return std::unexpected(names.error());
            facts[i].has_swapchain = names->contains(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
        }
        uint32_t qcount = 0;
        vki.GetPhysicalDeviceQueueFamilyProperties(devices[i], &qcount, nullptr);
        std::vector<VkQueueFamilyProperties> families(qcount);
        vki.GetPhysicalDeviceQueueFamilyProperties(devices[i], &qcount, families.data());
        for (uint32_t q = 0; q < qcount; ++q)
            facts[i].queue_families.push_back(families[q].queueFlags);
    }
    auto choice = choose_device(facts, state.display.has_value());
    if (!choice) return zuv_base::fail("no GPU with Vulkan 1.3 and graphics support was found");
    physical_device = devices[choice->index];
    queue_family = choice->queue_family;

    vki.GetPhysicalDeviceProperties(physical_device, &state.properties);
    gpu_name = name_from_fixed(state.properties.deviceName);
    api_version = state.properties.apiVersion;
    // A version holds the major number from bit 22 up and the minor number in bits 12 to 21.
    // Version 1.3.280 is 4206872: shifted by 22 it gives 1; shifted by 12 it gives 1027, and 1027
    // & 0x3ff is 3. The 0x7f mask drops the variant bits above the major number.
    zuv_base::log_info(kLog, "GPU: {} (Vulkan {}.{})", gpu_name, (api_version >> 22) & 0x7f,
                       (api_version >> 12) & 0x3ff);
    return {};
}

Result<void> Gfx::read_device_features(InitState& state) {
    auto dev_exts = device_extension_names(vki, physical_device);
    if (!dev_exts) return std::unexpected(dev_exts.error());
    state.device_extensions = std::move(*dev_exts);
    auto rq = vk_struct<VkPhysicalDeviceRayQueryFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR);
    auto di = vk_struct<VkPhysicalDeviceDescriptorIndexingFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES);
    auto bda = vk_struct<VkPhysicalDeviceBufferDeviceAddressFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES);
    auto as = vk_struct<VkPhysicalDeviceAccelerationStructureFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR);
    auto rt = vk_struct<VkPhysicalDeviceRayTracingPipelineFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR);
    auto f2 = vk_struct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    // One call fills the whole chain: the driver follows pNext and writes the structs it knows,
    // while the others keep what vk_struct gave them. Extension support is weighed separately, in
    // choose_ray_paths.
    f2.pNext = &rq;
    rq.pNext = &di;
    di.pNext = &bda;
    bda.pNext = &as;
    as.pNext = &rt;
    vki.GetPhysicalDeviceFeatures2(physical_device, &f2);
    state.supported_features = f2.features;

    // Ray paths.
    RayFeatureSupport support{rt.rayTracingPipeline == VK_TRUE, as.accelerationStructure == VK_TRUE,
                              bda.bufferDeviceAddress == VK_TRUE, rq.rayQuery == VK_TRUE,
                              di.descriptorBindingPartiallyBound == VK_TRUE};
    const RayPaths paths = choose_ray_paths(state.device_extensions, support);
    state.ray_paths = paths;
    // Copied to members because the state is gone once init returns.
    ray_tracing_pipeline = paths.pipeline;
    ray_query = paths.query;

    // Ray properties.
    if (paths.any()) {
        // These limits matter only for ray work, so without a ray path the query is skipped and
        // the members keep their defaults.
        auto rtp = vk_struct<VkPhysicalDeviceRayTracingPipelinePropertiesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR);
        auto asp = vk_struct<VkPhysicalDeviceAccelerationStructurePropertiesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_PROPERTIES_KHR);
        rtp.pNext = &asp;
        auto p2 =
            vk_struct<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
        p2.pNext = &rtp;
        vki.GetPhysicalDeviceProperties2(physical_device, &p2);
        shader_group_handle_size = rtp.shaderGroupHandleSize;
        // Rounding up to an alignment of 0 is not possible, so 0 becomes 1, which leaves offsets
        // as they are; a reported 64 stays 64. The same holds for the other two alignments.
        shader_group_handle_alignment = std::max(rtp.shaderGroupHandleAlignment, 1u);
        shader_group_base_alignment = std::max(rtp.shaderGroupBaseAlignment, 1u);
        max_ray_recursion_depth = rtp.maxRayRecursionDepth;
        scratch_offset_alignment =
            std::max<uint64_t>(asp.minAccelerationStructureScratchOffsetAlignment, 1);
    }
    return {};
}

Result<void> Gfx::create_device(const InitState& state) {
    const RayPaths& paths = state.ray_paths;
    std::vector<const char*> device_exts =
        choose_device_extensions(state.display.has_value(), state.device_extensions, paths);

    // Features.
    const VkPhysicalDeviceFeatures& supported = state.supported_features;
    // Vulkan enables only what is requested, and requesting an unsupported feature makes device
    // creation fail. Copying the supported bits turns these features on where they exist and
    // leaves them off elsewhere, so code using one must first check that it is there.
    VkPhysicalDeviceFeatures enabled{};
    enabled.geometryShader = supported.geometryShader;
    enabled.depthClamp = supported.depthClamp;
    enabled.fillModeNonSolid = supported.fillModeNonSolid;
    enabled.samplerAnisotropy = supported.samplerAnisotropy;
    geometry_shader = supported.geometryShader;
    depth_clamp = supported.depthClamp;
    fill_mode_non_solid = supported.fillModeNonSolid;

    auto v13 = vk_struct<VkPhysicalDeviceVulkan13Features>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
    // Set without a query, because every Vulkan 1.3 device must support dynamic rendering.
    v13.dynamicRendering = VK_TRUE;
    auto en_rq = vk_struct<VkPhysicalDeviceRayQueryFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR);
    auto en_di = vk_struct<VkPhysicalDeviceDescriptorIndexingFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES);
    auto en_rt = vk_struct<VkPhysicalDeviceRayTracingPipelineFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR);
    auto en_as = vk_struct<VkPhysicalDeviceAccelerationStructureFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR);
    auto en_bda = vk_struct<VkPhysicalDeviceBufferDeviceAddressFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES);
    // The chain, from the front: ray query + descriptor indexing, ray
    // pipeline, acceleration structure + device address, Vulkan 1.3.
    void* chain = &v13;
    // Each block puts its structs in front of the chain built so far, and only for a chosen path,
    // since the features of an unchosen one may be unsupported. With ray queries alone the order
    // is en_rq, en_di, en_as, en_bda, v13; with no ray path it is v13 alone.
    if (paths.any()) {
        en_as.accelerationStructure = VK_TRUE;
        en_bda.bufferDeviceAddress = VK_TRUE;
        en_bda.pNext = chain;
        en_as.pNext = &en_bda;
        chain = &en_as;
    }
    if (paths.pipeline) {
        en_rt.rayTracingPipeline = VK_TRUE;
        en_rt.pNext = chain;
        chain = &en_rt;
    }
    if (paths.query) {
        en_rq.rayQuery = VK_TRUE;
        // Lets a descriptor array have entries that were never written, as long as no shader uses
        // them.
        en_di.descriptorBindingPartiallyBound = VK_TRUE;
        en_di.pNext = chain;
        en_rq.pNext = &en_di;
        chain = &en_rq;
    }

    // The device and its queue.
    float priority = 1.0f;
    auto qci = vk_struct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    qci.queueFamilyIndex = queue_family;
    qci.queueCount = 1;
    qci.pQueuePriorities = &priority;
    auto dci = vk_struct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    dci.pNext = chain;
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &qci;
    dci.enabledExtensionCount = static_cast<uint32_t>(device_exts.size());
    dci.ppEnabledExtensionNames = device_exts.data();
    // Passing the core features here is valid only while the pNext chain holds no
    // VkPhysicalDeviceFeatures2; Vulkan forbids using both.
    dci.pEnabledFeatures = &enabled;
    if (VkResult r = vki.CreateDevice(physical_device, &dci, nullptr, &device); r < 0) {
        // Null again, so that the destructor skips the steps that need a device.
        device = VK_NULL_HANDLE;
        return std::unexpected(vk_error(r).with_context("creating Vulkan device"));
    }
    auto device_commands = load_device_commands(vki.GetDeviceProcAddr, device);
    if (!device_commands) return std::unexpected(device_commands.error());
    vk = *device_commands;
    // Index 0 is the one queue requested above. The device owns it, so it is not destroyed
    // separately.
    vk.GetDeviceQueue(device, queue_family, 0, &queue);

    // These commands belong to the swapchain extension, which is of use only with a display to
    // present to.
    if (state.display) {
        auto commands = load_swapchain_commands(vki.GetDeviceProcAddr, device);
        if (!commands) return std::unexpected(commands.error());
        swapchain_commands = *commands;
    }
    return {};
}

Result<void> Gfx::create_allocator(const InitState& state) {
    AllocatorSettings settings;
    // Must match create_device, which enables bufferDeviceAddress under the same condition; memory
    // allocated for device addresses is invalid without that feature.
    settings.buffer_device_address = state.ray_paths.any();
    auto alloc = GpuAllocator::create(vki, vk, physical_device, device, settings);
    if (!alloc)
        return std::unexpected(std::move(alloc.error()).with_context("creating GPU allocator"));
    allocator = std::move(*alloc);
    return {};
}

Result<void> Gfx::create_one_time_pool() {
    auto pci = vk_struct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // TRANSIENT tells the driver that the buffers are short-lived; RESET_COMMAND_BUFFER allows
    // resetting one buffer without resetting the whole pool.
    pci.flags =
        VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pci.queueFamilyIndex = queue_family;
    if (VkResult r = vk.CreateCommandPool(device, &pci, nullptr, &command_pool); r < 0) {
        command_pool = VK_NULL_HANDLE;
        // The allocator goes at once, so the destructor finds neither a pool nor an allocator and
        // moves on to the device.
        allocator.reset();
        return vk_fail(r);
    }
    return {};
}

void Gfx::read_capabilities(const InitState& state) {
    const VkPhysicalDeviceLimits& limits = state.properties.limits;
    // The chooser asks about formats through this lambda, which reports the features for optimal
    // tiling. Images of the chosen format must therefore use that tiling, as linear support can
    // differ.
    depth_stencil_format = choose_depth_stencil_format([&](VkFormat f) {
        VkFormatProperties fp{};
        vki.GetPhysicalDeviceFormatProperties(physical_device, f, &fp);
        return fp.optimalTilingFeatures;
    });
    // Color and depth attachments are normally rendered with one shared sample count, so the masks
    // of both go into the choice.
    msaa_samples = choose_msaa_samples(limits.framebufferColorSampleCounts,
                                       limits.framebufferDepthSampleCounts);
    timestamp_period = choose_timestamp_period(limits);
    max_storage_buffer_range = limits.maxStorageBufferRange;
}

Gfx::~Gfx() {
    if (device) {
        // Objects must not be destroyed while the GPU may still use them; after this wait all
        // submitted work is done.
        vk.DeviceWaitIdle(device);
        // Runs the queued releases now, whatever their ticket, while the command pool, allocator
        // and device that they may need still exist.
        releases_.release_all();
        if (command_pool) vk.DestroyCommandPool(device, command_pool, nullptr);
    }
    if (allocator) {
        if (allocator.use_count() > 1) {
            zuv_base::log_warn(kLog, "GPU allocator still shared at shutdown; leaking it");
            // The other holders keep it alive, but it must not touch the
            // device once it is gone.
            allocator->abandon();
        }
        allocator.reset();
    }
    // Vulkan wants a device's objects gone before the device, and the device and messenger gone
    // before the instance, which fixes the order from here down.
    if (device) vk.DestroyDevice(device, nullptr);
    if (debug_messenger) {
        debug_messenger->commands.DestroyDebugUtilsMessengerEXT(instance, debug_messenger->handle,
                                                                nullptr);
    }
    if (instance) vki.DestroyInstance(instance, nullptr);
    // `entry` closes the loader library last, as the last member destroyed
    // before the tables (which hold no resources).
}

// Does nothing for a null surface or in a headless context, so owners can call it without a test.
void Gfx::destroy_surface(VkSurfaceKHR surface) const {
    if (surface && surface_commands)
        surface_commands->DestroySurfaceKHR(instance, surface, nullptr);
}

void Gfx::wait_idle() const {
    if (!device) return;
    vk.DeviceWaitIdle(device);
    // With nothing being recorded no command buffer can use what waits for
    // the next ticket either.
    const bool recording = frame_open_ || one_time_depth_ > 0;
    // While a frame or one-time work is being recorded, releases waiting for next_ticket_ may
    // concern commands not yet submitted, which the wait does not cover. With next_ticket_ at 8
    // this collects up to 7 in that case, and up to 8 when nothing is being recorded.
    releases_.collect(recording ? next_ticket_ - 1 : next_ticket_);
}

// Ties the release to the open frame or, between frames, to the next one. The callable runs later,
// from frame_finished, wait_idle or the destructor, so it must not refer to locals of the caller.
void Gfx::release_after_use(std::move_only_function<void()> release) const {
    releases_.release_after(next_ticket_, std::move(release));
}

// The caller keeps the returned ticket and hands it to frame_finished. If it is 5, releases added
// during the frame wait for 5, end_frame moves the counter to 6, and frame_finished(5) lets them
// run while later ones wait for 6.
std::uint64_t Gfx::begin_frame() const {
    frame_open_ = true;
    return next_ticket_;
}

// Releases added from here on wait for the next frame's ticket, so whatever this frame used should
// be handed over before this call.
void Gfx::end_frame() const {
    frame_open_ = false;
    ++next_ticket_;
}

// Call it only once the GPU is done with that frame, for instance after waiting on its fence;
// nothing here waits or checks.
void Gfx::frame_finished(std::uint64_t ticket) const {
    releases_.collect(ticket);
}

// The caller owns the surface and must give it to destroy_surface while the Gfx still exists,
// since the surface belongs to its instance.
Result<VkSurfaceKHR> Gfx::create_surface(const WindowHandle& window) const {
    if (!surface_commands) return zuv_base::fail("Gfx was created without a display");
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (!SDL_Vulkan_CreateSurface(window.sdl, instance, &surface)) {
        return zuv_base::fail("creating the window surface: {}", SDL_GetError());
    }
    VkBool32 supported = VK_FALSE;
    // The queue family was chosen before there was a surface, so whether it can present to this
    // one is known only now. On failure the surface is destroyed here, because the caller gets no
    // handle to do it with.
    VkResult r = surface_commands->GetPhysicalDeviceSurfaceSupportKHR(physical_device, queue_family,
                                                                      surface, &supported);
    if (r < 0 || !supported) {
        surface_commands->DestroySurfaceKHR(instance, surface, nullptr);
        if (r < 0) return vk_fail(r);
        return zuv_base::fail("the selected GPU queue cannot present to this window");
    }
    return surface;
}

// Only records the barrier. The caller names the stages and accesses to wait for and those that
// must wait; too narrow a choice leaves a race on the GPU. An old layout of UNDEFINED is accepted
// whatever the current layout, but the image's contents may be lost.
void Gfx::transition_image(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                           VkImageLayout old_layout, VkImageLayout new_layout,
                           VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                           VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) const {
    auto barrier = vk_struct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.srcAccessMask = src_access;
    barrier.dstAccessMask = dst_access;
    barrier.oldLayout = old_layout;
    barrier.newLayout = new_layout;
    // Both ignored means no change of queue family ownership; the context works with a single
    // queue.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // Covers mip level 0 and array layer 0 only, so other levels and layers keep their layout.
    barrier.subresourceRange = {aspect, 0, 1, 0, 1};
    vk.CmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

}  // namespace zuv_graphics
