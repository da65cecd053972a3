#pragma once
// The cinematics module ("cinematics", after "gamesys"): inserts
// CinematicsState and registers, in this order, "cinematics" (PostUpdate,
// pausable), "cinematics_restore" (PreUpdate, pausable) and
// "cinematics_stop" (Last, runs while paused).

#include <array>
#include <string_view>

namespace zuv_core {
class App;
}
namespace zuv_ecs {
class World;
}

namespace zuv_cinematics {

void install(zuv_core::App& app);

// Settles the gate before Update and puts back the shot camera's transform
// from before the last frame's camera effects, so the game's systems see a
// clean camera.
void cinematics_restore(zuv_core::App& app);

// At the end of a frame in which "cinematics" did not run (a paused world),
// resets everything: the running cinematic is dropped without restoring its
// cameras or sending events, the gate is read again and autoplay happens
// again on the next run; the overlay and the shared status are cleared.
void cinematics_stop(zuv_core::App& app);

// What cinematics_stop does in such a frame, at once: the end of play and
// the reset before another scene (whose cameras the running cinematic
// cannot use).
void reset_cinematics(zuv_ecs::World& world);

struct CinematicsModule {
    static constexpr std::string_view name = "cinematics";
    static constexpr std::array<std::string_view, 1> prerequisites{"gamesys"};
    static void install(zuv_core::App& app) { zuv_cinematics::install(app); }
};

}  // namespace zuv_cinematics
