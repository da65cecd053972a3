/*
 * Opens the Vulkan loader library, resolves command pointers into tables, and turns result codes,
 * formats and present modes into text. Loader::open takes one symbol from the library,
 * vkGetInstanceProcAddr, and finds the global commands through it. With these a caller can create
 * an instance and pass it to the instance-level load functions; the resulting table holds the
 * GetDeviceProcAddr that the device-level ones need. A table is returned complete or not at all,
 * since one missing command turns the whole load into an error. The pointers lead into loaded
 * code, so the Loader has to outlive their use.
 */
#include "zuv_graphics/vk.hpp"

#include <dlfcn.h>

#include <utility>

namespace zuv_graphics {

// The local loader owns the library as soon as dlopen succeeds, so each early return below closes
// it again through the destructor.
Result<Loader> Loader::open() {
    Loader loader;
    // RTLD_NOW resolves the library's symbols here, so an unusable library fails at this point and
    // not at a later call. RTLD_LOCAL keeps its symbols from satisfying references in libraries
    // loaded afterwards.
    loader.library_ = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    // The unversioned name usually comes with development packages, so it is only the second
    // choice.
    if (!loader.library_) loader.library_ = dlopen("libvulkan.so", RTLD_NOW | RTLD_LOCAL);
    if (!loader.library_) {
        // dlerror describes the most recent failure, so when both attempts fail the text is about
        // libvulkan.so. It may return null, which must not reach the formatter as a string.
        const char* why = dlerror();
        return zuv_base::fail("{}", why ? why : "libvulkan.so.1 could not be opened");
    }
    auto gipa = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
        dlsym(loader.library_, "vkGetInstanceProcAddr"));
    if (!gipa) return zuv_base::fail("libvulkan.so.1 has no vkGetInstanceProcAddr");
    GlobalCommands& c = loader.commands;
    c.GetInstanceProcAddr = gipa;
    // Not checked, unlike the commands below: a null pointer here is a valid outcome that callers
    // have to test for. The null instance is what asks for a global command, one that can be
    // called before an instance exists.
    c.EnumerateInstanceVersion = reinterpret_cast<PFN_vkEnumerateInstanceVersion>(
        gipa(VK_NULL_HANDLE, "vkEnumerateInstanceVersion"));
// For CreateInstance this looks up "vkCreateInstance", casts it to PFN_vkCreateInstance and stores
// it in c.CreateInstance. The return inside the macro leaves open() at the first command that is
// missing.
#define ZUV_LOAD(name)                                                         \
    c.name = reinterpret_cast<PFN_vk##name>(gipa(VK_NULL_HANDLE, "vk" #name)); \
    if (!c.name) return zuv_base::fail("Vulkan command vk{} is missing", #name);
    ZUV_VK_GLOBAL_COMMANDS(ZUV_LOAD)
#undef ZUV_LOAD
    return loader;
}

// The source gives up the library handle, so its destructor closes nothing. It keeps copies of the
// command pointers, which from now on depend on the new owner.
Loader::Loader(Loader&& other) noexcept
    : commands(other.commands), library_(std::exchange(other.library_, nullptr)) {}

Loader& Loader::operator=(Loader&& other) noexcept {
    // Without this check a self-move would close the library and then store the closed handle
    // again, to be closed a second time by the destructor.
    if (this != &other) {
        // The library held so far is released before the new one is taken over; pointers copied
        // from the old table must not be used after this.
        if (library_) dlclose(library_);
        commands = other.commands;
        library_ = std::exchange(other.library_, nullptr);
    }
    return *this;
}

Loader::~Loader() {
    // Null after a default construction or a move, when there is nothing to close.
    if (library_) dlclose(library_);
}

// Fills one table member from the lookup; remembers the first missing command.
#define ZUV_FILL_ONE(name)                                       \
    t.name = reinterpret_cast<PFN_vk##name>(lookup("vk" #name)); \
    if (!t.name && !missing) missing = #name;

// Defines one load function per command list. For SwapchainCommands the list starts with
// t.CreateSwapchainKHR = lookup("vkCreateSwapchainKHR"), where lookup passes the device along.
// Every name is looked up even after a miss, and the error names the first one missing in list
// order. The "if (missing)" after the list is a statement of its own, because each expanded entry
// ends with a semicolon.
#define ZUV_DEFINE_LOADER(function, Table, list, Lookup, Handle, handle_name)                   \
    Result<Table> function(Lookup get, Handle handle_name) {                                    \
        Table t{};                                                                              \
        const char* missing = nullptr;                                                          \
        auto lookup = [&](const char* n) { return get(handle_name, n); };                       \
        list(ZUV_FILL_ONE) if (missing) return zuv_base::fail("Vulkan command vk{} is missing", \
                                                              missing);                         \
        return t;                                                                               \
    }

// Instance, surface and debug commands are resolved against the instance, device and swapchain
// commands against the device. Device lookups return pointers specific to that device, which
// spares the loader's dispatch on each call. Extension commands have tables of their own because a
// single null entry fails the whole load.
ZUV_DEFINE_LOADER(load_instance_commands, InstanceCommands, ZUV_VK_INSTANCE_COMMANDS,
                  PFN_vkGetInstanceProcAddr, VkInstance, instance)
ZUV_DEFINE_LOADER(load_surface_commands, SurfaceCommands, ZUV_VK_SURFACE_COMMANDS,
                  PFN_vkGetInstanceProcAddr, VkInstance, instance)
ZUV_DEFINE_LOADER(load_debug_utils_commands, DebugUtilsCommands, ZUV_VK_DEBUG_UTILS_COMMANDS,
                  PFN_vkGetInstanceProcAddr, VkInstance, instance)
ZUV_DEFINE_LOADER(load_device_commands, DeviceCommands, ZUV_VK_DEVICE_COMMANDS,
                  PFN_vkGetDeviceProcAddr, VkDevice, device)
ZUV_DEFINE_LOADER(load_swapchain_commands, SwapchainCommands, ZUV_VK_SWAPCHAIN_COMMANDS,
                  PFN_vkGetDeviceProcAddr, VkDevice, device)

#undef ZUV_DEFINE_LOADER
#undef ZUV_FILL_ONE

std::string vk_result_text(VkResult result) {
    // Negative codes are errors, zero and positive ones are successes or status reports; both
    // kinds get a text here.
    switch (result) {
        case VK_SUCCESS:
            return "Command successfully completed";
        case VK_NOT_READY:
            return "A fence or query has not yet completed";
        case VK_TIMEOUT:
            return "A wait operation has not completed in the specified time";
        case VK_EVENT_SET:
            return "An event is signaled";
        case VK_EVENT_RESET:
            return "An event is unsignaled";
        // A positive code: ZUV_VK_TRY lets it pass although the caller's array received only part
        // of the data.
        case VK_INCOMPLETE:
            return "A return array was too small for the result";
        // window_test.cpp compares this text literally, full stop included, so a change of wording
        // has to be made there too.
        case VK_ERROR_OUT_OF_HOST_MEMORY:
            return "A host memory allocation has failed.";
        case VK_ERROR_OUT_OF_DEVICE_MEMORY:
            return "A device memory allocation has failed.";
        case VK_ERROR_INITIALIZATION_FAILED:
            return "Initialization of an object could not be completed for "
                   "implementation-specific reasons.";
        case VK_ERROR_DEVICE_LOST:
            return "The logical or physical device has been lost.";
        case VK_ERROR_MEMORY_MAP_FAILED:
            return "Mapping of a memory object has failed.";
        case VK_ERROR_LAYER_NOT_PRESENT:
            return "A requested layer is not present or could not be loaded.";
        case VK_ERROR_EXTENSION_NOT_PRESENT:
            return "A requested extension is not supported.";
        case VK_ERROR_FEATURE_NOT_PRESENT:
            return "A requested feature is not supported.";
        case VK_ERROR_INCOMPATIBLE_DRIVER:
            return "The requested version of Vulkan is not supported by the driver or is "
                   "otherwise incompatible for implementation-specific reasons.";
        case VK_ERROR_TOO_MANY_OBJECTS:
            return "Too many objects of the type have already been created.";
        case VK_ERROR_FORMAT_NOT_SUPPORTED:
            return "A requested format is not supported on this device.";
        case VK_ERROR_FRAGMENTED_POOL:
            return "A pool allocation has failed due to fragmentation of the pool's memory.";
        case VK_ERROR_UNKNOWN:
            return "An unknown error has occurred; either the application has provided invalid "
                   "input, or an implementation failure has occurred.";
        case VK_ERROR_OUT_OF_POOL_MEMORY:
            return "A pool memory allocation has failed.";
        case VK_ERROR_INVALID_EXTERNAL_HANDLE:
            return "An external handle is not a valid handle of the specified type.";
        case VK_ERROR_FRAGMENTATION:
            return "A descriptor pool creation has failed due to fragmentation.";
        case VK_ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS:
            return "A buffer creation or memory allocation failed because the requested address "
                   "is not available.";
        case VK_PIPELINE_COMPILE_REQUIRED:
            return "A requested pipeline creation would have required compilation, but the "
                   "application requested compilation to not be performed.";
        case VK_ERROR_SURFACE_LOST_KHR:
            return "A surface is no longer available.";
        case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR:
            return "The requested window is already in use by Vulkan or another API in a manner "
                   "which prevents it from being used again.";
        // Also positive, so ZUV_VK_TRY does not return on it. The out-of-date code below is
        // negative and does make it return.
        case VK_SUBOPTIMAL_KHR:
            return "A swapchain no longer matches the surface properties exactly, but can still "
                   "be used to present to the surface successfully.";
        case VK_ERROR_OUT_OF_DATE_KHR:
            return "A surface has changed in such a way that it is no longer compatible with the "
                   "swapchain, and further presentation requests using the swapchain will fail.";
        case VK_ERROR_INCOMPATIBLE_DISPLAY_KHR:
            return "The display used by a swapchain does not use the same presentable image "
                   "layout, or is incompatible in a way that prevents sharing an image.";
        case VK_ERROR_VALIDATION_FAILED_EXT:
            return "A command failed because invalid usage was detected by the implementation "
                   "or a validation-layer.";
        case VK_ERROR_INVALID_SHADER_NV:
            return "One or more shaders failed to compile or link.";
        case VK_ERROR_NOT_PERMITTED_KHR:
            return "The driver implementation has denied a request to acquire a priority above "
                   "the default priority because the application does not have sufficient "
                   "privileges.";
        case VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT:
            return "An operation on a swapchain created with application-controlled full-screen "
                   "access failed as it did not have exclusive full-screen access.";
        case VK_THREAD_IDLE_KHR:
            return "A deferred operation is not complete but there is currently no work for this "
                   "thread to do at the time of this call.";
        case VK_THREAD_DONE_KHR:
            return "A deferred operation is not complete but there is no work remaining to "
                   "assign to additional threads.";
        case VK_OPERATION_DEFERRED_KHR:
            return "A deferred operation was requested and at least some of the work was "
                   "deferred.";
        case VK_OPERATION_NOT_DEFERRED_KHR:
            return "A deferred operation was requested and no operations were deferred.";
        case VK_ERROR_COMPRESSION_EXHAUSTED_EXT:
            return "An image creation failed because internal resources required for "
                   "compression are exhausted.";
        // Covers codes without a case, such as those added by newer headers: 42 gives "unknown
        // Vulkan result 42".
        default:
            return fmt::format("unknown Vulkan result {}", static_cast<int>(result));
    }
}

// Gives the enumerator's name without its VK_FORMAT_ prefix. Formats not listed remain
// identifiable by number: VK_FORMAT_R8_UNORM, which is 9, becomes "VkFormat(9)".
std::string format_name(VkFormat format) {
    switch (format) {
        case VK_FORMAT_UNDEFINED:
            return "UNDEFINED";
        case VK_FORMAT_R8G8B8A8_UNORM:
            return "R8G8B8A8_UNORM";
        case VK_FORMAT_R8G8B8A8_SRGB:
            return "R8G8B8A8_SRGB";
        case VK_FORMAT_B8G8R8A8_UNORM:
            return "B8G8R8A8_UNORM";
        case VK_FORMAT_B8G8R8A8_SRGB:
            return "B8G8R8A8_SRGB";
        case VK_FORMAT_A2B10G10R10_UNORM_PACK32:
            return "A2B10G10R10_UNORM_PACK32";
        case VK_FORMAT_A2R10G10B10_UNORM_PACK32:
            return "A2R10G10B10_UNORM_PACK32";
        case VK_FORMAT_R16G16B16A16_SFLOAT:
            return "R16G16B16A16_SFLOAT";
        case VK_FORMAT_D16_UNORM:
            return "D16_UNORM";
        case VK_FORMAT_D32_SFLOAT:
            return "D32_SFLOAT";
        case VK_FORMAT_D24_UNORM_S8_UINT:
            return "D24_UNORM_S8_UINT";
        case VK_FORMAT_D32_SFLOAT_S8_UINT:
            return "D32_SFLOAT_S8_UINT";
        default:
            return fmt::format("VkFormat({})", static_cast<int>(format));
    }
}

// Drops both the VK_PRESENT_MODE_ prefix and the _KHR suffix; a mode without a case is shown by
// its number.
std::string present_mode_name(VkPresentModeKHR mode) {
    switch (mode) {
        case VK_PRESENT_MODE_IMMEDIATE_KHR:
            return "IMMEDIATE";
        case VK_PRESENT_MODE_MAILBOX_KHR:
            return "MAILBOX";
        case VK_PRESENT_MODE_FIFO_KHR:
            return "FIFO";
        case VK_PRESENT_MODE_FIFO_RELAXED_KHR:
            return "FIFO_RELAXED";
        default:
            return fmt::format("VkPresentModeKHR({})", static_cast<int>(mode));
    }
}

}  // namespace zuv_graphics
