#pragma once
// Building a game's runtime: the editor and the player both turn a fresh App
// into a complete runtime for one project with assemble_runtime, so a game
// runs with the same module set in both programs.
//
// The caller has made the World and inserted Time and Console. The modules
// of runtime_modules() are added in their order; the sky module only when
// the project's Circuit lock lists the sky Circuit ("zuv_sky") and does not
// switch it off. The lock is read through the project's files, so a sealed
// game's lock is read from its pack, and it is read once: a later change
// takes effect when a world is assembled again.
//
// Assembling the same App again skips every module already there, dropping
// the settings handed to it; only a sky module the lock now enables is new.

#include <filesystem>
#include <string_view>

#include "zuv_resource/project_config.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_core {
class App;
}

namespace zuv_engine {

// The id of the sky Circuit in the lock.
inline constexpr std::string_view kSkyCircuitId = "zuv_sky";

// Whether a lock text enables the sky Circuit: the first "circuit" entry
// whose "id" is the text "zuv_sky" (exactly) and whose "enabled" is not the
// boolean false. A text that is not valid TOML, or whose "circuit" is not
// an array, enables nothing.
bool lock_enables_sky(std::string_view lock_text);

// The same for the project's "circuits.lock"; false when it cannot be read.
bool sky_enabled(const zuv_resource::ProjectResources& resources);

// Installs the runtime modules for the project served by `resources` (a
// folder or a game pack), with the configuration's physics settings. A lock
// that is there but cannot be read (a FIFO, a link to a device) is warned
// about, and the game runs as without a lock.
zuv_core::App& assemble_runtime(zuv_core::App& app, zuv_resource::ProjectResources resources,
                                const zuv_resource::ProjectConfig& config);

// The same for a project folder on disk.
zuv_core::App& assemble_runtime(zuv_core::App& app, std::filesystem::path root,
                                const zuv_resource::ProjectConfig& config);

}  // namespace zuv_engine
