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

struct RuntimeModule {
    std::string_view name;
    Presence presence = Presence::Always;
    void (*add)(zuv_core::App& app, const RuntimeSettings& settings) = nullptr;
};

// The runtime modules of this build, in installation order.
std::span<const RuntimeModule> runtime_modules();

}  // namespace zuv_engine
