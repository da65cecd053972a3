/*
 * Owns the Vulkan context, the renderer and a swapchain per attached window, and lends them to one
 * open frame at a time. begin_window_frame waits for older frames, acquires an image and sets
 * frame_open_; present or abandon_window_frame clears it, and the headless pair brackets its frame
 * the same way. ViewFrame passes drawing calls to the renderer with the frame's command buffer,
 * number and target. attach and detach keep a Presentation and the window's gpu_ pointer in step,
 * so the two must change together.
 */
#include "zuv_shell/gpu_session.hpp"

#include <SDL2/SDL_vulkan.h>

#include <algorithm>

#include "zuv_base/fatal.hpp"
#include "zuv_render/view.hpp"
#include "zuv_shell/window.hpp"

namespace zuv_shell {

float ViewFrame::aspect() const {
    return target_.height ? static_cast<float>(target_.width) / static_cast<float>(target_.height)
                          : 1.0f;
}

zuv_base::Result<void> ViewFrame::draw_view(const zuv_render::CameraView& view,
                                            const zuv_ecs::World& world) {
    return gpu_.renderer_->render_view(*gpu_.gfx_, cmd_, number_, target_, view, world);
}

zuv_base::Result<void> ViewFrame::draw_view(zuv_render::OffscreenTarget& into,
                                            const zuv_render::CameraView& view,
                                            const zuv_ecs::World& world) {
    into.record_to_attachment(cmd_);
    // The result is held back so that the transition below is recorded on failure too.
    auto drawn = gpu_.renderer_->render_view(*gpu_.gfx_, cmd_, number_, into.target(), view, world);
    into.record_to_sampled(cmd_);
    return drawn;
}

const zuv_render::Renderer& ViewFrame::renderer() const {
    return *gpu_.renderer_;
}

void ViewFrame::clear(zuv_base::Vec4 color) {
    zuv_render::record_clear_view(*gpu_.gfx_, cmd_, target_, color);
}

zuv_base::Result<void> ViewFrame::draw_interface(
    const zuv_xui::UiFrame& frame, const zuv_render::Renderer::RegisteredTextures& registered) {
    return gpu_.renderer_->record_interface(*gpu_.gfx_, cmd_, number_, target_, frame, registered,
                                            slots_);
}

zuv_base::Result<void> ViewFrame::draw_interface(
    const zuv_render::UiDrawData& data,
    const zuv_render::Renderer::RegisteredTextures& registered) {
    return gpu_.renderer_->record_interface(*gpu_.gfx_, cmd_, number_, target_, data, registered,
                                            slots_);
}

zuv_base::Result<WindowReadBack> ViewFrame::record_read_back() {
    // FrameLoop::draw_window sets both pointers; in a headless frame they stay null.
    if (!swapchain_ || !image_)
        return zuv_base::fail("a headless frame has no window image to copy");
    auto copy = zuv_render::SwapchainReadBack::record(gpu_.gfx(), *swapchain_, *image_);
    if (!copy) return std::unexpected(std::move(copy.error()));
    // The read-back keeps a pointer to the swapchain, so its pixels must be fetched before the
    // window is detached or the session ends.
    return WindowReadBack(std::move(*copy), *swapchain_);
}

zuv_base::Result<std::unique_ptr<GpuSession>> GpuSession::create(
    std::optional<zuv_graphics::DisplayHandle> display, std::string_view app_name) {
    // The constructor is private, which rules out make_unique. On an early return below, the
    // destructor runs on a partly filled session and copes with a null gfx_ or renderer_.
    std::unique_ptr<GpuSession> session(new GpuSession());
    auto gfx = zuv_graphics::Gfx::create(display, app_name);
    if (!gfx) return std::unexpected(std::move(gfx.error()));
    session->gfx_ = std::move(*gfx);
    auto renderer = zuv_render::Renderer::create(*session->gfx_);
    if (!renderer) return std::unexpected(std::move(renderer.error()));
    session->renderer_ = std::move(*renderer);
    return session;
}

GpuSession::~GpuSession() {
    if (!gfx_) return;
    // The GPU may still be using what is destroyed below, so the device has to be idle first.
    gfx_->wait_idle();
    if (renderer_) renderer_->destroy(*gfx_);
    renderer_.reset();
    for (auto& p : presentations_) {
        // Vulkan requires a surface's swapchain to be destroyed before the surface itself.
        p->swapchain.destroy(*gfx_);
        gfx_->destroy_surface(p->surface);
        // The window may outlive the session, so its back pointer must not be left dangling. The
        // window itself must still exist at this point.
        p->window->gpu_ = nullptr;
    }
    presentations_.clear();
    // Last, because every release above goes through the context.
    gfx_.reset();
}

zuv_base::Result<void> GpuSession::attach(Window& window, bool vsync) {
    if (window.gpu_) zuv_base::fatal("window {} is already presented by a session", window.id());
    auto surface = gfx_->create_surface({window.sdl()});
    if (!surface) return std::unexpected(std::move(surface.error()));
    int pixel_w = 0, pixel_h = 0;
    // The drawable size is in pixels and can differ from the window size: an 800 by 600 window at
    // scale 2 gives 1600 by 1200.
    SDL_Vulkan_GetDrawableSize(window.sdl(), &pixel_w, &pixel_h);
    auto swapchain =
        zuv_graphics::Swapchain::create(*gfx_, *surface, static_cast<std::uint32_t>(pixel_w),
                                        static_cast<std::uint32_t>(pixel_h), vsync, false);
    if (!swapchain) {
        // No Presentation holds the surface yet, so the destructor would not release it.
        gfx_->destroy_surface(*surface);
        return std::unexpected(std::move(swapchain.error()));
    }
    // Allocated on its own so that the pointer a WindowFrame holds stays valid when the vector
    // grows.
    auto presentation = std::make_unique<Presentation>();
    presentation->window = &window;
    presentation->surface = *surface;
    presentation->swapchain = std::move(*swapchain);
    presentations_.push_back(std::move(presentation));
    // Set once nothing can fail any more, so a failed attach leaves the window free for another
    // attempt.
    window.gpu_ = this;
    return {};
}

void GpuSession::detach(Window& window) {
    auto it = std::find_if(presentations_.begin(), presentations_.end(),
                           [&](const auto& p) { return p->window == &window; });
    // Detaching a window that this session does not present is a no-op.
    if (it == presentations_.end()) return;
    gfx_->wait_idle();
    (*it)->swapchain.destroy(*gfx_);
    gfx_->destroy_surface((*it)->surface);
    presentations_.erase(it);
    window.gpu_ = nullptr;
}

GpuSession::Presentation* GpuSession::presentation_of(const Window& window) {
    for (auto& p : presentations_) {
        if (p->window == &window) return p.get();
    }
    return nullptr;
}

void GpuSession::resized(Window& window) {
    Presentation* p = presentation_of(window);
    if (!p) return;
    int pixel_w = 0, pixel_h = 0;
    SDL_Vulkan_GetDrawableSize(window.sdl(), &pixel_w, &pixel_h);
    p->swapchain.request_resize(static_cast<std::uint32_t>(pixel_w),
                                static_cast<std::uint32_t>(pixel_h));
}

void GpuSession::prepare(zuv_ecs::World& world) {
    renderer_->prepare_frame(*gfx_, world);
}

void GpuSession::refuse_nested_frame() const {
    if (frame_open_) zuv_base::fatal("a frame was begun while another frame is being recorded");
}

zuv_base::Result<void> GpuSession::wait_for_older_frames(std::uint64_t number) {
    for (auto& p : presentations_) {
        // Entry i of numbers belongs to entry i of the swapchain's frames.
        for (std::size_t i = 0; i < p->numbers.size(); ++i) {
            zuv_graphics::Swapchain::FrameSync& sync = p->swapchain.frames[i];
            // For number 7, a frame numbered 5 is waited for (5 + 2 is not above 7) and one
            // numbered 6 is skipped. Adding 2 on the left avoids the unsigned wrap that number - 2
            // would have at number 1.
            if (!sync.armed || p->numbers[i] == 0 || p->numbers[i] + 2 > number) continue;
            // Waits without a practical time limit; Vulkan's error codes are the negative ones.
            if (VkResult r =
                    gfx_->vk.WaitForFences(gfx_->device, 1, &sync.in_flight, VK_TRUE, UINT64_MAX);
                r < 0) {
                return zuv_graphics::vk_fail(r);
            }
            // The fence has signalled, so the releases queued under this ticket can go ahead.
            if (sync.ticket != 0) gfx_->frame_finished(sync.ticket);
        }
    }
    return {};
}

zuv_base::Result<std::optional<GpuSession::WindowFrame>> GpuSession::begin_window_frame(
    Window& window, std::uint64_t number) {
    Presentation* p = presentation_of(window);
    if (!p) zuv_base::fatal("window {} is drawn but no session presents to it", window.id());
    // Refused before the wait and the acquire, so a nested begin takes no image from the
    // swapchain.
    refuse_nested_frame();
    if (auto waited = wait_for_older_frames(number); !waited)
        return std::unexpected(std::move(waited.error()));
    auto image = p->swapchain.acquire_next_image(*gfx_);
    if (!image) return std::unexpected(std::move(image.error()));
    // frame_open_ is still false here, so the next window can begin its frame although this one
    // has no image.
    if (!*image) return std::nullopt;
    frame_open_ = true;
    // Remembered so that wait_for_older_frames can tell when this slot's work is two numbers old.
    p->numbers.at((*image)->frame_index) = number;
    return WindowFrame{p, **image};
}

zuv_base::Result<void> GpuSession::present(const WindowFrame& frame) {
    // Cleared before the submission, so a failed one does not make the next begin a fatal error.
    frame_open_ = false;
    return frame.presentation->swapchain.submit_and_present(*gfx_, frame.image);
}

void GpuSession::abandon_window_frame() {
    frame_open_ = false;
    // submit_and_present does not run for this frame, so the context's frame is ended directly.
    gfx_->end_frame();
}

void GpuSession::begin_headless_frame() {
    refuse_nested_frame();
    frame_open_ = true;
}

void GpuSession::end_headless_frame() {
    frame_open_ = false;
}

void GpuSession::release_finished() {
    for (auto& p : presentations_) {
        for (const zuv_graphics::Swapchain::FrameSync& sync : p->swapchain.frames) {
            // The sync records are only read here, so a finished frame is reported again on later
            // turns until its slot changes.
            if (!sync.armed || sync.ticket == 0) continue;
            // A status query does not block; a frame still running is looked at again on a later
            // turn.
            if (gfx_->vk.GetFenceStatus(gfx_->device, sync.in_flight) == VK_SUCCESS)
                gfx_->frame_finished(sync.ticket);
        }
    }
}

}  // namespace zuv_shell
