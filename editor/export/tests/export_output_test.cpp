// Where an export started from the wizard may write: never into, over or
// around the project, and over nothing but a game folder an earlier export
// made. Each refusal reaches the wizard's outcome, which it shows as the
// export's failure, and leaves every file of the project as it was.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "wizard_fixture.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;

class ExportOutputTest : public WizardTest {
  protected:
    void SetUp() override {
        WizardTest::SetUp();
        // Titled as its folder is named, so its game folder beside it would
        // be the project itself.
        make_project(ProjectTemplate::Starter3d, "game");
        write(".git/HEAD", "ref: refs/heads/main\n");
        write("notes.txt", "the user's notes");
        auto opened = state.open_project(project_folder());
        ASSERT_TRUE(opened) << opened.error().text();
        ASSERT_EQ(state.project->config.project.title, "game");
        export_::open(panel, state, ui_state);
        export_::poll_window(panel, state, ui_state, links);
        panel.selected = "linux";
    }

    // Presses Export for `output` and waits for the outcome.
    const export_::ExportOutcome& export_into(const fs::path& output) {
        panel.exports.outcome.reset();
        panel.chosen_folder = output;
        tall.frames(2);
        tall.click("export_go");
        EXPECT_TRUE(panel.exports.running) << status();
        for (int i = 0; i < 500 && panel.exports.running; ++i) {
            export_::poll_window(panel, state, ui_state, links);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!panel.exports.outcome) {
            ADD_FAILURE() << "no outcome for " << output;
            panel.exports.outcome = export_::ExportOutcome{};
        }
        return *panel.exports.outcome;
    }
};

TEST_F(ExportOutputTest, FoldersThatWouldTouchTheProjectOrTheUsersFilesAreRefused) {
    // Someone else's files where the game folder would go.
    ScratchFolder others;
    others.write("project/game/zuv.project", "[project]\ntitle = \"Another\"\n");
    others.write("project/game/main.zscene", "another scene");
    others.write("files/game/holiday.txt", "pictures");
    struct Case {
        fs::path output;
        fs::path untouched;
        const char* message;
    };
    const fs::path project = project_folder();
    for (const Case& c : {
             Case{root_, {}, "which holds the project"},
             Case{project, {}, "is the project itself"},
             Case{project / "assets" / "out", {}, "lies inside the project"},
             Case{others.path() / "project", others.path() / "project" / "game",
                  "was not made by an export"},
             Case{others.path() / "files", others.path() / "files" / "game",
                  "was not made by an export"},
         }) {
        const auto before = folder_snapshot(project);
        const auto theirs = c.untouched.empty() ? decltype(before){} : folder_snapshot(c.untouched);
        const export_::ExportOutcome& outcome = export_into(c.output);
        EXPECT_FALSE(outcome.done) << c.output;
        EXPECT_NE(outcome.failure.find(c.message), std::string::npos)
            << c.output << ": " << outcome.failure;
        EXPECT_NE(
            outcome.failure.find(c.untouched.empty() ? c.output.string() : c.untouched.string()),
            std::string::npos)
            << "the message names the folder: " << outcome.failure;
        EXPECT_EQ(folder_snapshot(project), before) << c.output;
        if (!c.untouched.empty()) {
            EXPECT_EQ(folder_snapshot(c.untouched), theirs) << c.output;
        }
    }
}

TEST_F(ExportOutputTest, AnEarlierExportIsReplacedWhole) {
    const fs::path output = root_ / "builds";
    const export_::ExportOutcome& first = export_into(output);
    ASSERT_TRUE(first.done) << first.failure;
    std::ofstream(*first.done / "stale.txt") << "from before";
    const auto before = folder_snapshot(project_folder());
    const export_::ExportOutcome& second = export_into(output);
    ASSERT_TRUE(second.done) << second.failure;
    EXPECT_FALSE(fs::exists(output / "game" / "stale.txt"));
    EXPECT_TRUE(fs::exists(output / "game" / "game" / "notes.txt"));
    EXPECT_EQ(folder_snapshot(project_folder()), before);
}

}  // namespace
}  // namespace zuv_editor::testing
