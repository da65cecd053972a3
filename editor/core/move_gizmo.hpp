#pragma once
// The move gizmo's picks: which handle lies under the pointer. The handles'
// screen shapes come from the caller (the viewport's gizmo projects them);
// here they are only measured.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zuv_editor {

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One projected point of a handle's polyline; the flag (front-facing for
// rings) is not used by the picks.
struct HandlePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool front = true;
};

// A handle counts as under the pointer up to this many screen units away.
inline constexpr float kHandleReach = 9.0f;

// Distance from `p` to the segment a-b; a zero-length segment measures to
// its point.
float segment_distance(ScreenPoint p, ScreenPoint a, ScreenPoint b);
// The smallest segment distance of the polyline (NaN distances passed
// over); +infinity with fewer than two points.
float polyline_distance(std::span<const HandlePoint> points, ScreenPoint p);

// The screen polyline of the handle of one axis (index into the candidate
// list).
using AxisPolyline = std::function<std::vector<HandlePoint>(std::size_t axis)>;

struct AxisPick {
    std::size_t axis = 0;
    float distance = 0.0f;
};

// The first of `axis_count` axes, in order, whose handle lies within reach
// of the pointer, even when a later one is nearer; none when no axis does.
std::optional<AxisPick> pick_gizmo_axis(std::size_t axis_count, ScreenPoint pointer,
                                        const AxisPolyline& polyline);

struct StraightHandle {
    std::uint64_t id = 0;
    ScreenPoint a;
    ScreenPoint b;
};

struct RingHandle {
    std::uint64_t id = 0;
    std::uint8_t axis = 0;
};

struct HandlePick {
    enum class Kind : std::uint8_t { Straight, Ring };
    Kind kind = Kind::Straight;
    std::uint64_t id = 0;
    float distance = 0.0f;
    bool operator==(const HandlePick&) const = default;
};

struct MoveGizmo {
    // The ring of one axis as the gizmo projects it.
    using RingPolyline = std::function<std::vector<HandlePoint>(std::uint8_t axis)>;

    // Compares the best pick so far with the handles after it: straight
    // handles score their distance less 2, rings their distance; a handle
    // beyond reach is no candidate, and a candidate replaces the best only
    // with a strictly smaller score (IEEE total order), so on a tie the
    // earlier stays. So a straight handle wins over a ring up to 2 units
    // farther away.
    static HandlePick pick_nearest_handle(HandlePick best, std::span<const StraightHandle> straight,
                                          std::span<const RingHandle> rings, ScreenPoint cursor,
                                          const RingPolyline& ring_polyline);
};

}  // namespace zuv_editor
