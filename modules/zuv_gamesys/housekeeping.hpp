#pragma once
// The two per-frame housekeeping systems of the scene runtime's resources.
// Both belong in stage First, pausable, clear_scene_events before
// debug_draw_expire, so that whatever later stages add in a frame stays for
// the rest of that frame; the scene runtime's module registers them.

namespace zuv_core {
class App;
}

namespace zuv_gamesys {

// Empties SceneEvents (keeping the list's storage); nothing when the resource
// is absent.
void clear_scene_events(zuv_core::App& app);

// Drops the debug drawings whose expiry time lies before Time's elapsed clock
// (a drawing expiring exactly now survives this frame; a NaN expiry never
// survives); kept drawings keep their order. Nothing when DebugDraw is
// absent; Time is required.
void debug_draw_expire(zuv_core::App& app);

}  // namespace zuv_gamesys
