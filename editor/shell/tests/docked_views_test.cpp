// The views the user opens and closes: the open-view count, the rule that
// keeps one open (by toggle, by shortcut, by the status bar's toggle), the
// View menu's boxes and its "Default".

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "zuv_editor_shell/docked_views.hpp"
#include "zuv_editor_shell/project_menu.hpp"

namespace zuv_editor {
namespace {

using testing::ShellTest;
using ViewLayoutTest = ShellTest;

struct ToggleCase {
    std::string name;
    std::function<void(ViewLayoutTest&, EditorState&, UiState&)> setup;
    ViewKind toggled;
    bool open_after;
    bool refused;  // the status line says kKeepOneView
};

TEST_F(ViewLayoutTest, TogglesFollowTheLastViewRule) {
    const std::vector<ToggleCase> cases{
        {"only the console", [](auto& t, auto& s, auto&) { t.only(s.console_view); },
         ViewKind::console, true, true},
        {"tabs of a closed dock do not count",
         [](auto& t, auto&, auto& u) {
             t.only(u.inspector_open);
             u.left_dock_open = false;
             u.objects_open = u.assets_open = true;
         },
         ViewKind::inspector, true, true},
        {"objects closes while assets stays", [](auto&, auto&, auto&) {}, ViewKind::objects, false,
         false},
        {"a closed view opens", [](auto& t, auto& s, auto&) { t.only(s.console_view); },
         ViewKind::diagram, true, false},
        {"assets opens the dock on its tab",
         [](auto& t, auto& s, auto& u) {
             t.only(s.console_view);
             u.left_dock_open = false;
         },
         ViewKind::assets, true, false},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        state.status.reset();
        ui_state = UiState({}, {});
        state.console_view = state.diagram_view = state.mabo_panel = false;
        c.setup(*this, state, ui_state);
        open_view(ui_state, state, c.toggled);
        EXPECT_EQ(view_is_open(ui_state, state, c.toggled), c.open_after);
        EXPECT_EQ(status() == kKeepOneView, c.refused) << status();
    }
}

TEST_F(ViewLayoutTest, ClosingObjectsKeepsTheDockAndClosingTheMainViewDropsGameInput) {
    open_view(ui_state, state, ViewKind::objects);
    EXPECT_TRUE(ui_state.left_dock_open);
    EXPECT_TRUE(ui_state.assets_open);

    ui_state.game_keyboard_focus = true;
    ui_state.main_view_rect = {{1, 1}, {5, 5}};
    open_view(ui_state, state, ViewKind::game_view);
    EXPECT_FALSE(ui_state.main_view_open);
    EXPECT_FALSE(ui_state.game_keyboard_focus);
    EXPECT_TRUE(ui_state.main_view_rect.is_empty());
}

TEST_F(ViewLayoutTest, AssistantOfAProjectThatDisablesItNeitherTogglesNorCounts) {
    open_project();
    state.project->config.mabo.enabled = false;
    state.mabo_panel = true;
    only(state.console_view);
    state.mabo_panel = true;
    EXPECT_EQ(open_view_count(ui_state, state), 1);
    open_view(ui_state, state, ViewKind::assistant);
    EXPECT_TRUE(state.mabo_panel);
    EXPECT_EQ(view_menu_rows(state, ui_state).size(), 6u);
}

TEST_F(ViewLayoutTest, TheConsoleShortcutCannotCloseTheLastView) {
    only(state.console_view);
    const Binding key = *default_bindings(Shortcut::console).primary;
    harness.frame();
    harness.tap_key(key.key, {.shift = key.shift,
                              .ctrl = key.ctrl || key.command,
                              .alt = key.alt,
                              .command = key.command || key.ctrl});
    EXPECT_TRUE(state.console_view);
    EXPECT_EQ(status(), kKeepOneView);
}

TEST_F(ViewLayoutTest, TheStatusBarToggleCannotCloseTheLastView) {
    only(state.console_view);
    harness.frames(2);
    harness.click("console_toggle");
    EXPECT_TRUE(state.console_view);
    EXPECT_EQ(status(), kKeepOneView);
}

TEST_F(ViewLayoutTest, ViewMenuBoxesAreDisabledOnlyForTheLastOpenView) {
    const std::vector<std::string> labels{"Objects",   "Assets",  "Inspector", "Diagram",
                                          "Game View", "Console", "Mabo"};
    std::vector<ViewMenuRow> rows = view_menu_rows(state, ui_state);
    ASSERT_EQ(rows.size(), labels.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, labels[i]);
        EXPECT_TRUE(rows[i].enabled);
    }

    only(ui_state.inspector_open);
    ui_state.left_dock_open = true;  // its tabs closed: they do not count
    rows = view_menu_rows(state, ui_state);
    for (const ViewMenuRow& row : rows) {
        EXPECT_EQ(row.ticked, row.kind == ViewKind::inspector) << row.label;
        EXPECT_EQ(row.enabled, row.kind != ViewKind::inspector) << row.label;
    }
}

TEST_F(ViewLayoutTest, DefaultLeavesTheFourMainViewsAndForgetsPanelSizes) {
    state.console_view = true;
    state.mabo_panel = true;
    ui_state.assets_open = false;
    ui_state.left_dock_tab = 1;
    harness.frames(2);
    float& console_height =
        harness.context().memory<float>(zuv_ui::child_id("dock_size", "console"));
    console_height = 333.0f;

    harness.click("project_menu");
    harness.move_to(harness.rect_of("project_menu_view").center());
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
    EXPECT_TRUE(!height || *height == 150.0f) << *height;
    harness.frame();
    EXPECT_FALSE(harness.has_mark("view_menu_default")) << "the menu closed";
}

TEST_F(ViewLayoutTest, DoubleClickOnASeparatorClosesItsViewButNotTheLastOne) {
    const auto double_click = [&](std::string_view mark) {
        const zuv_ui::Vec2 at = harness.rect_of(mark).center();
        harness.click_at(at);
        harness.click_at(at);
    };
    state.console_view = true;
    harness.frames(30);  // slid open
    double_click("dock_separator console");
    EXPECT_FALSE(state.console_view);
    EXPECT_NE(status(), kKeepOneView);

    only(state.console_view);
    harness.frames(30);
    double_click("dock_separator console");
    EXPECT_TRUE(state.console_view);
    EXPECT_EQ(status(), kKeepOneView);
}

}  // namespace
}  // namespace zuv_editor
