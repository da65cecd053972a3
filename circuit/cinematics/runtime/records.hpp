#pragma once
// Cinematic records. A cinematic is authored in the scene: an entity whose
// ExtraData holds a Director under "cinematic" is one, and the cameras in its
// subtree whose ExtraData holds ShotSettings under "cinematic_shot" are its
// shots, in pre-order. Neither is a registered component.
//
// This file also holds the runtime state the cinematics keep between frames
// (CinematicsState, RunningCinematic). The shared resources they answer
// through, CinematicRequests and CinematicOverlay, are in
// zuv_gamesys/requests.hpp.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_json/value.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_cinematics {

using zuv_base::Quat;
using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;

// Under "cinematic".
struct Director {
    std::string name;  // empty or blank: the entity's Name is used
    bool play_on_start = false;
    bool letterbox = true;
    bool skippable = true;
    float fade_in = 0.6f;   // seconds of fade from black at the start
    float fade_out = 0.6f;  // seconds of fade to black at the end, and back
    bool loop = false;
    bool operator==(const Director&) const = default;
};

// Under "cinematic_shot".
struct ShotSettings {
    float duration = 3.0f;           // seconds; never less than 0.05 in play
    std::string transition = "cut";  // "blend" (any case) eases in from the last camera
    float blend = 1.0f;              // seconds of the blend
    std::string look_at;             // the Name of an entity to face; blank for none
    float zoom_to = 0.0f;            // field of view reached at the end; 0 or less: none
    std::string caption;             // shown for the whole shot
    float shake = 0.0f;              // 0 or less: none
    bool operator==(const ShotSettings&) const = default;
};

// Records read from a JSON value: an object (unknown keys skipped, missing
// ones defaulted) or an array of the fields in order. A value of the wrong
// type anywhere makes the whole record unreadable (none).
// The keys of the `cinematic` and `cinematic_shot` objects, in field order.
inline constexpr std::array<std::string_view, 7> kDirectorKeys{
    "name", "play_on_start", "letterbox", "skippable", "fade_in", "fade_out", "loop"};
inline constexpr std::array<std::string_view, 7> kShotKeys{
    "duration", "transition", "blend", "look_at", "zoom_to", "caption", "shake"};

std::optional<Director> read_director(const zuv_json::Value& value);
std::optional<ShotSettings> read_shot_settings_value(const zuv_json::Value& value);

// One cinematic found in the scene.
struct DirectorEntry {
    Entity entity;
    std::string name;  // the effective name
    bool play_on_start = false;
    bool letterbox = true;
    bool skippable = true;
    float fade_in = 0.6f;
    float fade_out = 0.6f;
    bool loop = false;
};

// A camera's world position and rotation.
struct CameraPose {
    Vec3 position{};
    Quat rotation{};
    bool operator==(const CameraPose&) const = default;
};

// One shot, captured when its cinematic starts.
struct Shot {
    zuv_scene::Transform base;  // the camera's Transform then (identity without one)
    ShotSettings settings;
    bool has_perspective = false;
    float base_fov = 0.0f;  // with has_perspective
    Entity camera;
    bool follows_path = false;  // a PathFollow of more than one point
};

struct RunningCinematic {
    Entity director;
    std::string name;
    bool letterbox = true;
    bool skippable = true;
    bool loop = false;
    float fade_in = 0.6f;
    float fade_out = 0.6f;
    std::vector<Shot> shots;  // at least one
    // Every camera's `active` when the cinematic started, restored at its end.
    std::vector<std::pair<Entity, bool>> camera_activity;
    std::uint64_t shot_index = 0;
    float shot_time = 0.0f;
    float elapsed = 0.0f;  // since the start or the last loop back
    bool fading_out = false;
    float fade_time = 0.0f;
    std::optional<CameraPose> blend_from;
    std::optional<float> blend_from_fov;
    std::optional<CameraPose> last_pose;
    std::optional<float> last_fov;
    // The shot camera's Transform before the last frame's look-at, blend and
    // shake; put back by cinematics_restore.
    std::optional<std::pair<Entity, zuv_scene::Transform>> restore;
};

// Whether the project enables the cinematics Circuit; settled once a run.
enum class Gate : std::uint8_t { Unchecked, Off, On };

struct CinematicsState {
    Gate gate = Gate::Unchecked;
    bool autoplay_done = false;
    bool ran_this_frame = false;
    std::optional<RunningCinematic> running;
};
ZUV_TYPE_NAME(CinematicsState, "zuv_cinematics::CinematicsState")

// The entity's ShotSettings: none when it or an ancestor is inactive, it
// switches off "cinematic_shot", or holds no readable record.
std::optional<ShotSettings> read_shot_settings(const World& world, Entity entity);
// The same for a Director ("cinematic").
std::optional<Director> read_entity_director(const World& world, Entity entity);

// Every cinematic of the world, ascending by entity.
std::vector<DirectorEntry> find_directors(const World& world);
// The first entry whose effective name equals `name`, ASCII case ignored.
const DirectorEntry* find_director_by_name(const std::vector<DirectorEntry>& entries,
                                           std::string_view name);
// The Director's shot cameras in play order (its subtree in pre-order,
// itself excluded).
std::vector<Entity> shot_cameras(const World& world, Entity director);
std::vector<Shot> build_shots(const World& world, const std::vector<Entity>& cameras);

// A shot's length in play: its duration, never below 0.05 s (NaN too).
inline float shot_length(const ShotSettings& settings) {
    return settings.duration >= 0.05f ? settings.duration : 0.05f;
}

}  // namespace zuv_cinematics
