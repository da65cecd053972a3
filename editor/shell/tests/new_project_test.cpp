// The New Project wizard in the main window: what its controls leave for
// the frame code, and the fields' reactions.

#include "zuv_editor_shell/new_project.hpp"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

// Checks that the New Project wizard's controls change the wizard's own fields or queue a request,
// without creating a project themselves. A test opens a fresh wizard in `ui_state`, changes its
// fields directly or through the harness, and then reads the wizard or `pending_requests`. Nothing
// here serves those requests, so they stay queued for inspection.
class NewProjectWindowTest : public testing::ShellTest {
  protected:
    // Draws two frames so that the controls can be clicked. The returned reference points into the
    // optional in `ui_state` and must not be used once the wizard has closed.
    NewProjectWizard& open_in(const fs::path& parent) {
        ui_state.new_project_wizard = NewProjectWizard::for_parent(parent);
        harness.frames(2);
        return *ui_state.new_project_wizard;
    }
    // Picks the creation requests out of the mixed queue and returns copies, which do not depend
    // on the queue afterwards.
    std::vector<dialog_request::CreateProject> creates() const {
        std::vector<dialog_request::CreateProject> found;
        for (const DialogRequest& request : ui_state.pending_requests) {
            if (const auto* create = std::get_if<dialog_request::CreateProject>(&request))
                found.push_back(*create);
        }
        return found;
    }
};

TEST_F(NewProjectWindowTest, CreateLeavesOneRequestWithTheCheckedTarget) {
    NewProjectWizard& wizard = open_in(root_ / "games");
    wizard.choices.window_width = 1920;
    wizard.choices.window_height = 1080;
    harness.click("create_project");
    // Written straight into the field and not typed, so the folder stays "Zuv Game" while the
    // request carries the new name.
    wizard.choices.name = "Second Name";
    harness.click("create_project");
    const auto queued = creates();
    ASSERT_EQ(queued.size(), 1u) << "the later click replaces the earlier one";
    EXPECT_EQ(queued[0].folder, root_ / "games" / "Zuv Game");
    EXPECT_EQ(queued[0].choices.name, "Second Name");
    EXPECT_EQ(queued[0].choices.window_width, 1920u);
    EXPECT_EQ(queued[0].choices.window_height, 1080u);
    ASSERT_TRUE(ui_state.new_project_wizard) << "open until the creation is served";
    // No outcome yet, because the click just queues the creation.
    EXPECT_FALSE(ui_state.new_project_wizard->outcome);
}

TEST_F(NewProjectWindowTest, AFailedCheckDisablesCreateAndCancelCloses) {
    NewProjectWizard& wizard = open_in(root_);
    // A name made of one space fails the check. The frame after it lets the button be drawn
    // disabled before the click.
    wizard.choices.name = " ";
    harness.frames(1);
    harness.click("create_project");
    EXPECT_TRUE(ui_state.pending_requests.empty());
    // Set by hand in place of a failed creation, to see that the text is shown and that Cancel
    // still works after it.
    wizard.error = "disk full";
    harness.frames(1);
    EXPECT_TRUE(harness.has_mark("new_project_error"));
    harness.click("cancel_project");
    EXPECT_FALSE(ui_state.new_project_wizard);
    EXPECT_TRUE(ui_state.pending_requests.empty());
}

TEST_F(NewProjectWindowTest, BrowseAsksForTheParentAndEscapeDismisses) {
    open_in(root_);
    harness.click("browse_parent");
    ASSERT_EQ(ui_state.pending_requests.size(), 1u);
    EXPECT_TRUE(
        std::holds_alternative<dialog_request::ChooseProjectParent>(ui_state.pending_requests[0]));
    // Browsing leaves the wizard open, so the Escape below is what closes it.
    ASSERT_TRUE(ui_state.new_project_wizard);
    harness.tap_key("Escape");
    EXPECT_FALSE(ui_state.new_project_wizard);
}

// Every key and letter of a frame reaches the field, however many come
// in one frame (a slow machine draws a few frames a second).
TEST_F(NewProjectWindowTest, LettersTypedFasterThanTheFramesLandWhole) {
    NewProjectWizard& wizard = open_in(root_);
    for (const bool one_frame : {false, true}) {
        SCOPED_TRACE(one_frame ? "all in one frame" : "a frame apart");
        wizard.choices.name.clear();
        harness.frames(2);
        harness.click("project_name");
        for (const std::string_view letter : {"r", "o", "a", "d"}) {
            // Turns a lowercase letter into its key's name: 'r' is 114, and 114 - 97 + 65 = 82,
            // which is 'R'.
            const std::string key(1, static_cast<char>(letter[0] - 'a' + 'A'));
            harness.key(key, true);
            harness.type(letter);
            harness.key(key, false);
            if (!one_frame) harness.frame();
        }
        harness.frames(3);
        EXPECT_EQ(wizard.choices.name, "road");
        // Clicking elsewhere takes the pointer off the name field before the next round; the
        // second click undoes the first.
        harness.click("simulate_rigid_bodies");
        harness.click("simulate_rigid_bodies");
    }
}

TEST_F(NewProjectWindowTest, FieldsReactInDrawingOrder) {
    NewProjectWizard& wizard = open_in(root_);
    harness.click("template 2");
    EXPECT_EQ(wizard.choices.template_kind, ProjectTemplate::Explorer3d);
    // The second suggestion for this template is the one checked, and the folder has followed the
    // name to it.
    harness.click("suggest_name");
    harness.click("suggest_name");
    EXPECT_EQ(wizard.choices.name, "Valley of Echoes");
    EXPECT_EQ(wizard.folder_name, "Valley of Echoes");
    harness.click("template 5");
    // Another template brings its own suggestions, so one click is enough to replace the
    // explorer's name.
    harness.click("suggest_name");
    EXPECT_EQ(wizard.choices.name, "Pixel Dash");

    // Typing a folder name takes it over until "Suggest folder".
    harness.click("folder_name");
    harness.type("X");
    harness.frames(2);
    EXPECT_FALSE(wizard.folder_follows_name);
    // The typed X makes the folder differ from the name, which is still "Pixel Dash".
    EXPECT_NE(wizard.folder_name, "Pixel Dash");
    harness.click("suggest_name");
    // The name has moved on to "Tiny Knight", but the folder keeps what was typed.
    EXPECT_NE(wizard.folder_name, "Tiny Knight");
    // Ties the folder to the name again and brings it up to date at once, without waiting for the
    // next change of name.
    harness.click("suggest_folder");
    EXPECT_TRUE(wizard.folder_follows_name);
    EXPECT_EQ(wizard.folder_name, "Tiny Knight");
}

}  // namespace
}  // namespace zuv_editor
