#pragma once
// The GPU side of a program: the one Vulkan context, the scene renderer and
// the presentation (surface and swapchain) of every window attached.
//
// Frames are recorded only by FrameLoop, one target at a time: within one
// turn of the loop each window's frame is acquired, recorded, submitted and
// presented before the next window's is acquired. The context keeps a single
// release ticket counter and the frame being recorded owns the current
// ticket (every release queued meanwhile waits for its fence), so two frames
// must never be open at once; beginning one while another is recorded is a
// fatal error. The frames of one turn share the turn's frame number, so the
// renderer keeps their views in distinct uniform slots, and before a frame
// is recorded every frame two numbers older, of any window, has finished:
// the renderer reuses its per-frame uniforms every second number.
//
// Objects a frame may still use are dropped through gfx().retire or
// release_after_use. Their releases run once the frame's fence has
// signalled: at the loop's last step, or at the next acquire of the window.
//
// Teardown: the destructor waits for the device, then releases the
// renderer, every attached window's swapchain and surface, and the context,
// in that order. Detaching a window (when it closes first) waits too; no
// other step of the session waits for the whole device.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_graphics/display.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/swapchain.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/view.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_xui/runtime/frame.hpp"

namespace zuv_shell {

class FrameLoop;
class GpuSession;
class Window;

// A copy of one window frame's image, recorded into the frame
// (ViewFrame::record_read_back); its pixels can be had once the loop turn
// has presented the frame, before the window's swapchain is re-created.
class WindowReadBack {
  public:
    // Waits for the frame and gives its pixels, RGBA8 from the top row.
    zuv_base::Result<zuv_render::FramePixels> pixels() { return copy_.pixels(*swapchain_); }

  private:
    friend class ViewFrame;
    WindowReadBack(zuv_render::SwapchainReadBack copy, const zuv_graphics::Swapchain& swapchain)
        : copy_(std::move(copy)), swapchain_(&swapchain) {}
    zuv_render::SwapchainReadBack copy_;
    const zuv_graphics::Swapchain* swapchain_;
};

// One target being recorded in a frame: a window's swapchain image or the
// headless image, in COLOR_ATTACHMENT_OPTIMAL before and after every call.
// Made by the loop for the program's drawing steps of one frame only.
class ViewFrame {
  public:
    const zuv_render::ViewTarget& target() const { return target_; }
    // Width over height (1 for an empty target).
    float aspect() const;
    // The loop turn's number, shared by every target of the turn.
    std::uint64_t number() const { return number_; }

    // One view of the world's scene.
    zuv_base::Result<void> draw_view(const zuv_render::CameraView& view,
                                     const zuv_ecs::World& world);
    // One view of the world's scene into an image of the program's own (an
    // editor's scene view), recorded before this target's interface and left
    // sampled, so that the interface shows it in the same frame. The image
    // goes back to the attachment layout first when an earlier frame left it
    // sampled; it is left sampled also when the view fails.
    zuv_base::Result<void> draw_view(zuv_render::OffscreenTarget& into,
                                     const zuv_render::CameraView& view,
                                     const zuv_ecs::World& world);
    // The renderer the views are drawn with (its figures of the last view).
    const zuv_render::Renderer& renderer() const;
    // The target cleared to `color` (sRGB rgb, linear alpha), as a view
    // without a camera shows.
    void clear(zuv_base::Vec4 color);
    // An interface frame over what was drawn, in this target's own frame
    // slots (so several windows never share buffers); `registered` resolves
    // the frame's registered textures (a TextureRegistry's lookup()).
    zuv_base::Result<void> draw_interface(
        const zuv_xui::UiFrame& frame,
        const zuv_render::Renderer::RegisteredTextures& registered = {});
    // Draw data in the pass's own form (the editor's painter converts its
    // UI library's lists into it), in the same frame slots.
    zuv_base::Result<void> draw_interface(
        const zuv_render::UiDrawData& data,
        const zuv_render::Renderer::RegisteredTextures& registered = {});
    // A copy of the whole window image as drawn so far, for a screenshot:
    // recorded last, after the interface. The headless target has none
    // (its session reads its image itself).
    zuv_base::Result<WindowReadBack> record_read_back();

  private:
    friend class FrameLoop;
    ViewFrame(GpuSession& gpu, VkCommandBuffer cmd, const zuv_render::ViewTarget& target,
              std::uint64_t number, std::uint32_t slots)
        : gpu_(gpu), cmd_(cmd), target_(target), number_(number), slots_(slots) {}

    GpuSession& gpu_;
    VkCommandBuffer cmd_;
    zuv_render::ViewTarget target_;
    std::uint64_t number_;
    std::uint32_t slots_;  // the interface pass's window key of this target
    // A window frame's swapchain and image; none for the headless target.
    const zuv_graphics::Swapchain* swapchain_ = nullptr;
    const zuv_graphics::SwapchainFrame* image_ = nullptr;
};

class GpuSession {
  public:
    // A context for `display` (none: headless) and its renderer. Their own
    // errors come back unchanged.
    static zuv_base::Result<std::unique_ptr<GpuSession>> create(
        std::optional<zuv_graphics::DisplayHandle> display, std::string_view app_name);
    ~GpuSession();
    GpuSession(const GpuSession&) = delete;
    GpuSession& operator=(const GpuSession&) = delete;

    // Makes `window` a presentation target: its surface and a swapchain of
    // its drawable size. A window is attached to one session at most.
    zuv_base::Result<void> attach(Window& window, bool vsync);

    const zuv_graphics::Gfx& gfx() const { return *gfx_; }
    // What a texture registry beside the renderer is made with
    // (Renderer::texture_layout and texture_sampler).
    const zuv_render::Renderer& renderer() const { return *renderer_; }

  private:
    friend class FrameLoop;
    friend class ViewFrame;
    friend class Window;

    struct Presentation {
        Window* window = nullptr;
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        zuv_graphics::Swapchain swapchain;
        // The frame number last recorded in each of the swapchain's frames.
        std::array<std::uint64_t, 2> numbers{};
    };
    // An acquired swapchain image of one window, being recorded.
    struct WindowFrame {
        Presentation* presentation = nullptr;
        zuv_graphics::SwapchainFrame image;
    };

    GpuSession() = default;

    // ---- the loop's steps, in frame order ----
    // Renderer preparation from the world, once per frame.
    void prepare(zuv_ecs::World& world);
    // The image to record `number` into, or none this time (minimised, or
    // the swapchain is being re-created).
    zuv_base::Result<std::optional<WindowFrame>> begin_window_frame(Window& window,
                                                                    std::uint64_t number);
    zuv_base::Result<void> present(const WindowFrame& frame);
    // Ends a frame whose recording failed without submitting it; the
    // swapchain gets its image back at the next acquire.
    void abandon_window_frame();
    // The headless frame's bracket around its one-time submission.
    void begin_headless_frame();
    void end_headless_frame();
    // Releases whose frames' fences have signalled.
    void release_finished();

    // The window's drawable size changed: its swapchain is re-created at the
    // next acquire.
    void resized(Window& window);
    // The window goes first: its swapchain and surface go now.
    void detach(Window& window);

    Presentation* presentation_of(const Window& window);
    // Frames of any window recorded with `number - 2` or earlier have
    // finished once this returns.
    zuv_base::Result<void> wait_for_older_frames(std::uint64_t number);
    // Fatal while a frame is being recorded.
    void refuse_nested_frame() const;

    std::unique_ptr<zuv_graphics::Gfx> gfx_;
    std::unique_ptr<zuv_render::Renderer> renderer_;
    std::vector<std::unique_ptr<Presentation>> presentations_;
    bool frame_open_ = false;  // a target is being recorded
};

}  // namespace zuv_shell
