/*
 * Runs an MCP server program for a project and registers such a program with the AI tools found on
 * the computer. start_server checks the installed package and hands it to launch_server, which
 * copies the program into the settings folder, starts the copy and waits until its TCP port
 * answers. The port is computed from the project's path, so it need not be stored.
 * configure_ai_clients is a separate path: it sets the tools up to use the program over standard
 * input and output, through a tool's own command or an entry merged into its JSON settings.
 */
#include "zuv_editor_hooks/mcp.hpp"

#include <cstdlib>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "zuv_base/file_read.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/native.hpp"
#include "zuv_editor_hooks/hook_host.hpp"
#include "zuv_editor_hooks/hook_jobs.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_editor::mcp {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zuv_base::Error;
using zuv_base::fail;
using zuv_base::Result;

namespace {

// A server program is a small executable; anything larger is refused.
constexpr std::uint64_t program_limit = 512u << 20;
constexpr std::uint64_t settings_limit = 16u << 20;
constexpr int start_attempts = 20;
// Twenty attempts with 25 ms after each give a new server about half a second to open its port.
constexpr auto attempt_pause = 25ms;

Error system_error(const std::error_code& code) {
    return Error(code.message());
}

// Whether something accepts a TCP connection on 127.0.0.1:port now.
bool accepts(std::uint16_t port) {
    // SOCK_CLOEXEC keeps this probe socket from being inherited by a program that another thread
    // starts meanwhile. If no socket can be made, the port counts as not answering.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

std::string lossy_text(const fs::path& path) {
    return zuv_base::utf8_lossy(path.native());
}

Result<std::string> read_text(const fs::path& path) {
    auto bytes = zuv_base::read_regular_file(path, settings_limit);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

Result<void> run_tool(std::string_view tool, std::vector<std::string> arguments,
                      const fs::path& folder) {
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.working_folder = folder;
    // The tool's output is thrown away, so a failed run is described by its exit status alone.
    options.output = Stdio::null;
    options.errors = Stdio::null;
    auto done = run_process(options);
    if (!done)
        return std::unexpected(
            std::move(done.error()).with_context("starting {} MCP configuration", tool));
    if (!done->status.success()) {
        return fail("{} could not configure the Zuv MCP server ({})", tool,
                    exit_status_text(done->status));
    }
    return {};
}

// Refuses `relative` under the project when any of its steps is a link, as
// the project's own files are refused: a link would lead the read and the
// write of the settings out of the project.
Result<void> refuse_links(const fs::path& project, const fs::path& relative) {
    // For ".vscode/mcp.json" the loop tests the ".vscode" folder and then the file in it; the
    // project folder itself is not tested. A step that does not exist passes, so the file can
    // still be created later.
    fs::path step = project;
    for (const fs::path& part : relative) {
        step /= part;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(step, error))) {
            return fail("{} is a link; Zuv writes AI tool settings only inside the project",
                        lossy_text(step));
        }
    }
    return {};
}

}  // namespace

// A 32-bit FNV-1a hash of the text picks a port from 42000 to 51999, so the same folder gets the
// same port on every run. The text "a" hashes to 3826002220, whose remainder 2220 gives port
// 44220. Two folders can share a port, which launch_server has to allow for.
std::uint16_t port_for(std::string_view folder_text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : folder_text) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and
        // change the upper bits of the hash.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<std::uint16_t>(42000 + hash % 10000);
}

Result<McpServer> start_server(const fs::path& project,
                               const std::optional<fs::path>& settings_folder) {
    std::error_code error;
    // Links and relative steps are resolved first, so one project reached by different paths gets
    // one port, and same_project can compare against the stored path.
    const fs::path canonical = fs::canonical(project, error);
    if (error) return std::unexpected(system_error(error));
    auto verified = zuv_circuit::verify_native_circuit(canonical, circuit_id, settings_folder);
    if (!verified) return std::unexpected(std::move(verified.error()));
    // Opening a project starts this program with no prompt, and the keys
    // that verified it came with the project: only a package this user
    // installed on this computer runs.
    if (!verified->recorded) {
        return fail(
            "the MCP Circuit was installed on another computer; reinstall it from the Circuit "
            "Manager to run it here");
    }
    if (!settings_folder) return fail("no Zuv settings folder");
    return launch_server(ServerPackage{verified->library, verified->version, verified->sha256},
                         canonical, *settings_folder);
}

Result<McpServer> launch_server(const ServerPackage& package, const fs::path& canonical_project,
                                const fs::path& settings_folder) {
    const fs::path name = package.program.filename();
    if (name.empty()) return fail("MCP server has no file name");
    // The version and digest name folders: from the lock, so held to plain names.
    const std::string digest = package.sha256.substr(0, 16);
    if (!is_plain_component(package.version) || !is_plain_component(digest)) {
        return fail("the MCP Circuit's version or digest is not a plain name");
    }
    const fs::path folder =
        settings_folder / "circuits" / std::string(circuit_id) / package.version / digest;
    const fs::path cached = folder / name;
    auto bytes = zuv_base::read_regular_file(package.program, program_limit);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto existing = zuv_base::read_regular_file(cached, program_limit);
    // The copy is rewritten only when it is missing, unreadable or differs from the package's
    // program in any byte, so an unchanged program is not written again at each start.
    if (!existing || *existing != *bytes) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return std::unexpected(system_error(error));
        if (auto written = zuv_resource::write_file_replacing(cached, *bytes); !written) {
            return std::unexpected(std::move(written.error()));
        }
    }
    std::error_code error;
    // Set at every launch, also for a copy that was already there: the owner needs the execute
    // permission for the spawn below, and replacing the mode drops the rights of group and others.
    fs::permissions(cached, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) return std::unexpected(system_error(error));

    const std::string project_text = lossy_text(canonical_project);
    const std::uint16_t port = port_for(project_text);
    const std::string address = fmt::format("127.0.0.1:{}", port);
    // Another server already on the port would answer the readiness test.
    const bool taken = accepts(port);

    ProcessOptions options;
    options.arguments = {cached.string(), "--tcp", address, "--project-root",
                         canonical_project.string()};
    options.working_folder = canonical_project;
    options.input = Stdio::null;
    options.output = Stdio::null;
    options.errors = Stdio::null;
    auto process = Process::spawn(options);
    if (!process)
        return std::unexpected(
            std::move(process.error()).with_context("starting {}", cached.string()));
    for (int attempt = 0; attempt < start_attempts; ++attempt) {
        // The exit is tested before the port, so a server that dies early is reported with its
        // exit status instead of as a timeout.
        if (auto status = process->poll()) {
            return fail("the MCP server exited while starting ({})", exit_status_text(*status));
        }
        // If the port was taken before the spawn, an answer proves nothing about the new process.
        // The loop then only watches for its exit, and the start fails in the end.
        if (!taken && accepts(port)) {
            return McpServer{std::move(*process), address, cached, canonical_project};
        }
        std::this_thread::sleep_for(attempt_pause);
    }
    // A server that stayed alive without becoming ready is ended here, so a failed start does not
    // leave it running.
    process->kill();
    return fail("the MCP server did not open {}", address);
}

bool same_project(const McpServer& server, const fs::path& folder) {
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    // A folder that cannot be resolved, such as a deleted one, is compared as given. The
    // comparison goes path component by component.
    const fs::path& compared = error ? folder : canonical;
    return std::equal(server.project.begin(), server.project.end(), compared.begin(),
                      compared.end());
}

bool circuit_installed(const fs::path& project) {
    auto installed = zuv_circuit::installed_circuits(project);
    if (!installed) return false;
    for (const auto& circuit : *installed) {
        // A disabled circuit or one with a recorded problem counts as not installed, as does a
        // project whose circuits cannot be listed.
        if (circuit.entry.id == circuit_id && circuit.entry.enabled && !circuit.problem)
            return true;
    }
    return false;
}

// Reads the whole JSON file, adds the servers to the object under `container` and writes
// everything back, so the user's other settings and servers stay. A missing file starts as an
// empty object. Text that does not parse, or a root or container that is no object, fails before
// the write and leaves the file as it was.
Result<void> merge_servers(const fs::path& file, std::string_view container,
                           const zuv_json::Object& servers) {
    zuv_json::Value root = zuv_json::Object();
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!error && fs::exists(status) && !fs::is_directory(status)) {
        auto text = read_text(file);
        if (!text) return std::unexpected(std::move(text.error()));
        auto parsed = zuv_json::Value::parse(*text);
        if (!parsed)
            return std::unexpected(
                std::move(parsed.error()).with_context("parsing {}", file.string()));
        root = std::move(*parsed);
        if (!root.is_object()) return fail("MCP configuration must be a JSON object");
    }
    zuv_json::Object& object = *root.if_object();
    zuv_json::Value* holder = object.find(container);
    if (holder == nullptr) holder = &object.insert(std::string(container), zuv_json::Object());
    zuv_json::Object* entries = holder->if_object();
    if (entries == nullptr) return fail("{} must be a JSON object", container);
    for (const auto& [name, value] : servers) entries->insert(name, value);
    if (!file.has_parent_path()) return fail("MCP configuration has no parent directory");
    // On success this call clears `error`, so a code left by the status test above is not mistaken
    // for a failure here.
    fs::create_directories(file.parent_path(), error);
    if (error) return std::unexpected(system_error(error));
    const std::string text = root.to_text();
    return zuv_resource::write_file_replacing(
        file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Tools whose command is not found are skipped. The first failure ends the run, and tools
// configured before it keep their new entry.
Result<void> configure_ai_clients(const fs::path& project, const fs::path& program) {
    const std::string path = lossy_text(program);
    if (command_available("codex")) {
        if (auto done =
                run_tool("codex", {"codex", "mcp", "add", "zuv", "--", path, "--stdio"}, project);
            !done) {
            return done;
        }
    }
    if (command_available("claude")) {
        if (auto done =
                run_tool("claude",
                         {"claude", "mcp", "add", "--scope", "local", "zuv", "--", path, "--stdio"},
                         project);
            !done) {
            return done;
        }
    }
    // Both JSON files get the same entry, "zuv" with its command and arguments; only the
    // container's name differs, "servers" for code and "mcpServers" for gemini.
    zuv_json::Object entry;
    entry.insert("command", path);
    entry.insert("args", zuv_json::Value::Array{zuv_json::Value("--stdio")});
    zuv_json::Object servers;
    servers.insert("zuv", std::move(entry));
    if (command_available("code")) {
        const fs::path relative = fs::path(".vscode") / "mcp.json";
        // This has to come before merge_servers, which follows links when it reads the file.
        if (auto inside = refuse_links(project, relative); !inside) return inside;
        if (auto done = merge_servers(project / relative, "servers", servers); !done) return done;
    }
    if (command_available("gemini")) {
        // HOME stands where the platform's user profile folder would.
        if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
            if (auto done = merge_servers(fs::path(home) / ".gemini" / "settings.json",
                                          "mcpServers", servers);
                !done) {
                return done;
            }
        }
    }
    return {};
}

}  // namespace zuv_editor::mcp
