#pragma once
// Run-time scene switching. Scripts queue requests (Load replaces what is
// loaded, LoadAdditive adds a scene beside it, Unload removes an added one);
// the `scene_requests` system carries them out at the end of the frame, in
// Last, so no request changes the world while the frame's other systems run.
// It records what is loaded in LoadedScenes and reports every outcome as a
// SceneEvent for the systems after it in the same Last stage.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace zuv_core {
class App;
}

namespace zuv_gamesys::scenes {

enum class SceneRequestKind : std::uint8_t { Load = 0, LoadAdditive = 1, Unload = 2 };

struct SceneRequest {
    SceneRequestKind kind = SceneRequestKind::Load;
    // As the script passed it; normalised when handled.
    std::string scene;
    bool operator==(const SceneRequest&) const = default;
};

// The requests of the frame, in push order.
struct SceneRequests {
    std::vector<SceneRequest> requests;
};
ZUV_TYPE_NAME(SceneRequests, "zuv_gamesys::scenes::SceneRequests")

struct LoadedScene {
    // The normalised scene path; empty for the world as it stood before the
    // first request.
    std::string name;
    // What the scene brought, in spawn order. Entries may have died since.
    std::vector<zuv_ecs::Entity> entities;
    bool operator==(const LoadedScene&) const = default;
};

// Entry 0 is the main scene (the latest successful Load, or the world from
// before any request); entries 1 and later were added by LoadAdditive, in
// order. Created by the first frame that handles a request.
struct LoadedScenes {
    std::vector<LoadedScene> scenes;
};
ZUV_TYPE_NAME(LoadedScenes, "zuv_gamesys::scenes::LoadedScenes")

// One outcome of a request.
struct SceneEvent {
    struct Loaded {
        std::string scene;
        bool additive = false;
        bool operator==(const Loaded&) const = default;
    };
    struct Unloaded {
        std::string scene;
        bool operator==(const Unloaded&) const = default;
    };
    struct Failed {
        std::string scene;
        // The error's full text, outermost context first.
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Loaded, Unloaded, Failed> value;

    SceneEvent(Loaded v) : value(std::move(v)) {}
    SceneEvent(Unloaded v) : value(std::move(v)) {}
    SceneEvent(Failed v) : value(std::move(v)) {}
    bool operator==(const SceneEvent&) const = default;
};

// What a Load runs after reading the new scene and before spawning it: the
// runtime's reset of every module's per-scene state. The runtime assembly
// inserts it, since the modules it resets sit above this one; without it a
// Load resets nothing. LoadAdditive and Unload never run it.
struct SceneReset {
    void (*run)(zuv_core::App& app) = nullptr;
};
ZUV_TYPE_NAME(SceneReset, "zuv_gamesys::scenes::SceneReset")

// The outcomes of the current frame, in order; emptied at the next First.
struct SceneEvents {
    std::vector<SceneEvent> events;
};
ZUV_TYPE_NAME(SceneEvents, "zuv_gamesys::scenes::SceneEvents")

// The path a requested scene text names: trimmed, every leading "./"
// removed, backslashes made forward slashes, and ".zscene" appended unless
// it already ends so (case-sensitive). Whether it stays inside the project
// is for the project's resources to decide when the file is read.
std::string scene_request_path(std::string_view scene);

// Reads and parses a scene file through the world's project resources.
// Errors: "no project resources"; "loading scene `{}`: ..." when reading
// fails; "in {}: ..." when parsing fails.
zuv_base::Result<SceneFile> load_scene(const zuv_ecs::World& world, std::string_view path);

// Despawns what a scene brought: first the listed entities still alive that
// have no parent, each with its whole subtree (which takes along whatever
// scripts attached under them), then every listed entity still alive with
// its subtree. Dead entries are skipped.
void despawn_scene_entities(zuv_ecs::World& world, const std::vector<zuv_ecs::Entity>& entities);

}  // namespace zuv_gamesys::scenes

namespace zuv_gamesys {

// Queues a request for the next run of `scene_requests`; dropped when the
// world has no SceneRequests.
void push_scene_event(zuv_ecs::World& world, scenes::SceneRequest request);

// The system (Last, pausable): handles every queued request in order.
// Failures become Failed events and are logged (target
// "zuv_gamesys::scenes"); requests with nothing to do report nothing. A
// request that fails leaves the world and LoadedScenes as they were: a Load
// spawns the new scene before it removes the loaded ones. A Load whose file
// reads and parses runs the SceneReset first, so when its records then fail
// to spawn the old scene stays with its modules' per-scene state reset
// (they rebuild it from the components, as at the start of play).
void scene_requests(zuv_core::App& app);

}  // namespace zuv_gamesys
