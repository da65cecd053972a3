/*
 * Measures the GPU time of a frame's views and keeps the newest result, never waiting for the
 * device. On the first view of a new frame index, begin_view tries to read back both halves, then
 * resets the one it is about to reuse and writes its start stamp; end_view adds an end stamp to
 * that half. The time runs from the start to the last end stamp, so begin_view must come before
 * end_view for each view.
 */
#include "zuv_render/frame_timer.hpp"

#include <vector>

#include "zuv_base/log.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_render/renderer.hpp"

namespace zuv_render {

namespace {

constexpr std::uint32_t kQueriesPerHalf = 1 + kMaxTimedViews;  // the start, then the ends

}  // namespace

// Out of line: a translation unit that sees SDL's Vulkan header first has
// an integer VK_NULL_HANDLE, which the handle's move cannot take.
FrameTimer::FrameTimer(const Gfx& gfx, zuv_graphics::QueryPool pool, std::uint64_t mask)
    : gfx_(gfx), pool_(std::move(pool)), mask_(mask) {}

std::unique_ptr<FrameTimer> FrameTimer::create(const Gfx& gfx) {
    if (gfx.timestamp_period <= 0.0f) return nullptr;
    std::uint32_t count = 0;
    gfx.vki.GetPhysicalDeviceQueueFamilyProperties(gfx.physical_device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    gfx.vki.GetPhysicalDeviceQueueFamilyProperties(gfx.physical_device, &count, families.data());
    if (gfx.queue_family >= families.size()) return nullptr;
    const std::uint32_t bits = families[gfx.queue_family].timestampValidBits;
    if (bits == 0) return nullptr;
    auto qpi =
        zuv_graphics::vk_struct<VkQueryPoolCreateInfo>(VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO);
    qpi.queryType = VK_QUERY_TYPE_TIMESTAMP;
    qpi.queryCount = 2 * kQueriesPerHalf;
    auto pool = zuv_graphics::make_query_pool(gfx, qpi);
    if (!pool) {
        zuv_base::log_error(kRenderLogTarget, "frame timestamps: {}", pool.error().text());
        return nullptr;
    }
    // Shifting a 64-bit value by 64 is undefined, so a full-width counter gets its mask directly;
    // 36 valid bits give 2^36 - 1.
    const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    return std::unique_ptr<FrameTimer>(new FrameTimer(gfx, std::move(*pool), mask));
}

void FrameTimer::collect(std::uint32_t half, bool last) {
    Half& h = halves_[half];
    if (!h.pending || h.ends == 0) {
        if (last) h.pending = false;
        return;
    }
    std::array<std::uint64_t, kQueriesPerHalf> stamps{};
    const bool back = zuv_graphics::read_queries(gfx_, pool_.get(), half * kQueriesPerHalf,
                                                 std::span(stamps).first(1 + h.ends));
    if (back || last) h.pending = false;
    // An older frame's result never replaces a newer one already reported.
    if (!back || (last_ms_ && h.frame < last_frame_)) return;
    // The mask keeps the difference right across a counter wrap: with 8 valid bits, a start of 250
    // and an end of 4 give 10 ticks.
    const std::uint64_t ticks = (stamps[h.ends] - stamps[0]) & mask_;
    // The period is in nanoseconds per tick, so dividing by 1e6 gives milliseconds.
    last_ms_ = double(ticks) * double(gfx_.timestamp_period) / 1.0e6;
    last_frame_ = h.frame;
}

void FrameTimer::begin_view(VkCommandBuffer cmd, std::uint64_t frame_index) {
    if (frame_ == frame_index) return;
    frame_ = frame_index;
    const auto half = static_cast<std::uint32_t>(frame_index & 1);
    // The older half first, so that the newer one's time wins.
    collect(half, true);
    collect(half ^ 1u, false);
    // Frame 7 uses half 1: its start goes to query 16 and its first end to 17.
    const std::uint32_t first = half * kQueriesPerHalf;
    gfx_.vk.CmdResetQueryPool(cmd, pool_.get(), first, kQueriesPerHalf);
    gfx_.vk.CmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, pool_.get(), first);
    halves_[half] = {frame_index, 0, true};
}

void FrameTimer::end_view(VkCommandBuffer cmd) {
    if (!frame_) return;
    Half& h = halves_[*frame_ & 1];
    if (h.ends >= kMaxTimedViews) return;
    // Counted before the query is chosen, because the half's slot 0 holds the start.
    ++h.ends;
    const std::uint32_t query = static_cast<std::uint32_t>(*frame_ & 1) * kQueriesPerHalf + h.ends;
    gfx_.vk.CmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool_.get(), query);
}

}  // namespace zuv_render
