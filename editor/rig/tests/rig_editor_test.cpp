/*
 * Checks the rig editor's operations on a small world from the RigTest fixture, whose `body`
 * carries a rig with a volume called `hand`. The tests cover adding the humanoid preset and single
 * volumes, drawing the volume overlay, the unit slider and the rig fingerprint. Running `deform()`
 * steps the rig runtime, which the preset and mesh-centre tests need because they depend on a
 * loaded mesh.
 */
#include "zuv_editor_rig/rig_editor.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rig_fixture.hpp"

namespace zuv_editor::testing {
namespace {

using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;

// The same call is made before and after the runtime has run, to show that the early one reports a
// status and leaves no volumes behind instead of building a partial rig.
TEST_F(RigTest, HumanoidPresetWaitsForTheMeshThenFitsAndBinds) {
    const Entity model = zuv_scene::spawn_named(world(), "Person", {});
    world().insert(model, zuv_gamesys::Model{});
    world().insert(model, zuv_gamesys::rig::Rig{});
    // The runtime has not loaded the mesh yet.
    RigEditor::add_humanoid_rig(state, model);
    EXPECT_EQ(status(), "The model is still loading; try again in a moment");
    EXPECT_TRUE(zuv_rigg::rig_volumes(world(), model).empty());

    deform();
    RigEditor::add_humanoid_rig(state, model);
    EXPECT_EQ(status(), "Humanoid rig added: adjust volumes in Fit, then switch to Pose");
    const std::vector<Entity> made = zuv_rigg::rig_volumes(world(), model);
    ASSERT_EQ(made.size(), 27u);
    // The preset selects its first volume, the hips, and not the model it was called on.
    EXPECT_EQ(state.selection, made.front());
    EXPECT_EQ(name_of(made.front()), "Hips");
    // A stored rest pose on each volume is the sign that the rig was bound as well as fitted.
    for (Entity v : made) EXPECT_TRUE(world().get<RigVolume>(v)->rest) << name_of(v);
}

TEST_F(RigTest, HumanoidPresetOnADisabledRigKeepsWaiting) {
    // A mesh no enabled rig uses, so nothing else loads it.
    const Entity model = model_without_rig("Statue");
    world().get_mut<zuv_gamesys::Model>(model)->mesh = BuiltinMesh::Torus;
    zuv_gamesys::rig::Rig off;
    off.enabled = false;
    world().insert(model, off);
    // Two runtime passes show that the wait is not a matter of one more frame: with its only rig
    // disabled, the model's mesh stays unloaded.
    deform();
    deform();
    RigEditor::add_humanoid_rig(state, model);
    EXPECT_EQ(status(), "The model is still loading; try again in a moment");
}

// The name counter goes by what exists already: "Sphere" is taken, so the next are "Sphere_2" and
// "Sphere_3". The parent follows the selection, and since each new volume becomes the selection,
// repeated calls build a chain.
TEST_F(RigTest, NewVolumesAreNamedUniquelyAndHangUnderTheSelectedVolume) {
    zuv_rigg::spawn_volume(world(), body, "Sphere", RigShape::Sphere{}, {});
    state.selection = body;
    const Entity second = RigEditor::add_volume(state, body, RigShape::Sphere{0.08f}, "Sphere");
    EXPECT_EQ(name_of(second), "Sphere_2");
    EXPECT_EQ(world().get<zuv_scene::Parent>(second)->entity, body);
    EXPECT_EQ(state.selection, second);
    // Now a volume is selected: the next one is its child, 0.15 above it.
    const Entity third = RigEditor::add_volume(state, body, RigShape::Sphere{0.08f}, "Sphere");
    EXPECT_EQ(name_of(third), "Sphere_3");
    EXPECT_EQ(world().get<zuv_scene::Parent>(third)->entity, second);
    EXPECT_EQ(world().get<zuv_scene::Transform>(third)->translation,
              (zuv_base::Vec3{0.0f, 0.15f, 0.0f}));
    const auto volume = world().get_cloned<RigVolume>(third);
    EXPECT_EQ(volume->influence, 1.0f);
    EXPECT_EQ(volume->falloff, 0.15f);

    // A capsule is its own kind: no counter.
    const Entity capsule =
        RigEditor::add_volume(state, body, RigShape::Capsule{0.06f, 0.3f}, "Capsule");
    EXPECT_EQ(name_of(capsule), "Capsule");
}

TEST_F(RigTest, ANewVolumeUnderTheRootStandsAtTheMeshCentre) {
    deform();  // the cube's bounds, centred on its origin
    state.selection = body;
    const Entity e = RigEditor::add_volume(state, body, RigShape::Box{}, "Box");
    const zuv_base::Vec3 at = world().get<zuv_scene::Transform>(e)->translation;
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
}

// The fixture's rig draws as four shapes, three for a capsule and one for the hand's sphere. Rig
// mode shows them all whichever part is selected, outside it a selected volume shows alone, and
// playing hides them even with rig mode on.
TEST_F(RigTest, TheOverlayShowsVolumesInRigModeAndTheSelectedOneOutside) {
    zuv_scene::propagate_transforms(world());
    struct Case {
        const char* what;
        bool rig_mode;
        bool playing;
        Entity selection;
        std::size_t shapes;  // a capsule is a cylinder and two spheres
        bool ghosted;
    };
    for (const Case& c : {Case{"rig mode, the model selected", true, false, body, 4, true},
                          Case{"rig mode, a volume selected", true, false, hand, 4, true},
                          Case{"outside rig mode, the model", false, false, body, 0, false},
                          Case{"outside rig mode, a volume", false, false, hand, 1, false},
                          Case{"while playing", true, true, body, 0, false}}) {
        SCOPED_TRACE(c.what);
        state.rig_mode = c.rig_mode;
        state.playing = c.playing;
        state.selection = c.selection;
        zuv_render::CameraView view;
        // Starts with the model selected in each case, so that an emptied list proves the overlay
        // cleared it.
        view.selected = {body};
        RigEditor::draw_volume_overlay(state, view);
        EXPECT_EQ(view.overlays.size(), c.shapes);
        EXPECT_EQ(!view.ghosted.empty(), c.ghosted);
        EXPECT_EQ(view.selected.empty(), c.ghosted) << "the rim goes with the see-through model";
    }
    state.playing = false;
    state.rig_mode = true;
    state.selection = hand;
    zuv_render::CameraView view;
    RigEditor::draw_volume_overlay(state, view);
    ASSERT_EQ(view.overlays.size(), 4u);
    // The order matters to these checks: the capsule's cylinder comes first and the selected
    // hand's sphere last, which lets the alphas 0.3 and 0.55 tell plain from selected.
    EXPECT_EQ(view.overlays[0].kind, BuiltinMesh::Cylinder);
    EXPECT_EQ(view.overlays[3].kind, BuiltinMesh::Sphere);
    EXPECT_FLOAT_EQ(view.overlays[3].color.w, 0.55f) << "the selected volume's colour";
    EXPECT_FLOAT_EQ(view.overlays[0].color.w, 0.3f);
    // The sphere of radius 0.05 is drawn 0.1 across.
    EXPECT_FLOAT_EQ(zuv_base::length(zuv_base::Vec3{view.overlays[3].model.at(0, 0),
                                                    view.overlays[3].model.at(0, 1),
                                                    view.overlays[3].model.at(0, 2)}),
                    0.1f);
}

TEST_F(RigTest, TheUnitSliderNeverRewritesAValueItOnlyShows) {
    float value = 1.5f;
    // Starts as true so that the test fails if the slider is not drawn at all; the frames below
    // run without input, so the slider has to report false and leave the value alone.
    bool changed = true;
    draw = [&](zuv_ui::Ui& ui) {
        changed = RigEditor::unit_slider(ui, "unit", value, " m", "Hover");
        ui.mark("unit_slider");
    };
    harness.frames(3);
    EXPECT_FALSE(changed);
    EXPECT_EQ(value, 1.5f);
}

TEST_F(RigTest, TheFingerprintFollowsEveryVolumeTransform) {
    const std::uint64_t before = RigEditor::rig_fingerprint(world(), body);
    EXPECT_EQ(RigEditor::rig_fingerprint(world(), body), before);
    world().get_mut<zuv_scene::Transform>(hand)->scale.z = 2.0f;
    const std::uint64_t scaled = RigEditor::rig_fingerprint(world(), body);
    EXPECT_NE(scaled, before);
    // Restoring the old scale must restore the old fingerprint, so it depends on the current
    // transforms and not on a count of changes.
    world().get_mut<zuv_scene::Transform>(hand)->scale.z = 1.0f;
    EXPECT_EQ(RigEditor::rig_fingerprint(world(), body), before);
    // A model's own transform is not the rig's pose.
    world().get_mut<zuv_scene::Transform>(body)->translation.x = 5.0f;
    EXPECT_EQ(RigEditor::rig_fingerprint(world(), body), before);
}

}  // namespace
}  // namespace zuv_editor::testing
