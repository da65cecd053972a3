#pragma once
// The cinematics runtime: the "cinematics" system (PostUpdate, pausable)
// plays one cinematic at a time shot by shot, making the current shot's
// camera the world's only active camera. Each frame it takes play, stop and
// skip requests (from CinematicRequests and the "PlayCinematic" and
// "StopCinematic" game events), times and eases the shots, and publishes the
// overlay (CinematicOverlay), the status (CinematicRequests) and the events
// "CinematicStarted" and "CinematicFinished".
//
// CinematicsState leaves the world for the whole system, so everything it
// calls may borrow any resource or component.

#include <optional>
#include <string>
#include <string_view>

#include "zuv_cinematics/records.hpp"

namespace zuv_core {
class App;
}

namespace zuv_cinematics {

void cinematics(zuv_core::App& app);

// Starts the named cinematic, finishing a running one first (even when the
// start then fails). None on success, else the message for the Console.
std::optional<std::string> start_cinematic(World& world, CinematicsState& state,
                                           std::string_view name);
// Makes shot `index` current: blends from the pose the last shot left,
// resets its camera and path, and activates its camera alone.
void enter_shot(World& world, RunningCinematic& running, std::uint64_t index);
// Restores the cameras, sends "CinematicFinished", then fades out (with
// `fade` and a fade-out time) or clears the overlay.
void finish_cinematic(World& world, CinematicsState& state, bool fade);

void emit_event(World& world, std::string_view name, std::string_view payload);
// A warning line with source "cinematics"; dropped without a Console.
void warn(World& world, std::string_view message);

}  // namespace zuv_cinematics
