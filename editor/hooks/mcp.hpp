#pragma once
// The MCP server Circuit of the open project: the installed Circuit
// "zuv.mcp" whose native program serves outside AI tools on a local TCP
// port derived from the project folder. Starting it (verified, copied into
// the per-user cache, waited for until it listens), telling whether it
// serves a folder, whether a project has it, and registering it with the
// AI tools found on this computer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_json/value.hpp"

namespace zuv_editor::mcp {

inline constexpr std::string_view circuit_id = "zuv.mcp";

// 42000 + the 32-bit FNV-1a hash of the folder's text modulo 10000.
std::uint16_t port_for(std::string_view folder_text);

// A running server; dropping it kills the program and waits for it.
struct McpServer {
    Process process;
    std::string address;            // "127.0.0.1:{port}"
    std::filesystem::path program;  // the cached copy that runs
    std::filesystem::path project;  // canonical
};

// What the decision to run a server depends on; the supervision decides
// again only when it changes or the server ends.
struct McpWatchKey {
    std::optional<std::filesystem::path> project;
    bool lock_exists = false;
    std::filesystem::file_time_type lock_time{};
    bool enabled = false;
    bool auto_start = false;
    bool operator==(const McpWatchKey& other) const {
        const auto same_folder = project && other.project
                                     ? std::equal(project->begin(), project->end(),
                                                  other.project->begin(), other.project->end())
                                     : project.has_value() == other.project.has_value();
        return same_folder && lock_exists == other.lock_exists && lock_time == other.lock_time &&
               enabled == other.enabled && auto_start == other.auto_start;
    }
};

// Verifies the project's "zuv.mcp" Circuit (only a package this user
// installed here runs), then launches it.
zuv_base::Result<McpServer> start_server(
    const std::filesystem::path& project,
    const std::optional<std::filesystem::path>& settings_folder);

// What a verified Circuit gives the launch.
struct ServerPackage {
    std::filesystem::path program;  // the verified native program
    std::string version;
    std::string sha256;
};

// Copies the program into <settings>/circuits/zuv.mcp/<version>/<sha:16>/
// when its bytes changed, starts it for the canonical project folder and
// waits up to 20 attempts 25 ms apart until its port accepts a
// connection. A port that already accepted connections before the start
// belongs to another server: then only the program's exit or the attempts
// end the wait.
zuv_base::Result<McpServer> launch_server(const ServerPackage& package,
                                          const std::filesystem::path& canonical_project,
                                          const std::filesystem::path& settings_folder);

// Whether the server serves `folder` (compared component by component).
bool same_project(const McpServer& server, const std::filesystem::path& folder);

// Whether the project has "zuv.mcp" installed, enabled and readable.
bool circuit_installed(const std::filesystem::path& project);

// Merges `servers` into the object under `container` of a JSON settings
// file, keeping every other entry.
zuv_base::Result<void> merge_servers(const std::filesystem::path& file, std::string_view container,
                                     const zuv_json::Object& servers);

// Registers the server program under the name "zuv" with codex, claude,
// VS Code and gemini where each is available; the first failure ends it.
zuv_base::Result<void> configure_ai_clients(const std::filesystem::path& project,
                                            const std::filesystem::path& program);

}  // namespace zuv_editor::mcp
