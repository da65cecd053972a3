#include "zuv_editor_core/move_gizmo.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zuv_editor {

namespace {

// IEEE total order of floats: -NaN < -inf < ... < -0 < +0 < ... < +inf < NaN.
bool total_less(float a, float b) {
    auto key = [](float f) {
        std::int32_t bits = std::bit_cast<std::int32_t>(f);
        return bits < 0 ? bits ^ std::numeric_limits<std::int32_t>::max() : bits;
    };
    return key(a) < key(b);
}

}  // namespace

float segment_distance(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length_sq = std::max(dx * dx + dy * dy, 0.000001f);
    const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length_sq, 0.0f, 1.0f);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

float polyline_distance(std::span<const HandlePoint> points, ScreenPoint p) {
    float best = std::numeric_limits<float>::infinity();
    if (points.size() < 2) return best;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float d =
            segment_distance(p, {points[i - 1].x, points[i - 1].y}, {points[i].x, points[i].y});
        best = std::fmin(best, d);
    }
    return best;
}

std::optional<AxisPick> pick_gizmo_axis(std::size_t axis_count, ScreenPoint pointer,
                                        const AxisPolyline& polyline) {
    for (std::size_t axis = 0; axis < axis_count; ++axis) {
        const float distance = polyline_distance(polyline(axis), pointer);
        if (distance <= kHandleReach) return AxisPick{axis, distance};
    }
    return std::nullopt;
}

HandlePick MoveGizmo::pick_nearest_handle(HandlePick best, std::span<const StraightHandle> straight,
                                          std::span<const RingHandle> rings, ScreenPoint cursor,
                                          const RingPolyline& ring_polyline) {
    constexpr float kStraightBonus = 2.0f;
    const auto score = [](const HandlePick& pick) {
        return pick.kind == HandlePick::Kind::Straight ? pick.distance - kStraightBonus
                                                       : pick.distance;
    };
    float best_score = score(best);
    const auto offer = [&](HandlePick candidate) {
        const float s = score(candidate);
        if (total_less(s, best_score)) {
            best = candidate;
            best_score = s;
        }
    };
    for (const StraightHandle& handle : straight) {
        const float d = segment_distance(cursor, handle.a, handle.b);
        if (d <= kHandleReach) offer({HandlePick::Kind::Straight, handle.id, d});
    }
    if (ring_polyline) {
        for (const RingHandle& ring : rings) {
            const float d = polyline_distance(ring_polyline(ring.axis), cursor);
            if (d <= kHandleReach) offer({HandlePick::Kind::Ring, ring.id, d});
        }
    }
    return best;
}

}  // namespace zuv_editor
