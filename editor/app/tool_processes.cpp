// The supervision of the MCP server: one decision per change of what it
// depends on, a start that blocks the frame for at most about half a
// second, and the server's registration with outside AI tools.

#include <system_error>

#include "zuv_base/log.hpp"
#include "zuv_editor_app/frame.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "zuv_editor";

mcp::McpWatchKey current_key(const EditorState& state) {
    mcp::McpWatchKey key;
    if (!state.project) return key;
    key.project = state.project->resources.root();
    std::error_code error;
    const fs::path lock = *key.project / "circuits.lock";
    key.lock_exists = fs::exists(fs::symlink_status(lock, error));
    if (key.lock_exists) key.lock_time = fs::last_write_time(lock, error);
    key.enabled = state.project->config.mcp.enabled;
    key.auto_start = state.project->config.mcp.auto_start;
    return key;
}

}  // namespace

void EditorApp::poll_tool_processes() {
    mcp::McpWatchKey key = current_key(state);
    // A failed look at the process counts as an exit.
    const bool exited = mcp_server && mcp_server->process.poll().has_value();
    if (!exited && mcp_watch == key) return;
    if (!key.project && !mcp_watch && !mcp_server) return;
    if (exited) zuv_base::log_info(log_target, "the MCP server stopped");
    mcp_watch = key;
    const bool wanted =
        key.project && key.enabled && key.auto_start && mcp::circuit_installed(*key.project);
    if (mcp_server && !exited && wanted && mcp::same_project(*mcp_server, *key.project)) return;
    mcp_server.reset();  // killed and waited for
    if (!wanted) return;
    auto started = mcp::start_server(*key.project, settings);
    if (!started) {
        zuv_base::log_info(log_target, "MCP Circuit server not started: {}",
                           started.error().text());
        return;
    }
    state.set_status(fmt::format("MCP running at {}", started->address));
    if (auto configured = mcp::configure_ai_clients(started->project, started->program);
        !configured) {
        zuv_base::log_warn(log_target, "configuring AI clients for Zuv MCP: {}",
                           configured.error().text());
    }
    mcp_server = std::move(*started);
}

}  // namespace zuv_editor
