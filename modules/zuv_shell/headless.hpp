#pragma once
// A program's frames without a window: a headless GPU session drawing into
// one offscreen image through the frame loop, with a fixed step, and the
// last frame's pixels read back (screenshots, tests).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_render/view.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/gpu_session.hpp"

namespace zuv_shell {

class HeadlessSession {
  public:
    // The step every headless frame advances the program by, in seconds.
    static constexpr float kStep = 1.0f / 60.0f;

    // The context, the renderer and an sRGB RGBA8 image of width x height;
    // their own errors come back unchanged.
    static zuv_base::Result<std::unique_ptr<HeadlessSession>> create(std::string_view app_name,
                                                                     std::uint32_t width,
                                                                     std::uint32_t height);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // One frame of the loop with the step kStep, submitted and finished on
    // return; an error names the frame ("drawing frame 3").
    zuv_base::Result<void> frame(FrameProgram& program);
    // The last frame's pixels, RGBA8, top row first.
    zuv_base::Result<std::vector<std::uint8_t>> pixels() const;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const zuv_graphics::Gfx& gfx() const { return gpu_->gfx(); }
    const GpuSession& gpu() const { return *gpu_; }

  private:
    HeadlessSession(std::unique_ptr<GpuSession> gpu, zuv_render::OffscreenTarget target,
                    std::uint32_t width, std::uint32_t height);

    std::unique_ptr<GpuSession> gpu_;
    // Released before the session, after the device finished with it.
    zuv_render::OffscreenTarget target_;
    FrameLoop loop_;
    std::uint32_t width_, height_;
};

}  // namespace zuv_shell
