/*
 * Checks the panel state's defaults and the functions that prepare a rename or a new asset. These
 * functions report through the state they are given: a filled request, an open flag or a status
 * line. The tests therefore plant old values first, such as an earlier error or a typed name, and
 * look at what survives the call. Refusals are checked as closely as successes.
 */
#include "zuv_editor_ui/ui_state.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"

namespace zuv_editor {
namespace {

TEST(UiStateDefaults, AFreshEditorShowsObjectsAssetsInspectorAndTheMainView) {
    UiState state({"/p/one"}, "");
    EXPECT_TRUE(state.left_dock_open && state.objects_open && state.assets_open);
    EXPECT_TRUE(state.inspector_open && state.main_view_open);
    EXPECT_EQ(state.left_dock_tab, 0);
    EXPECT_EQ(state.diagram_open_before_preview, 2) << "nothing saved";
    EXPECT_TRUE(state.main_view_rect.is_empty());
    // The empty rectangle starts at positive infinity rather than at zero, so a zero-sized
    // rectangle at the origin is not the same value.
    EXPECT_TRUE(std::isinf(state.main_view_rect.min.x) && state.main_view_rect.min.x > 0);
    EXPECT_EQ(state.mabo_mode, "buddy");
    EXPECT_EQ(state.recent_projects, std::vector<std::filesystem::path>{"/p/one"});
}

TEST(UiStateRequests, RequestIndicesAreFixed) {
    // index() is the position in the variant's list, so inserting or moving an alternative there
    // changes these numbers.
    EXPECT_EQ(DialogRequest(dialog_request::OpenProject{}).index(), 2u);
    EXPECT_EQ(DialogRequest(dialog_request::OpenProjectAt{"/p"}).index(), 4u);
    EXPECT_EQ(DialogRequest(dialog_request::SaveTheme{}).index(), 7u);
    EXPECT_EQ(DialogRequest(dialog_request::ChooseStoreImage{}).index(), 8u);
}

TEST(StoreFileStem, TheStemIsTheNameBeforeTheLastDot) {
    struct Case {
        const char* path;
        std::optional<std::string> name;
    };
    // A leading dot is not taken as the start of an extension, so ".env" stays whole, while
    // "archive.tar.gz" loses only ".gz". A null name means the path must prepare no request.
    const Case cases[] = {
        {"sprites/hero.png", "hero"}, {"scenes/archive.tar.gz", "archive.tar"},
        {"data/.env", ".env"},        {"README", "README"},
        {"", std::nullopt},           {"/", std::nullopt},
        {"a/..", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh state: a refused path leaves an existing request in place, so
        // one from the case before would fail the check for no request.
        UiState state({}, "");
        store_file_stem(state, c.path);
        if (!c.name) {
            EXPECT_FALSE(state.rename_request) << c.path;
            continue;
        }
        ASSERT_TRUE(state.rename_request) << c.path;
        EXPECT_EQ(state.rename_request->path, c.path);
        EXPECT_EQ(state.rename_request->name, *c.name) << c.path;
        EXPECT_TRUE(state.rename_request->focus_pending);
    }
}

TEST(UiStateRename, ANewRequestForgetsTheLastError) {
    UiState state({}, "");
    store_file_stem(state, "sprites/hero.png");
    // The error is planted on the first request. The second call replaces the whole record, so
    // nothing of the old one can remain.
    state.rename_request->error = "There's already a file called hero2.png";
    store_file_stem(state, "sprites/logo.png");
    EXPECT_EQ(state.rename_request->error, std::nullopt);
}

TEST(BeginNewAsset, NeedsAProjectAndForScenesAndInterfacesASavedInterface) {
    testing::FilesProject files;
    EditorState no_project;
    UiState ui({}, "");
    begin_new_asset(no_project, ui, kNewScript);
    EXPECT_FALSE(ui.new_asset_open);
    EXPECT_EQ(no_project.status->text, kOpenProjectFirst);

    ui.interface_editor.emplace();
    ui.interface_editor->path = "interfaces/menu.xui";
    ui.interface_editor->source = "<interface/>";  // unsaved
    // The script must come last. A refusal does not set new_asset_open back to false, so a kind
    // refused after the script had opened the dialog would look as if it had opened too.
    for (const auto& [kind, opens] : {std::pair{kNewScene, false}, std::pair{kNewInterface, false},
                                      std::pair{kNewScript, true}}) {
        // Text left from an earlier opening shows that a successful call clears the name rather
        // than finding it empty.
        ui.new_asset_name = "typed before";
        begin_new_asset(files.state, ui, kind);
        EXPECT_EQ(ui.new_asset_open, opens) << int(kind);
        if (!opens) {
            EXPECT_EQ(files.state.status->text,
                      "Save or revert the current interface before creating another asset.");
            continue;
        }
        EXPECT_EQ(ui.new_asset_kind, kind);
        EXPECT_EQ(ui.new_asset_name, "");
        EXPECT_TRUE(ui.new_asset_focus);
    }
}

TEST(UiStateMainView, ResettingClearsTheGamesKeyboardFocus) {
    UiState state({}, "");
    state.game_keyboard_focus = true;
    // A rectangle with an area, and a counter other than zero, make the reset visible, since the
    // defaults would pass without it.
    state.main_view_rect = zuv_ui::Rect{{0, 0}, {10, 10}};
    state.main_view_counter = 4;
    state.reset_main_view();
    EXPECT_FALSE(state.game_keyboard_focus);
    EXPECT_TRUE(state.main_view_rect.is_empty());
    EXPECT_EQ(state.main_view_counter, 0u);
}

}  // namespace
}  // namespace zuv_editor
