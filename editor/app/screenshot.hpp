#pragma once
// The start-up screenshot of --screenshot FILE --frames N: the whole window,
// interface included, copied from the swapchain image of painted frame
// max(N, 3) (so fonts and the first layout have settled), then written by
// the shell's writer; the editor exits once it is written.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "zuv_base/error.hpp"
#include "zuv_render/view.hpp"

namespace zuv_editor {

class StartupScreenshot {
  public:
    // The fewest painted frames before the capture.
    static constexpr std::uint32_t kMinimumFrames = 3;

    StartupScreenshot(std::optional<std::filesystem::path> path, std::uint32_t frames)
        : path_(std::move(path)), due_at_(frames < kMinimumFrames ? kMinimumFrames : frames) {}

    // A capture is still to come.
    bool pending() const { return path_.has_value(); }
    // Counts one painted frame; true when this frame is the one to copy.
    bool count_painted_frame();
    std::uint32_t painted_frames() const { return painted_; }

    // Writes the copied frame and takes the path: no second capture.
    zuv_base::Result<std::filesystem::path> write(const zuv_render::FramePixels& pixels);

  private:
    std::optional<std::filesystem::path> path_;
    std::uint32_t due_at_;
    std::uint32_t painted_ = 0;
};

}  // namespace zuv_editor
