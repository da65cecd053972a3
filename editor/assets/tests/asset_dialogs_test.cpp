// The three dialogs under the UI harness, drawn as the main window's
// modals: what they send to the editor state and what they keep open.

#include "zuv_editor_assets/asset_dialogs.hpp"

#include <filesystem>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_core/text.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

// Drives the new, rename and delete dialogs with simulated typing, clicks and keys, then checks
// the editor state, the dialogs' fields in ui_state, the status text and the files on disk. A test
// opens a dialog by setting its request field or calling begin_new_asset or store_file_stem, runs
// a few frames so the dialog is drawn and takes the focus, then types and clicks. A refused action
// leaves its request set, and a successful one clears it, so those fields tell whether a dialog is
// still open.
class AssetDialogsTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        open_project();
        // The three modals are called in every frame and ui_state decides which of them shows, so
        // a test moves from one dialog to another without changing this callback.
        draw = [this](zuv_ui::Ui& ui) {
            new_asset_modal(ui, state, ui_state, links);
            rename_asset_modal(ui, state, ui_state, links);
            delete_asset_modal(ui, state, ui_state);
        };
    }
    // Types into the focused field, replacing its selected text.
    void type(std::string_view text) {
        // The field must already have the focus. The frame that follows lets the dialog take in
        // the text before the next step, often a click on its button.
        harness.type(text);
        harness.frame();
    }

    AreaLinks links;
};

// Folder, stem and extension join back into the path: "scenes/" + "level" + ".zscene". The folder
// keeps its slash and the extension its dot, and a part that is missing comes back as an empty
// string.
TEST(RenameTexts, FolderExtensionAndNotice) {
    EXPECT_EQ(rename_folder("scenes/level.zscene"), "scenes/");
    EXPECT_EQ(rename_folder("notes.md"), "");
    EXPECT_EQ(rename_extension("scenes/level.zscene"), ".zscene");
    EXPECT_EQ(rename_extension("LICENSE"), "");
    EXPECT_EQ(rename_extension(".gitignore"), "") << "its only dot first: no chip";
    EXPECT_EQ(renamed_notice("scenes/arena.zscene", 0), "Renamed to arena.zscene");
    // The notice names the file without its folder. A count of 0 drops the second part, 1 takes
    // the singular and 3 the plural.
    EXPECT_EQ(renamed_notice("scenes/arena.zscene", 1),
              "Renamed to arena.zscene \u00b7 1 reference updated");
    EXPECT_EQ(renamed_notice("arena.zscene", 3),
              "Renamed to arena.zscene \u00b7 3 references updated");
}

TEST_F(AssetDialogsTest, RenamePassesTheStemAloneAndSaysWhatItDid) {
    write("scenes/level.zscene", read("scenes/main.zscene"));
    // The scene was written straight to disk, so the asset list is refreshed before the dialog
    // works with it.
    state.refresh_assets(true);
    // Opens the dialog with the stem "level" in its field, selected, so what is typed next
    // replaces it.
    store_file_stem(ui_state, "scenes/level.zscene");
    harness.frames(3);
    ASSERT_TRUE(harness.has_mark("rename_asset_ok"));
    // Only the stem is typed. The dialog puts the folder and extension back around it, giving
    // scenes/arena.zscene.
    type("arena");
    harness.click("rename_asset_ok");
    EXPECT_FALSE(ui_state.rename_request) << "closed";
    EXPECT_TRUE(fs::exists(project_folder() / "scenes/arena.zscene"));
    EXPECT_FALSE(fs::exists(project_folder() / "scenes/level.zscene"));
    // Only the start is compared, because a count of updated references may follow the name.
    EXPECT_TRUE(status().starts_with("Renamed to arena.zscene")) << status();
}

TEST_F(AssetDialogsTest, RenameErrorsStayInTheDialogWithTheNameSelectedAgain) {
    write("scenes/level.zscene", read("scenes/main.zscene"));
    write("scenes/taken.zscene", read("scenes/main.zscene"));
    state.refresh_assets(true);
    store_file_stem(ui_state, "scenes/level.zscene");
    harness.frames(3);
    type("taken");
    harness.click("rename_asset_ok");
    ASSERT_TRUE(ui_state.rename_request);
    EXPECT_EQ(ui_state.rename_request->error, "There's already a file called taken.zscene");
    // These frames let the dialog select the refused name again. Without that, "fresh" would not
    // replace "taken".
    harness.frames(2);
    type("fresh");  // the whole name was selected again: typing replaces it
    harness.click("rename_asset_ok");
    EXPECT_FALSE(ui_state.rename_request);
    EXPECT_TRUE(fs::exists(project_folder() / "scenes/fresh.zscene"));
}

TEST_F(AssetDialogsTest, AnInterfaceWithUnsavedEditsKeepsItsName) {
    write("interfaces/menu.xui", "<interface/>");
    ui_state.interface_editor.emplace();
    ui_state.interface_editor->path = "interfaces/menu.xui";
    // The editor counts as unsaved because source and saved_source differ. The state is filled in
    // by hand, without opening the interface.
    ui_state.interface_editor->source = "<interface>";
    ui_state.interface_editor->saved_source = "<interface/>";
    store_file_stem(ui_state, "interfaces/menu.xui");
    harness.frames(3);
    type("pause");
    harness.click("rename_asset_ok");
    ASSERT_TRUE(ui_state.rename_request);
    EXPECT_EQ(ui_state.rename_request->error, "Save or revert the interface before renaming it.");
    EXPECT_TRUE(fs::exists(project_folder() / "interfaces/menu.xui"));

    ui_state.interface_editor->saved_source = ui_state.interface_editor->source;  // saved
    // No typing is needed before this second click: the refused rename left "pause" in the field.
    harness.click("rename_asset_ok");
    EXPECT_FALSE(ui_state.rename_request);
    EXPECT_EQ(ui_state.interface_editor->path, "interfaces/pause.xui") << "the editor follows";
}

TEST_F(AssetDialogsTest, DeleteRefusesTheOpenSceneAndThenDeletesAnother) {
    ASSERT_TRUE(state.scene_path);
    // Setting the path is what opens the delete dialog, here on the one scene that must not go.
    ui_state.delete_asset_path = *state.scene_path;
    harness.frames(2);
    harness.key("Enter", true);  // Enter does not delete: only the button does
    harness.frame();
    harness.key("Enter", false);
    harness.frame();
    EXPECT_TRUE(ui_state.delete_asset_path);
    // Deleting the open scene sets an error, so its absence shows that Enter did not even try to
    // delete.
    EXPECT_FALSE(ui_state.delete_asset_error);
    harness.click("delete_asset_ok");
    EXPECT_EQ(ui_state.delete_asset_error, "The active scene cannot be deleted");
    EXPECT_TRUE(fs::exists(project_folder() / *state.scene_path));

    // Another file, shown in the preview: gone, the preview closed, the
    // error forgotten.
    write("data/notes.md", "# Notes");
    state.refresh_assets(true);
    // The request moves to another file while the error of the refused delete is still set, so the
    // checks below also cover clearing it.
    ui_state.delete_asset_path = "data/notes.md";
    ui_state.preview_path = "data/notes.md";
    ui_state.show_preview = true;
    harness.frames(2);
    harness.click("delete_asset_ok");
    EXPECT_FALSE(ui_state.delete_asset_path);
    EXPECT_FALSE(ui_state.delete_asset_error);
    EXPECT_FALSE(ui_state.preview_path);
    EXPECT_FALSE(ui_state.show_preview);
    EXPECT_FALSE(fs::exists(project_folder() / "data/notes.md"));
    EXPECT_EQ(status(), "Deleted data/notes.md");
}

TEST_F(AssetDialogsTest, NewSceneNamesThroughTheFileSafeSlug) {
    begin_new_asset(state, ui_state, kNewScene);
    harness.frames(3);
    // Both typed extensions are dropped and one is added after the slug, so the name comes from
    // "Level 2" alone.
    type("Level 2.zscene.zscene");
    harness.click("new_asset_create");
    EXPECT_FALSE(ui_state.new_asset_open);
    // The expected path is built with the same slug function, so this checks that the dialog uses
    // it, not how it spells the result.
    EXPECT_EQ(state.scene_path, "scenes/" + zuv_core::slugify_lower("Level 2") + ".zscene");
    EXPECT_TRUE(fs::exists(project_folder() / *state.scene_path));
    const auto& lines = state.console_mut()->lines();
    EXPECT_EQ(lines.back().text, "created " + *state.scene_path);
}

TEST_F(AssetDialogsTest, NewSceneRefusesTheNameOfAnExistingScene) {
    ASSERT_TRUE(state.scene_path);
    // Copied, because creating a scene below changes state.scene_path.
    const std::string main_scene = *state.scene_path;
    // A scene an earlier "New scene…" made, worked on since.
    begin_new_asset(state, ui_state, kNewScene);
    harness.frames(3);
    type("level");
    harness.click("new_asset_create");
    ASSERT_EQ(state.scene_path, "scenes/level.zscene");
    // The added line makes the file differ from a newly created scene, so any rewrite by the
    // dialog would show in the comparison.
    const std::string worked_on = read("scenes/level.zscene") + "\n# the user's own changes\n";
    write("scenes/level.zscene", worked_on);
    // Leaves level.zscene on disk without being the open scene, so the refusal has to come from
    // the existing file.
    auto reopened = state.open_scene(main_scene);
    ASSERT_TRUE(reopened) << reopened.error().text();

    begin_new_asset(state, ui_state, kNewScene);
    harness.frames(3);
    // "Level" becomes "level" before the check, so the clash is found on the final path and not on
    // the typed text.
    type("Level");
    harness.click("new_asset_create");
    EXPECT_EQ(read("scenes/level.zscene"), worked_on) << "the scene survives byte for byte";
    EXPECT_EQ(state.scene_path, main_scene) << "the open scene stays";
    EXPECT_EQ(status(), "scenes/level.zscene already exists");

    // A folder of that name is refused too, and no scene is said made.
    fs::create_directories(project_folder() / "scenes/folder.zscene");
    begin_new_asset(state, ui_state, kNewScene);
    harness.frames(3);
    type("Folder");
    harness.click("new_asset_create");
    EXPECT_EQ(state.scene_path, main_scene);
    EXPECT_EQ(status(), "scenes/folder.zscene already exists");
    // A creation is logged as the last console line, as the slug test shows, so looking at the
    // last line is enough.
    EXPECT_NE(state.console_mut()->lines().back().text, "created scenes/folder.zscene");
}

TEST_F(AssetDialogsTest, TheButtonsStandWhereTheyStayFromTheFirstFrame) {
    // A row's width is known before it is drawn, so the first frame, which a
    // dialog's window paints as it opens, already stands the row against the
    // body's right edge, as every later frame does: no frame shows it cut
    // off past the dialog's edge. Drawn as the dialogs' own windows draw them.
    NewAssetDialog new_asset{links};
    RenameAssetDialog rename{links};
    DeleteAssetDialog remove;
    // Replaces the fixture's callback. It holds the local panels by reference, so it may only be
    // drawn while this test body runs.
    draw = [&](zuv_ui::Ui& ui) {
        for (Panel* dialog : std::initializer_list<Panel*>{&new_asset, &rename, &remove})
            dialog->draw(state, ui_state, ui);
    };
    struct Dialog {
        std::function<void()> open;
        std::string_view ok;      // the accent button's mark
        std::string_view cancel;  // the Cancel button's, if marked
    };
    const Dialog dialogs[] = {
        {.open = [&] { begin_new_asset(state, ui_state, kNewScript); },
         .ok = "new_asset_create",
         .cancel = "new_asset_cancel"},
        {.open = [&] { store_file_stem(ui_state, "scenes/main.zscene"); },
         .ok = "rename_asset_ok",
         .cancel = {}},
        {.open = [&] { ui_state.delete_asset_path = "scenes/main.zscene"; },
         .ok = "delete_asset_ok",
         .cancel = {}},
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.ok);
        dialog.open();
        // A single frame, where the other tests run several: the positions of this very frame are
        // what is being tested.
        harness.frame();
        const zuv_ui::Rect ok = harness.rect_of(dialog.ok);
        // A dialog without a Cancel mark gives nullopt, so rect_of is not asked for a mark that
        // does not exist.
        const std::optional<zuv_ui::Rect> cancel =
            dialog.cancel.empty() ? std::nullopt : std::optional(harness.rect_of(dialog.cancel));
        // Read before further frames run. No request or a later one passes, while 0 would mean
        // that the layout still had to settle.
        const std::optional<double> asked = harness.context().repaint_after();
        EXPECT_TRUE(!asked || *asked > 0.0) << "nothing to settle: no frame asked for at once";
        harness.frames(2);
        EXPECT_EQ(harness.rect_of(dialog.ok).min.x, ok.min.x);
        EXPECT_EQ(harness.rect_of(dialog.ok).max.x, ok.max.x);
        if (cancel) {
            EXPECT_EQ(harness.rect_of(dialog.cancel).max.x, cancel->max.x);
        }
        // The dialogs share ui_state, so each is closed before the next one opens.
        harness.tap_key("Escape");
        harness.frames(2);
        ASSERT_FALSE(harness.has_mark(dialog.ok)) << "closed for the next";
    }
}

// Unlike in the delete dialog, Enter confirms here. The script lands in scripts/ with the
// extension .x added to the typed name.
TEST_F(AssetDialogsTest, EnterInTheNameFieldCreates) {
    begin_new_asset(state, ui_state, kNewScript);
    harness.frames(3);
    type("enemy");
    harness.tap_key("Enter");
    EXPECT_FALSE(ui_state.new_asset_open);
    EXPECT_TRUE(fs::exists(project_folder() / "scripts/enemy.x"));
}

TEST_F(AssetDialogsTest, ANameOfSpacesKeepsTheDialogOpen) {
    begin_new_asset(state, ui_state, kNewScript);
    harness.frames(3);
    // Spaces alone count as no name: nothing is created, and the dialog asks for the focus again.
    type("   ");
    harness.click("new_asset_create");
    EXPECT_TRUE(ui_state.new_asset_open);
    EXPECT_EQ(status(), "Type a name first");
    EXPECT_TRUE(ui_state.new_asset_focus);
}

}  // namespace
}  // namespace zuv_editor
