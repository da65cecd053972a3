/*
 * Registers the cinematics systems and manages their state across frames and runs. Early in a
 * frame the restore system settles the gate and undoes the camera motion written before, so that
 * other systems see the unshaken transform. In the last stage the stop system watches a per-frame
 * flag and resets everything once a frame passes without it.
 */
#include "zuv_cinematics/module.hpp"

#include "zuv_cinematics/gate.hpp"
#include "zuv_cinematics/records.hpp"
#include "zuv_cinematics/runtime.hpp"
#include "zuv_core/app.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace zuv_cinematics {

void install(zuv_core::App& app) {
    using zuv_core::Stage;
    app.world.insert_resource(CinematicsState{});
    zuv_gamesys::scene_file::reads_extra_key(app.world, "cinematic", kDirectorKeys);
    zuv_gamesys::scene_file::reads_extra_key(app.world, "cinematic_shot", kShotKeys);
    app.stage_systems(Stage::PostUpdate).push_back({"cinematics", cinematics, true});
    app.stage_systems(Stage::PreUpdate).push_back({"cinematics_restore", cinematics_restore, true});
    app.stage_systems(Stage::Last).push_back({"cinematics_stop", cinematics_stop, false});
}

void cinematics_restore(zuv_core::App& app) {
    World& world = app.world;
    // Lent out for the run and put back however it ends, a failure included.
    auto state = world.hold<CinematicsState>();
    if (!state) return;
    check_gate(world, *state);
    if (state->running && state->running->restore) {
        const auto& [camera, transform] = *state->running->restore;
        if (auto current = world.get_mut<zuv_scene::Transform>(camera)) *current = transform;
    }
}

void cinematics_stop(zuv_core::App& app) {
    World& world = app.world;
    {
        // The inner scope drops this mutable handle before reset_cinematics takes its own.
        auto state = world.get_resource_mut<CinematicsState>();
        if (!state) return;
        // Consumes the flag: it has to be set again before the next Last stage, or that stage goes
        // on to the reset.
        if (state->ran_this_frame) {
            state->ran_this_frame = false;
            return;
        }
        // Unchecked means the reset is already done, so idle frames do not repeat it and wipe the
        // shared requests.
        if (state->gate == Gate::Unchecked) return;
    }
    reset_cinematics(world);
}

void reset_cinematics(World& world) {
    if (auto state = world.get_resource_mut<CinematicsState>()) {
        state->running.reset();
        state->autoplay_done = false;
        state->gate = Gate::Unchecked;
        state->ran_this_frame = false;
    }
    if (auto overlay = world.get_resource_mut<zuv_gamesys::CinematicOverlay>())
        *overlay = zuv_gamesys::CinematicOverlay{};
    if (auto shared = world.get_resource_mut<zuv_gamesys::CinematicRequests>()) {
        shared->requests.clear();
        shared->playing.reset();
        shared->shot = 0;
        shared->elapsed = 0.0f;
        shared->available = false;
    }
}

}  // namespace zuv_cinematics
