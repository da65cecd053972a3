#pragma once
// The runtime modules in the order a game's App receives them, and the two
// modules that belong to the assembly itself ("resource" and "scene").
//
// The order is what makes a runtime: each module comes after the modules it
// requires, the App's module list reads in this order, and within every
// stage the systems run in the order their modules were installed.
//
// Every entry goes through App::add_module, so a module is installed once
// and a missing prerequisite is the fatal stop "module `{}` requires module
// `{}` to be added first". Four modules take settings from the assembly
// (resource, localization, physics, audio); the rest take none. A module
// that lands later joins with one line in its slot in module_table.cpp.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zuv_resource/project_config.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_core {
class App;
}

namespace zuv_engine {

// "resource": the game's files as the Resources resource. Added alone it
// serves the process's current folder; add_resource_module gives it the
// project's files.
struct ResourceModule {
    static constexpr std::string_view name = "resource";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(zuv_core::App& app);
};

// Adds "resource" serving `resources` (a project folder or a game pack),
// replacing any Resources held. When the module is already installed
// nothing changes and `resources` is dropped.
void add_resource_module(zuv_core::App& app, zuv_resource::ProjectResources resources);

// "scene": appends propagate_transforms to PostUpdate, not pausable, so the
// world matrices are kept up to date in edit mode too.
struct SceneModule {
    static constexpr std::string_view name = "scene";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(zuv_core::App& app);
};

// What the assembly hands to the modules that take settings.
struct RuntimeSettings {
    explicit RuntimeSettings(zuv_resource::ProjectResources files) : resources(std::move(files)) {}

    zuv_resource::ProjectResources resources;
    std::string locale = "en-US";
    zuv_resource::PhysicsSection physics;
    // Whether the audio module may open the system's output device.
    bool audio_output_allowed = true;
};

enum class Presence : std::uint8_t {
    Always,
    // Only when the project's Circuit lock lists the sky Circuit enabled.
    SkyInLock,
};

// One moment in a module's life at which some of its state must go. It
// takes the App rather than the World: both callers hold one (the editor,
// and the scene Load's system, which receives the App), and the resets that
// already take the App (the voxel world's, multiplayer's with its report)
// fit as they are; World-level resets are adapted in the table.
using LifecycleFn = void (*)(zuv_core::App& app);

struct RuntimeModule {
    std::string_view name;
    Presence presence = Presence::Always;
    void (*add)(zuv_core::App& app, const RuntimeSettings& settings) = nullptr;
    // The end of play: sounds stopped, threads and links ended, per-play
    // state dropped, so the next play starts as a fresh one would. Null for
    // a module that keeps nothing per play.
    LifecycleFn stop = nullptr;
    // Before another scene's content is spawned: per-scene caches and state
    // cleared, so nothing of the old scene's entities stays behind. Null for
    // a module that keeps nothing per scene.
    LifecycleFn reset_scene = nullptr;
};

// The runtime modules of this build, in installation order.
std::span<const RuntimeModule> runtime_modules();

// Both walk the modules installed in `app` (only those, and only once
// each) in reverse installation order, calling the column's function where
// there is one. Reverse, because a module comes after the modules it
// builds on: it stops while they still run (a script's Final may still
// play a sound or queue a request), and the modules that own the shared
// queues ("gamesys") clear them last, taking whatever the later stops
// queued with them.
void stop_play(zuv_core::App& app);
void reset_scene(zuv_core::App& app);

}  // namespace zuv_engine
