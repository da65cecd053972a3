#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "zuv_editor_export/export_job.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;
using export_::ExportSlot;
using zuv_export_security::Protection;

// A slot whose export is "running" on a sender the test holds.
ExportSlot::Channel::Sender start_fake(ExportSlot& slot) {
    auto [sender, receiver] = ExportSlot::Channel::make();
    slot.running = ExportSlot::Running{.result = std::move(receiver), .platform = "Linux"};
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
    EXPECT_FALSE(export_::poll_export(files.state, slot));
    EXPECT_EQ(slot.outcome->failure, "disk full");
    EXPECT_EQ(files.state.console_mut()->lines().back().text, "disk full");

    // A thread that ends without a word.
    start_fake(slot);
    EXPECT_FALSE(export_::poll_export(files.state, slot));
    EXPECT_EQ(slot.outcome->failure, "The export stopped unexpectedly");
}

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
        EXPECT_TRUE(started.error().text().starts_with(c.message)) << started.error().text();
        EXPECT_FALSE(slot.running);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zuv_editor::testing
