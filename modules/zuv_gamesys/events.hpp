#pragma once
// The debug drawings made by scripts, kept by the world as a resource and
// trimmed by `debug_draw_expire`. This frame's scene events are
// `scenes::SceneEvents` (scene_requests.hpp).

#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_gamesys {

// One debug line in world space; it stays while `expires_at` (seconds on the
// clock of `Time::elapsed`) is not earlier than the current elapsed time.
struct DebugLine {
    zuv_base::Vec3 from;
    zuv_base::Vec3 to;
    zuv_base::Vec3 color{1, 1, 1};  // red, green, blue
    double expires_at = 0.0;
    bool operator==(const DebugLine&) const = default;
};

struct DebugDraw {
    std::vector<DebugLine> lines;
};
ZUV_TYPE_NAME(DebugDraw, "zuv_gamesys::DebugDraw")

}  // namespace zuv_gamesys
