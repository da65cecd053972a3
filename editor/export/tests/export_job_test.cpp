/*
 * Checks how an export is started, polled and finished, which builds a Hook job is offered, and
 * how older platform words are mapped. The slot tests put a hand-made channel in place of a real
 * export, so each ending can be produced at will. The build test runs a real export of a scratch
 * project with a fake player, on a second thread as a Hook job would.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "export_fixture.hpp"
#include "files_fixture.hpp"
#include "zuv_editor_export/export_job.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;
using export_::ExportSlot;
using zuv_export_security::Protection;

// A slot whose export is "running" on a sender the test holds.
ExportSlot::Channel::Sender start_fake(ExportSlot& slot) {
    // No thread runs behind this slot. The caller must hold the sender for as long as the export
    // should count as running, since dropping it closes the channel.
    auto [sender, receiver] = ExportSlot::Channel::make();
    slot.running = ExportSlot::Running{.result = std::move(receiver), .platform = "Linux"};
    // A structured binding is not moved from implicitly on return, so the std::move is needed to
    // avoid a copy.
    return std::move(sender);
}

TEST(ExportJob, OneExportAtATimeAndItsResultReachesTheOutcome) {
    FilesProject files;
    const auto hooks = builtin_hooks();
    const HookEntry& linux = *find_hook(hooks, "linux");
    ExportSlot slot;
    {
        auto sender = start_fake(slot);
        auto second = export_::start_export(files.state, slot, linux, files.folder.path() / "o",
                                            Protection::Standard);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().text(), "An export is already in progress");
        // Polling returns true while no result has come, and false once it has moved the result
        // into the outcome.
        EXPECT_TRUE(export_::poll_export(files.state, slot));
        sender.send(fs::path("/out/Files"));
        EXPECT_FALSE(export_::poll_export(files.state, slot));
    }
    ASSERT_TRUE(slot.outcome && slot.outcome->done);
    EXPECT_EQ(files.state.status->text, "Exported for Linux to /out/Files");

    {
        auto sender = start_fake(slot);
        sender.send(std::unexpected(zuv_base::Error("disk full")));
    }
    // The sender is already destroyed here, so this also checks that a result sent before the
    // channel closed is still delivered and not taken for a lost export.
    EXPECT_FALSE(export_::poll_export(files.state, slot));
    EXPECT_EQ(slot.outcome->failure, "disk full");
    EXPECT_EQ(files.state.console_mut()->lines().back().text, "disk full");

    // A thread that ends without a word.
    start_fake(slot);
    // The returned sender is a temporary that dies at the end of the statement above, which closes
    // the channel with nothing sent.
    EXPECT_FALSE(export_::poll_export(files.state, slot));
    EXPECT_EQ(slot.outcome->failure, "The export stopped unexpectedly");
}

// The config folder is moved into the scratch folder so that a publisher key of the user running
// the tests can't make the Signed case pass its check.
TEST(ExportJob, RefusalsComeBeforeAnyThreadStarts) {
    FilesProject files;
    ::setenv("XDG_CONFIG_HOME", (files.folder.path() / "config").c_str(), 1);
    const auto hooks = builtin_hooks();
    ExportSlot slot;
    struct Case {
        const char* platform;
        Protection protection;
        const char* message;
    };
    for (const Case& c : {
             Case{"linux", Protection::Signed, "No publisher key yet."},
             Case{"web", Protection::Encrypted, "Web builds can't be encrypted"},
             Case{"android", Protection::Standard, "Coming later"},
         }) {
        auto started = export_::start_export(files.state, slot, *find_hook(hooks, c.platform),
                                             files.folder.path() / "o", c.protection);
        ASSERT_FALSE(started) << c.platform;
        // Only the start is compared, as a message may go on with advice on what to do.
        EXPECT_TRUE(started.error().text().starts_with(c.message)) << started.error().text();
        // A refusal must leave the slot free; the next case uses the same one.
        EXPECT_FALSE(slot.running);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

// A Hook job's builds: gathered on the main thread from the open project
// for the words whose player is ready beside the editor, then built on
// another thread into the folder the job gives, each from its own copy.
TEST(ExportHookBuilds, ReadyDesktopWordsBuildOnAnotherThread) {
    FilesProject files;
    ScratchFolder editor;
    editor.write("players/linux/zuv-player", fake_player());
    // The file is a complete player except for its build id, so only the id can make mac not
    // ready.
    editor.write("players/mac/zuv-player", fake_player("another build"));
    EXPECT_TRUE(platform_ready(editor.path(), "linux"));
    EXPECT_FALSE(platform_ready(editor.path(), "mac")) << "a player of another build";
    EXPECT_FALSE(platform_ready(editor.path(), "windows"));
    EXPECT_FALSE(platform_ready(editor.path(), "android"));
    // An unknown platform word is simply not ready, not an error.
    EXPECT_FALSE(platform_ready(editor.path(), "nowhere"));

    HookBuilds builds = export_::hook_builds(files.state, editor.path());
    EXPECT_EQ(builds.buildable, std::vector<std::string>{"linux"});
    ASSERT_TRUE(builds.build);
    // The project and its title were taken when the builds were gathered.
    files.state.project.reset();
    // Both results start as failures with a text of their own, so a build that never ran can't
    // satisfy the checks below.
    zuv_base::Result<fs::path> built = zuv_base::fail("not run");
    zuv_base::Result<fs::path> refused = zuv_base::fail("not run");
    std::thread([&] {
        built = builds.build("linux", editor.path() / "work" / "linux");
        refused = builds.build("windows", editor.path() / "work" / "windows");
    }).join();
    // The join above comes first, so the thread's writes to both results are finished before they
    // are read.
    ASSERT_TRUE(built) << built.error().text();
    // The project's title, "Files", names the game folder and also the player inside it, hence
    // Files/Files below.
    EXPECT_EQ(*built, editor.path() / "work" / "linux" / "Files");
    EXPECT_EQ(editor.read("work/linux/Files/Files"), fake_player());
    EXPECT_TRUE(editor.exists("work/linux/Files/game/zuv.project"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "windows games can't be built here");

    EXPECT_TRUE(export_::hook_builds(files.state, editor.path()).buildable.empty())
        << "no project, nothing to build";
}

TEST(RegistryPlatformName, OlderWordsStandForTheirPlatforms) {
    EXPECT_EQ(registry_platform_name("macos"), "mac");
    EXPECT_EQ(registry_platform_name("html5"), "web");
    // The older words match by exact case, and any other word tried here comes back unchanged.
    EXPECT_EQ(registry_platform_name("MacOS"), "MacOS");
    EXPECT_EQ(registry_platform_name("linux"), "linux");
}

}  // namespace
}  // namespace zuv_editor::testing
