#pragma once
// The GPU time of a frame's views, from timestamp queries: the first view
// of a frame writes a start timestamp and every view an end one, into the
// half of a query pool that the frame index's parity picks. A half is read
// back when its frame index comes round again, or earlier when its results
// are already there; reading never waits, so a frame whose results are not
// back yet is simply not reported. The views of one frame must be submitted
// in the order they were recorded.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"

namespace zuv_render {

using zuv_graphics::Gfx;

// Views of one frame past this many are not timed (the last timed one ends
// the frame's time).
inline constexpr std::uint32_t kMaxTimedViews = 15;

class FrameTimer {
  public:
    // None when the queue family writes no timestamps or the pool cannot be
    // made (logged).
    static std::unique_ptr<FrameTimer> create(const Gfx& gfx);

    // Recorded at the start and at the end of every view, outside rendering.
    void begin_view(VkCommandBuffer cmd, std::uint64_t frame_index);
    void end_view(VkCommandBuffer cmd);

    // The time of the newest frame whose timestamps came back.
    std::optional<double> last_frame_ms() const { return last_ms_; }

  private:
    struct Half {
        std::uint64_t frame = 0;
        std::uint32_t ends = 0;  // end timestamps written
        bool pending = false;    // written and not read back yet
    };
    FrameTimer(const Gfx& gfx, zuv_graphics::QueryPool pool, std::uint64_t mask);
    // Reads a half back if its results are there; `last` drops it either way.
    void collect(std::uint32_t half, bool last);

    const Gfx& gfx_;
    zuv_graphics::QueryPool pool_;
    std::uint64_t mask_ = 0;  // the queue's valid timestamp bits
    std::array<Half, 2> halves_{};
    std::optional<std::uint64_t> frame_;  // the frame index being recorded
    std::optional<double> last_ms_;
    std::uint64_t last_frame_ = 0;
};

}  // namespace zuv_render
