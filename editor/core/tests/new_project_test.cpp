/*
 * Checks the way from a project name to the folder the project will go in. project_folder_name
 * turns a name into a usable folder name, unique_project_folder adds a number when the parent
 * already holds it, and NewProjectWizard keeps name, parent and folder in step until the folder
 * stops following the name. check_new_project then judges the finished choices and gives either
 * the full path or one sentence to show. The tests work on real scratch folders, because
 * uniqueness and emptiness depend on what is on disk.
 */
#include "zuv_editor_core/new_project.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

TEST(ProjectFolderName, ProposedNames) {
    // Outer spaces and dots are dropped, and a name with nothing left falls back to "Zuv Game". So
    // do the device names Windows reserves, in either case and with an extension; COM10 is free
    // because only single digits are reserved. Separators and control characters each become a
    // dash, as in "a:b\tc" to "a-b-c".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  My Game  ", "My Game"}, {"My Game.", "My Game"},
        {" . . ", "Zuv Game"},      {"", "Zuv Game"},
        {"con", "Zuv Game"},        {"Con.txt", "Zuv Game"},
        {"lpt1", "Zuv Game"},       {"console", "console"},
        {"COM10", "COM10"},         {"Space/Time", "Space-Time"},
        {"a:b\tc", "a-b-c"},        {"Été 2", "Été 2"},
    };
    for (const auto& [name, folder] : cases) EXPECT_EQ(project_folder_name(name), folder) << name;
}

TEST(ProjectFolderName, UniqueInTheParent) {
    ScratchFolder parent;
    EXPECT_EQ(unique_project_folder(parent.path(), "My Game"), "My Game");
    fs::create_directories(parent.path() / "My Game");
    parent.write("My Game 2", "a file takes the name too");
    // The folder takes "My Game" and the file takes "My Game 2", so counting goes on to 3.
    EXPECT_EQ(unique_project_folder(parent.path(), "My Game"), "My Game 3");
    // A dangling link is something there.
    fs::create_symlink(parent.path() / "nowhere", parent.path() / "Zuv Game");
    // " con " is reserved and becomes "Zuv Game", which the link already holds. fs::exists follows
    // links and would report this one as absent, so the link itself has to be looked at.
    EXPECT_EQ(unique_project_folder(parent.path(), " con "), "Zuv Game 2");
}

TEST(NewProjectWizard, DefaultsAndParentFolder) {
    ScratchFolder parent;
    // Takes the default name on disk, so the proposed folder below gets a number while the project
    // name stays plain.
    fs::create_directories(parent.path() / "Zuv Game");
    NewProjectWizard wizard = NewProjectWizard::for_parent(parent.path());
    EXPECT_EQ(wizard.choices.name, "Zuv Game");
    EXPECT_EQ(wizard.choices.window_width, 1280u);
    EXPECT_EQ(wizard.choices.window_height, 720u);
    EXPECT_TRUE(wizard.choices.simulate_rigid_bodies);
    EXPECT_EQ(wizard.choices.template_kind, ProjectTemplate::Starter3d);
    EXPECT_EQ(wizard.parent_folder, parent.path().string());
    EXPECT_EQ(wizard.folder_name, "Zuv Game 2");
    EXPECT_TRUE(wizard.folder_follows_name);
    EXPECT_FALSE(wizard.error);

    // Another parent re-derives the folder; the error stays; only the
    // uniqueness check trims the parent.
    ScratchFolder other;
    wizard.error = "disk full";
    wizard.set_parent_folder(fs::path(" " + other.path().string() + " "));
    EXPECT_EQ(wizard.parent_folder, " " + other.path().string() + " ");
    EXPECT_EQ(wizard.folder_name, "Zuv Game");
    EXPECT_EQ(wizard.error, "disk full");

    // Once the folder no longer follows the name, neither a new parent nor a new suggested name
    // may overwrite what was typed.
    wizard.folder_follows_name = false;
    wizard.folder_name = "typed";
    wizard.set_parent_folder(parent.path());
    wizard.suggest_name();
    EXPECT_EQ(wizard.folder_name, "typed");

    // A path that is no valid text is shown with replacement characters.
    EXPECT_EQ(NewProjectWizard::for_parent(fs::path("/tmp/a\xff")).parent_folder, "/tmp/a\uFFFD");
}

TEST(NewProjectWizard, SuggestionsFollowTheTemplate) {
    ScratchFolder parent;
    NewProjectWizard wizard = NewProjectWizard::for_parent(parent.path());
    wizard.choose_template(ProjectTemplate::Explorer3d);
    std::vector<std::string> names;
    // Six suggestions from five names, so the last one wraps round to the first.
    for (int i = 0; i < 6; ++i) {
        wizard.suggest_name();
        names.push_back(wizard.choices.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Skyward Isles", "Valley of Echoes", "Lost Meadow",
                                               "Far Horizon", "Mossy Peaks", "Skyward Isles"}));
    // The folder was derived again with the latest suggestion. The scratch parent is empty, so it
    // needs no number.
    EXPECT_EQ(wizard.folder_name, "Skyward Isles");

    // Changing the template changes the list too: the next suggestion is a 2D name, not a seventh
    // from the Explorer3d list.
    wizard.choose_template(ProjectTemplate::Empty2d);
    wizard.suggest_name();
    EXPECT_EQ(wizard.choices.name, "Pixel Dash");

    struct Case {
        ProjectTemplate kind;
        std::uint64_t count;
        std::string_view name;
    };
    // The count may run past the end of a list. For Empty3d, 5 gives "Orbit Garden" and 6 is back
    // at "Violet Run", the name Starter3d has at 0.
    const std::vector<Case> table = {
        {ProjectTemplate::Starter3d, 0, "Violet Run"},
        {ProjectTemplate::Empty3d, 5, "Orbit Garden"},
        {ProjectTemplate::Empty3d, 6, "Violet Run"},
        {ProjectTemplate::DiagramStarter, 4, "Switchyard"},
        {ProjectTemplate::DiagramStarter, 5, "Clockwork Lab"},
        {ProjectTemplate::Starter2d, 4, "Box Runner"},
        {ProjectTemplate::Empty2d, 5, "Pixel Dash"},
    };
    for (const Case& c : table)
        EXPECT_EQ(suggested_project_name(c.kind, c.count), c.name)
            << static_cast<int>(c.kind) << " " << c.count;
}

class NewProjectCheck : public ::testing::Test {
  protected:
    NewProjectWizard wizard_with(std::string name, std::string parent, std::string folder) {
        NewProjectWizard wizard;
        wizard.choices.name = std::move(name);
        wizard.parent_folder = std::move(parent);
        wizard.folder_name = std::move(folder);
        return wizard;
    }
    // Folds both outcomes into one string, so a single table can hold error sentences and accepted
    // paths. The "passes " prefix keeps a path from being mistaken for an error.
    std::string sentence(const NewProjectWizard& wizard) {
        auto checked = check_new_project(wizard);
        return checked ? "passes " + checked->string() : checked.error().message();
    }
    ScratchFolder parent_;
};

// Only one sentence comes back, so the order of the checks matters: with everything empty it is
// the one about the name, then the parent, then the folder name, and what is on disk comes last.
TEST_F(NewProjectCheck, SentencesInOrder) {
    const std::string parent = parent_.path().string();
    parent_.write("file", "x");
    fs::create_directories(parent_.path() / "full");
    // A hidden file is enough to make a folder count as not empty.
    parent_.write("full/.hidden", "");
    fs::create_directories(parent_.path() / "empty");
    const std::string passes = "passes " + parent + "/";
    struct Case {
        std::string name, parent, folder, result;
    };
    // The folder is trimmed of spaces but otherwise refused rather than repaired: "x." fails here,
    // although project_folder_name would drop the dot. A parent that does not exist yet passes,
    // and so does a folder that exists but is empty.
    const std::vector<Case> cases = {
        {"", "", "", std::string(kEnterProjectName)},
        {"  ", parent, "x", std::string(kEnterProjectName)},
        {"Game", " ", "x", std::string(kChooseParentFolder)},
        {"Game", parent, "", std::string(kSingleFolderName)},
        {"Game", parent, ".", std::string(kSingleFolderName)},
        {"Game", parent, "..", std::string(kSingleFolderName)},
        {"Game", parent, "con", std::string(kSingleFolderName)},
        {"Game", parent, "Com1", std::string(kSingleFolderName)},
        {"Game", parent, "lpt9.txt", std::string(kSingleFolderName)},
        {"Game", parent, "a:b", std::string(kSingleFolderName)},
        {"Game", parent, "a/b", std::string(kSingleFolderName)},
        {"Game", parent, "x.", std::string(kSingleFolderName)},
        {"Game", parent, "COM10", passes + "COM10"},
        {"Game", parent, "console ", passes + "console"},
        {"Game", parent, " spaced ", passes + "spaced"},
        {"Game", parent + "/not yet", "x", passes + "not yet/x"},
        {"Game", parent + "/file", "x", std::string(kParentIsFile)},
        {"Game", parent, "file", std::string(kFolderNotEmpty)},
        {"Game", parent, "full", std::string(kFolderNotEmpty)},
        {"Game", parent, "empty", passes + "empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sentence(wizard_with(c.name, c.parent, c.folder)), c.result)
            << c.name << "|" << c.parent << "|" << c.folder;
}

TEST_F(NewProjectCheck, RelativeParentBecomesAbsolute) {
    const fs::path before = fs::current_path();
    fs::current_path(parent_.path());
    auto checked = check_new_project(wizard_with("Game", "games", "Game"));
    // The working folder belongs to the whole process. It is put back before ASSERT_TRUE, which
    // leaves the test on failure and would otherwise strand later tests in a scratch folder.
    fs::current_path(before);
    ASSERT_TRUE(checked) << checked.error().message();
    EXPECT_EQ(*checked, parent_.path() / "games" / "Game");
}

}  // namespace
}  // namespace zuv_editor
