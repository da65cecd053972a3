#pragma once
// Bookkeeping of a feature run by two systems, one scheduled in play and one
// in the editor's preview, that must not both step in one frame and must
// start from fresh states when the mode changes (states made in play are not
// the preview's, and the other way round). The feature's resource derives
// from this record.

#include <optional>

#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"

namespace zuv_core {

struct PlayPreviewFlags {
    bool play_ran = false;          // the play system ran this frame
    bool last_run_in_play = false;  // the states were made by the play system

    // The play system's turn: whether the preview's states must go first.
    bool enter_play() {
        const bool clear = !last_run_in_play;
        play_ran = true;
        last_run_in_play = true;
        return clear;
    }
    // The preview system's turn: none when the play system already ran this
    // frame (the preview skips it), else whether play's states must go first.
    std::optional<bool> enter_preview() {
        if (play_ran) {
            play_ran = false;
            return std::nullopt;
        }
        const bool clear = last_run_in_play;
        last_run_in_play = false;
        return clear;
    }
    bool operator==(const PlayPreviewFlags&) const = default;
};

// The two systems of such a feature, over its flags resource `Flags`, the
// per-entity state component `State` it drops on a mode change, and its
// step function. The play step takes the scaled frame time, the preview the
// raw one; the preview does nothing in a frame the play system ran in.
template <typename Flags, typename State, void (*Step)(zuv_ecs::World&, float)>
void run_play_step(App& app) {
    zuv_ecs::World& world = app.world;
    bool clear = false;
    if (auto flags = world.get_resource_mut<Flags>()) clear = flags->enter_play();
    if (clear) {
        for (zuv_ecs::Entity e : world.query<State>()) world.remove<State>(e);
    }
    Step(world, world.resource<Time>()->delta);
}

template <typename Flags, typename State, void (*Step)(zuv_ecs::World&, float)>
void run_preview_step(App& app) {
    zuv_ecs::World& world = app.world;
    std::optional<bool> clear;
    if (auto flags = world.get_resource_mut<Flags>()) clear = flags->enter_preview();
    if (!clear) return;
    if (*clear) {
        for (zuv_ecs::Entity e : world.query<State>()) world.remove<State>(e);
    }
    Step(world, world.resource<Time>()->raw_delta);
}

}  // namespace zuv_core
