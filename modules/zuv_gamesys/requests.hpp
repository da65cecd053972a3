#pragma once
// The shared request and status resources through which the runtime modules
// hand work to each other (script host, Diagram runtime, audio, cinematics,
// interface runtime, editor). The game-systems module inserts every one of
// them empty at installation; the producers append and the consumers drain.
// The records inside belong to the modules that fill and drain them: those
// modules extend the records here rather than defining their own.
//
// The scene requests and scene events live in scene_requests.hpp, the debug
// drawings in events.hpp.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_json/value.hpp"

namespace zuv_gamesys {

// Hash of an entity handle (index and generation), for maps keyed by entity.
struct EntityHash {
    std::size_t operator()(zuv_ecs::Entity e) const noexcept {
        const std::uint64_t word = (std::uint64_t{e.generation} << 32) | e.index;
        return std::hash<std::uint64_t>{}(word);
    }
};

// ---- Audio ------------------------------------------------------------

// One sound command. Scripts and Diagrams queue them; update_audio carries
// them out in the order queued, in stage Last of the same frame.
struct SoundCommand {
    // Start the entity's AudioSource (restarting it when it plays).
    struct Play {
        zuv_ecs::Entity entity;
        bool operator==(const Play&) const = default;
    };
    // Stop the entity's voice.
    struct Stop {
        zuv_ecs::Entity entity;
        bool operator==(const Stop&) const = default;
    };
    // A one-shot sound that belongs to no entity; `position` and the
    // distances count only when `spatial` is set.
    struct PlayClip {
        std::string clip;
        bool spatial = false;
        zuv_base::Vec3 position;
        float min_distance = 1.0f;
        float max_distance = 20.0f;
        float volume = 1.0f;
        float pitch = 1.0f;
        bool operator==(const PlayClip&) const = default;
    };
    // Stop every voice, the editor's preview and streamed sound included.
    struct StopAll {
        bool operator==(const StopAll&) const = default;
    };

    std::variant<Play, Stop, PlayClip, StopAll> value;
    bool operator==(const SoundCommand&) const = default;
};

// The queue of sound commands, oldest first. A push is never refused; only
// update_audio takes the list.
struct SoundCommands {
    std::vector<SoundCommand> commands;

    void push(SoundCommand command) { commands.push_back(std::move(command)); }
    // The whole list, leaving the queue empty.
    std::vector<SoundCommand> take() { return std::exchange(commands, {}); }
};
ZUV_TYPE_NAME(SoundCommands, "zuv_gamesys::SoundCommands")

// The entities whose sound was playing at the end of the audio system's last
// run; rebuilt by it every frame.
struct PlayingSounds {
    std::unordered_set<zuv_ecs::Entity, EntityHash> entities;
};
ZUV_TYPE_NAME(PlayingSounds, "zuv_gamesys::PlayingSounds")

// ---- Game events and script values ---------------------------------------

// A value that crosses between Diagrams, scripts and game events: an
// argument or result of a script call, or the payload of a game event.
// Alternatives: Bool, Int, Float, Text, Vector3, Color, Object.
struct ScriptValue {
    struct Object {
        // None: no object.
        std::optional<zuv_ecs::Entity> entity;
        bool operator==(const Object&) const = default;
    };
    std::variant<bool, std::int64_t, double, std::string, zuv_base::Vec3, zuv_base::Vec4, Object>
        value;
    bool operator==(const ScriptValue&) const = default;
};

// One pending game event. Producers (scripts, Diagrams, cinematics) only
// append; the Diagram runtime takes the whole queue once per frame.
struct GameEvent {
    std::string name;
    std::optional<ScriptValue> payload;
    // The object that sent it, when it came from one.
    std::optional<zuv_ecs::Entity> sender;
    bool operator==(const GameEvent&) const = default;
};

struct EventQueue {
    std::vector<GameEvent> events;

    void push(GameEvent event) { events.push_back(std::move(event)); }
};
ZUV_TYPE_NAME(EventQueue, "zuv_gamesys::EventQueue")

// ---- Diagrams and scripts -----------------------------------------------

// A call from a Diagram into the script of `target`.
struct ScriptCall {
    std::string function;
    std::vector<ScriptValue> args;
    // Chosen by the requester; the reply carries it back.
    std::uint64_t request_id = 0;
    zuv_ecs::Entity target;
    bool operator==(const ScriptCall&) const = default;
};

// The answer to one ScriptCall: what the function returned (none when it
// returned nothing that converts), or the error text of a failed call.
struct ScriptReply {
    std::uint64_t request_id = 0;
    std::expected<std::optional<ScriptValue>, std::string> outcome;
    bool operator==(const ScriptReply&) const = default;
};

struct ScriptCalls {
    // Taken by the script host every frame.
    std::vector<ScriptCall> requests;
    // Taken by the Diagram runtime every frame.
    std::vector<ScriptReply> replies;

    void push(ScriptCall call) { requests.push_back(std::move(call)); }
};
ZUV_TYPE_NAME(ScriptCalls, "zuv_gamesys::ScriptCalls")

// ---- Interfaces ---------------------------------------------------------

// A change of one property ("text", "color", "background") of an element.
struct InterfacePropertyChange {
    std::string property;
    std::string value;
    bool operator==(const InterfacePropertyChange&) const = default;
};

struct InterfaceRequests {
    // Element id -> shown; a later write replaces an earlier one.
    std::unordered_map<std::string, bool> visibility;
    // Element id -> property changes, in the order they were made.
    std::unordered_map<std::string, std::vector<InterfacePropertyChange>> changes;
};
ZUV_TYPE_NAME(InterfaceRequests, "zuv_gamesys::InterfaceRequests")

// ---- Cinematics ---------------------------------------------------------

struct CinematicRequest {
    struct Play {
        std::string name;
        bool operator==(const Play&) const = default;
    };
    struct Stop {
        bool operator==(const Stop&) const = default;
    };
    struct Skip {
        bool operator==(const Skip&) const = default;
    };

    std::variant<Play, Stop, Skip> value;
    bool operator==(const CinematicRequest&) const = default;
};

// The cinematics' requests and their published status: the editor and the
// script host push requests and read the status; the cinematics system
// takes the requests and keeps the status up to date each frame.
struct CinematicRequests {
    std::vector<CinematicRequest> requests;  // in arrival order
    // The cinematic playing (none while idle or fading out).
    std::optional<std::string> playing;
    std::uint64_t shot = 0;  // the current shot index; 0 while idle
    float elapsed = 0.0f;    // seconds into the running cinematic; 0 while idle
    // Whether the project enables the cinematics Circuit.
    bool available = false;
};
ZUV_TYPE_NAME(CinematicRequests, "zuv_gamesys::CinematicRequests")

// What the cinematics draw over the game: letterbox bars and a black fade,
// both 0 (none) to 1 (full), and a caption.
struct CinematicOverlay {
    std::string caption;
    float letterbox = 0.0f;
    float fade = 0.0f;
    bool operator==(const CinematicOverlay&) const = default;
};
ZUV_TYPE_NAME(CinematicOverlay, "zuv_gamesys::CinematicOverlay")

}  // namespace zuv_gamesys
