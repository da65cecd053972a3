#pragma once
// Resources of the scene runtime that the per-frame housekeeping systems
// maintain: this frame's scene events and the debug drawings made by scripts.
// Both are plain values; the world owns them and hands out borrows.

#include <optional>
#include <string>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_gamesys {

// One scene event: a name and, for events that carry one, a second text
// (the scene-switching system reports "scene_loaded" with the scene path,
// scripts emit custom events with an optional payload).
struct SceneEvent {
    std::string name;
    std::optional<std::string> detail;
    bool operator==(const SceneEvent&) const = default;
};

// The events reported during the current frame. Emptied at the start of the
// next running frame, so every system of a frame sees the same list.
struct SceneEvents {
    std::vector<SceneEvent> events;
};
ZUV_TYPE_NAME(SceneEvents, "zuv_gamesys::SceneEvents")

// One debug drawing: a coloured line segment in world space that stays on
// screen until `expires_at` (seconds on the clock of `Time::elapsed`).
struct DebugDrawing {
    zuv_base::Vec3 from;
    zuv_base::Vec3 to;
    zuv_base::Vec4 color{1, 1, 1, 1};
    double expires_at = 0.0;
    bool operator==(const DebugDrawing&) const = default;
};

struct DebugDraw {
    std::vector<DebugDrawing> drawings;
};
ZUV_TYPE_NAME(DebugDraw, "zuv_gamesys::DebugDraw")

}  // namespace zuv_gamesys
