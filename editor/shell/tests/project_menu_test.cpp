// The Project menu's rows by project, installed Circuits and recent list,
// and its actions as the header's menu runs them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/circuit_manifests.hpp"
#include "shell_fixture.hpp"
#include "zuv_editor_shell/header_bar.hpp"
#include "zuv_editor_shell/project_menu.hpp"

namespace zuv_editor {
namespace {

using ProjectMenuTest = testing::ShellTest;

// The part of a menu row the list comparisons look at. Hover text, marks and item values are left
// out and checked on single rows instead.
struct Shown {
    std::string label;
    bool enabled;
    // Comparing two vectors of rows with EXPECT_EQ needs this operator.
    bool operator==(const Shown&) const = default;
};
// Lets a failed comparison print readable rows, such as "View" or "Publish…" (disabled). It has to
// stay in the type's namespace for the test library to find it.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << '"' << s.label << '"' << (s.enabled ? "" : " (disabled)");
}

// A separator becomes "---" whatever its label, but its enabled flag is kept, which is why the
// expected lists give separators true.
std::vector<Shown> shown(const std::vector<ProjectMenuRow>& rows) {
    std::vector<Shown> out;
    for (const ProjectMenuRow& row : rows) {
        out.push_back({row.item == ProjectMenuItem::separator ? "---" : row.label, row.enabled});
    }
    return out;
}

// Sets the five area callbacks to one that does nothing. With a callback left unset, a row is
// disabled even when a project is open, so tests about other conditions call this first.
void every_entry(AreaLinks& e) {
    const auto nothing = [](EditorState&, UiState&) {};
    e.new_project = e.project_settings = e.circuit_manager = e.hook_manager = e.publish = nothing;
}

TEST_F(ProjectMenuTest, RowsFollowTheProjectAndTheInstalledCircuits) {
    // With the callbacks set, the two disabled rows below can only come from the missing project.
    every_entry(links);
    // Without their Circuits, Hook Manager and Publish are left out altogether rather than shown
    // disabled.
    const std::vector<Shown> without_project{{"New project\u2026", true},
                                             {"Open project\u2026", true},
                                             {"---", true},
                                             {"View", true},
                                             {"Project settings\u2026", false},
                                             {"Circuit Manager\u2026", false}};
    EXPECT_EQ(shown(project_menu_rows(state, ui_state, window)), without_project);

    open_project();
    // The Circuits are given with publish first, yet the menu puts Hook Manager before Publish:
    // the row order doesn't follow the installed list.
    state.circuits.circuits = {testing::circuit_manifest("zuv.publish"),
                               testing::circuit_manifest("zuv.hook-manager")};
    const std::vector<Shown> with_both{{"New project\u2026", true},
                                       {"Open project\u2026", true},
                                       {"---", true},
                                       {"View", true},
                                       {"Project settings\u2026", true},
                                       {"Circuit Manager\u2026", true},
                                       {"Hook Manager\u2026", true},
                                       {"Publish\u2026", true}};
    EXPECT_EQ(shown(project_menu_rows(state, ui_state, window)), with_both);

    // Ids are compared exactly.
    state.circuits.circuits = {testing::circuit_manifest("zuv.Publish"),
                               testing::circuit_manifest("zuv.hook-manager.extra")};
    // Six rows are the base list without the two Circuit rows. One id differs only in the case of
    // a letter and the other only begins with the right id, so neither adds a row.
    EXPECT_EQ(shown(project_menu_rows(state, ui_state, window)).size(), 6u);
}

// The callbacks stay unset here while a project is open, so the manager rows are disabled for that
// reason alone.
TEST_F(ProjectMenuTest, AreasNotLandedAreShownDisabledWithTheirHoverText) {
    open_project();
    state.circuits.circuits = {testing::circuit_manifest("zuv.hook-manager")};
    for (const ProjectMenuRow& row : project_menu_rows(state, ui_state, window)) {
        if (row.item == ProjectMenuItem::circuit_manager) {
            EXPECT_FALSE(row.enabled);
            EXPECT_EQ(row.hover, "Install and update Circuits (extensions) for this project");
        }
        if (row.item == ProjectMenuItem::hook_manager) {
            EXPECT_FALSE(row.enabled);
            EXPECT_EQ(row.hover, "Install and update platform Hooks such as Steam");
            EXPECT_EQ(row.mark, "project_hook_manager");
        }
        // Opening a project depends on none of the area callbacks, so its row stays enabled.
        if (row.item == ProjectMenuItem::open_project) {
            EXPECT_TRUE(row.enabled);
        }
    }
}

TEST_F(ProjectMenuTest, AtMostSixRecentProjectsWithTheirFullPaths) {
    // Ten entries go in and the rows must be game0 to game5, so the list is cut at its end and
    // keeps its order.
    for (int i = 0; i < 10; ++i)
        ui_state.recent_projects.push_back(root_ / fmt::format("game{}", i));
    std::vector<ProjectMenuRow> rows = project_menu_rows(state, ui_state, window);
    const auto first_recent =
        std::ranges::find(rows, ProjectMenuItem::recent_project, &ProjectMenuRow::item);
    // Must hold before the next lines, which step back from this iterator and index from it.
    ASSERT_NE(first_recent, rows.end());
    EXPECT_EQ(std::prev(first_recent)->item, ProjectMenuItem::separator);
    // Counting to the end of the rows proves two things: there are six recent projects, and
    // nothing follows them.
    ASSERT_EQ(rows.end() - first_recent, 6);
    for (int i = 0; i < 6; ++i) {
        const ProjectMenuRow& row = first_recent[i];
        // The label is only the folder's name, so the hover text with the full path is what tells
        // apart two projects whose folders share a name.
        EXPECT_EQ(row.label, fmt::format("game{}", i));
        EXPECT_EQ(row.hover, (root_ / fmt::format("game{}", i)).string());
    }

    ui_state.recent_projects.clear();
    rows = project_menu_rows(state, ui_state, window);
    // The separator above the recent projects goes away with them, leaving the one before View.
    EXPECT_EQ(std::ranges::count(rows, ProjectMenuItem::separator, &ProjectMenuRow::item), 1);
}

TEST_F(ProjectMenuTest, ClickingRowsQueuesDialogsAndClosesTheMenu) {
    // The header alone: without a project the welcome window covers the
    // whole main window.
    draw = [this](zuv_ui::Ui& ui) { header_bar(ui, state, ui_state, window); };
    ui_state.recent_projects = {root_ / "alpha", root_ / "beta"};
    harness.frames(2);
    harness.click("project_menu");
    harness.click("project_menu beta");
    ASSERT_EQ(ui_state.pending_requests.size(), 1u);
    // This points into the pending list, so it is read before the next menu click adds to that
    // list.
    const auto* at = std::get_if<dialog_request::OpenProjectAt>(&ui_state.pending_requests[0]);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->folder, root_ / "beta");
    // Marks come from drawn frames, so the closed menu's rows are gone only after another frame.
    harness.frame();
    EXPECT_FALSE(harness.has_mark("project_menu beta")) << "the menu closed";

    harness.click("project_menu");
    harness.click("project_menu Open project\u2026");
    // The first request is still waiting, since drawing the header alone doesn't take requests off
    // the list; the new one is added behind it.
    ASSERT_EQ(ui_state.pending_requests.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<dialog_request::OpenProject>(ui_state.pending_requests[1]));
}

TEST_F(ProjectMenuTest, ManagersWithoutAProjectAskForOneFirst) {
    // The header alone: without a project the welcome window covers the
    // whole main window.
    draw = [this](zuv_ui::Ui& ui) { header_bar(ui, state, ui_state, window); };
    bool opened = false;
    // The callback is set from the start, so only the missing project can keep the first click
    // from running it.
    links.circuit_manager = [&](EditorState&, UiState&) { opened = true; };
    harness.frames(2);
    harness.click("project_menu");
    // Drawn disabled: the click does nothing.
    harness.click("project_menu Circuit Manager\u2026");
    EXPECT_FALSE(opened);

    harness.click_at({900, 400});  // a click elsewhere closes the menu

    open_project();
    // Frames have to run after the project opens, so that the header and its menu are drawn with
    // the new state before the click.
    harness.frames(2);
    harness.click("project_menu");
    harness.click("project_menu Circuit Manager\u2026");
    // The callback has run by the time the click returns. Unlike the project dialogs above, it
    // doesn't go through the pending requests.
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace zuv_editor
