#pragma once
// Work that host functions may not do while a script is running: destroying
// objects, switching scenes, and managing the running script's own timers
// and coroutines. A host function appends a HostRequest to its call's list
// (HostContext::requests); once the interpreter has returned, the script's
// record takes the script-local kinds (ScriptRecord::absorb_requests) and
// apply_requests carries out the rest on the world.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_x/value.hpp"

namespace zuv_script {

using zuv_ecs::Entity;
using zuv_ecs::World;

// A pending timer of one script: calls `method` on the script's instance
// (or the global function of a classless script) at `due`, on the clock of
// Time::elapsed; repeats every `interval` seconds when `repeating`.
struct ScriptTimer {
    bool repeating = false;
    double interval = 0.0;
    std::string method;
    std::vector<zuv_x::XValue> args;
    std::uint64_t id = 0;
    double due = 0.0;
};

// A coroutine asked for by Time.Start, started by the next script step.
struct CoroutineStart {
    std::string method;
    std::uint64_t id = 0;
    std::vector<zuv_x::XValue> args;
};

struct HostRequest {
    // Despawn the object with its whole subtree (skipped when already dead).
    struct Destroy {
        Entity entity;
    };
    // Load, add or unload a scene (zuv_gamesys::push_scene_event).
    struct Scene {
        zuv_gamesys::scenes::SceneRequest request;
    };
    // Time.After / Time.Every.
    struct Timer {
        ScriptTimer timer;
    };
    // Time.Cancel.
    struct CancelTimer {
        std::uint64_t id = 0;
    };
    // Time.Start.
    struct StartCoroutine {
        CoroutineStart start;
    };
    // Time.Stop.
    struct StopCoroutine {
        std::uint64_t id = 0;
    };

    // Alternatives in kind order: destroy 0, scene 1, timer 2, cancel timer
    // 3, start coroutine 4, stop coroutine 5.
    std::variant<Destroy, Scene, Timer, CancelTimer, StartCoroutine, StopCoroutine> value;

    // Kinds 2 to 5 belong to the script that asked for them.
    bool is_script_local() const { return value.index() >= 2; }
};

using HostRequests = std::vector<HostRequest>;

// Carries out a request list in order and empties it: destroy requests
// despawn recursively, scene requests become scene events; script-local
// requests still in the list are dropped.
void apply_requests(World& world, HostRequests& requests);

}  // namespace zuv_script
