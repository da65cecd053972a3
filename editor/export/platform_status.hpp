#pragma once
// How each export platform's game is made on this computer: a player
// program of this very build, one to build from source first, a Hook's
// exporter, or why it can't be (a missing player, a platform that needs the
// holder's approval or isn't available). The status never fails: every
// problem is a message. Every call looks at the disk again.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_circuit/hook_install.hpp"
#include "zuv_editor_export/hook_registry.hpp"
#include "zuv_export_security/protection.hpp"

namespace zuv_editor {

// A program to run to build a player, with the folder it runs in.
struct SourceBuild {
    std::vector<std::string> arguments{};
    std::filesystem::path working_folder{};
    bool operator==(const SourceBuild&) const = default;
};

struct PlatformStatus {
    enum class Kind : std::uint8_t {
        Ready,
        BuildFromSource,
        Missing,
        Unavailable,
        NeedsAccess,
        HookExport
    };
    Kind kind = Kind::Unavailable;
    std::filesystem::path player{};                       // Ready, BuildFromSource
    std::optional<SourceBuild> build{};                   // BuildFromSource
    std::string message{};                                // Missing, Unavailable
    std::optional<zuv_circuit::HookExporter> exporter{};  // HookExport
    // Unavailable: an installed Hook's exporter waits for the project's
    // Hook Manager Circuit.
    bool needs_hook_manager = false;

    // Missing and Unavailable can't be exported.
    bool exportable() const { return kind != Kind::Missing && kind != Kind::Unavailable; }
};

// The status of one platform for the editor in `editor_folder`; with a
// project, an installed Hook's exporter counts only when the project has
// the Hook Manager enabled.
PlatformStatus platform_status(const HookEntry& entry, const std::filesystem::path& editor_folder,
                               const std::optional<std::filesystem::path>& project = std::nullopt);

// The desktop platform this editor runs on: "linux", "windows" or "mac".
std::string_view host_platform();

// The player program's file name for a desktop platform: "zuv-player.exe"
// for "windows", "zuv-player" for the others.
std::string player_file_name(std::string_view platform);

// The candidates looked at for a desktop platform's player, in order.
std::vector<std::filesystem::path> desktop_player_candidates(
    std::string_view platform, const std::filesystem::path& editor_folder);

// True when the file carries this editor's build id. Remembered by path,
// size and modification time, as export windows ask again every refresh.
bool player_matches_editor(const std::filesystem::path& player);

// The build of the desktop player from a source checkout the editor runs
// in: an ancestor of the editor's folder with a CMakeCache.txt whose source
// root holds CMakeLists.txt and player/. None anywhere else. The tool is
// export_::build_tool of ZUV_CMAKE and HOME.
std::optional<SourceBuild> source_build_command(const std::filesystem::path& editor_folder);

namespace export_ {

// Where a per-user install of the build tool (`pip install --user cmake`)
// puts its program under a home folder: <home>/.local/bin/cmake. Looks at
// no file.
std::filesystem::path build_tool_in_home(std::filesystem::path home);

// The build tool a source build runs, first of: the program `named` (the
// value of ZUV_CMAKE), the per-user install under `home` when it is a
// file there, and "cmake" from the search path.
std::string build_tool(const std::optional<std::string>& named,
                       const std::optional<std::filesystem::path>& home);

}  // namespace export_

// No WebAssembly player is built by this engine's build tree.
bool wasm_target_installed();

// The registry's id for a platform word: the older "macos" and "html5"
// stand for "mac" and "web"; any other word is itself.
std::string_view registry_platform_name(std::string_view word);

// True when the platform of this word can be exported from the editor in
// `editor_folder` now: its player is ready or built from source first, or
// a Hook makes it. No project's Circuits take part; an unknown word is
// not ready.
bool platform_ready(const std::filesystem::path& editor_folder, std::string_view word);

// Why this protection can't be used for this platform; none when it can.
std::optional<std::string> protection_note(const HookEntry& entry,
                                           zuv_export_security::Protection protection);

}  // namespace zuv_editor
