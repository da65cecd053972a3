// The MCP server's port, its start against small server programs each test
// writes, the JSON settings merge and the registration with AI tools found
// first on PATH.

#include <cstdlib>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "release_maker.hpp"
#include "zuv_circuit/install.hpp"
#include "zuv_circuit/release_json.hpp"
#include "zuv_editor_hooks/mcp.hpp"

namespace zuv_editor {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

void write_program(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and is closed at the end of this statement. That matters because
    // Linux refuses to run a file that is still open for writing.
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), 0755);
}

// A fake server: listens on the address after --tcp, or exits 3, or
// only sleeps.
constexpr std::string_view listening_server = R"(#!/usr/bin/python3
import socket, sys, time
host, port = sys.argv[sys.argv.index("--tcp") + 1].split(":")
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((host, int(port)))
s.listen()
open("args.txt", "w").write("\n".join(sys.argv[1:]))
time.sleep(60)
)";

// Three separate folders show where things go: package holds the program as delivered, project is
// the folder the server runs in, and settings receives the cached copy.
class McpStart : public ::testing::Test {
  protected:
    ScratchFolder settings;
    ScratchFolder project;
    ScratchFolder package;

    zuv_base::Result<mcp::McpServer> launch(std::string_view program) {
        write_program(package.path() / "zuv-mcp", program);
        // The path is made canonical because the port is worked out from its text. port() does the
        // same, so both arrive at the same number even if the temporary folder is reached through
        // a link.
        return mcp::launch_server({package.path() / "zuv-mcp", "1.0.0", std::string(64, 'a')},
                                  fs::canonical(project.path()), settings.path());
    }
    std::uint16_t port() const { return mcp::port_for(fs::canonical(project.path()).native()); }
};

TEST(McpPort, FixedByTheFolderText) {
    // Pins one exact result, so a change to the calculation is noticed. Such a change would move
    // every project to another port.
    EXPECT_EQ(mcp::port_for(""), 48261);
    EXPECT_EQ(mcp::port_for("/games/orchard"), mcp::port_for("/games/orchard"));
    for (std::string_view folder : {"/a", "/games/orchard", "/home/u/Zuv Projects/x"}) {
        const auto p = mcp::port_for(folder);
        // The range is 42000 to 51999, both ends included, which makes 10000 possible ports. The
        // example above lies 6261 past the lower end.
        EXPECT_GE(p, 42000);
        EXPECT_LE(p, 51999);
    }
}

TEST_F(McpStart, AListeningServerRunsFromTheCacheWithItsCommandLine) {
    auto server = launch(listening_server);
    ASSERT_TRUE(server) << server.error().text();
    EXPECT_EQ(server->address, fmt::format("127.0.0.1:{}", port()));
    // The program runs from a copy under the settings folder, not from the package. The folder
    // above it is named by the first 16 characters of the 64-character text given to
    // launch_server.
    EXPECT_EQ(server->program,
              settings.path() / "circuits" / "zuv.mcp" / "1.0.0" / "aaaaaaaaaaaaaaaa" / "zuv-mcp");
    EXPECT_TRUE(mcp::same_project(*server, project.path()));
    EXPECT_FALSE(mcp::same_project(*server, settings.path()));
    std::string args;
    // The fake server listens before it writes args.txt, so launch can return while the file is
    // missing or empty. This waits up to 100 times 20 ms, or two seconds.
    for (int i = 0; i < 100 && args.empty(); ++i) {
        args = project.read("args.txt");
        if (args.empty()) usleep(20000);
    }
    EXPECT_EQ(args, fmt::format("--tcp\n{}\n--project-root\n{}", server->address,
                                fs::canonical(project.path()).string()));
    // Read before the move below, after which the server object no longer owns the process.
    const auto pid = server->process.id();
    { const mcp::McpServer dropped = std::move(*server); }  // dropping it kills the server
    // Signal 0 sends nothing and just asks whether the process exists. An ended child that nobody
    // has waited for still exists, so dropping the server must both kill it and collect it.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST_F(McpStart, TheServerStartsWithoutTheAccountToken) {
    // The program comes with a Circuit: the user's account stays with the editor.
    ::setenv("ZUV_MABO_TOKEN", "do-not-pass", 1);
    ::setenv("ZUV_MCP_TEST_KEPT", "kept", 1);
    // The program exits by itself, so env.txt is complete once launch returns and no waiting loop
    // is needed. Both variables are removed before the first ASSERT, which could otherwise leave
    // the test with them still set.
    auto server = launch("#!/bin/sh\nenv > env.txt\nexit 3\n");
    ::unsetenv("ZUV_MABO_TOKEN");
    ::unsetenv("ZUV_MCP_TEST_KEPT");
    ASSERT_FALSE(server);
    const std::string environment = project.read("env.txt");
    // Shows that the environment is passed on in general. Without this check, an empty environment
    // would satisfy the one for the token.
    EXPECT_NE(environment.find("ZUV_MCP_TEST_KEPT=kept\n"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("ZUV_MABO_TOKEN"), std::string::npos) << environment;
}

TEST_F(McpStart, WaitingErrors) {
    // A server that ends early is reported with its exit code, which is a different error from one
    // that keeps running without opening its port.
    auto exited = launch("#!/bin/sh\nexit 3\n");
    ASSERT_FALSE(exited);
    EXPECT_EQ(exited.error().text(), "the MCP server exited while starting (exit code: 3)");

    // The shell writes its own process id, and exec then turns that same process into sleep. The
    // id in the file is thus that of the process launch started.
    auto silent = launch("#!/bin/sh\necho $$ > silent.pid\nexec sleep 30\n");
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().text(),
              fmt::format("the MCP server did not open 127.0.0.1:{}", port()));
    const pid_t pid = std::stoi(project.read("silent.pid"));
    // A start that fails for lack of an open port must not leave the program running.
    EXPECT_NE(::kill(pid, 0), 0);
}

// The test itself listens on the project's port while the launched program just sleeps. The start
// has to be refused although the port is open.
TEST_F(McpStart, APortAnotherServerHoldsIsNotReportedReady) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket without any call to accept. Simply
    // managing to connect therefore proves nothing about who holds the port.
    ASSERT_EQ(::listen(fd, 8), 0);
    // Runs longer than the wait for the port, so the error is about the port and not about an
    // early exit.
    auto server = launch("#!/bin/sh\nexec sleep 30\n");
    ::close(fd);
    ASSERT_FALSE(server);
    EXPECT_EQ(server.error().text(),
              fmt::format("the MCP server did not open 127.0.0.1:{}", port()));
}

TEST(McpCircuit, AProjectWithoutTheCircuitHasNone) {
    const ScratchFolder project;
    EXPECT_FALSE(mcp::circuit_installed(project.path()));
    const auto started = mcp::start_server(project.path(), project.path());
    EXPECT_FALSE(started);
}

// The "zuv.mcp" Circuit installed into a project, its native program the
// listening fake server.
class McpPackage : public ::testing::Test {
  protected:
    // Must be declared before project and settings, since members are initialised in order and
    // both paths are built from it.
    ScratchFolder root;
    fs::path project = root.path() / "game";
    fs::path settings = root.path() / "settings";
    // Signs the release and also supplies the key that install is given, so the two match.
    zuv_circuit::testing::Signer signer{7};

    void SetUp() override {
        fs::create_directories(project);
        // The native entry is filed under this computer's own target, so the test finds a program
        // to start wherever it runs. Its path has to equal the one packed into the release below.
        const std::string manifest = zuv_circuit::testing::manifest_text(
            "zuv.mcp", "1.2.0",
            "architectures = [\"x86_64\", \"aarch64\"]\npermissions = [\"native\", "
            "\"editor.ui\"]\n",
            fmt::format("[entry]\nnative = {{ \"{}\" = \"bin/zuv-mcp\" }}\n",
                        zuv_hook::this_computer_target()));
        const auto made = zuv_circuit::testing::make_release(
            manifest, signer, {{"bin/zuv-mcp", std::string(listening_server)}});
        zuv_circuit::InstallOptions options;
        options.receipt_writers = zuv_circuit::receipt_writers();
        // Installing with this settings folder is what lets start_server accept the package later.
        // The tests below pass the same folder and then a different one.
        options.settings_folder = settings;
        const auto installed = zuv_circuit::install(
            project, made.release, made.package, {signer.key("k1")}, "https://registry/x", options);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // half-installed project.
        ASSERT_TRUE(installed) << installed.error().text();
    }
};

TEST_F(McpPackage, InstalledByThisUserStarts) {
    EXPECT_TRUE(mcp::circuit_installed(project));
    auto server = mcp::start_server(project, settings);
    ASSERT_TRUE(server) << server.error().text();
    // The program lies at <version>/<hash part>/zuv-mcp, so two steps up from the file is the
    // version folder.
    EXPECT_EQ(server->program.parent_path().parent_path().filename(), "1.2.0");
}

TEST_F(McpPackage, APackageInstalledElsewhereIsNotStarted) {
    // The project is unchanged and still contains the Circuit; the settings folder is another one.
    // This stands for a project copied from somebody else, whose native program must not run just
    // because it is there.
    const auto server = mcp::start_server(project, root.path() / "another-user");
    ASSERT_FALSE(server);
    EXPECT_NE(server.error().text().find("installed on another computer"), std::string::npos);
    // The refusal comes before the program is copied into the cache.
    EXPECT_FALSE(fs::exists(root.path() / "another-user" / "circuits" / "zuv.mcp"));
}

// Returns {"zuv": {"command": "/cache/zuv-mcp"}}, the object whose entries are merged under the
// servers key.
zuv_json::Object zuv_entry() {
    zuv_json::Object entry;
    entry.insert("command", "/cache/zuv-mcp");
    zuv_json::Object servers;
    servers.insert("zuv", std::move(entry));
    return servers;
}

TEST(McpMerge, KeepsOtherServersAndRefusesWrongShapes) {
    const ScratchFolder folder;
    // The other server and the unrelated "inputs" key both have to survive the merge, since the
    // file belongs to the user.
    folder.write(".vscode/mcp.json", R"({"servers": {"other": {"command": "x"}}, "inputs": []})");
    ASSERT_TRUE(mcp::merge_servers(folder.path() / ".vscode/mcp.json", "servers", zuv_entry()));
    auto merged = zuv_json::Value::parse(folder.read(".vscode/mcp.json"));
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->find("servers")->find("other"));
    EXPECT_EQ(*merged->find("servers")->find("zuv")->find("command")->if_string(),
              "/cache/zuv-mcp");
    EXPECT_TRUE(merged->find("inputs"));

    // A missing file is not an error: it is created together with its folder. The key is a
    // parameter because the tools use different names for it.
    ASSERT_TRUE(mcp::merge_servers(folder.path() / "new/settings.json", "mcpServers", zuv_entry()));
    EXPECT_TRUE(folder.exists("new/settings.json"));

    struct Case {
        const char* text;
        std::string error;
    };
    const fs::path file = folder.path() / "bad.json";
    const Case cases[] = {
        {R"({"servers": []})", "servers must be a JSON object"},
        {"[1]", "MCP configuration must be a JSON object"},
    };
    for (const Case& c : cases) {
        folder.write("bad.json", c.text);
        const auto result = mcp::merge_servers(file, "servers", zuv_entry());
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error().text(), c.error);
        // After a refusal the file still has its old text, so a wrong shape is neither repaired
        // nor replaced.
        EXPECT_EQ(folder.read("bad.json"), c.text);
    }
    // An empty file is not treated like a missing one. It fails as JSON, and the first context
    // names the file.
    folder.write("bad.json", "");
    const auto empty = mcp::merge_servers(file, "servers", zuv_entry());
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().contexts().at(0), "parsing " + file.string());
}

class AiClients : public ::testing::Test {
  protected:
    ScratchFolder bin;
    ScratchFolder project;
    ScratchFolder home;
    // Runs when the fixture is built, before SetUp changes the variables. The test for null is
    // needed because a std::string can't be made from a null pointer.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";

    // The test's own folder comes first on PATH, so its fake tools win over real ones of the same
    // name. HOME is moved too, which keeps the user's real settings out of reach.
    void SetUp() override {
        ::setenv("PATH", (bin.path().string() + ":" + old_path).c_str(), 1);
        ::setenv("HOME", home.path().c_str(), 1);
    }
    // The environment belongs to the whole process, so it has to be put back for the tests that
    // follow. GoogleTest calls this even when a test has failed.
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        ::setenv("HOME", old_home.c_str(), 1);
    }
    // A tool that answers --version and records any other call's arguments.
    void tool(std::string_view name, int exit_code = 0) {
        // The --version call exits with 0 before anything is recorded, so a tool set to fail still
        // counts as present. Other calls each append one line and end with exit_code.
        write_program(bin.path() / name, fmt::format("#!/bin/sh\n[ \"$1\" = --version ] && exit 0\n"
                                                     "echo \"$@\" >> \"{}/{}.calls\"\nexit {}\n",
                                                     bin.path().string(), name, exit_code));
    }
    // A tool that was not called has no such file, which reads as the empty text.
    std::string calls(std::string_view name) const {
        return bin.read(std::string(name) + ".calls");
    }
};

TEST_F(AiClients, EachToolFoundIsRegistered) {
    for (auto name : {"codex", "claude", "code", "gemini"}) tool(name);
    project.write(".vscode/mcp.json", R"({"servers": {"other": {}}})");
    ASSERT_TRUE(mcp::configure_ai_clients(project.path(), "/cache/zuv-mcp"));
    // The whole file is compared, so the tool was called exactly once apart from --version. The
    // "--" separates the server's command line from the tool's own options.
    EXPECT_EQ(calls("codex"), "mcp add zuv -- /cache/zuv-mcp --stdio\n");
    EXPECT_EQ(calls("claude"), "mcp add --scope local zuv -- /cache/zuv-mcp --stdio\n");
    const std::string vscode = project.read(".vscode/mcp.json");
    EXPECT_NE(vscode.find("\"other\""), std::string::npos);
    // The indent shows the depth: args sits inside zuv, which sits inside servers.
    EXPECT_NE(vscode.find("\"args\": [\n        \"--stdio\"\n      ]"), std::string::npos)
        << vscode;
    // Gemini's settings go to the home folder, while those for VS Code stay in the project.
    EXPECT_NE(home.read(".gemini/settings.json").find("\"mcpServers\""), std::string::npos);
}

TEST_F(AiClients, ACodexFailureStopsTheRest) {
    // Codex answers --version normally and fails on the actual registration with code 2.
    tool("codex", 2);
    tool("claude");
    tool("code");
    const auto result = mcp::configure_ai_clients(project.path(), "/cache/zuv-mcp");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "codex could not configure the Zuv MCP server (exit code: 2)");
    // Codex comes first and its error ends the run, so claude isn't called and no VS Code file
    // appears.
    EXPECT_EQ(calls("claude"), "");
    EXPECT_FALSE(project.exists(".vscode/mcp.json"));
}

TEST_F(AiClients, AVsCodeFileWithServersAsAnArrayFails) {
    tool("code");
    project.write(".vscode/mcp.json", R"({"servers": []})");
    const auto result = mcp::configure_ai_clients(project.path(), "/cache/zuv-mcp");
    ASSERT_FALSE(result);
    // The error from merge_servers reaches the caller with the same text as in the merge test.
    EXPECT_EQ(result.error().text(), "servers must be a JSON object");
}

TEST_F(AiClients, ALinkInTheProjectIsRefusedAndNothingIsWrittenThroughIt) {
    tool("code");
    tool("gemini");
    const ScratchFolder outside;
    outside.write("mcp.json", R"({"servers": {}})");
    struct Case {
        const char* name;
        fs::path link;    // in the project
        fs::path target;  // outside it
    };
    const Case cases[] = {
        {"a linked .vscode", ".vscode", outside.path()},
        {"a linked mcp.json", ".vscode/mcp.json", outside.path() / "mcp.json"},
    };
    for (const Case& c : cases) {
        // Clears the link left by the case before. remove_all deletes a link itself and doesn't
        // follow it, so the outside folder keeps its file.
        fs::remove_all(project.path() / ".vscode");
        // For ".vscode" the parent is the project itself, which exists. For ".vscode/mcp.json"
        // this makes a real folder, so the file alone is the link.
        fs::create_directories((project.path() / c.link).parent_path());
        fs::create_symlink(c.target, project.path() / c.link);
        const auto result = mcp::configure_ai_clients(project.path(), "/cache/zuv-mcp");
        ASSERT_FALSE(result) << c.name;
        // The error names the part that is the link: the folder in the first case, the file in the
        // second.
        EXPECT_EQ(result.error().text(),
                  fmt::format("{} is a link; Zuv writes AI tool settings only inside the project",
                              (project.path() / c.link).string()));
        EXPECT_EQ(outside.read("mcp.json"), R"({"servers": {}})") << c.name;
        // Exactly one entry, the original mcp.json, so no temporary or extra file was left outside
        // either.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), {}), 1) << c.name;
        // The link must not have been replaced by a real file or folder.
        EXPECT_TRUE(fs::is_symlink(project.path() / c.link)) << c.name;
    }
}

TEST_F(AiClients, TheSettingsInTheHomeFolderAreFollowedAsTheUserLinkedThem) {
    tool("gemini");
    const ScratchFolder dotfiles;
    dotfiles.write("gemini/settings.json", R"({"mcpServers": {"other": {}}})");
    // Links the whole .gemini folder, as people do who keep their settings elsewhere. The rule
    // against links applies to the project, whose content may come from others, and not to the
    // user's home.
    fs::create_symlink(dotfiles.path() / "gemini", home.path() / ".gemini");
    ASSERT_TRUE(mcp::configure_ai_clients(project.path(), "/cache/zuv-mcp"));
    // The new entry is looked for in the link's target, which proves the write went through the
    // link.
    EXPECT_NE(dotfiles.read("gemini/settings.json").find("\"zuv\""), std::string::npos);
}

}  // namespace
}  // namespace zuv_editor
