/*
 * Checks the toolbar that rig_view_overlay draws over a 1280 by 720 view while rig mode is on.
 * Each test presses buttons by their marks and then reads the shared editor state, the rig's UI
 * state or the world to see what the press did. SetUp turns on rig mode and selects the model
 * before the first frames, because what the toolbar offers depends on both. A test that changes
 * state directly must draw again before it looks for marks.
 */
#include "zuv_editor_rig/rigg_mode.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rig_fixture.hpp"

namespace zuv_editor::testing {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigShape;

// Rig mode over a view filling the harness window.
class RigToolbar : public RigTest {
  protected:
    // The two frames at the end let the toolbar measure itself and settle in the centre, so tests
    // can look up marks at once.
    void SetUp() override {
        RigTest::SetUp();
        state.rig_mode = true;
        state.selection = body;
        draw = [this](zuv_ui::Ui& ui) {
            rig_view_overlay(ui, state, ui_state, {{0, 0}, {1280, 720}});
        };
        harness.frames(2);
    }
    // The toolbar centres itself on the size it took the frame before, so
    // it settles for two frames around every click that changes it.
    void press(std::string_view mark) {
        harness.frames(2);
        harness.click(mark);
        harness.frames(2);
    }
};

// Which buttons appear depends on the state: selecting the mesh is offered while a volume is
// selected, resetting the pose in the Pose step, and the preset while the rig has no volumes. None
// of these holds here.
TEST_F(RigToolbar, ShowsTheStepsTheViewsAndDone) {
    for (const char* mark : {"rig_tab Fit", "rig_tab Pose", "rig_tab Weights", "rig_tab Animation",
                             "rig_add_volume", "rig_toolbar_mirror", "rig_done"})
        EXPECT_TRUE(harness.has_mark(mark)) << mark;
    EXPECT_FALSE(harness.has_mark("rig_select_mesh")) << "the mesh is selected";
    EXPECT_FALSE(harness.has_mark("rig_reset_pose")) << "not offered in Fit";
    EXPECT_FALSE(harness.has_mark("rig_toolbar_humanoid")) << "the rig has volumes";
    // Centred, 48 points below the view's top.
    EXPECT_GT(harness.rect_of("rig_tab Fit").min.y, 48.0f);
    EXPECT_LT(harness.rect_of("rig_tab Fit").min.y, 80.0f);
}

// Weights and Animation are toggles of their own beside the Fit and Pose step, so the test reads
// each flag separately. Leaving rig mode with Done does not touch the step.
TEST_F(RigToolbar, TabsSwitchTheStepAndTheViews) {
    press("rig_tab Pose");
    EXPECT_TRUE(ui_state.rig.pose);
    harness.frame();
    EXPECT_TRUE(harness.has_mark("rig_reset_pose"));
    press("rig_tab Fit");
    EXPECT_FALSE(ui_state.rig.pose);
    press("rig_tab Weights");
    EXPECT_TRUE(ui_state.rig.weights);
    // The timeline works in Pose: turning it on leaves Fit, off keeps Pose.
    press("rig_tab Animation");
    EXPECT_TRUE(ui_state.rig.timeline.shown);
    EXPECT_TRUE(ui_state.rig.pose);
    press("rig_tab Animation");
    EXPECT_FALSE(ui_state.rig.timeline.shown);
    EXPECT_TRUE(ui_state.rig.pose);
    press("rig_done");
    EXPECT_FALSE(state.rig_mode);
    EXPECT_TRUE(ui_state.rig.pose) << "the step is kept for the next time";
}

TEST_F(RigToolbar, VolumeMenuAddsNamedVolumes) {
    // Takes the plain name, so the first sphere from the menu becomes Sphere_2 and the second
    // Sphere_3.
    zuv_rigg::spawn_volume(world(), body, "Sphere", RigShape{}, {});
    for (const char* want : {"Sphere_2", "Sphere_3"}) {
        press("rig_add_volume");
        harness.frame();
        press("rig_volume_menu Sphere");
        ASSERT_TRUE(state.selection);
        EXPECT_EQ(name_of(*state.selection), want);
    }
    press("rig_add_volume");
    harness.frame();
    press("rig_volume_menu Capsule");
    EXPECT_EQ(world().get<zuv_gamesys::rig::RigVolume>(*state.selection)->shape,
              RigShape(RigShape::Capsule{0.06f, 0.3f}));
}

// Without an R_ partner the mirror button reports why and changes nothing in the selection, so the
// mesh button is still there for the next press.
TEST_F(RigToolbar, SelectMeshAndMirrorWorkOnTheSelectedVolume) {
    state.selection = hand;
    harness.frames(2);
    press("rig_toolbar_mirror");
    EXPECT_EQ(status(), "Mirroring needs a matching L_/R_ name on the other side");
    press("rig_select_mesh");
    EXPECT_EQ(state.selection, body);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("rig_select_mesh"));
}

// Until the rig runtime has run over the model, the preset only reports that the model is loading
// and adds no volumes. After deform() the same press builds the 27 volumes of the preset, and the
// button goes because the rig is no longer empty.
TEST_F(RigToolbar, AnEmptyRigOffersThePreset) {
    zuv_scene::despawn_recursive(world(), arm);
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("rig_toolbar_humanoid"));
    press("rig_toolbar_humanoid");
    EXPECT_EQ(status(), "The model is still loading; try again in a moment");
    deform();
    press("rig_toolbar_humanoid");
    EXPECT_EQ(volumes().size(), 27u);
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("rig_toolbar_humanoid"));
}

// For a selected model without a Rig the overlay shows the offer in place of the tabs; accepting
// it inserts the component, and the tabs follow on the next frames.
TEST_F(RigToolbar, AModelWithoutARigIsOfferedOne) {
    const Entity rock = model_without_rig();
    state.selection = rock;
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("rig_tab Fit"));
    press("rig_offer");
    EXPECT_TRUE(world().has<Rig>(rock));
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("rig_tab Fit"));
}

// The pick is refreshed as the overlay draws, so a frame has to pass after the step changes before
// it names the selected volume.
TEST_F(RigToolbar, ThePoseStepPicksTheSelectedVolumeForTheGizmo) {
    state.selection = hand;
    harness.frame();
    EXPECT_FALSE(ui_state.rig.pick) << "Fit places volumes freely";
    ui_state.rig.pose = true;
    harness.frame();
    EXPECT_EQ(ui_state.rig.pick, hand);
}

// Tries each condition alone: first playing with rig mode still on, then rig mode off with play
// stopped.
TEST_F(RigToolbar, NothingOutsideRigModeOrWhilePlaying) {
    state.playing = true;
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("rig_done"));
    state.playing = false;
    state.rig_mode = false;
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("rig_done"));
}

}  // namespace
}  // namespace zuv_editor::testing
