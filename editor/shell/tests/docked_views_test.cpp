// The rule that keeps one view open as the main window's controls meet it
// (by shortcut, by the status bar's toggle, by a separator's double-click),
// the View menu's boxes and its "Default".

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "zuv_editor_shell/docked_views.hpp"
#include "zuv_editor_shell/project_menu.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using testing::ShellTest;
// A test that clicks the layout's controls opens a project first: they sit
// behind the welcome window until then.
using ViewLayoutTest = ShellTest;

TEST_F(ViewLayoutTest, TheConsoleShortcutCannotCloseTheLastView) {
    only(state.console_view);
    // The key comes from the default bindings, so the test follows a changed default.
    const Binding key = *default_bindings(Shortcut::console).primary;
    harness.frame();
    // Control and command are sent together when the binding names either one, so the tap matches
    // whichever of the two the binding uses.
    harness.tap_key(key.key, {.shift = key.shift,
                              .ctrl = key.ctrl || key.command,
                              .alt = key.alt,
                              .command = key.command || key.ctrl});
    EXPECT_TRUE(state.console_view);
    EXPECT_EQ(status(), kKeepOneView);
}

TEST_F(ViewLayoutTest, TheStatusBarToggleCannotCloseTheLastView) {
    open_project();
    only(state.console_view);
    harness.frames(2);
    // The toggle asks open_view to close the console; the refusal leaves the view open and puts
    // the reason in the status.
    harness.click("console_toggle");
    EXPECT_TRUE(state.console_view);
    EXPECT_EQ(status(), kKeepOneView);
}

TEST_F(ViewLayoutTest, ViewMenuBoxesAreDisabledOnlyForTheLastOpenView) {
    const std::vector<std::string> labels{"Objects",   "Assets",  "Inspector", "Diagram",
                                          "Game View", "Console", "Mabo"};
    std::vector<ViewMenuRow> rows = view_menu_rows(state, ui_state);
    // Stops the test on a wrong number of rows, as the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(rows.size(), labels.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, labels[i]);
        EXPECT_TRUE(rows[i].enabled);
    }

    only(ui_state.inspector_open);
    ui_state.left_dock_open = true;  // its tabs closed: they do not count
    // The rows are a snapshot and must be built again after the views change. With the Inspector
    // alone open, its row is ticked and disabled, while the others are unticked and enabled
    // because opening one more view breaks no rule.
    rows = view_menu_rows(state, ui_state);
    for (const ViewMenuRow& row : rows) {
        EXPECT_EQ(row.ticked, row.kind == ViewKind::inspector) << row.label;
        EXPECT_EQ(row.enabled, row.kind != ViewKind::inspector) << row.label;
    }
}

TEST_F(ViewLayoutTest, ViewMenuLeavesOutTheAssistantOfAProjectThatDisablesIt) {
    open_project();
    state.project->config.mabo.enabled = false;
    // One row fewer than the seven listed in the test above.
    EXPECT_EQ(view_menu_rows(state, ui_state).size(), 6u);
}

TEST_F(ViewLayoutTest, DefaultLeavesTheFourMainViewsAndForgetsPanelSizes) {
    open_project();
    state.console_view = true;
    state.mabo_panel = true;
    ui_state.assets_open = false;
    ui_state.left_dock_tab = 1;
    harness.frames(2);
    // The size lives in the context's memory under the console's dock id. An unusual value, 333,
    // is planted there so that a size left as it was can be told from the default.
    float& console_height =
        harness.context().memory<float>(zuv_ui::child_id("dock_size", "console"));
    console_height = 333.0f;

    harness.click("project_menu");
    harness.move_to(harness.rect_of("project_menu_view").center());
    // The pointer rests on the View entry for a few frames so that its submenu opens by hovering,
    // before its "Default" is clicked.
    harness.frames(3);
    harness.click("view_menu_default");

    EXPECT_FALSE(state.console_view);
    EXPECT_FALSE(state.mabo_panel);
    EXPECT_FALSE(state.diagram_view);
    for (ViewKind kind :
         {ViewKind::objects, ViewKind::assets, ViewKind::inspector, ViewKind::game_view})
        EXPECT_TRUE(view_is_open(ui_state, state, kind)) << view_label(state, kind);
    EXPECT_EQ(open_view_count(ui_state, state), 4);
    EXPECT_EQ(ui_state.left_dock_tab, 0);
    // The console's size is back at its default while it slides shut.
    const float* height =
        harness.context().find_memory<float>(zuv_ui::child_id("dock_size", "console"));
    // The size may be gone from memory or be back at 150; both count as forgotten. The message
    // reads the pointer just on failure, when it cannot be null.
    EXPECT_TRUE(!height || *height == 150.0f) << *height;
    harness.frame();
    EXPECT_FALSE(harness.has_mark("view_menu_default")) << "the menu closed";
}

TEST_F(ViewLayoutTest, DoubleClickOnASeparatorClosesItsViewButNotTheLastOne) {
    open_project();
    const auto double_click = [&](std::string_view mark) {
        // The place is taken once, before the first click, so both clicks land on the same point
        // even if the layout moves in between.
        const zuv_ui::Vec2 at = harness.rect_of(mark).center();
        harness.click_at(at);
        harness.click_at(at);
    };
    state.console_view = true;
    harness.frames(30);  // slid open
    double_click("dock_separator console");
    EXPECT_FALSE(state.console_view);
    // The status is checked here too: an ordinary close must not give the message of a refused
    // one.
    EXPECT_NE(status(), kKeepOneView);

    only(state.console_view);
    harness.frames(30);
    double_click("dock_separator console");
    EXPECT_TRUE(state.console_view);
    EXPECT_EQ(status(), kKeepOneView);
}

}  // namespace
// The timeline's dock needs several conditions at once: a selected body with a Model and a Rig,
// rig mode, the timeline shown and the Pose step. The test sets them up, adds the Pose step last,
// and finally starts playing, which takes the dock away again.
TEST_F(ViewLayoutTest, TheRigTimelineDocksInRigModesPoseStepWithItsTab) {
    open_project();
    zuv_ecs::World& world = state.app.world;
    const Entity body = zuv_scene::spawn_named(world, "Body", {});
    world.insert(body, zuv_gamesys::Model{});
    world.insert(body, zuv_gamesys::rig::Rig{});
    state.selection = body;
    state.rig_mode = true;
    ui_state.rig.timeline.shown = true;
    harness.frames(30);
    EXPECT_FALSE(harness.has_mark("dock_separator rig_timeline")) << "not in Fit";

    ui_state.rig.pose = true;
    harness.frames(30);
    EXPECT_TRUE(harness.has_mark("dock_separator rig_timeline"));
    // A reference into the context's memory: the test writes a size through it and, after a frame,
    // reads back what the layout made of it. The size starts at 170 and is held between 130 and
    // 360, so 1000 becomes 360 and 10 becomes 130.
    float& height = harness.context().memory<float>(zuv_ui::child_id("dock_size", "rig_timeline"));
    EXPECT_EQ(height, 170.0f);
    height = 1000.0f;
    harness.frame();
    EXPECT_EQ(height, 360.0f);
    height = 10.0f;
    harness.frame();
    EXPECT_EQ(height, 130.0f);

    state.playing = true;
    harness.frames(30);
    EXPECT_FALSE(harness.has_mark("dock_separator rig_timeline"));
}

}  // namespace zuv_editor
