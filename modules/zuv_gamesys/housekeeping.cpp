#include "zuv_gamesys/housekeeping.hpp"

#include <algorithm>

#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/scene_requests.hpp"

namespace zuv_gamesys {

void clear_scene_events(zuv_core::App& app) {
    if (auto events = app.world.get_resource_mut<scenes::SceneEvents>()) {
        events->events.clear();
    }
}

void debug_draw_expire(zuv_core::App& app) {
    // Release Time before touching DebugDraw: holding both is not needed.
    const double now = app.world.resource<zuv_core::Time>()->elapsed;
    auto draw = app.world.get_resource_mut<DebugDraw>();
    if (!draw) {
        return;
    }
    // `!(expiry >= now)` also drops a NaN expiry.
    std::erase_if(draw->lines, [now](const DebugLine& d) { return !(d.expires_at >= now); });
}

}  // namespace zuv_gamesys
