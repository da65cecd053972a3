// Which dialogs count as open, closing one, and opening the settings
// window on working copies.

#include "zuv_editor_ui/dialogs.hpp"

#include <gtest/gtest.h>

namespace zuv_editor {
namespace {

TEST(OpenDialogs, ListsOpenKindsInKindOrder) {
    UiState ui({}, "");
    EXPECT_TRUE(open_dialogs(ui).empty());
    ui.new_project_wizard.emplace();
    ui.circuit_manager_open = true;
    // The wizard was opened first but is listed last: the order follows the kinds, not the time of
    // opening.
    EXPECT_EQ(open_dialogs(ui),
              (std::vector{DialogKind::circuit_manager, DialogKind::new_project_wizard}));

    // Filling the rename record is what makes the rename dialog count as open; for deletion the
    // path alone is enough.
    store_file_stem(ui, "sprites/hero.png");
    ui.delete_asset_path = "sprites/old.png";
    EXPECT_EQ(open_dialogs(ui),
              (std::vector{DialogKind::rename_asset, DialogKind::delete_asset,
                           DialogKind::circuit_manager, DialogKind::new_project_wizard}));
}

TEST(CloseDialog, ClearsTheFlagOrReleasesTheRecordOfThatKindOnly) {
    UiState ui({}, "");
    ui.delete_asset_path = "sprites/old.png";
    ui.delete_asset_error = "in use";
    // Holding a project copy is what opens the settings window; the shortcuts window has a plain
    // flag instead.
    ui.settings_window.project.emplace();
    ui.shortcuts_open = true;

    close_dialog(DialogKind::delete_asset, ui);
    // Path and error are both optional, so `||` fails the check if either one is left.
    EXPECT_FALSE(ui.delete_asset_path || ui.delete_asset_error) << "the whole record goes";
    close_dialog(DialogKind::rename_asset, ui);  // not open: nothing happens
    close_dialog(DialogKind::project_settings, ui);
    EXPECT_FALSE(ui.settings_window.is_open());
    // The shortcuts window, open since the start, must outlast the three closings above.
    EXPECT_EQ(open_dialogs(ui), std::vector{DialogKind::shortcuts});
    close_dialog(DialogKind::shortcuts, ui);
    EXPECT_TRUE(open_dialogs(ui).empty());

    ui.new_project_wizard.emplace().error = "disk full";
    close_dialog(DialogKind::new_project_wizard, ui);
    EXPECT_FALSE(ui.new_project_wizard) << "the wizard's record goes, its error too";
}

TEST(SettingsWindowOpen, WithoutAProjectOnlyTheStatusLineChanges) {
    EditorState state;
    UiState ui({}, "");
    SettingsWindow::open(ui.settings_window, state);
    EXPECT_FALSE(ui.settings_window.is_open());
    // An ASSERT, because the next line reads through the optional.
    ASSERT_TRUE(state.status);
    EXPECT_EQ(state.status->text, "Open or create a project first (Project menu)");
}

// Opens the window, changes its copies and its leftover state, then opens it again without closing
// it in between.
TEST(SettingsWindowOpen, TakesFreshCopiesOnTheProjectTabEachTime) {
    EditorState state;
    zuv_resource::ProjectConfig config;
    config.project.title = "Orchard";
    state.project.emplace(zuv_resource::Project{zuv_resource::ProjectResources("/tmp"), config});
    state.controls.gestures = Gestures{};
    UiState ui({}, "");
    SettingsWindow& window = ui.settings_window;

    SettingsWindow::open(window, state);
    // Stops the test here if the window stayed closed, since `window.project` is read next.
    ASSERT_TRUE(window.is_open());
    EXPECT_EQ(window.project->project.title, "Orchard");
    EXPECT_EQ(window.controls, state.controls);

    // Edits of the first opening, then the window is opened again.
    window.project->project.title = "Edited";
    // Together these edits touch both copies, the message, a key capture under way and the chosen
    // tab, so the second opening has each of them to put back.
    window.controls.bindings.emplace(Shortcut::undo, ShortcutBindings{});
    window.message = "Saved";
    window.capture = SettingsWindow::KeyCapture{Shortcut::redo, 1};
    window.controls_tab = true;
    SettingsWindow::open(window, state);
    EXPECT_EQ(window.project->project.title, "Orchard");
    EXPECT_EQ(window.controls, state.controls);
    EXPECT_FALSE(window.message || window.capture);
    EXPECT_FALSE(window.controls_tab) << "the Project tab";
    // Were the window working on the project itself, this title would now read "Edited".
    EXPECT_EQ(state.project->config.project.title, "Orchard") << "the project is not touched";
}

}  // namespace
}  // namespace zuv_editor
