/*
 * Plays the running cinematic frame by frame and hands the world's cameras back when it ends. Each
 * frame, run settles the gate, tries autoplay once, serves the requests, lets advance move time
 * and the shot camera on, and then publishes overlay and status. start_cinematic, enter_shot and
 * finish_cinematic share one RunningCinematic: the first records what the cameras were like, the
 * second switches shots, the third restores that record. An ended cinematic may stay in
 * state.running with fading_out set until the black has lifted.
 */
#include "zuv_cinematics/runtime.hpp"

#include <algorithm>

#include "zuv_cinematics/camera_motion.hpp"
#include "zuv_cinematics/gate.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_input/input.hpp"
#include "zuv_path/path.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_cinematics {

namespace {

using zuv_gamesys::CinematicOverlay;
using zuv_gamesys::CinematicRequest;
using zuv_gamesys::CinematicRequests;

// Seconds the letterbox takes to come in at the start and to leave after the end, whatever the
// fade lengths are.
constexpr float kLetterboxSeconds = 0.45f;

void set_overlay(World& world, const CinematicOverlay& overlay) {
    if (auto current = world.get_resource_mut<CinematicOverlay>()) *current = overlay;
}

// Each camera active exactly when it is `shot_camera`.
void activate_only(World& world, Entity shot_camera) {
    // Cameras outside the cinematic are switched off as well; finish_cinematic puts them back from
    // camera_activity.
    for (Entity entity : world.query<zuv_gamesys::Camera>()) {
        if (auto camera = world.get_mut<zuv_gamesys::Camera>(entity))
            camera->active = entity == shot_camera;
    }
}

// Play requests, then the queued "PlayCinematic" (with a text payload) and
// "StopCinematic" events, which leave the queue; other events stay in order.
std::vector<CinematicRequest> take_requests(World& world) {
    std::vector<CinematicRequest> requests;
    // The exchange empties the shared list, so no request is served twice. Events are appended
    // after these, so a Play request and a "StopCinematic" event in one frame end in a stop.
    if (auto shared = world.get_resource_mut<CinematicRequests>())
        requests = std::exchange(shared->requests, {});
    if (auto queue = world.get_resource_mut<zuv_gamesys::EventQueue>()) {
        std::vector<zuv_gamesys::GameEvent> kept;
        for (zuv_gamesys::GameEvent& event : queue->events) {
            // Null when there is no payload or it is not a string; a "PlayCinematic" event like
            // that is kept in the queue as an ordinary event.
            const std::string* text =
                event.payload ? std::get_if<std::string>(&event.payload->value) : nullptr;
            if (event.name == "PlayCinematic" && text) {
                requests.push_back({CinematicRequest::Play{*text}});
            } else if (event.name == "StopCinematic") {
                requests.push_back({CinematicRequest::Stop{}});
            } else {
                kept.push_back(std::move(event));
            }
        }
        queue->events = std::move(kept);
    }
    return requests;
}

bool skip_pressed(const World& world) {
    auto input = world.get_resource<zuv_input::Input>();
    if (!input) return false;
    for (std::string_view key : {"Escape", "Space", "Enter", "PadStart", "PadA"}) {
        if (input->was_pressed(key)) return true;
    }
    return false;
}

// One frame of the running cinematic; the overlay it shows.
CinematicOverlay advance(World& world, CinematicsState& state, float dt) {
    CinematicOverlay overlay;
    RunningCinematic& running = *state.running;
    // Ends the cinematic and gives the overlay for the same frame. It looks at state.running anew,
    // because finish_cinematic empties it and the reference taken above no longer names the same
    // object. When a fade-out follows, this frame is fully black with the letterbox still in,
    // which is where the fading branch takes over.
    auto end = [&](bool fade) {
        finish_cinematic(world, state, fade);
        if (state.running && state.running->fading_out) {
            overlay.fade = 1.0f;
            overlay.letterbox = state.running->letterbox ? 1.0f : 0.0f;
        }
        return overlay;
    };
    // Checked before anything else, so a despawned director also cuts a fade-out short.
    if (!world.is_alive(running.director)) return end(false);

    if (running.fading_out) {
        running.fade_time += dt;
        // The lower bound keeps a tiny fade_out from making the division blow up. With fade_out
        // 0.6 and fade_time 0.3, r is 0.5 and the black is half lifted.
        const float r = std::min(running.fade_time / std::max(running.fade_out, 0.001f), 1.0f);
        overlay.fade = 1.0f - smoothstep(r);
        overlay.letterbox =
            running.letterbox ? 1.0f - smoothstep(running.fade_time / kLetterboxSeconds) : 0.0f;
        // Destroys the object that running refers to, so nothing may use it after this line.
        if (r >= 1.0f) state.running.reset();
        return overlay;
    }

    running.shot_time += dt;
    running.elapsed += dt;
    const bool skipped = running.skippable && skip_pressed(world);
    // Adds up shot_length rather than the raw durations, so the total agrees with the time the
    // shots take in play: durations of 3 and 0 give 3.05.
    float total = 0.0f;
    for (const Shot& shot : running.shots) total += shot_length(shot.settings);
    if (skipped) return end(true);

    // At most one shot change happens in a frame, and enter_shot sets shot_time to 0, so time past
    // the end is not carried over. A 1 s shot in steps of 0.3 s ends at 1.2 s, and the next starts
    // at 0.
    if (running.shot_time >= shot_length(running.shots[running.shot_index].settings)) {
        if (running.shot_index + 1 < running.shots.size()) {
            enter_shot(world, running, running.shot_index + 1);
        } else if (running.loop) {
            // The letterbox and the fade-in are computed from elapsed, so both play again on each
            // loop.
            running.elapsed = 0.0f;
            enter_shot(world, running, 0);
        } else {
            return end(true);
        }
    }

    // Comes after a possible shot change, so that a newly entered camera is posed in the frame in
    // which it becomes active.
    update_shot_camera(world, running);

    overlay.caption = running.shots[running.shot_index].settings.caption;
    overlay.letterbox = running.letterbox ? smoothstep(running.elapsed / kLetterboxSeconds) : 0.0f;
    if (running.fade_in > 0.0f && running.elapsed < running.fade_in)
        overlay.fade = 1.0f - smoothstep(running.elapsed / running.fade_in);
    // With a total of 6 s, fade_out 0.6 and elapsed 5.7, left is 0.3 and the fade 0.5. In a
    // cinematic so short that both fades overlap, the darker one wins. A looping one never darkens
    // here, as it has no end to fade to.
    const float left = total - running.elapsed;
    if (!running.loop && running.fade_out > 0.0f && left < running.fade_out)
        overlay.fade = std::max(overlay.fade, smoothstep(1.0f - left / running.fade_out));
    return overlay;
}

void publish_status(World& world, const CinematicsState& state) {
    auto shared = world.get_resource_mut<CinematicRequests>();
    if (!shared) return;
    // A cinematic that is fading out no longer counts as playing, in line with
    // "CinematicFinished", which has been sent by then.
    if (state.running && !state.running->fading_out) {
        shared->playing = state.running->name;
        shared->shot = state.running->shot_index;
        shared->elapsed = state.running->elapsed;
    } else {
        shared->playing.reset();
        shared->shot = 0;
        shared->elapsed = 0.0f;
    }
}

void run(World& world, CinematicsState& state) {
    // Set before the gate is looked at, so a frame with the gate off also counts as run.
    state.ran_this_frame = true;
    check_gate(world, state);
    if (state.gate != Gate::On) {
        if (auto shared = world.get_resource_mut<CinematicRequests>()) {
            // Dropped rather than left to pile up while nothing will serve them. Queued game
            // events are not touched.
            shared->requests.clear();
            shared->playing.reset();
        }
        return;
    }
    const float dt = world.resource<zuv_core::Time>()->delta;

    if (!state.autoplay_done) {
        // Set before the search, so autoplay is tried once even when no director asks for it or
        // the start fails.
        state.autoplay_done = true;
        for (const DirectorEntry& director : find_directors(world)) {
            if (!director.play_on_start) continue;
            if (auto message = start_cinematic(world, state, director.name)) warn(world, *message);
            // Only the first director with play_on_start is tried; a failed start does not move on
            // to the next.
            break;
        }
    }

    // Served in order, so of several Play requests the last one that starts is left running.
    // Autoplay came earlier, so a Play request in the first frame replaces it.
    for (const CinematicRequest& request : take_requests(world)) {
        if (const auto* play = std::get_if<CinematicRequest::Play>(&request.value)) {
            if (auto message = start_cinematic(world, state, play->name)) warn(world, *message);
        } else if (std::holds_alternative<CinematicRequest::Stop>(request.value)) {
            if (state.running) finish_cinematic(world, state, false);
        } else if (state.running && !state.running->fading_out) {
            // What remains is a skip. It ends with the fade, and is ignored once the fade-out has
            // begun so that the fade does not start over.
            finish_cinematic(world, state, true);
        }
    }

    // A cinematic started above advances by this frame's dt already, so after its first frame
    // shot_time is dt and not 0.
    const CinematicOverlay overlay = state.running ? advance(world, state, dt) : CinematicOverlay{};
    set_overlay(world, overlay);
    publish_status(world, state);
    // Restoring, entering and posing cameras changed their local Transforms; this carries the
    // changes into the world transforms within the same frame.
    zuv_scene::propagate_transforms(world);
}

}  // namespace

void cinematics(zuv_core::App& app) {
    World& world = app.world;
    // Lent out for the run and put back however it ends, a failure included.
    auto state = world.hold<CinematicsState>();
    if (!state) return;
    run(world, *state);
}

std::optional<std::string> start_cinematic(World& world, CinematicsState& state,
                                           std::string_view name) {
    // Has to come before the snapshots below. Otherwise camera_activity would record the old
    // cinematic's camera as the active one, and the shots would capture Transforms it had changed.
    if (state.running) finish_cinematic(world, state, false);
    const std::vector<DirectorEntry> directors = find_directors(world);
    const DirectorEntry* director = find_director_by_name(directors, name);
    if (!director) return fmt::format("no cinematic named \"{}\" in this scene", name);
    std::vector<Shot> shots = build_shots(world, shot_cameras(world, director->entity));
    if (shots.empty())
        return fmt::format(
            "the cinematic \"{}\" has no shots: put cameras with a Cinematic Shot inside it", name);

    RunningCinematic running;
    // Taken before enter_shot, which switches off all cameras but one.
    for (Entity entity : world.query<zuv_gamesys::Camera>()) {
        if (auto camera = world.get<zuv_gamesys::Camera>(entity))
            running.camera_activity.emplace_back(entity, camera->active);
    }
    // Gives the first shot something to blend from. Without an active camera, blend_from stays
    // empty.
    if (const std::optional<Entity> game_camera = zuv_gamesys::find_active_camera(world)) {
        running.blend_from = world_pose(world, *game_camera);
        if (auto camera = world.get<zuv_gamesys::Camera>(*game_camera)) {
            if (const auto* perspective =
                    std::get_if<zuv_gamesys::PerspectiveProjection>(&camera->projection.value)) {
                running.blend_from_fov = perspective->fov_y;
                running.last_fov = perspective->fov_y;
            }
        }
    }
    running.director = director->entity;
    running.name = director->name;
    running.letterbox = director->letterbox;
    running.skippable = director->skippable;
    running.loop = director->loop;
    running.fade_in = director->fade_in;
    running.fade_out = director->fade_out;
    running.shots = std::move(shots);
    enter_shot(world, running, 0);
    state.running = std::move(running);
    emit_event(world, "CinematicStarted", name);
    return std::nullopt;
}

void enter_shot(World& world, RunningCinematic& running, std::uint64_t index) {
    // For index 0 blend_from is left as it is, which at the start is the game camera's pose set by
    // start_cinematic. For later shots this must run before shot_index and the Transform change,
    // since the fallback reads the pose of the camera being left.
    if (index != 0) {
        if (running.last_pose) {
            running.blend_from = running.last_pose;
        } else if (running.shot_index < running.shots.size()) {
            running.blend_from = world_pose(world, running.shots[running.shot_index].camera);
        } else {
            running.blend_from.reset();
        }
        running.blend_from_fov = running.last_fov;
    }
    running.shot_index = index;
    running.shot_time = 0.0f;
    // The index is not checked here: callers pass 0 with at least one shot, or a successor they
    // have compared with the size.
    const Shot& shot = running.shots[index];
    // A camera may have moved since the start or in an earlier loop, so each entry begins at the
    // captured base.
    if (auto transform = world.get_mut<zuv_scene::Transform>(shot.camera)) *transform = shot.base;
    if (shot.follows_path) {
        world.remove<zuv_path::PathState>(shot.camera);
        if (auto path = world.get_mut<zuv_gamesys::physics::PathFollow>(shot.camera))
            path->playing = true;
    }
    activate_only(world, shot.camera);
}

void finish_cinematic(World& world, CinematicsState& state, bool fade) {
    if (!state.running) return;
    // Moved out first, so state holds no cinematic unless the fade below puts it back.
    RunningCinematic running = std::move(*state.running);
    state.running.reset();
    for (const Shot& shot : running.shots) {
        if (!world.is_alive(shot.camera)) continue;
        if (auto transform = world.get_mut<zuv_scene::Transform>(shot.camera))
            *transform = shot.base;
        if (shot.has_perspective) {
            if (auto camera = world.get_mut<zuv_gamesys::Camera>(shot.camera)) {
                // The projection is looked up again, as it may have changed kind since
                // build_shots.
                if (auto* perspective =
                        std::get_if<zuv_gamesys::PerspectiveProjection>(&camera->projection.value))
                    perspective->fov_y = std::clamp(shot.base_fov, 1.0f, 179.0f);
            }
        }
        // Keeps a shot camera from travelling on along its path after the cinematic.
        if (auto path = world.get_mut<zuv_gamesys::physics::PathFollow>(shot.camera))
            path->playing = false;
        world.remove<zuv_path::PathState>(shot.camera);
    }
    for (const auto& [entity, active] : running.camera_activity) {
        if (auto camera = world.get_mut<zuv_gamesys::Camera>(entity)) camera->active = active;
    }
    // Sent when the cameras are back and before any fade-out, so the game resumes while the screen
    // is still black.
    emit_event(world, "CinematicFinished", running.name);
    if (fade && running.fade_out > 0.0f) {
        running.fading_out = true;
        running.fade_time = 0.0f;
        // The cameras belong to the game again. A Transform left here would be put back by
        // cinematics_restore over whatever the game does next.
        running.restore.reset();
        state.running = std::move(running);
    } else {
        set_overlay(world, CinematicOverlay{});
    }
}

void emit_event(World& world, std::string_view name, std::string_view payload) {
    if (auto queue = world.get_resource_mut<zuv_gamesys::EventQueue>())
        queue->push(
            {std::string(name), zuv_gamesys::ScriptValue{std::string(payload)}, std::nullopt});
}

void warn(World& world, std::string_view message) {
    if (auto console = world.get_resource_mut<zuv_core::Console>())
        console->push(zuv_core::ConsoleLevel::Warning, "cinematics", message);
}

}  // namespace zuv_cinematics
