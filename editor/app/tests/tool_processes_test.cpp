// The MCP server's supervision against a "zuv.mcp" Circuit installed into
// the project, its native program a small listening server written here.

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "release_maker.hpp"
#include "zuv_circuit/install.hpp"
#include "zuv_circuit/release_json.hpp"
#include "zuv_editor_app/frame.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Takes the address that follows --tcp, binds it and listens, but accepts no connection and
// answers nothing. It exits by itself after 60 seconds, so a test has to be done with it before
// then.
constexpr std::string_view listening_server = R"(#!/usr/bin/python3
import socket, sys, time
host, port = sys.argv[sys.argv.index("--tcp") + 1].split(":")
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((host, int(port)))
s.listen()
time.sleep(60)
)";

class ToolProcesses : public testing::TempProjectTest {
  protected:
    // The base's part comes first, as root_ is used here, and the project is made before it can be
    // opened.
    void SetUp() override {
        TempProjectTest::SetUp();
        make_project();
        app = std::make_unique<EditorApp>(LaunchOptions{}, std::nullopt, root_ / "settings");
        ASSERT_TRUE(app->state.open_project(project_folder()));
    }
    // The app owns the server, so it goes first: the program has ended before the base's teardown
    // runs.
    void TearDown() override {
        app.reset();
        TempProjectTest::TearDown();
    }
    // Builds, signs and installs a one-file release. The native entry is keyed by this computer's
    // own target, so the manifest names a program for whichever machine runs the test. With no
    // folder in recorded_for the install still has to succeed.
    void install_mcp(const std::optional<fs::path>& recorded_for) {
        const zuv_circuit::testing::Signer signer{7};
        const std::string manifest = zuv_circuit::testing::manifest_text(
            "zuv.mcp", "1.0.0",
            "architectures = [\"x86_64\", \"aarch64\"]\npermissions = [\"native\", "
            "\"editor.ui\"]\n",
            fmt::format("[entry]\nnative = {{ \"{}\" = \"bin/zuv-mcp\" }}\n",
                        zuv_hook::this_computer_target()));
        const auto made = zuv_circuit::testing::make_release(
            manifest, signer, {{"bin/zuv-mcp", std::string(listening_server)}});
        zuv_circuit::InstallOptions options;
        options.receipt_writers = zuv_circuit::receipt_writers();
        options.settings_folder = recorded_for;
        ASSERT_TRUE(zuv_circuit::install(project_folder(), made.release, made.package,
                                         {signer.key("k1")}, "https://registry/x", options));
    }
    std::string status() const { return app->state.status ? app->state.status->text : ""; }

    std::unique_ptr<EditorApp> app;
};

TEST_F(ToolProcesses, StartsKeepsRestartsAndStopsTheServer) {
    app->poll_tool_processes();
    EXPECT_FALSE(app->mcp_server);  // no Circuit yet
    install_mcp(root_ / "settings");
    // The earlier poll stored a key without a lock file; the new one differs, so the decision is
    // made again.
    app->poll_tool_processes();  // the lock changed
    ASSERT_TRUE(app->mcp_server);
    EXPECT_EQ(status(), "MCP running at " + app->mcp_server->address);
    const pid_t first = app->mcp_server->process.id();
    app->poll_tool_processes();
    EXPECT_EQ(app->mcp_server->process.id(), first);  // kept

    ::kill(first, SIGKILL);
    // SIGKILL takes effect a moment later. The watch key is unchanged here, so the next poll
    // restarts the server only if it sees the exit.
    std::this_thread::sleep_for(100ms);
    app->poll_tool_processes();  // logged as stopped, started again
    ASSERT_TRUE(app->mcp_server);
    EXPECT_NE(app->mcp_server->process.id(), first);

    // Changing the open project's config in memory is enough, since the key is read from it at
    // each poll.
    app->state.project->config.mcp.auto_start = false;
    app->poll_tool_processes();
    EXPECT_FALSE(app->mcp_server);
}

TEST_F(ToolProcesses, TheServerEndsWithTheEditor) {
    install_mcp(root_ / "settings");
    app->poll_tool_processes();
    ASSERT_TRUE(app->mcp_server);
    const pid_t pid = app->mcp_server->process.id();
    app.reset();  // the window's stop point drops the server the same way
    // Signal 0 only asks whether the pid exists. A killed child not yet waited for would still be
    // found, so this checks the wait too.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST_F(ToolProcesses, APackageNotInstalledByThisUserIsNotStarted) {
    install_mcp(std::nullopt);
    app->poll_tool_processes();
    EXPECT_FALSE(app->mcp_server);
    EXPECT_EQ(status().find("MCP running"), std::string::npos);
}

}  // namespace
}  // namespace zuv_editor
