/*
 * Picks out one painted frame by counting and writes its pixels to the requested file once.
 */
#include "zuv_editor_app/screenshot.hpp"

#include "zuv_shell/screenshot.hpp"

namespace zuv_editor {

bool StartupScreenshot::count_painted_frame() {
    ++painted_;
    // Equality, not `>=`, so later frames don't ask for another copy.
    return path_ && painted_ == due_at_;
}

zuv_base::Result<std::filesystem::path> StartupScreenshot::write(
    const zuv_render::FramePixels& pixels) {
    if (!path_) return zuv_base::fail("the screenshot was written already");
    // Taken before writing, so a failed write isn't retried either.
    std::filesystem::path path = std::move(*path_);
    path_.reset();
    auto written =
        zuv_shell::write_screenshot(path, pixels.extent.width, pixels.extent.height, pixels.rgba);
    if (!written) return std::unexpected(std::move(written.error()));
    return path;
}

}  // namespace zuv_editor
