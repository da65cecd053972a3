// The views the user opens and closes: the open-view count and the rule
// that keeps one open.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_editor_ui/views.hpp"

namespace zuv_editor {
namespace {

using ViewLayoutTest = testing::PanelTest;

// One row of the table. setup runs after the views are put back to a known start, and it receives
// the fixture so that it can call the fixture's only().
struct ToggleCase {
    std::string name;
    std::function<void(ViewLayoutTest&, EditorState&, UiState&)> setup;
    ViewKind toggled;
    bool open_after;
    bool refused;  // the status line says kKeepOneView
};

TEST_F(ViewLayoutTest, TogglesFollowTheLastViewRule) {
    // When a toggle is refused, the view stays open and the status line gives the reason, so a
    // refused row has both flags true. In the second row the tabs' own flags are true, but the
    // closed dock hides them, which leaves the inspector as the last view.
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
        // A message left by an earlier refused case would otherwise be read as this one's.
        state.status.reset();
        // A new UiState opens objects, assets, the inspector and the main view. The console,
        // Diagram and assistant flags live in EditorState, so they are cleared separately on the
        // next line.
        ui_state = UiState({}, {});
        state.console_view = state.diagram_view = state.mabo_panel = false;
        c.setup(*this, state, ui_state);
        // open_view toggles: a view that is already open gets closed, unless it is the last one.
        open_view(ui_state, state, c.toggled);
        EXPECT_EQ(view_is_open(ui_state, state, c.toggled), c.open_after);
        EXPECT_EQ(status() == kKeepOneView, c.refused) << status();
    }
}

TEST_F(ViewLayoutTest, ClosingObjectsKeepsTheDockAndClosingTheMainViewDropsGameInput) {
    // Objects and assets both start open in the dock, so this closes objects, and the dock stays
    // for the tab that is left.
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
    // Set again after only(), so the flag is true whatever that call did to it. The count of 1
    // below is then the console alone, and the toggle must leave the flag as it is.
    state.mabo_panel = true;
    EXPECT_EQ(open_view_count(ui_state, state), 1);
    open_view(ui_state, state, ViewKind::assistant);
    EXPECT_TRUE(state.mabo_panel);
}

}  // namespace
}  // namespace zuv_editor
