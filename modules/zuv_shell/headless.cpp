/*
 * Strings a GPU session, an offscreen image and a frame loop into one object that draws without a
 * window. Creation stops at the first part that fails, frames then run through the loop into the
 * single image, and reading back copies whatever that image holds.
 */
#include "zuv_shell/headless.hpp"

namespace zuv_shell {

zuv_base::Result<std::unique_ptr<HeadlessSession>> HeadlessSession::create(
    std::string_view app_name, std::uint32_t width, std::uint32_t height) {
    auto gpu = GpuSession::create(std::nullopt, app_name);
    if (!gpu) return std::unexpected(std::move(gpu.error()));
    auto target = zuv_render::create_offscreen_target((*gpu)->gfx(), width, height);
    if (!target) return std::unexpected(std::move(target.error()));
    return std::unique_ptr<HeadlessSession>(
        new HeadlessSession(std::move(*gpu), std::move(*target), width, height));
}

// The loop is built from references to the session and the target, so both members must stay
// declared before it.
HeadlessSession::HeadlessSession(std::unique_ptr<GpuSession> gpu,
                                 zuv_render::OffscreenTarget target, std::uint32_t width,
                                 std::uint32_t height)
    : gpu_(std::move(gpu)),
      target_(std::move(target)),
      loop_(*gpu_, target_),
      width_(width),
      height_(height) {}

// Waiting comes first because submitted work may still use the image; the session itself goes
// later, with the members.
HeadlessSession::~HeadlessSession() {
    gpu_->gfx().wait_idle();
    zuv_render::destroy_offscreen_target(gpu_->gfx(), target_);
}

zuv_base::Result<void> HeadlessSession::frame(FrameProgram& program) {
    auto ran = loop_.run_frame(program, kStep);
    if (!ran) {
        return std::unexpected(
            std::move(ran.error()).with_context("drawing frame {}", loop_.frame_number()));
    }
    return {};
}

zuv_base::Result<std::vector<std::uint8_t>> HeadlessSession::pixels() const {
    return zuv_render::read_back_rgba8(gpu_->gfx(), target_.image);
}

}  // namespace zuv_shell
