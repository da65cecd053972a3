/*
 * Declares the command tables, the loader that starts filling them, and helpers for structures and
 * errors. The X-macro lists are the single source for the tables: each is expanded once here to
 * declare a struct's members and once in vk.cpp to fill them, so the two cannot drift apart.
 * Loading follows Vulkan's own order, from Loader::open through an instance and its table to a
 * device and its table. The tables are plain pointers that own nothing, so the library, instance
 * or device behind them must outlive their use. Failures travel as Error values that carry the
 * text of the result code.
 */
#pragma once
// Vulkan as this engine sees it: the headers without prototypes, the loader
// library opened by name at run time, and plain tables of command pointers
// fetched through vkGetInstanceProcAddr / vkGetDeviceProcAddr. Every module
// that talks to the GPU calls through these tables (gfx.vk.CmdDraw(...)).

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"

namespace zuv_graphics {

using zuv_base::Error;
using zuv_base::Result;

// ---------------------------------------------------------------------------
// Command lists. X(Name) stands for the command vkName.

#define ZUV_VK_GLOBAL_COMMANDS(X)       \
    X(CreateInstance)                   \
    X(EnumerateInstanceLayerProperties) \
    X(EnumerateInstanceExtensionProperties)

// A name added here becomes both a member of InstanceCommands and a command that
// load_instance_commands requires. The header must declare a matching PFN_vk type for it.
// GetDeviceProcAddr belongs in this list because it is the lookup that the device-level tables are
// later loaded with.
#define ZUV_VK_INSTANCE_COMMANDS(X)           \
    X(DestroyInstance)                        \
    X(EnumeratePhysicalDevices)               \
    X(GetPhysicalDeviceProperties)            \
    X(GetPhysicalDeviceProperties2)           \
    X(GetPhysicalDeviceFeatures)              \
    X(GetPhysicalDeviceFeatures2)             \
    X(GetPhysicalDeviceQueueFamilyProperties) \
    X(GetPhysicalDeviceMemoryProperties)      \
    X(GetPhysicalDeviceFormatProperties)      \
    X(GetPhysicalDeviceImageFormatProperties) \
    X(EnumerateDeviceExtensionProperties)     \
    X(CreateDevice)                           \
    X(GetDeviceProcAddr)

// Commands of the surface extension, kept out of the instance list so that an instance without the
// extension can still load its core table. They are instance-level although four of them take a
// physical device.
#define ZUV_VK_SURFACE_COMMANDS(X)             \
    X(DestroySurfaceKHR)                       \
    X(GetPhysicalDeviceSurfaceSupportKHR)      \
    X(GetPhysicalDeviceSurfaceCapabilitiesKHR) \
    X(GetPhysicalDeviceSurfaceFormatsKHR)      \
    X(GetPhysicalDeviceSurfacePresentModesKHR)

// These exist only when the debug utils extension is enabled on the instance. In the instance list
// they would make loading fail wherever it is not.
#define ZUV_VK_DEBUG_UTILS_COMMANDS(X) \
    X(CreateDebugUtilsMessengerEXT)    \
    X(DestroyDebugUtilsMessengerEXT)   \
    X(SubmitDebugUtilsMessageEXT)

// Device-level commands of the swapchain extension. The lookup yields null for them unless the
// extension was enabled when the device was created, so their table is loaded separately from the
// core one.
#define ZUV_VK_SWAPCHAIN_COMMANDS(X) \
    X(CreateSwapchainKHR)            \
    X(DestroySwapchainKHR)           \
    X(GetSwapchainImagesKHR)         \
    X(AcquireNextImageKHR)           \
    X(QueuePresentKHR)

// The core device commands of Vulkan 1.0 to 1.3.
#define ZUV_VK_DEVICE_COMMANDS(X)          \
    X(DestroyDevice)                       \
    X(GetDeviceQueue)                      \
    X(QueueSubmit)                         \
    X(QueueWaitIdle)                       \
    X(DeviceWaitIdle)                      \
    X(AllocateMemory)                      \
    X(FreeMemory)                          \
    X(MapMemory)                           \
    X(UnmapMemory)                         \
    X(FlushMappedMemoryRanges)             \
    X(InvalidateMappedMemoryRanges)        \
    X(GetDeviceMemoryCommitment)           \
    X(BindBufferMemory)                    \
    X(BindImageMemory)                     \
    X(GetBufferMemoryRequirements)         \
    X(GetImageMemoryRequirements)          \
    X(GetImageSparseMemoryRequirements)    \
    X(QueueBindSparse)                     \
    X(CreateFence)                         \
    X(DestroyFence)                        \
    X(ResetFences)                         \
    X(GetFenceStatus)                      \
    X(WaitForFences)                       \
    X(CreateSemaphore)                     \
    X(DestroySemaphore)                    \
    X(CreateEvent)                         \
    X(DestroyEvent)                        \
    X(GetEventStatus)                      \
    X(SetEvent)                            \
    X(ResetEvent)                          \
    X(CreateQueryPool)                     \
    X(DestroyQueryPool)                    \
    X(GetQueryPoolResults)                 \
    X(CreateBuffer)                        \
    X(DestroyBuffer)                       \
    X(CreateBufferView)                    \
    X(DestroyBufferView)                   \
    X(CreateImage)                         \
    X(DestroyImage)                        \
    X(GetImageSubresourceLayout)           \
    X(CreateImageView)                     \
    X(DestroyImageView)                    \
    X(CreateShaderModule)                  \
    X(DestroyShaderModule)                 \
    X(CreatePipelineCache)                 \
    X(DestroyPipelineCache)                \
    X(GetPipelineCacheData)                \
    X(MergePipelineCaches)                 \
    X(CreateGraphicsPipelines)             \
    X(CreateComputePipelines)              \
    X(DestroyPipeline)                     \
    X(CreatePipelineLayout)                \
    X(DestroyPipelineLayout)               \
    X(CreateSampler)                       \
    X(DestroySampler)                      \
    X(CreateDescriptorSetLayout)           \
    X(DestroyDescriptorSetLayout)          \
    X(CreateDescriptorPool)                \
    X(DestroyDescriptorPool)               \
    X(ResetDescriptorPool)                 \
    X(AllocateDescriptorSets)              \
    X(FreeDescriptorSets)                  \
    X(UpdateDescriptorSets)                \
    X(CreateFramebuffer)                   \
    X(DestroyFramebuffer)                  \
    X(CreateRenderPass)                    \
    X(DestroyRenderPass)                   \
    X(GetRenderAreaGranularity)            \
    X(CreateCommandPool)                   \
    X(DestroyCommandPool)                  \
    X(ResetCommandPool)                    \
    X(AllocateCommandBuffers)              \
    X(FreeCommandBuffers)                  \
    X(BeginCommandBuffer)                  \
    X(EndCommandBuffer)                    \
    X(ResetCommandBuffer)                  \
    X(CmdBindPipeline)                     \
    X(CmdSetViewport)                      \
    X(CmdSetScissor)                       \
    X(CmdSetLineWidth)                     \
    X(CmdSetDepthBias)                     \
    X(CmdSetBlendConstants)                \
    X(CmdSetDepthBounds)                   \
    X(CmdSetStencilCompareMask)            \
    X(CmdSetStencilWriteMask)              \
    X(CmdSetStencilReference)              \
    X(CmdBindDescriptorSets)               \
    X(CmdBindIndexBuffer)                  \
    X(CmdBindVertexBuffers)                \
    X(CmdDraw)                             \
    X(CmdDrawIndexed)                      \
    X(CmdDrawIndirect)                     \
    X(CmdDrawIndexedIndirect)              \
    X(CmdDispatch)                         \
    X(CmdDispatchIndirect)                 \
    X(CmdCopyBuffer)                       \
    X(CmdCopyImage)                        \
    X(CmdBlitImage)                        \
    X(CmdCopyBufferToImage)                \
    X(CmdCopyImageToBuffer)                \
    X(CmdUpdateBuffer)                     \
    X(CmdFillBuffer)                       \
    X(CmdClearColorImage)                  \
    X(CmdClearDepthStencilImage)           \
    X(CmdClearAttachments)                 \
    X(CmdResolveImage)                     \
    X(CmdSetEvent)                         \
    X(CmdResetEvent)                       \
    X(CmdWaitEvents)                       \
    X(CmdPipelineBarrier)                  \
    X(CmdBeginQuery)                       \
    X(CmdEndQuery)                         \
    X(CmdResetQueryPool)                   \
    X(CmdWriteTimestamp)                   \
    X(CmdCopyQueryPoolResults)             \
    X(CmdPushConstants)                    \
    X(CmdBeginRenderPass)                  \
    X(CmdNextSubpass)                      \
    X(CmdEndRenderPass)                    \
    X(CmdExecuteCommands)                  \
    X(BindBufferMemory2)                   \
    X(BindImageMemory2)                    \
    X(GetDeviceGroupPeerMemoryFeatures)    \
    X(CmdSetDeviceMask)                    \
    X(CmdDispatchBase)                     \
    X(GetImageMemoryRequirements2)         \
    X(GetBufferMemoryRequirements2)        \
    X(GetImageSparseMemoryRequirements2)   \
    X(TrimCommandPool)                     \
    X(GetDeviceQueue2)                     \
    X(CreateSamplerYcbcrConversion)        \
    X(DestroySamplerYcbcrConversion)       \
    X(CreateDescriptorUpdateTemplate)      \
    X(DestroyDescriptorUpdateTemplate)     \
    X(UpdateDescriptorSetWithTemplate)     \
    X(GetDescriptorSetLayoutSupport)       \
    X(CmdDrawIndirectCount)                \
    X(CmdDrawIndexedIndirectCount)         \
    X(CreateRenderPass2)                   \
    X(CmdBeginRenderPass2)                 \
    X(CmdNextSubpass2)                     \
    X(CmdEndRenderPass2)                   \
    X(ResetQueryPool)                      \
    X(GetSemaphoreCounterValue)            \
    X(WaitSemaphores)                      \
    X(SignalSemaphore)                     \
    X(GetBufferDeviceAddress)              \
    X(GetBufferOpaqueCaptureAddress)       \
    X(GetDeviceMemoryOpaqueCaptureAddress) \
    X(CreatePrivateDataSlot)               \
    X(DestroyPrivateDataSlot)              \
    X(SetPrivateData)                      \
    X(GetPrivateData)                      \
    X(CmdSetEvent2)                        \
    X(CmdResetEvent2)                      \
    X(CmdWaitEvents2)                      \
    X(CmdPipelineBarrier2)                 \
    X(CmdWriteTimestamp2)                  \
    X(QueueSubmit2)                        \
    X(CmdCopyBuffer2)                      \
    X(CmdCopyImage2)                       \
    X(CmdCopyBufferToImage2)               \
    X(CmdCopyImageToBuffer2)               \
    X(CmdBlitImage2)                       \
    X(CmdResolveImage2)                    \
    X(CmdBeginRendering)                   \
    X(CmdEndRendering)                     \
    X(CmdSetCullMode)                      \
    X(CmdSetFrontFace)                     \
    X(CmdSetPrimitiveTopology)             \
    X(CmdSetViewportWithCount)             \
    X(CmdSetScissorWithCount)              \
    X(CmdBindVertexBuffers2)               \
    X(CmdSetDepthTestEnable)               \
    X(CmdSetDepthWriteEnable)              \
    X(CmdSetDepthCompareOp)                \
    X(CmdSetDepthBoundsTestEnable)         \
    X(CmdSetStencilTestEnable)             \
    X(CmdSetStencilOp)                     \
    X(CmdSetRasterizerDiscardEnable)       \
    X(CmdSetDepthBiasEnable)               \
    X(CmdSetPrimitiveRestartEnable)        \
    X(GetDeviceBufferMemoryRequirements)   \
    X(GetDeviceImageMemoryRequirements)    \
    X(GetDeviceImageSparseMemoryRequirements)

// Turns X(CreateDevice) into "PFN_vkCreateDevice CreateDevice = nullptr;". The member drops the vk
// prefix, and the null default makes a table that was not loaded recognisable.
#define ZUV_VK_DECLARE_MEMBER(name) PFN_vk##name name = nullptr;

// The loader's own commands, besides vkGetInstanceProcAddr.
struct GlobalCommands {
    // Declared by hand and not through the list, because it comes from the library's symbol table
    // while the listed commands are looked up through it.
    PFN_vkGetInstanceProcAddr GetInstanceProcAddr = nullptr;
    // Null when the loader predates Vulkan 1.1.
    PFN_vkEnumerateInstanceVersion EnumerateInstanceVersion = nullptr;
    // Unlike EnumerateInstanceVersion these are mandatory: Loader::open fails if one is missing,
    // so a loader it returns has all of them set.
    ZUV_VK_GLOBAL_COMMANDS(ZUV_VK_DECLARE_MEMBER)
};
// Filled by load_instance_commands for one particular instance. A copy of the table is as good as
// the original, but neither may be used once that instance is destroyed.
struct InstanceCommands {
    ZUV_VK_INSTANCE_COMMANDS(ZUV_VK_DECLARE_MEMBER)
};
// Loaded for an instance that has the surface extension enabled. DestroySurfaceKHR is here too, so
// this table is still needed at cleanup and has to be kept as long as a surface exists.
struct SurfaceCommands {
    ZUV_VK_SURFACE_COMMANDS(ZUV_VK_DECLARE_MEMBER)
};
// Whoever creates a messenger through this table also needs it to destroy that messenger, which
// has to happen before the instance goes.
struct DebugUtilsCommands {
    ZUV_VK_DEBUG_UTILS_COMMANDS(ZUV_VK_DECLARE_MEMBER)
};
// Valid for the device it was loaded from. It covers the life of a swapchain from creation to
// destruction; the submission between acquiring and presenting an image goes through
// DeviceCommands.
struct SwapchainCommands {
    ZUV_VK_SWAPCHAIN_COMMANDS(ZUV_VK_DECLARE_MEMBER)
};
// The pointers belong to the device they were looked up with and must not be called with objects
// of another one. The list reaches up to Vulkan 1.3 and each entry is required, so a device that
// lacks, say, CmdBeginRendering gets no table at all.
struct DeviceCommands {
    ZUV_VK_DEVICE_COMMANDS(ZUV_VK_DECLARE_MEMBER)
};

#undef ZUV_VK_DECLARE_MEMBER

// The system's Vulkan loader library, opened by name. Movable, closes the
// library when destroyed.
class Loader {
  public:
    // Opens libvulkan.so.1 (or libvulkan.so). The error is the dynamic
    // linker's own text.
    static Result<Loader> open();

    // An empty loader: its commands are null and it owns no library. It serves as a target to move
    // into; a usable one comes from open().
    Loader() = default;
    // noexcept holds because a move copies pointers and takes over the handle, without opening or
    // closing a library.
    Loader(Loader&& other) noexcept;
    // Closes the library this object held before, so commands fetched from it must be out of use
    // by then.
    Loader& operator=(Loader&& other) noexcept;
    // A copy would hold the same handle, and both destructors would close it.
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    ~Loader();

    // Points into the library behind library_, so calling a command after the owning Loader is
    // gone jumps into code that may be unmapped. A move copies the table to the new owner along
    // with the handle.
    GlobalCommands commands;

  private:
    // The handle from dlopen, or null when this object owns nothing. Ownership is exclusive: a
    // move sets it to null in the source.
    void* library_ = nullptr;
};

// Command tables filled through the given lookup. A command the driver does
// not offer fails with "Vulkan command vk{} is missing".
Result<InstanceCommands> load_instance_commands(PFN_vkGetInstanceProcAddr gipa,
                                                VkInstance instance);
// Takes the same lookup as load_instance_commands and likewise needs a live instance. Surface
// commands resolve only if their extension was enabled when that instance was created.
Result<SurfaceCommands> load_surface_commands(PFN_vkGetInstanceProcAddr gipa, VkInstance instance);
// Call it only when the debug utils extension has been enabled; otherwise the error names
// CreateDebugUtilsMessengerEXT, the first entry in its list.
Result<DebugUtilsCommands> load_debug_utils_commands(PFN_vkGetInstanceProcAddr gipa,
                                                     VkInstance instance);
// The lookup is the GetDeviceProcAddr member of a loaded InstanceCommands, so the instance table
// has to come first.
Result<DeviceCommands> load_device_commands(PFN_vkGetDeviceProcAddr gdpa, VkDevice device);
// Uses the same device and lookup as load_device_commands, but is separate so that a device
// without a swapchain, for instance one that renders off screen, can do without it.
Result<SwapchainCommands> load_swapchain_commands(PFN_vkGetDeviceProcAddr gdpa, VkDevice device);

// A zeroed Vulkan structure with its type tag set.
template <typename T>
T vk_struct(VkStructureType type) {
    // Value initialization leaves pNext null and counts, flags and handles at zero, so callers set
    // only the fields that differ.
    T value{};
    // Nothing ties the tag to T, so the caller must pass the matching one, as in
    // vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO). With a wrong tag Vulkan would
    // misread the structure.
    value.sType = type;
    return value;
}

// The standard description of each Vulkan result code.
std::string vk_result_text(VkResult result);
// An error value carrying that description.
inline Error vk_error(VkResult result) {
    // Does not look at the sign: even VK_SUCCESS would become an error value, so the caller must
    // have decided that the code is a failure.
    return Error(vk_result_text(result));
}
// Wrapped as unexpected, the error can be returned directly from functions with different result
// types. ZUV_VK_TRY calls this for negative codes alone and discards the others: after
// VK_SUBOPTIMAL_KHR (positive) the function carries on without knowing of it. Code that has to
// react to such a status must make the call itself and inspect the result.
inline std::unexpected<Error> vk_fail(VkResult result) {
    return std::unexpected(vk_error(result));
}

// Short names for log lines ("B8G8R8A8_SRGB", "MAILBOX").
std::string format_name(VkFormat format);
// Values without a name of their own come back as a number in parentheses, so the result is not
// empty and can go straight into a message.
std::string present_mode_name(VkPresentModeKHR mode);

}  // namespace zuv_graphics

// `ZUV_VK_TRY(call)`: returns the call's failure as an error value.
#define ZUV_VK_TRY(call)                                                        \
    do {                                                                        \
        VkResult zuv_vk_result_ = (call);                                       \
        if (zuv_vk_result_ < 0) return ::zuv_graphics::vk_fail(zuv_vk_result_); \
    } while (0)
