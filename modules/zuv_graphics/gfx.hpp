#pragma once
// Gfx: the program's one Vulkan context. It owns the loader, the instance,
// the chosen GPU, the device with its command table, the single queue used
// for graphics, transfers and presentation, a command pool for one-time
// command buffers and the shared GPU memory allocator, and it exposes the
// capabilities the renderer reads. Everything GPU-side borrows it.
//
// Created on the main thread and used there only. A context made without a
// display is headless: it has no surface or swapchain support.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "zuv_graphics/allocator.hpp"
#include "zuv_graphics/display.hpp"
#include "zuv_graphics/release_queue.hpp"
#include "zuv_graphics/resources.hpp"
#include "zuv_graphics/vk.hpp"

namespace zuv_graphics {

struct DebugMessenger {
    DebugUtilsCommands commands;
    VkDebugUtilsMessengerEXT handle = VK_NULL_HANDLE;
};

class Gfx {
  public:
    // Opens the context. With a display the instance and device get the
    // surface and swapchain extensions for it; without one it is headless.
    // ZUV_VALIDATION=1 or =true turns on the Khronos validation layer.
    static Result<std::unique_ptr<Gfx>> create(std::optional<DisplayHandle> display,
                                               std::string_view app_name);

    Gfx(const Gfx&) = delete;
    Gfx& operator=(const Gfx&) = delete;
    // Waits for the device, then releases pool, allocator, device, messenger,
    // instance and loader in that order. Every object made through the
    // context must be released before.
    ~Gfx();

    // The presentation surface of a window; the caller destroys it with
    // destroy_surface after the swapchain that uses it.
    Result<VkSurfaceKHR> create_surface(const WindowHandle& window) const;
    void destroy_surface(VkSurfaceKHR surface) const;

    // Waits until the device has finished everything submitted to it, and
    // carries out the releases that waited for it.
    void wait_idle() const;

    // ---- releases after the GPU's last use ----
    // Every submission carries a ticket. A release queued now waits for the
    // ticket of the command buffer being recorded (a swapchain frame, or the
    // outermost one-time submission), or of the next one when nothing is
    // being recorded, and is carried out once that submission's fence has
    // signalled. Objects a frame may still use are dropped through here.
    void release_after_use(std::move_only_function<void()> release) const;
    template <typename T>
    void retire(T&& object) const {
        using Held = std::remove_cvref_t<T>;
        release_after_use([held = Held(std::forward<T>(object))]() mutable {
            const Held gone = std::move(held);
        });
    }
    // Releases still waiting for the GPU.
    std::size_t pending_releases() const { return releases_.size(); }
    // A swapchain frame: recording starts (returns the frame's ticket), its
    // submission went out (or failed), its fence signalled.
    std::uint64_t begin_frame() const;
    void end_frame() const;
    void frame_finished(std::uint64_t ticket) const;

    // One pipeline barrier with one image barrier over mip 0 / layer 0 of
    // `aspect`, queue families ignored, no dependency flags.
    void transition_image(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                          VkImageLayout old_layout, VkImageLayout new_layout,
                          VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                          VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) const;

    // ---- buffers, images and uploads ----
    Result<Buffer> create_buffer(VkDeviceSize size, VkBufferUsageFlags usage,
                                 MemoryPlacement placement, std::string_view name,
                                 bool dedicated = false) const;
    void destroy_buffer(Buffer& buffer) const;
    Result<Image> create_image(uint32_t width, uint32_t height, VkFormat format,
                               VkImageUsageFlags usage, VkSampleCountFlagBits samples,
                               std::string_view name) const;
    void destroy_image(Image& image) const;
    // A sampled RGBA8 texture (sRGB or UNORM) in SHADER_READ_ONLY_OPTIMAL.
    // `pixels` must hold exactly width * height * 4 bytes (fatal otherwise).
    Result<Image> create_texture(uint32_t width, uint32_t height, std::span<const std::byte> pixels,
                                 bool srgb, std::string_view name) const;
    // A device-local buffer holding `values` (usage gains TRANSFER_DST).
    template <typename T>
    Result<Buffer> upload_buffer(VkBufferUsageFlags usage, std::span<const T> values,
                                 std::string_view name) const {
        static_assert(std::is_trivially_copyable_v<T>);
        return upload_bytes(usage, std::as_bytes(values), name);
    }
    Result<Buffer> upload_bytes(VkBufferUsageFlags usage, std::span<const std::byte> bytes,
                                std::string_view name) const;
    // Moves a new colour (or depth) image from UNDEFINED to SHADER_READ_ONLY_OPTIMAL.
    Result<void> init_image_layout(const Image& image) const;
    Result<void> init_depth_image_layout(const Image& image) const;

    // Records `record` into a one-time command buffer from `command_pool`,
    // submits it alone with a fence and waits for it. For load-time work
    // outside the recording of a frame.
    Result<void> submit_one_time(const std::function<void(VkCommandBuffer)>& record) const;

    // ---- shaders ----
    // One module holding every entry point of a GLSL program text (see
    // compile_shader); the label names it in error messages.
    Result<VkShaderModule> create_shader_module(std::string_view text,
                                                std::string_view label) const;
    Result<VkShaderModule> create_shader_module_from_words(std::span<const uint32_t> words) const;

    // Buffers, images and shader modules made so far. Something kept drawn
    // from the device's content (a picture not drawn again while its scene
    // stands) is out of date when it moved: meshes, textures or shaders
    // arrived that the world's components do not show.
    std::uint64_t objects_made() const { return objects_made_; }

    // ---- the context's parts ----
    Loader entry;
    VkInstance instance = VK_NULL_HANDLE;
    InstanceCommands vki{};
    std::optional<DebugMessenger> debug_messenger;
    std::optional<SurfaceCommands> surface_commands;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
    std::string gpu_name;
    uint32_t api_version = 0;
    VkDevice device = VK_NULL_HANDLE;
    DeviceCommands vk{};
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queue_family = 0;
    VkCommandPool command_pool = VK_NULL_HANDLE;
    std::shared_ptr<GpuAllocator> allocator;
    std::optional<SwapchainCommands> swapchain_commands;

    // ---- capabilities ----
    std::optional<VkFormat> depth_stencil_format;
    uint32_t msaa_samples = 1;
    float timestamp_period = 0.0f;
    bool fill_mode_non_solid = false;
    bool geometry_shader = false;
    bool depth_clamp = false;
    bool ray_tracing_pipeline = false;
    bool ray_query = false;
    uint32_t shader_group_handle_size = 0;
    uint32_t shader_group_handle_alignment = 1;
    uint32_t shader_group_base_alignment = 1;
    uint32_t max_ray_recursion_depth = 0;
    uint64_t scratch_offset_alignment = 1;
    // Largest range one storage-buffer descriptor may cover, in bytes.
    uint64_t max_storage_buffer_range = 134217728;

  private:
    struct InitState;
    mutable ReleaseQueue releases_;
    mutable std::uint64_t next_ticket_ = 1;  // of the submission being recorded or next
    mutable bool frame_open_ = false;        // a swapchain frame is being recorded
    mutable int one_time_depth_ = 0;         // one-time recordings in progress
    mutable std::uint64_t objects_made_ = 0;
    Gfx() = default;
    // Opening the context, in order; a failing step leaves what the earlier
    // ones made for the destructor.
    Result<void> init(std::optional<DisplayHandle> display, std::string_view app_name);
    Result<void> open_loader();
    Result<void> choose_instance_extensions_and_layers(InitState& state);
    Result<void> create_instance(const InitState& state, std::string_view app_name);
    Result<void> create_debug_messenger(const InitState& state);
    Result<void> load_surface_commands_for_display(const InitState& state);
    Result<void> choose_gpu(InitState& state);
    Result<void> read_device_features(InitState& state);
    Result<void> create_device(const InitState& state);
    Result<void> create_allocator(const InitState& state);
    Result<void> create_one_time_pool();
    void read_capabilities(const InitState& state);
};

// Counts the validation layer's error messages since the program started
// (tests check that it stays unchanged).
uint64_t validation_error_count();

}  // namespace zuv_graphics
