/*
 * Decides how a platform's game can be made by probing the disk around the editor's folder and
 * turning what it finds into one status with a path, a build command or a message. platform_status
 * takes the first case that fits: a Hook's exporter, then the entry's access, then the entry's id,
 * which leads to the desktop or web check. Both checks run their candidate paths through
 * player_matches_editor, whose remembered answers are the only state kept between calls here.
 * platform_ready reduces the same decision to a bool for a platform word, and protection_note
 * judges protections separately, without touching the disk.
 */
#include "zuv_editor_export/platform_status.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "zuv_buildid/build_id.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

// Metadata read through links says it is there and not a folder.
bool is_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Whatever exists and is no folder passes, and a failed lookup counts as no file.
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Players are tens of megabytes; a file far larger is not one.
constexpr std::uint64_t kPlayerLimit = std::uint64_t{1} << 31;

// The order matters: a matching player wins over a build, and a build wins over a message, so a
// stale player in a source checkout leads to a rebuild and not to a request to replace it.
PlatformStatus desktop_status(const HookEntry& entry, const fs::path& editor_folder) {
    const std::vector<fs::path> candidates = desktop_player_candidates(entry.id, editor_folder);
    for (const fs::path& candidate : candidates) {
        if (player_matches_editor(candidate))
            return {.kind = PlatformStatus::Kind::Ready, .player = candidate};
    }
    // Only the host's player can be built here; it is staged where the
    // second candidate looks.
    if (entry.id == host_platform()) {
        if (auto build = source_build_command(editor_folder)) {
            // This path needn't exist yet. On Linux it is players/linux/zuv-player under the
            // editor's folder, one of the candidates above, so a later call reports Ready once a
            // file with the right build id is there.
            return {.kind = PlatformStatus::Kind::BuildFromSource,
                    .player = editor_folder / "players" / entry.id / player_file_name(entry.id),
                    .build = std::move(build)};
        }
    }
    const fs::path players = editor_folder / "players" / entry.id;
    // No candidate matched by now, so a file at one of these paths is a player that is there but
    // can't be used, which needs another message than no player at all.
    const bool exists = std::ranges::any_of(candidates, is_file);
    PlatformStatus status{.kind = PlatformStatus::Kind::Missing};
    if (exists) {
        status.message = fmt::format(
            "The {} player found next to Zuv was built from a different Zuv version. Replace it "
            "with the zuv-player from this Zuv release (in {}).",
            entry.name, players.string());
    } else if (entry.id == "windows" && host_platform() == "windows") {
        // It ships beside the editor on Windows itself.
        status.message = "zuv-player is missing next to the editor. Reinstall Zuv.";
    } else {
        status.message = fmt::format(
            "Zuv needs its {} player to build this. Copy {} from the Zuv {} release into {}, or "
            "export from Zuv running on {}.",
            entry.name, player_file_name(entry.id), entry.name, players.string(), entry.name);
    }
    return status;
}

std::vector<fs::path> web_player_candidates(const fs::path& editor_folder) {
    return {editor_folder / "players/web/zuv_web.wasm",
            editor_folder / "../Resources/players/web/zuv_web.wasm",
            editor_folder / "../share/zuv/players/web/zuv_web.wasm"};
}

PlatformStatus web_status(const fs::path& editor_folder) {
    const std::vector<fs::path> candidates = web_player_candidates(editor_folder);
    for (const fs::path& candidate : candidates) {
        if (player_matches_editor(candidate))
            return {.kind = PlatformStatus::Kind::Ready, .player = candidate};
    }
    const fs::path folder = editor_folder / "players" / "web";
    PlatformStatus status{.kind = PlatformStatus::Kind::Missing};
    // As for desktop players, a file that is there but didn't match is reported before a missing
    // one.
    if (std::ranges::any_of(candidates, is_file)) {
        status.message = fmt::format(
            "The web player (zuv_web.wasm) next to Zuv was built from a different Zuv version. "
            "Replace it with the one from this Zuv release (in {}).",
            folder.string());
    } else if (!source_build_command(editor_folder)) {
        status.message = fmt::format(
            "Zuv's web player (zuv_web.wasm) is missing from {}. Reinstall Zuv.", folder.string());
    } else {
        // The source build makes no WebAssembly player, so no toolchain
        // step would bring one.
        status.message =
            "This build of Zuv has no web player (zuv_web.wasm), so it can't export "
            "for the web.";
    }
    return status;
}

// The value of one entry of a CMakeCache.txt.
std::optional<std::string> cache_value(const fs::path& cache, std::string_view key) {
    std::ifstream in(cache);
    std::string line;
    while (std::getline(in, line)) {
        // Cache lines have the form KEY:TYPE=VALUE. Asking for the colon right after the key keeps
        // a longer key with the same beginning from matching, and the size test keeps the index
        // inside the line.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) return std::nullopt;
        // Cut at the first equals sign, so CMAKE_HOME_DIRECTORY:INTERNAL=/src/a=b gives /src/a=b.
        return line.substr(equals + 1);
    }
    return std::nullopt;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty ZUV_CMAKE still falls through to the
    // other choices in build_tool.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::optional<fs::path> home_folder() {
    return environment("HOME");
}

// Names one state of a player file. A replaced player differs in size or time and so gets a new
// key, while its old entry stays in the map unused. The defaulted comparison gives std::map its
// ordering.
struct MatchKey {
    fs::path path;
    std::uintmax_t size = 0;
    fs::file_time_type modified{};
    auto operator<=>(const MatchKey&) const = default;
};

}  // namespace

std::string player_file_name(std::string_view platform) {
    return platform == "windows" ? "zuv-player.exe" : "zuv-player";
}

std::vector<fs::path> desktop_player_candidates(std::string_view platform,
                                                const fs::path& editor_folder) {
    const std::string file = player_file_name(platform);
    std::vector<fs::path> candidates;
    // On Windows the player may sit right beside the editor, and that place is tried first.
    if (platform == "windows") candidates.push_back(editor_folder / file);
    candidates.push_back(editor_folder / "players" / platform / file);
    candidates.push_back(editor_folder / "../Resources/players" / platform / file);
    candidates.push_back(editor_folder / "../share/zuv/players" / platform / file);
    return candidates;
}

bool player_matches_editor(const fs::path& player) {
    static std::mutex lock;
    static std::map<MatchKey, bool> known;
    std::error_code ec;
    MatchKey key{.path = player};
    key.size = fs::file_size(player, ec);
    // A file that can't be looked up is not remembered, so a player copied in later is noticed on
    // the next call.
    if (ec) return false;
    key.modified = fs::last_write_time(player, ec);
    if (ec) return false;
    {
        // Held only for the lookup, so reading a large player doesn't block other threads. Two
        // threads may then read the same file at once, and each stores its own result.
        std::lock_guard guard(lock);
        if (auto found = known.find(key); found != known.end()) return found->second;
    }
    // The key was taken before this read, so a file changed afterwards is looked up under a new
    // key. A failed read or a file over the limit counts as no match, and that is remembered too.
    auto bytes = zuv_resource::read_file(player, kPlayerLimit);
    const bool matches = bytes && zuv_buildid::carries_build_id(*bytes, zuv_buildid::build_id());
    std::lock_guard guard(lock);
    known[key] = matches;
    return matches;
}

std::optional<SourceBuild> source_build_command(const fs::path& editor_folder) {
    std::error_code ec;
    // Links are resolved first, so the climb below goes through the real parent folders and not
    // those of a link to the editor.
    fs::path folder = fs::weakly_canonical(editor_folder, ec);
    if (ec || folder.empty()) return std::nullopt;
    for (;; folder = folder.parent_path()) {
        const fs::path cache = folder / "CMakeCache.txt";
        if (is_file(cache)) {
            const auto source = cache_value(cache, "CMAKE_HOME_DIRECTORY");
            // The nearest CMakeCache.txt decides: when its source root doesn't fit, the search
            // ends here and goes no further up.
            if (!source || !is_file(fs::path(*source) / "CMakeLists.txt") ||
                !is_folder(fs::path(*source) / "player"))
                return std::nullopt;
            // For a cache in /src/build this runs: cmake --build /src/build --target
            // zuv_player_staged, with the tool's path in place of cmake when build_tool finds
            // another.
            return SourceBuild{
                .arguments = {export_::build_tool(environment("ZUV_CMAKE"), home_folder()),
                              "--build", folder.string(), "--target", "zuv_player_staged"},
                .working_folder = folder};
        }
        // A root folder is its own parent, which ends the climb.
        if (folder == folder.parent_path()) return std::nullopt;
    }
}

namespace export_ {

fs::path build_tool_in_home(fs::path home) {
    home /= ".local/bin/cmake";
    return home;
}

std::string build_tool(const std::optional<std::string>& named,
                       const std::optional<fs::path>& home) {
    // ZUV_CMAKE is this engine's own name: CMake itself reads no variable
    // naming its program.
    if (named) return *named;
    if (home) {
        const fs::path in_home = build_tool_in_home(*home);
        if (is_file(in_home)) return in_home.string();
    }
    return "cmake";
}

}  // namespace export_

bool wasm_target_installed() {
    return false;
}

// Fixed when the editor is compiled; a target that is neither Windows nor Apple counts as linux.
std::string_view host_platform() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "mac";
#else
    return "linux";
#endif
}

PlatformStatus platform_status(const HookEntry& entry, const fs::path& editor_folder,
                               const std::optional<fs::path>& project) {
    // Checked before access and id, so a Hook with an exporter takes over even a platform whose
    // built-in entry would be Planned or Request. Without a project there is no Circuit to ask
    // about, and the exporter counts at once.
    if (entry.exporter) {
        if (!project || hook_manager_enabled(*project))
            return {.kind = PlatformStatus::Kind::HookExport, .exporter = entry.exporter};
        // Installed already: what stands in the way is the project's
        // Circuit, not the platform holder.
        return {.kind = PlatformStatus::Kind::Unavailable,
                .message = fmt::format(
                    "The {} Hook is installed, but Hooks export only with the Hook Manager "
                    "Circuit. Install and enable it for this project in Project \u2192 Circuit "
                    "Manager, then choose {} again.",
                    entry.name, entry.name),
                .needs_hook_manager = true};
    }
    if (entry.access == HookAccess::Request) return {.kind = PlatformStatus::Kind::NeedsAccess};
    if (entry.access == HookAccess::Planned)
        return {.kind = PlatformStatus::Kind::Unavailable, .message = entry.summary};
    // Only entries with Open access and no exporter get this far.
    if (entry.id == "windows" || entry.id == "linux" || entry.id == "mac")
        return desktop_status(entry, editor_folder);
    if (entry.id == "web") return web_status(editor_folder);
    PlatformStatus status{.kind = PlatformStatus::Kind::Unavailable};
    if (entry.id == "steam") {
        status.message =
            "Steam games are regular desktop builds: export for Windows, Linux or macOS, then "
            "upload the folder with Steamworks (SteamPipe).";
    } else if (entry.id == "android" || entry.id == "ios") {
        status.message = "Coming later: mobile builds need touch input and an app package step.";
    } else {
        status.message = fmt::format(
            "{} builds need the platform holder's licensed SDK and developer program, which Zuv "
            "can't include.",
            entry.name);
    }
    return status;
}

// The result may view the caller's own text, so it must not outlive the word passed in.
std::string_view registry_platform_name(std::string_view word) {
    if (word == "macos") return "mac";
    if (word == "html5") return "web";
    return word;
}

bool platform_ready(const fs::path& editor_folder, std::string_view word) {
    // Holding the list keeps the entry below alive even if a reload swaps in a new one meanwhile.
    const HookList hooks = HookRegistry::hooks();
    const HookEntry* entry = find_hook(*hooks, registry_platform_name(word));
    if (!entry) return false;
    // Without a default case, the compiler can warn when a new Kind is not sorted into one of the
    // two groups.
    switch (platform_status(*entry, editor_folder).kind) {
        case PlatformStatus::Kind::Ready:
        case PlatformStatus::Kind::BuildFromSource:
        case PlatformStatus::Kind::HookExport:
            return true;
        case PlatformStatus::Kind::Missing:
        case PlatformStatus::Kind::Unavailable:
        case PlatformStatus::Kind::NeedsAccess:
            return false;
    }
    return false;
}

std::optional<std::string> protection_note(const HookEntry& entry,
                                           zuv_export_security::Protection protection) {
    using zuv_export_security::Protection;
    // Standard needs nothing from the platform, so it passes for every entry, including those that
    // can't be exported.
    if (protection == Protection::Standard) return std::nullopt;
    if (entry.id == "mac" || entry.id == "linux" || entry.id == "windows") return std::nullopt;
    if (entry.id == "web") {
        // Signed is the one protection besides Standard that the web accepts; anything else gets
        // the explanation below.
        if (protection == Protection::Signed) return std::nullopt;
        return "Web builds can't be encrypted: every visitor's browser would need the decryption "
               "key, so it would only hide files from people who don't look. Use Signed: it still "
               "guarantees players get exactly your build.";
    }
    return fmt::format("{} builds don't support protected exports yet", entry.name);
}

}  // namespace zuv_editor
