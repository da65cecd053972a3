/*
 * Checks how the theme choice and the list of recent projects are stored as text files in a
 * settings folder and read back. The tests work in temporary folders: they write a file by hand or
 * through the saving functions, then compare the file's text and the value read from it. The list
 * itself belongs to the caller: remembering a project changes it in place and then mirrors it to
 * the file. Without a settings folder (`std::nullopt`), reading gives a default.
 */
#include "zuv_editor_platform/settings_files.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fake_programs.hpp"

namespace {

namespace fs = std::filesystem;
using zuv_editor_test::TempFolder;
using Paths = std::vector<fs::path>;

// White space around the word is ignored, but the rest must match exactly, so neither another case
// nor a longer word such as "lights" counts.
TEST(ThemeFile, OnlyTheWordLightSelectsTheLightTheme) {
    TempFolder settings;
    const struct {
        std::string_view text;
        bool light;
    } rows[] = {
        {" light\n", true}, {"light", true},   {"\tlight\r\n ", true},
        {"Light", false},   {"LIGHT", false},  {"dark", false},
        {"", false},        {"lights", false}, {"light\xff", false},  // not UTF-8
    };
    for (const auto& row : rows) {
        settings.write("theme.txt", row.text);
        EXPECT_EQ(zuv_editor::read_theme_is_light(settings.path()), row.light) << row.text;
    }
    // A missing file and a missing settings folder both read as the dark theme, not as an error.
    fs::remove(settings / "theme.txt");
    EXPECT_FALSE(zuv_editor::read_theme_is_light(settings.path()));
    EXPECT_FALSE(zuv_editor::read_theme_is_light(std::nullopt));
}

TEST(ThemeFile, SaveWritesExactlyTheWordIntoANewFolder) {
    TempFolder home;
    // Neither `config` nor `Zuv` exists yet, so saving has to create both levels.
    const fs::path settings = home / "config/Zuv";
    zuv_editor::save_theme(settings, true);
    EXPECT_EQ(home.read("config/Zuv/theme.txt"), "light");
    EXPECT_TRUE(zuv_editor::read_theme_is_light(settings));
    zuv_editor::save_theme(settings, false);
    EXPECT_EQ(home.read("config/Zuv/theme.txt"), "dark");
}

class RecentProjects : public ::testing::Test {
  protected:
    // A project folder: one that holds a "zuv.project" file.
    fs::path project(const std::string& name) {
        projects_.write(name + "/zuv.project", "");
        // Paths are compared as text, so the expected ones must have symbolic links resolved just
        // as remembered ones do. The folder has to exist by now, because `canonical` fails on a
        // missing path.
        return fs::canonical(projects_ / name);
    }
    // Kept apart so that making projects leaves the settings folder empty, which a test below
    // checks.
    TempFolder projects_;
    TempFolder settings_;
};

TEST_F(RecentProjects, ReadingKeepsExistingProjectsInFileOrder) {
    const fs::path a = project("a");
    const fs::path b = project("b");
    // The marker's name exists here but is a folder, so a check for mere existence would wrongly
    // accept this project.
    fs::create_directories(projects_ / "folder-project/zuv.project");  // a folder, not a file
    fs::create_directories(projects_ / "plain");
    const struct {
        std::string text;
        Paths recent;
    } rows[] = {
        {b.string() + "\n" + a.string(), {b, a}},
        {b.string() + "\r\n" + a.string() + "\n", {b, a}},  // no line after the last feed
        {"/zuv/gone/elsewhere\n" + a.string(), {a}},
        {(projects_ / "folder-project").string() + "\n" + (projects_ / "plain").string(), {}},
        {a.string() + "\n\n" + a.string() + " ", {a}},  // no trimming: "a " is no project
        {"", {}},
    };
    for (const auto& row : rows) {
        settings_.write("recent.txt", row.text);
        EXPECT_EQ(zuv_editor::read_recent_projects(settings_.path()), row.recent) << row.text;
    }
    EXPECT_EQ(zuv_editor::read_recent_projects(std::nullopt), Paths{});
}

TEST_F(RecentProjects, RememberingMovesToTheFrontKeepsTenAndWritesNoFinalLineFeed) {
    Paths folders;
    for (int i = 0; i < 11; ++i) folders.push_back(project("p" + std::to_string(i)));
    Paths recent;
    // Each call puts its folder first, so the list ends as p9, p8, ... p0.
    for (int i = 0; i < 10; ++i) zuv_editor::remember_recent(recent, folders[i], settings_.path());
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), folders[9]);

    // The third one again, through a path that is not canonical.
    zuv_editor::remember_recent(recent, projects_ / "p0/../p7/.", settings_.path());
    EXPECT_EQ(recent.size(), 10u);
    // p7 moves from index 2 to the front and the others keep their order: p9, p8, p7, p6 becomes
    // p7, p9, p8, p6. A comparison without canonical paths would have added a second p7 instead.
    EXPECT_EQ((Paths{recent[0], recent[1], recent[2], recent[3]}),
              (Paths{folders[7], folders[9], folders[8], folders[6]}));

    // An eleventh distinct folder pushes out the oldest.
    zuv_editor::remember_recent(recent, folders[10], settings_.path());
    EXPECT_EQ(recent.size(), 10u);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), folders[0]), 0);

    // Line feeds go only between the paths, so ten folders give nine of them.
    std::string expected;
    for (const fs::path& folder : recent) {
        expected += (expected.empty() ? "" : "\n") + folder.string();
    }
    EXPECT_EQ(settings_.read("recent.txt"), expected);
    EXPECT_EQ(zuv_editor::read_recent_projects(settings_.path()), recent);
}

TEST_F(RecentProjects, WithoutASettingsFolderOnlyTheListChanges) {
    Paths recent{project("old")};
    zuv_editor::remember_recent(recent, projects_ / "not-there", std::nullopt);
    // A folder that cannot be canonicalized is kept as given.
    EXPECT_EQ(recent, (Paths{projects_ / "not-there", fs::canonical(projects_ / "old")}));
    EXPECT_TRUE(fs::is_empty(settings_.path()));
}

TEST(DefaultProjectsFolder, UnderDocumentsWhenThereIsOne) {
    TempFolder home;
    EXPECT_EQ(zuv_editor::default_projects_folder(home.path()), home / "Zuv Projects");
    fs::create_directories(home / "Documents");
    EXPECT_EQ(zuv_editor::default_projects_folder(home.path()), home / "Documents/Zuv Projects");
    // The function only names the folder; creating it is left to the caller.
    EXPECT_FALSE(fs::exists(home / "Documents/Zuv Projects"));
}

}  // namespace
