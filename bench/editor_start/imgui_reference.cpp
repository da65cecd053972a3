/*
 * Replays one captured UI frame through Dear ImGui's stock Vulkan backend, in an SDL window with
 * an instance, device and swapchain of its own. Opening creates the window, device, swapchain,
 * context and backend in that order, because each step uses handles from earlier ones, and then
 * copies the frame so that later paints need nothing from the caller. Each paint acquires an
 * image, records the same draw data again, submits and presents; no ImGui frame is ever begun. All
 * handles sit in one state object whose destructor also cleans up after an opening that stopped
 * halfway.
 */
#include "imgui_reference.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <backends/imgui_impl_vulkan.h>
#include <imgui.h>

#include <cstring>
#include <vector>

namespace bench_editor_start {
namespace {

// copy_frame copies vertices byte for byte, so the two types must have the same size. The check
// covers the size only; the order of the fields must match as well.
static_assert(sizeof(zuv_xui::UiVertex) == sizeof(ImDrawVert), "the editor's vertex is ImGui's");

// The backend keeps its state in the current Dear ImGui context; the
// editor's UI has a context of its own.
class CurrentContext {
  public:
    // Remembers whichever context was current, null included, so nested scopes unwind in reverse
    // order.
    explicit CurrentContext(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~CurrentContext() { ImGui::SetCurrentContext(previous_); }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

  private:
    ImGuiContext* previous_;
};

}  // namespace

// Every handle starts null and both flags false, so the destructor can tell how far setup got.
// Members must keep such defaults.
struct ImguiReference::State {
    SDL_Window* window = nullptr;
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    std::uint32_t family = 0;
    VkQueue queue = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    ImGui_ImplVulkanH_Window wd;
    // Set once wd has its swapchain and per-image objects; the destructor leaves wd alone until
    // then.
    bool window_made = false;
    ImGuiContext* context = nullptr;
    bool backend = false;
    // Owned here and freed in the destructor. draw_data.CmdLists points into this vector's
    // storage, so the vector must not grow after copy_frame.
    std::vector<ImDrawList*> lists;
    ImDrawData draw_data;

    // Tears down in reverse order of creation. The wait comes first because the GPU may still be
    // using buffers and images of the last frame. The backend and the swapchain need the device,
    // and the surface needs the instance, so those two go later. The context exists whenever
    // window_made or backend is set, since open has no return between setup_window and
    // CreateContext.
    ~State() {
        if (device) vkDeviceWaitIdle(device);
        if (context) {
            CurrentContext current(context);
            for (ImDrawList* list : lists) IM_DELETE(list);
            if (backend) ImGui_ImplVulkan_Shutdown();
            if (window_made) ImGui_ImplVulkanH_DestroyWindow(instance, device, &wd, nullptr);
        }
        // Runs after the scope above has put the previous context back, so the one destroyed here
        // is not left as the one to restore.
        if (context) ImGui::DestroyContext(context);
        if (pool) vkDestroyDescriptorPool(device, pool, nullptr);
        if (device) vkDestroyDevice(device, nullptr);
        if (instance) vkDestroyInstance(instance, nullptr);
        if (window) SDL_DestroyWindow(window);
    }

    // Needs the window, which names the instance extensions its surface will require. On failure
    // it sets error and leaves what was created to the destructor.
    bool setup_device(std::string& error) {
        unsigned count = 0;
        SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr);
        std::vector<const char*> extensions(count);
        SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data());
        VkApplicationInfo app{};
        app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        app.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo instance_info{};
        instance_info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        instance_info.pApplicationInfo = &app;
        instance_info.enabledExtensionCount = count;
        instance_info.ppEnabledExtensionNames = extensions.data();
        if (vkCreateInstance(&instance_info, nullptr, &instance) != VK_SUCCESS) {
            error = "no Vulkan instance";
            return false;
        }
        // Room for one handle takes the first device the loader lists. With two devices the call
        // fills in one and returns VK_INCOMPLETE, which is positive, so only negative results
        // count as errors below.
        std::uint32_t gpus = 1;
        if (vkEnumeratePhysicalDevices(instance, &gpus, &gpu) < 0 || gpus == 0) {
            error = "no Vulkan device";
            return false;
        }
        std::uint32_t families = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(gpu, &families, nullptr);
        std::vector<VkQueueFamilyProperties> properties(families);
        vkGetPhysicalDeviceQueueFamilyProperties(gpu, &families, properties.data());
        // The count serves as the "none found" mark, being one past the last index. With three
        // families and graphics first at index 1, family ends as 1; with no graphics family it
        // stays 3 and setup fails.
        family = families;
        for (std::uint32_t i = 0; i < families; ++i) {
            if (properties[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
                family = i;
                break;
            }
        }
        if (family == families) {
            error = "no graphics queue";
            return false;
        }
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queue_info{};
        queue_info.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queue_info.queueFamilyIndex = family;
        queue_info.queueCount = 1;
        queue_info.pQueuePriorities = &priority;
        const char* swapchain = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
        VkDeviceCreateInfo device_info{};
        device_info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        device_info.queueCreateInfoCount = 1;
        device_info.pQueueCreateInfos = &queue_info;
        device_info.enabledExtensionCount = 1;
        device_info.ppEnabledExtensionNames = &swapchain;
        if (vkCreateDevice(gpu, &device_info, nullptr, &device) != VK_SUCCESS) {
            error = "no Vulkan device";
            return false;
        }
        vkGetDeviceQueue(device, family, 0, &queue);
        const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 16};
        VkDescriptorPoolCreateInfo pool_info{};
        pool_info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        // Without this flag, sets could not be returned to the pool one at a time, only by
        // resetting the whole pool.
        pool_info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
        pool_info.maxSets = 16;
        pool_info.poolSizeCount = 1;
        pool_info.pPoolSizes = &size;
        if (vkCreateDescriptorPool(device, &pool_info, nullptr, &pool) != VK_SUCCESS) {
            error = "no descriptor pool";
            return false;
        }
        return true;
    }

    bool setup_window(std::uint32_t width, std::uint32_t height, std::string& error) {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (!SDL_Vulkan_CreateSurface(window, instance, &surface)) {
            error = SDL_GetError();
            return false;
        }
        wd.Surface = surface;
        // The family was picked for graphics alone; whether it can also present depends on the
        // surface, which exists only from here on.
        VkBool32 supported = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(gpu, family, surface, &supported);
        if (!supported) {
            error = "the device cannot present to the window";
            return false;
        }
        // As a Dear ImGui program asks for them, vertical sync on.
        const VkFormat formats[] = {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM};
        wd.SurfaceFormat = ImGui_ImplVulkanH_SelectSurfaceFormat(gpu, surface, formats, 2,
                                                                 VK_COLORSPACE_SRGB_NONLINEAR_KHR);
        // FIFO is the one mode every Vulkan surface must offer, so this request can always be met.
        const VkPresentModeKHR modes[] = {VK_PRESENT_MODE_FIFO_KHR};
        wd.PresentMode = ImGui_ImplVulkanH_SelectPresentMode(gpu, surface, modes, 1);
        // Two is the minimum asked for; the surface may demand more, so later code reads
        // wd.ImageCount instead of assuming two.
        ImGui_ImplVulkanH_CreateOrResizeWindow(instance, gpu, device, &wd, family, nullptr,
                                               static_cast<int>(width), static_cast<int>(height),
                                               2);
        window_made = true;
        return true;
    }

    // Expects the reference's context to be current and wd to be set up, as it takes the render
    // pass and image count from it.
    bool setup_backend(const zuv_ui::FontAtlasImage& atlas) {
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from reading or writing an imgui.ini file.
        io.IniFilename = nullptr;
        // The editor's atlas as the one the backend uploads.
        const std::size_t bytes = atlas.pixels.size();
        // The font atlas frees this block itself, so it must come from ImGui's allocator. With the
        // pixels already present, the backend uploads them and does not build a default font. It
        // reads width x height x 4 bytes: a 512 x 512 atlas must supply 1,048,576.
        io.Fonts->TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(bytes));
        std::memcpy(io.Fonts->TexPixelsRGBA32, atlas.pixels.data(), bytes);
        io.Fonts->TexWidth = static_cast<int>(atlas.width);
        io.Fonts->TexHeight = static_cast<int>(atlas.height);

        ImGui_ImplVulkan_InitInfo init{};
        init.Instance = instance;
        init.PhysicalDevice = gpu;
        init.Device = device;
        init.QueueFamily = family;
        init.Queue = queue;
        init.DescriptorPool = pool;
        init.MinImageCount = 2;
        init.ImageCount = wd.ImageCount;
        init.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
        if (!ImGui_ImplVulkan_Init(&init, wd.RenderPass)) return false;
        // Set before the font upload, so a failed submit below still gets the backend shut down.
        backend = true;

        // Borrows the command buffer of a swapchain frame for the upload, as nothing has been
        // drawn yet.
        ImGui_ImplVulkanH_Frame& fd = wd.Frames[wd.FrameIndex];
        vkResetCommandPool(device, fd.CommandPool, 0);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(fd.CommandBuffer, &begin);
        ImGui_ImplVulkan_CreateFontsTexture(fd.CommandBuffer);
        vkEndCommandBuffer(fd.CommandBuffer);
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &fd.CommandBuffer;
        // No fence is passed: the frame's own fence stays signalled, as the helper created it, and
        // the first wait in frame() returns at once.
        if (vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE) != VK_SUCCESS) return false;
        // The staging buffer freed next must no longer be in use by the copy.
        vkDeviceWaitIdle(device);
        ImGui_ImplVulkan_DestroyFontUploadObjects();
        return true;
    }

    // Deep-copies the frame into ImGui's own lists. Meant to run once, with the context current,
    // since lists and totals are added to, not replaced.
    void copy_frame(const zuv_ui::DrawData& frame) {
        for (const zuv_ui::DrawList& from : frame.lists) {
            auto* list = IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData());
            list->VtxBuffer.resize(static_cast<int>(from.vertices.size()));
            std::memcpy(static_cast<void*>(list->VtxBuffer.Data), from.vertices.data(),
                        from.vertices.size() * sizeof(ImDrawVert));
            list->IdxBuffer.resize(static_cast<int>(from.indices.size()));
            // The length is counted in ImDrawIdx, so the source indices must have that width.
            std::memcpy(list->IdxBuffer.Data, from.indices.data(),
                        from.indices.size() * sizeof(ImDrawIdx));
            list->CmdBuffer.clear();
            for (const zuv_ui::DrawCommand& command : from.commands) {
                ImDrawCmd cmd;
                cmd.ClipRect = {command.clip[0], command.clip[1], command.clip[2], command.clip[3]};
                // Offsets stay relative to their own list; the backend adds the sizes of the lists
                // before it. After a list of 100 vertices and 300 indices, a command with first
                // index 6 and vertex offset 0 reads from index 306 and vertex 100.
                cmd.VtxOffset = command.vertex_offset;
                cmd.IdxOffset = command.first_index;
                cmd.ElemCount = command.index_count;
                list->CmdBuffer.push_back(cmd);
            }
            // The backend sizes its vertex and index buffers from these totals, so they must cover
            // every list.
            draw_data.TotalVtxCount += list->VtxBuffer.Size;
            draw_data.TotalIdxCount += list->IdxBuffer.Size;
            lists.push_back(list);
        }
        draw_data.Valid = true;
        // Taken only after the last push_back, which could have moved the storage.
        draw_data.CmdLists = lists.data();
        draw_data.CmdListsCount = static_cast<int>(lists.size());
        draw_data.DisplayPos = {0.0f, 0.0f};
        // Size and clip rectangles are in points; the backend multiplies by the scale to get
        // pixels. 740 points at scale 2 cover 1480 pixels.
        draw_data.DisplaySize = {frame.size.x, frame.size.y};
        draw_data.FramebufferScale = {frame.pixels_per_point, frame.pixels_per_point};
    }
};

// Returns null with error set when a step fails; whatever exists by then is released with state.
std::unique_ptr<ImguiReference> ImguiReference::open(std::uint32_t width, std::uint32_t height,
                                                     const zuv_ui::DrawData& frame,
                                                     const zuv_ui::FontAtlasImage& atlas,
                                                     std::string& error) {
    auto state = std::make_unique<State>();
    state->window =
        SDL_CreateWindow("Dear ImGui reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         static_cast<int>(width), static_cast<int>(height), SDL_WINDOW_VULKAN);
    if (!state->window) {
        error = SDL_GetError();
        return nullptr;
    }
    if (!state->setup_device(error) || !state->setup_window(width, height, error)) return nullptr;
    state->context = ImGui::CreateContext();
    // Declared after state, so on an early return the caller's context is back before the state's
    // destructor runs.
    CurrentContext current(state->context);
    // The editor's background, behind the panels as in its frame.
    state->wd.ClearValue.color = {{24 / 255.0f, 23 / 255.0f, 28 / 255.0f, 1.0f}};
    if (!state->setup_backend(atlas)) {
        error = "the Vulkan backend did not start";
        return nullptr;
    }
    state->copy_frame(frame);
    return std::unique_ptr<ImguiReference>(new ImguiReference(std::move(state)));
}

ImguiReference::ImguiReference(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because State is complete only in this file, and unique_ptr needs the full type to
// delete it.
ImguiReference::~ImguiReference() = default;

// Paints the stored frame once. Any acquire result but VK_SUCCESS gives false, and the swapchain
// is not rebuilt.
bool ImguiReference::frame() {
    State& s = *state_;
    CurrentContext current(s.context);
    ImGui_ImplVulkanH_Window& wd = s.wd;
    // Chosen by a counter of their own, because the acquire needs a semaphore before it reveals
    // the image index.
    VkSemaphore acquired = wd.FrameSemaphores[wd.SemaphoreIndex].ImageAcquiredSemaphore;
    VkSemaphore rendered = wd.FrameSemaphores[wd.SemaphoreIndex].RenderCompleteSemaphore;
    if (vkAcquireNextImageKHR(s.device, wd.Swapchain, UINT64_MAX, acquired, VK_NULL_HANDLE,
                              &wd.FrameIndex) != VK_SUCCESS)
        return false;
    ImGui_ImplVulkanH_Frame& fd = wd.Frames[wd.FrameIndex];
    // This image's command buffer may still be executing from its last use. Its pool may be reset
    // only after the fence signals, and the fence must be unsignalled again before the submit
    // below.
    vkWaitForFences(s.device, 1, &fd.Fence, VK_TRUE, UINT64_MAX);
    vkResetFences(s.device, 1, &fd.Fence);
    vkResetCommandPool(s.device, fd.CommandPool, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(fd.CommandBuffer, &begin);
    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = wd.RenderPass;
    pass.framebuffer = fd.Framebuffer;
    pass.renderArea.extent = {static_cast<std::uint32_t>(wd.Width),
                              static_cast<std::uint32_t>(wd.Height)};
    pass.clearValueCount = 1;
    pass.pClearValues = &wd.ClearValue;
    vkCmdBeginRenderPass(fd.CommandBuffer, &pass, VK_SUBPASS_CONTENTS_INLINE);
    ImGui_ImplVulkan_RenderDrawData(&s.draw_data, fd.CommandBuffer);
    vkCmdEndRenderPass(fd.CommandBuffer);
    vkEndCommandBuffer(fd.CommandBuffer);
    // Only colour output waits for the acquired image; vertex work may start earlier.
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &acquired;
    submit.pWaitDstStageMask = &stage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &fd.CommandBuffer;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &rendered;
    if (vkQueueSubmit(s.queue, 1, &submit, fd.Fence) != VK_SUCCESS) return false;
    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &rendered;
    present.swapchainCount = 1;
    present.pSwapchains = &wd.Swapchain;
    present.pImageIndices = &wd.FrameIndex;
    const VkResult presented = vkQueuePresentKHR(s.queue, &present);
    // Steps through the semaphore pairs in turn, whatever image came up: with three images 0, 1,
    // 2, 0.
    wd.SemaphoreIndex = (wd.SemaphoreIndex + 1) % wd.ImageCount;
    return presented == VK_SUCCESS || presented == VK_SUBOPTIMAL_KHR;
}

void ImguiReference::wait_idle() {
    vkDeviceWaitIdle(state_->device);
}

}  // namespace bench_editor_start
