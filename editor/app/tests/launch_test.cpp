// The launch options applied to the freshly opened editor: what each one
// switches on, and that an absent one leaves its field alone.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/files_fixture.hpp"
#include "zuv_editor_app/window.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {
namespace {

class LaunchOptionsTest : public ::testing::Test {
  protected:
    // Goes through the editor's own spawn and then sets the name, so a test can give several
    // objects the same one.
    Entity named(std::string_view name) {
        const Entity entity = state.spawn_object(ObjectKind::Empty);
        state.app.world.insert(entity, zuv_scene::Name{std::string(name)});
        return entity;
    }

    EditorState state;
    UiState ui{{}, {}};
};

TEST_F(LaunchOptionsTest, SelectFindsTheFirstObjectOfThatExactName) {
    named("Cube");
    // Two objects share this name, and only the first one made may be selected.
    const Entity dash = named("-h");
    named("-h");
    LaunchOptions options;
    options.select = "-h";
    apply_launch_options(options, state, ui);
    EXPECT_EQ(state.selection, dash);

    // No object of that name (names are compared byte for byte): nothing
    // stays selected.
    options.select = "cube";
    // The selection from the first call is still set here, so this shows that a failed lookup
    // clears it instead of keeping the old object.
    apply_launch_options(options, state, ui);
    EXPECT_FALSE(state.selection);
}

TEST_F(LaunchOptionsTest, SwitchesOnWhatWasAskedAndLeavesTheRest) {
    // Set by hand and asked for by none of the options below, so they show whether applying
    // options resets a field.
    state.console_view = true;
    state.diagram_view = true;
    apply_launch_options(LaunchOptions{}, state, ui);
    EXPECT_TRUE(state.diagram_view) << "an absent option switches nothing off";
    EXPECT_FALSE(state.canvas_mode || state.mabo_panel || state.rig_mode ||
                 state.settings_request || state.playing);

    LaunchOptions options;
    options.canvas = true;
    options.settings = true;
    // The panel itself is not asked for: the question alone has to open it.
    options.mabo_ask = "How do I jump?";
    options.rig = "weights";
    options.play = true;
    apply_launch_options(options, state, ui);
    EXPECT_TRUE(state.canvas_mode);
    EXPECT_TRUE(state.settings_request);
    EXPECT_TRUE(state.mabo_panel) << "a question shows the assistant";
    EXPECT_TRUE(state.rig_mode);
    EXPECT_TRUE(state.playing);
    // Still on from the top of the test, after one call with no options and one with several
    // others.
    EXPECT_TRUE(state.console_view);
}

TEST_F(LaunchOptionsTest, RigOpensTheStepItsValueNames) {
    struct Case {
        const char* value;
        bool pose, weights, timeline;
    };
    // Both `weights` and `animate` bring the pose along with their own step, while `fit` opens
    // none of the three. `Fit` is not taken for `fit`: it gets the pose alone.
    for (const Case& c : {Case{"fit", false, false, false}, Case{"weights", true, true, false},
                          Case{"animate", true, false, true}, Case{"Fit", true, false, false}}) {
        SCOPED_TRACE(c.value);
        // A new UiState for each row, so a step opened by one value cannot show up in the next.
        UiState fresh{{}, {}};
        LaunchOptions options;
        options.rig = c.value;
        apply_launch_options(options, state, fresh);
        EXPECT_TRUE(state.rig_mode);
        EXPECT_EQ(fresh.rig.pose, c.pose);
        EXPECT_EQ(fresh.rig.weights, c.weights);
        EXPECT_EQ(fresh.rig.timeline.shown, c.timeline);
    }
}

TEST_F(LaunchOptionsTest, AssistantModeShowsThePanelInThatMode) {
    LaunchOptions options;
    options.mabo_mode = "teacher";
    apply_launch_options(options, state, ui);
    EXPECT_TRUE(state.mabo_panel);
    EXPECT_EQ(ui.mabo_mode, "teacher");
}

// Both options are given in one call and the only object beforehand is called Tree, so the
// selection can succeed only if the terrain is made first.
TEST_F(LaunchOptionsTest, TerrainIsAddedBeforeTheSelectionIsLookedUp) {
    named("Tree");
    LaunchOptions options;
    options.terrain = true;
    options.select = "Terrain";
    apply_launch_options(options, state, ui);
    ASSERT_TRUE(state.selection) << "the new terrain is there to be selected";
    const Entity terrain = *state.selection;
    auto field = state.app.world.get<zuv_gamesys::terrain::Terrain>(terrain);
    ASSERT_TRUE(field);
    // One height other than zero is enough, as a field that was added but not generated would be
    // flat.
    EXPECT_TRUE(std::any_of(field->heights.begin(), field->heights.end(), [](float h) {
        return h != 0.0f;
    })) << "heights generated";
    auto transform = state.app.world.get<zuv_scene::Transform>(terrain);
    ASSERT_TRUE(transform);
    // The terrain is placed half a unit below the origin.
    EXPECT_EQ(transform->translation.y, -0.5f);
}

TEST_F(LaunchOptionsTest, RenameOpensTheRenameDialogWithTheStem) {
    LaunchOptions options;
    options.rename = "sprites/hero.png";
    apply_launch_options(options, state, ui);
    ASSERT_TRUE(ui.rename_request);
    // The request keeps the whole path to find the file, while the name to edit loses both the
    // folder and the extension.
    EXPECT_EQ(ui.rename_request->path, "sprites/hero.png");
    EXPECT_EQ(ui.rename_request->name, "hero");
}

// `--script` names its tab as the asset list names the file, so opening
// the script from Assets or the Inspector later finds that tab.
TEST(LaunchScript, EverySpellingOpensTheTabOfTheAssetListsName) {
    for (const std::string_view spelled :
         {"./scripts/player.x", "scripts//player.x", "/scripts/player.x", "  scripts/player.x ",
          "scripts/./player.x"}) {
        SCOPED_TRACE(spelled);
        // Each spelling gets a project of its own, so the single tab counted below was opened by
        // that spelling.
        testing::FilesProject p;
        p.folder.write("scripts/player.x", "CREATE Player[ ]");
        UiState ui{{}, {}};
        LaunchOptions options;
        options.script = std::string(spelled);
        apply_launch_options(options, p.state, ui);
        ASSERT_EQ(p.state.script_tabs.size(), 1u);
        EXPECT_EQ(p.state.script_tabs[0].path, "scripts/player.x");
        // Opening the file again under the asset list's name must find the tab already there; a
        // tab stored under the spelled path would make the count 2.
        p.state.open_script_tab("scripts/player.x");
        EXPECT_EQ(p.state.script_tabs.size(), 1u);
    }
}

}  // namespace
}  // namespace zuv_editor
