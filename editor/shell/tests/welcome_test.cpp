// The welcome window: when the main window shows it, its recent rows and
// what its buttons leave for the frame code.

#include "zuv_editor_shell/welcome.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using WelcomeTest = testing::ShellTest;

TEST_F(WelcomeTest, ShownWhileNoProjectIsOpenDialogWindowsOrNot) {
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("welcome_gpu"));
    // Suppressing the dialog windows must not take this one with them: without a project it is the
    // way to open one.
    window.suppress_modals = true;
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("welcome_gpu"));
    open_project();
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("welcome_gpu"));
}

TEST_F(WelcomeTest, ListsTheFirstSixRecentProjectsAndOpensOne) {
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("welcome_recent 0")) << "no recent list, no rows";
    // Ten projects, p0 to p9, for six rows: row 5 is the last one drawn and row 6 must not exist.
    for (int i = 0; i < 10; ++i) ui_state.recent_projects.push_back(root_ / fmt::format("p{}", i));
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("welcome_recent 5"));
    EXPECT_FALSE(harness.has_mark("welcome_recent 6"));
    // Even the full list ends above the GPU line, so the rows do not run into what stands below
    // them.
    EXPECT_LT(harness.rect_of("welcome_recent 5").max.y, harness.rect_of("welcome_gpu").min.y);

    // The click opens nothing itself; it leaves a request with the row's folder. Row 2 is p2, so
    // rows keep the order of the list.
    harness.click("welcome_recent 2");
    ASSERT_EQ(ui_state.pending_requests.size(), 1u);
    const auto* at = std::get_if<dialog_request::OpenProjectAt>(&ui_state.pending_requests[0]);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->folder, root_ / "p2");
}

TEST_F(WelcomeTest, NewProjectResetsTheWizardAndOpenAsksForAFolder) {
    // The column alone: once the wizard is open the main window's
    // welcome window waits for it.
    draw = [this](zuv_ui::Ui& ui) { welcome_screen(ui, ui_state); };
    harness.frames(2);
    harness.click("welcome_open_project");
    ASSERT_EQ(ui_state.pending_requests.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<dialog_request::OpenProject>(ui_state.pending_requests[0]));
    EXPECT_FALSE(ui_state.new_project_wizard);

    harness.click("welcome_new_project");
    ASSERT_TRUE(ui_state.new_project_wizard);
    // Spoils the wizard's state so that the second click shows a real reset and not just a wizard
    // that was left open.
    ui_state.new_project_wizard->choices.name = "Changed";
    ui_state.new_project_wizard->folder_follows_name = false;
    harness.click("welcome_new_project");
    ASSERT_TRUE(ui_state.new_project_wizard);
    EXPECT_EQ(ui_state.new_project_wizard->choices.name, "Zuv Game");
    EXPECT_TRUE(ui_state.new_project_wizard->folder_follows_name);
    // Still the one request from the Open button: New Project works through the wizard and queues
    // nothing.
    EXPECT_EQ(ui_state.pending_requests.size(), 1u);
}

TEST_F(WelcomeTest, NeitherAClickBesideItNorEscapeHidesItForAFrame) {
    harness.frames(3);
    ASSERT_TRUE(harness.has_mark("welcome_window"));
    // Kept for the comparison at the end, which would catch a window that closed and came back in
    // another place.
    const zuv_ui::Rect shown = harness.rect_of("welcome_window");
    // Beside it, over the empty body below the header.
    harness.move_to({20.0f, 400.0f});
    harness.frame();
    // Press, release and Escape each get a frame and a check of their own, because a window hidden
    // for a single frame would be missed by a check at the end.
    harness.press();
    harness.frame();
    EXPECT_TRUE(harness.has_mark("welcome_window")) << "the frame of the press";
    harness.release();
    harness.frame();
    EXPECT_TRUE(harness.has_mark("welcome_window")) << "the frame of the release";
    harness.key("Escape", true);
    harness.frame();
    EXPECT_TRUE(harness.has_mark("welcome_window")) << "the frame of Escape";
    harness.key("Escape", false);
    harness.frame();
    EXPECT_TRUE(harness.has_mark("welcome_window"));
    EXPECT_EQ(harness.rect_of("welcome_window"), shown) << "it did not move";
}

TEST_F(WelcomeTest, SitsInTheMiddleAndLeavesTheHeaderUsable) {
    harness.frames(3);
    const zuv_ui::Rect shown = harness.rect_of("welcome_window");
    // The middle of a window 1280 by 720, with 27 to spare either way.
    EXPECT_NEAR(shown.center().x, 640.0f, 27.0f) << "centred across (its margin aside)";
    EXPECT_NEAR(shown.center().y, 360.0f, 27.0f) << "and down";

    // The click must reach the header while the welcome window is still up, so that window may not
    // block input outside itself.
    harness.click("project_menu");
    harness.frame();
    EXPECT_TRUE(harness.has_mark("project_menu_view")) << "the Project menu opened";
}

TEST(WelcomeTitle, VersionLineSpacing) {
    // Compares the whole line, with two spaces on each side of the dot, so a change of version has
    // to be made here as well.
    EXPECT_EQ(welcome_version_line(), "v0.1.5  \u00b7  modular game engine");
}

}  // namespace
}  // namespace zuv_editor
