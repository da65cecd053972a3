// The Project Settings window as the program wires it: the Project menu's
// row, the window's content slot, and the settings request of --settings
// landing on the Project page.

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_editor_app/dialog_windows.hpp"
#include "zuv_editor_app/frame.hpp"
#include "zuv_editor_shell/project_menu.hpp"

namespace zuv_editor {
namespace {

class SettingsLinkTest : public testing::TempProjectTest {
  protected:
    void SetUp() override {
        TempProjectTest::SetUp();
        app = std::make_unique<EditorApp>(LaunchOptions{}, std::nullopt, root_ / "settings");
    }
    void TearDown() override {
        app.reset();
        TempProjectTest::TearDown();
    }
    std::unique_ptr<EditorApp> app;
};

TEST_F(SettingsLinkTest, TheProjectMenuRowOpensTheWindowOnTheProjectPage) {
    make_project();
    ASSERT_TRUE(app->state.open_project(project_folder()).has_value());
    const auto rows = project_menu_rows(app->state, app->ui, app->main_window);
    const auto row =
        std::ranges::find(rows, ProjectMenuItem::project_settings, &ProjectMenuRow::item);
    ASSERT_NE(row, rows.end());
    EXPECT_TRUE(row->enabled);
    EXPECT_NE(app->dialog_contents.at(static_cast<std::size_t>(DialogKind::project_settings)),
              nullptr);

    app->links.project_settings(app->state, app->ui);
    ASSERT_TRUE(app->ui.settings_window.is_open());
    EXPECT_FALSE(app->ui.settings_window.controls_tab);
    EXPECT_EQ(*app->ui.settings_window.project, app->state.project->config);

    // The request --settings makes reopens it on the Project page.
    app->ui.settings_window.controls_tab = true;
    app->state.settings_request = true;
    take_settings_request(app->state, app->ui);
    EXPECT_TRUE(app->ui.settings_window.is_open());
    EXPECT_FALSE(app->ui.settings_window.controls_tab);
}

}  // namespace
}  // namespace zuv_editor
