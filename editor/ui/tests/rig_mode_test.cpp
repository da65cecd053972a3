/*
 * Covers rig mode from its launch value and tabs to the work done around each frame. The tab test
 * draws through the panel fixture. The RigFrame tests draw nothing: they call rig_frame_start and
 * rig_frame_end themselves on the state's world, with input events made by hand, and move a volume
 * between the two calls as a drag would. They then read the preview resource and the volume's rest
 * matrix to see what the pair did.
 */
#include "zuv_editor_ui/rig_mode.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_rigg/module.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor::testing {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigVolume;

TEST(RigLaunchValue, OpensTheStepAndViewsTheValueNames) {
    struct Case {
        const char* value;
        bool pose, weights, timeline;
    };
    // Only the exact lower-case names are known. "Fit" and the empty value both end in the pose
    // step with no view open.
    const std::vector<Case> cases{
        {"fit", false, false, false},   {"weights", true, true, false},
        {"animate", true, false, true}, {"Fit", true, false, false},
        {"", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RigModeState rig;
        // Both views start open, so a false in the table proves that the launch value closes them
        // and does not merely leave them shut.
        rig.weights = rig.timeline.shown = true;
        rig.apply_launch_value(c.value);
        EXPECT_EQ(rig.pose, c.pose);
        EXPECT_EQ(rig.weights, c.weights);
        EXPECT_EQ(rig.timeline.shown, c.timeline);
    }
}

TEST(RigModeTabs, NameTheirStepsAndViews) {
    const std::vector<std::pair<std::string_view, std::string_view>> want{
        {"Fit",
         "Place volumes inside the model. The mesh doesn't bend; where you leave them becomes "
         "the rest pose."},
        {"Pose", "Move volumes to bend the mesh."},
        {"Weights", "Color the mesh by influence (the selected volume, or all volumes)"},
        {"Animation", "Show the Animation timeline"},
    };
    // Stops the test on a different size, since the loop indexes both lists by the same number.
    ASSERT_EQ(kRigModeTabs.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(kRigModeTabs[i].label, want[i].first);
        EXPECT_EQ(kRigModeTabs[i].hover, want[i].second);
    }
}

class RigModeTab : public PanelTest {};

TEST_F(RigModeTab, ShowsItsHoverTextAndReportsAClick) {
    int clicks = 0;
    draw = [&](zuv_ui::Ui& ui) {
        if (rig_mode_tab(ui, true, "Fit", "Place volumes inside the model.")) ++clicks;
        ui.mark("fit_tab");
    };
    harness.frame();
    // The rectangle exists only once a frame has drawn the mark.
    const zuv_ui::Rect r = harness.rect_of("fit_tab");
    EXPECT_GE(r.height(), 26.0f);
    harness.click("fit_tab");
    EXPECT_EQ(clicks, 1);
}

// A rigged model with two bound volumes, selected, in rig mode.
class RigFrame : public PanelTest {
  protected:
    // The base set-up runs first. The arm is then made a child of the body, which is how the
    // volume belongs to the rig, and the transforms are propagated so that parent and child are
    // settled before the first frame.
    void SetUp() override {
        PanelTest::SetUp();
        zuv_ecs::World& world = state.app.world;
        body = zuv_scene::spawn_named(world, "Body", {});
        world.insert(body, zuv_gamesys::Model{});
        world.insert(body, Rig{});
        arm = zuv_scene::spawn_named(world, "Arm", {});
        zuv_scene::set_parent(world, arm, body);
        world.insert(arm, RigVolume{});
        zuv_scene::propagate_transforms(world);
        state.selection = arm;
        state.rig_mode = true;
    }
    // A copy of the resource as it is now, so call it again after each frame.
    zuv_rigg::RigPreview preview() { return *state.app.world.get_resource<zuv_rigg::RigPreview>(); }
    // The move falls between start and end, where an edit made during the frame would fall.
    void frame(std::vector<zuv_ui::InputEvent> events = {}, bool move = false) {
        zuv_ui::FrameInput input;
        input.events = std::move(events);
        rig_frame_start(state, ui_state.rig, input);
        if (move) state.app.world.get_mut<zuv_scene::Transform>(arm)->translation.x += 0.5f;
        rig_frame_end(state, ui_state.rig);
    }
    // Empty until the volume is bound, which is what the drag tests look for.
    std::optional<zuv_base::Mat4> rest() { return state.app.world.get<RigVolume>(arm)->rest; }

    Entity body, arm;
};

TEST_F(RigFrame, KeepsThePreviewInStepWithTheMode) {
    ui_state.rig.weights = true;
    frame();
    EXPECT_EQ(preview().rig, body);
    EXPECT_EQ(preview().selected, arm);
    EXPECT_TRUE(preview().show_weights);
    // With `pose` off the mode is fitting; turning it on below ends that.
    EXPECT_TRUE(preview().fitting);
    ui_state.rig.pose = true;
    frame();
    EXPECT_FALSE(preview().fitting);
    state.playing = true;  // nothing is edited while playing
    frame();
    // The selection and rig_mode are still set; playing alone clears the preview.
    EXPECT_EQ(preview().rig, std::nullopt);
    EXPECT_FALSE(preview().show_weights);
}

TEST_F(RigFrame, AFitDragRebindsOnceTheButtonIsReleased) {
    const zuv_ui::InputEvent press = zuv_ui::PointerPressed{zuv_ui::PointerButton::primary, true};
    const zuv_ui::InputEvent release =
        zuv_ui::PointerPressed{zuv_ui::PointerButton::primary, false};
    // Two moves of 0.5 with the button held, the second frame without any event, so the press has
    // to be remembered from one frame to the next.
    frame({press}, true);
    frame({}, true);
    EXPECT_FALSE(rest()) << "not while the button is held";
    frame({release});
    ASSERT_TRUE(rest());
    // 0.5 + 0.5 = 1.0 along x: the one binding at the release takes in the whole drag.
    EXPECT_FLOAT_EQ(rest()->at(3, 0), 1.0f);
    // Nothing moves now: no second binding.
    state.app.world.get_mut<RigVolume>(arm)->rest.reset();
    // The rest matrix was emptied just before, so a binding in either of these frames would fill
    // it again and show.
    frame();
    frame();
    EXPECT_FALSE(rest());
}

TEST_F(RigFrame, PoseEditsNeverRebind) {
    ui_state.rig.pose = true;
    // The same move as in the fit test and no button held, yet the rest stays empty, because
    // bending the mesh must not change the pose it bends from.
    frame({}, true);
    frame();
    EXPECT_FALSE(rest());
}

}  // namespace
}  // namespace zuv_editor::testing
