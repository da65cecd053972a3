#pragma once
// The frame clock, advanced once per frame by App::update.

#include <cstdint>

#include "zuv_base/type_name.hpp"

namespace zuv_core {

struct Time {
    // Sum of all scaled deltas: game time, standing still while paused.
    double elapsed = 0.0;
    // Number of App::update calls, paused frames included.
    std::uint64_t frame = 0;
    // This frame's scaled delta: 0 when the frame started paused.
    float delta = 0.0f;
    // This frame's wall-clock delta clamped to 0..0.25 s; keeps moving while
    // paused, for previews that run in edit mode.
    float raw_delta = 0.0f;
    float scale = 1.0f;
};
ZUV_TYPE_NAME(Time, "zuv_core::Time")

}  // namespace zuv_core
