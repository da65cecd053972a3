// The export window as the program wires it: the header's entry, the
// window's content slot, and the job panel of a protocol Hook showing the
// Hook of the chosen platform.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_editor_app/frame.hpp"
#include "zuv_editor_export/hook_registry.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

// Runs a whole EditorApp against throwaway folders: XDG_CONFIG_HOME and the settings folder both
// lie under root_, so the Hooks in the developer's own config folder stay out of the test.
class ExportLinkTest : public testing::TempProjectTest {
  protected:
    void SetUp() override {
        TempProjectTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        // Built only once the variable is set, so that whatever the app reads from the config
        // folder comes from the test's.
        app = std::make_unique<EditorApp>(LaunchOptions{}, std::nullopt, root_ / "settings");
    }
    void TearDown() override {
        // The app goes first, while its folders and the variable still stand.
        app.reset();
        ::unsetenv("XDG_CONFIG_HOME");
        // The registry outlives the fixture: reading it again with the variable gone keeps alpha
        // and beta out of later tests.
        HookRegistry::reload();
        TempProjectTest::TearDown();
    }
    // A Hook of the user's with a job-protocol exporter.
    void put_hook(std::string_view id) const {
        const fs::path folder = root_ / "config" / "Zuv" / "hook" / id;
        fs::create_directories(folder);
        // The temporary stream closes at the end of this statement, so the manifest is complete on
        // disk before anything loads it.
        std::ofstream(folder / "hook.toml")
            << "schema = 1\nid = \"" << id << "\"\nname = \"" << id
            << "\"\ngroup = \"console\"\naccess = \"open\"\nversion = \"1.0.0\"\n"
               "zuv = \">=0.1.0\"\nplatforms = [\"linux\"]\n[export]\n"
               "command = \"bin/{target}/tool\"\nprotocol = 1\n";
    }
    std::unique_ptr<EditorApp> app;
};

TEST_F(ExportLinkTest, TheJobPanelShowsTheChosenPlatformsHook) {
    make_project();
    ASSERT_TRUE(app->state.open_project(project_folder()).has_value());
    // Written after the app was built, so it takes a reload when the window opens to find them.
    put_hook("alpha");
    put_hook("beta");
    app->links.export_window(app->state, app->ui);
    ASSERT_TRUE(app->ui.export_wizard_open);
    EXPECT_NE(app->dialog_contents.at(static_cast<std::size_t>(DialogKind::export_wizard)),
              nullptr);
    ASSERT_NE(find_hook(*HookRegistry::hooks(), "beta"), nullptr) << "the open reloads the list";

    // Choosing the second Hook tells a panel that follows the choice from one that takes the first
    // in the list.
    app->export_panel->selected = "beta";
    zuv_ui::FrameInput input;
    input.screen_size = {800, 600};
    zuv_ui::Ui ui = app->ui_ctx.begin_frame(input);
    ui.window("export", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{800, 600}},
              [&](zuv_ui::Ui& ui) { app->links.draw_hook_panel(ui, app->state, app->ui); });
    app->ui_ctx.end_frame();
    ASSERT_TRUE(app->hooks->hook);
    EXPECT_EQ(app->hooks->hook->manifest.id, "beta") << "not the first installed, alpha";
}

}  // namespace
}  // namespace zuv_editor
