// The Assets view's texts and rules, and its groups and tiles under the UI
// harness.

#include "zuv_editor_assets/asset_view.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_editor_core/scene_compare.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

// Checks the Assets view's rules as plain function calls first: hover texts, placeable models, the
// highlighted tile and the filter. The later tests draw the view over a project folder and act on
// its groups and tiles through harness marks. Their fixture opens no project by itself, so each
// test picks an empty one, the starter one or none. SceneTileTest adds a second scene and an
// unsaved change to the open one, which lets a click on the other tile show that saving comes
// before switching.
TEST(AssetTiles, HoverTextsSayWhatAClickDoes) {
    struct Case {
        std::string_view category, text;
    };
    // The path is on the first line of every text. Fonts and Fabs end there, with no hint about
    // clicking.
    for (const Case& c :
         {Case{"Scripts", "a/b\nClick to preview \u00b7 Double-click to open"},
          Case{"Interface", "a/b\nClick to preview \u00b7 Double-click to open"},
          Case{"Diagrams", "a/b\nOpen in Diagram View"}, Case{"Scenes", "a/b\nOpen in Game View"},
          Case{"Sprites", "a/b\nClick to preview \u00b7 Double-click to add to the scene"},
          Case{"Models", "a/b\nClick to preview \u00b7 Double-click to add to the scene"},
          Case{"Sounds", "a/b\nClick to preview \u00b7 Double-click to add to the scene"},
          Case{"Fonts", "a/b"}, Case{"Fabs", "a/b"}}) {
        EXPECT_EQ(tile_hover_text(c.category, "a/b"), c.text) << c.category;
    }
}

TEST(AssetTiles, ObjAndModelFoldersArePlaceableInAnyCase) {
    EXPECT_TRUE(is_placeable_model("models/crate.OBJ"));
    EXPECT_TRUE(is_placeable_model("models/ship/ship.zmodel"));
    EXPECT_FALSE(is_placeable_model("models/ship.glb"));
    // A name that is nothing but ".obj" has no stem, so its dot does not begin an extension.
    EXPECT_FALSE(is_placeable_model("models/.obj"));
}

TEST(AssetTiles, TheHighlightedTileIsTheFileTheMainViewShows) {
    UiState ui_state{{}, std::string()};
    ui_state.preview_path = "diagrams/lift.zdiagram";
    ui_state.show_preview = true;  // the Diagram in the Diagram View
    EXPECT_TRUE(asset_shown_in_main_view(ui_state, "diagrams/lift.zdiagram"));
    ui_state.interface_editor.emplace();
    ui_state.interface_editor->path = "interfaces/hud.xui";
    EXPECT_FALSE(asset_shown_in_main_view(ui_state, "interfaces/hud.xui")) << "under the preview";
    // Opening the interface leaves the preview: the Diagram's tile goes dark.
    ui_state.show_preview = false;
    // preview_path is still set here. show_preview alone decides whether the preview or the
    // interface editor counts as shown.
    EXPECT_TRUE(asset_shown_in_main_view(ui_state, "interfaces/hud.xui"));
    EXPECT_FALSE(asset_shown_in_main_view(ui_state, "diagrams/lift.zdiagram"));
    ui_state.interface_editor.reset();
    EXPECT_FALSE(asset_shown_in_main_view(ui_state, "interfaces/hud.xui"));
}

// The filter is split at spaces, so the double space in "jump  wav" adds no empty word. Case is
// ignored and every word has to be found: "jump png" fails on "png" alone, and an empty filter
// lets everything through.
TEST(AssetFilter, EveryWordInThePathOrTheCategory) {
    EXPECT_TRUE(asset_matches_filter("sounds/Jump.wav", "Sounds", "sounds"));
    EXPECT_TRUE(asset_matches_filter("sounds/Jump.wav", "Sounds", "jump  wav"));
    EXPECT_FALSE(asset_matches_filter("sounds/Jump.wav", "Sounds", "jump png"));
    EXPECT_TRUE(asset_matches_filter("sounds/Jump.wav", "Sounds", ""));
    EXPECT_EQ(new_asset_kind_of("Interface"), kNewInterface);
    EXPECT_EQ(new_asset_kind_of("Sprites"), 255);
}

class AssetViewTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        draw = [this](zuv_ui::Ui& ui) {
            assets_view(ui, state, ui_state, AssetBrowser{links, imports});
        };
    }
    AreaLinks links;
    ModelImports imports;
};

TEST_F(AssetViewTest, ANewProjectShowsTheFourGroupsThatInviteAFile) {
    make_project(ProjectTemplate::Empty2d);
    ASSERT_TRUE(state.open_project(project_folder()));
    harness.frames(2);
    for (const char* mark : {"group_new_script", "group_new_scene", "group_new_interface",
                             "import_models", "assets_plus"}) {
        EXPECT_TRUE(harness.has_mark(mark)) << mark;
    }
    harness.click("import_models");
    // The click only queues a request. The size is asserted first because the next line reads
    // element 0.
    ASSERT_EQ(ui_state.pending_requests.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<dialog_request::ImportFiles>(ui_state.pending_requests[0]));

    harness.click("group_new_interface");
    EXPECT_TRUE(ui_state.new_asset_open);
    EXPECT_EQ(ui_state.new_asset_kind, kNewInterface);

    // A filter that matches nothing hides every group.
    ui_state.assets_search_text = "  nothing-like-this ";
    harness.frames(2);
    // These groups were drawn while empty a moment ago, so it is the filter that hides them now.
    EXPECT_FALSE(harness.has_mark("group_new_script"));
    EXPECT_FALSE(harness.has_mark("import_models"));
}

TEST_F(AssetViewTest, TilesMarkSoundsAndPlaceableModelsAndF2Renames) {
    open_project();
    // An empty file is enough, since the tile is marked by its path and not by its content.
    write("sounds/jump.wav", "");
    write("models/crate.obj", "v 0 0 0\n");
    state.refresh_assets(true);
    harness.frames(2);
    ASSERT_TRUE(harness.has_mark("sound_asset"));
    EXPECT_TRUE(harness.has_mark("model_asset"));
    // F2 renames the tile under the pointer, so the pointer is moved and a frame drawn before the
    // key is pressed.
    harness.move_to(harness.rect_of("sound_asset").center());
    harness.frame();
    harness.tap_key("F2");
    ASSERT_TRUE(ui_state.rename_request);
    EXPECT_EQ(ui_state.rename_request->path, "sounds/jump.wav");
    EXPECT_EQ(ui_state.rename_request->name, "jump");

    // Not while playing.
    ui_state.rename_request.reset();
    // The pointer still rests on the same tile, so play mode is the only thing left to stop the
    // rename.
    state.start_play();
    harness.tap_key("F2");
    EXPECT_FALSE(ui_state.rename_request);
}

// The starter scene with a second scene beside it, the last Scenes tile,
// and the open one changed since it was saved.
class SceneTileTest : public AssetViewTest {
  protected:
    void SetUp() override {
        AssetViewTest::SetUp();
        // An ASSERT that fails inside open_project returns from that function only. The wrapper
        // ends this SetUp as well.
        ASSERT_NO_FATAL_FAILURE(open_project());
        ASSERT_EQ(state.scene_path, "main.zscene");
        saved_text = read("main.zscene");
        write("scenes/other.zscene", saved_text);
        state.refresh_assets(true);
        const auto cube = zuv_scene::find_by_name(state.app.world, "Cube");
        ASSERT_TRUE(cube);
        state.app.world.get_mut<zuv_scene::Transform>(*cube)->translation.x += 2.5f;
        // The cube was moved straight in the world, so the change is recorded by hand before the
        // scene is expected to be dirty.
        state.record_undo(true);
        ASSERT_TRUE(state.is_scene_dirty());
        // Captured before any click: this is the scene a save must write, and the one a failed
        // save must leave in memory.
        edited = state.capture_scene();
        harness.frames(2);
    }
    std::string saved_text;
    zuv_gamesys::SceneFile edited;
};

TEST_F(SceneTileTest, SwitchingScenesSavesTheOpenOneFirst) {
    // The click lands on scenes/other.zscene, the last tile with this mark.
    harness.click("scene_asset");
    EXPECT_EQ(state.scene_path, "scenes/other.zscene");
    const std::string text = read("main.zscene");
    EXPECT_TRUE(text != saved_text) << "main.zscene was not saved";
    auto parsed = zuv_gamesys::SceneFile::parse(text);
    ASSERT_TRUE(parsed) << parsed.error().text();
    // Compares the parsed scenes, so differences in how the text is laid out do not matter.
    EXPECT_TRUE(scene_documents_equal(*parsed, edited)) << text;
}

TEST_F(SceneTileTest, ASaveThatFailsKeepsTheOpenScene) {
    // A folder where the scene's file was: the save cannot replace it.
    fs::remove(project_folder() / "main.zscene");
    fs::create_directory(project_folder() / "main.zscene");
    // The save is tried first and fails on the folder, so the switch is given up and the edited
    // scene stays open.
    harness.click("scene_asset");
    EXPECT_EQ(state.scene_path, "main.zscene");
    EXPECT_TRUE(scene_documents_equal(state.capture_scene(), edited));
    EXPECT_NE(status().find("main.zscene"), std::string::npos) << status();
}

TEST_F(AssetViewTest, AnEmptyFabPlacesNothing) {
    open_project();
    write("fabs/none.zfab", R"({"version": 1, "entities": []})");
    const std::uint64_t before = state.app.world.entity_count();
    place_fab(state, "fabs/none.zfab");
    EXPECT_EQ(status(), "That Fab is empty");
    EXPECT_EQ(state.app.world.entity_count(), before);
    // The same Fab now gives another message, which shows that play mode is checked before the
    // Fab's content.
    state.start_play();
    place_fab(state, "fabs/none.zfab");
    EXPECT_EQ(status(), "Stop play mode before placing a Fab");
}

TEST_F(AssetViewTest, WithoutAProjectTheViewSaysSo) {
    // With no project open the groups are missing whatever the filter says, while the plus button
    // is still drawn.
    ui_state.assets_search_text = "anything";
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("group_new_scene"));
    EXPECT_TRUE(harness.has_mark("assets_plus"));
}

}  // namespace
}  // namespace zuv_editor
