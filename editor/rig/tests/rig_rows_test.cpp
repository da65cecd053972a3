/*
 * Checks the inspector's rig rows, first as plain functions and then through clicks in the
 * headless harness. Two tests call replace_shape_kind and follow_candidates directly. The RigBlock
 * tests install a draw callback that runs inspector_rig_block for the selected entity, drive it by
 * named marks and then read the result back from the world. A click or typed text reaches rows
 * that an earlier frame drew, so each test selects its entity and draws frames first, and draws
 * again before it looks for marks that an edit should add or remove.
 */
#include "zuv_editor_rig/rig_rows.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rig_fixture.hpp"

namespace zuv_editor::testing {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;

// A new shape derives from one radius: half a box's x, or the radius of a sphere or capsule,
// raised to at least 0.001. A box then gets twice that radius on each side and a capsule a length
// of three radii. So a box 0.4 wide becomes a capsule of radius 0.2 and length 0.6, and a sphere
// of 0.0001 becomes a box of 0.002. A capsule's own length is dropped: 0.5 by 9.0 gives a box of
// side 1.0.
TEST(ReplaceShapeKind, KeepsAboutTheSameSize) {
    struct Case {
        RigShape from;
        std::size_t kind;
        RigShape to;
    };
    const std::vector<Case> cases{
        {RigShape::Box{{0.4f, 1.0f, 2.0f}}, kSphere, RigShape::Sphere{0.2f}},
        {RigShape::Box{{0.4f, 1.0f, 2.0f}}, kCapsule, RigShape::Capsule{0.2f, 0.6f}},
        {RigShape::Sphere{0.0001f}, kBox, RigShape::Box{{0.002f, 0.002f, 0.002f}}},
        {RigShape::Box{{0.0f, 0.0f, 0.0f}}, kCapsule, RigShape::Capsule{0.001f, 0.003f}},
        {RigShape::Sphere{0.5f}, kCapsule, RigShape::Capsule{0.5f, 1.5f}},
        {RigShape::Capsule{0.5f, 9.0f}, kBox, RigShape::Box{{1.0f, 1.0f, 1.0f}}},
    };
    for (const Case& c : cases) {
        RigShape shape = c.from;
        EXPECT_TRUE(replace_shape_kind(shape, c.kind));
        EXPECT_EQ(shape.value.index(), c.to.value.index());
        if (const auto* want = std::get_if<RigShape::Capsule>(&c.to.value)) {
            EXPECT_NEAR(std::get<RigShape::Capsule>(shape.value).radius, want->radius, 1e-6f);
            EXPECT_NEAR(std::get<RigShape::Capsule>(shape.value).length, want->length, 1e-6f);
        } else if (const auto* box = std::get_if<RigShape::Box>(&c.to.value)) {
            EXPECT_NEAR(std::get<RigShape::Box>(shape.value).size.x, box->size.x, 1e-6f);
        } else {
            EXPECT_NEAR(std::get<RigShape::Sphere>(shape.value).radius,
                        std::get<RigShape::Sphere>(c.to.value).radius, 1e-6f);
        }
    }
    // Asking for the kind the shape already has returns false and leaves the value alone, so a
    // caller can tell that nothing has to be written.
    RigShape same = RigShape::Sphere{0.3f};
    EXPECT_FALSE(replace_shape_kind(same, kSphere));
    EXPECT_EQ(same, RigShape(RigShape::Sphere{0.3f})) << "the same kind keeps its radius";
}

// Following itself or a descendant would close a loop in the hierarchy. That leaves L_Arm with
// just Spine, since L_Hand hangs below it, while L_Hand may pick its present parent L_Arm as well
// as Spine.
TEST_F(RigTest, FollowNeverOffersTheVolumeOrItsDescendants) {
    const Entity other = zuv_rigg::spawn_volume(world(), body, "Spine", RigShape{}, {});
    EXPECT_EQ(follow_candidates(world(), body, arm), std::vector<Entity>{other});
    EXPECT_EQ(follow_candidates(world(), body, hand), (std::vector<Entity>{arm, other}));
}

// The inspector's rig block alone, for the selection.
class RigBlock : public RigTest {
  protected:
    // The callback returns early when nothing living is selected, and whole_body then keeps the
    // value of the last full draw.
    void SetUp() override {
        RigTest::SetUp();
        draw = [this](zuv_ui::Ui& ui) {
            if (!state.selection || !world().is_alive(*state.selection)) return;
            whole_body =
                inspector_rig_block(ui, state, ui_state, *state.selection, [this](zuv_ui::Ui& ui) {
                    ++object_drawn;
                    ui.label("object");
                });
        };
    }
    // What inspector_rig_block last returned: true when it drew the whole body of the inspector,
    // false when the object's usual sections still have to follow.
    bool whole_body = false;
    // Counts calls over all frames drawn so far, so tests compare it with zero and not with an
    // exact number.
    int object_drawn = 0;
};

// Despawning L_Arm takes its child L_Hand along, which leaves the Rig without volumes. The preset
// goes away again as soon as one volume exists.
TEST_F(RigBlock, ARigWithoutVolumesOffersThePresetAndRigMode) {
    zuv_scene::despawn_recursive(world(), arm);
    state.selection = body;
    harness.frames(2);
    EXPECT_FALSE(whole_body) << "the object's sections follow";
    EXPECT_TRUE(harness.has_mark("rig_humanoid"));
    EXPECT_TRUE(harness.has_mark("rig_edit_in_rig_mode"));
    state.rig_mode = true;
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("rig_edit_in_rig_mode"));
    zuv_rigg::spawn_volume(world(), body, "Hips", RigShape{}, {});
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("rig_humanoid"));
}

// Compares the world's write count for Rig and not the Rig's value, so writing back equal data on
// each frame would fail too. The count is taken after SetUp, whose own insert must not show up in
// it.
TEST_F(RigBlock, OpeningTheRigSectionWritesNothingBack) {
    state.selection = body;
    const std::uint64_t writes = world().writes<Rig>();
    harness.frames(3);
    EXPECT_EQ(world().writes<Rig>(), writes);
}

// The typed name is stored without its outer spaces, and the mark of the apply button carries the
// stored name. The pose holds L_Hand at its fixture position, so applying it brings the hand back
// from {9, 9, 9} to {0.2, 0, 0}.
TEST_F(RigBlock, SavingAndApplyingPoses) {
    state.selection = body;
    harness.frames(2);
    harness.click("rig_pose_name");
    harness.type("  Walk ");
    harness.frame();
    harness.click("rig_save_pose");
    EXPECT_EQ(status(), "Saved pose Walk");
    ASSERT_EQ(world().get<Rig>(body)->poses.size(), 1u);
    EXPECT_EQ(world().get<Rig>(body)->poses[0].name, "Walk");

    world().get_mut<zuv_scene::Transform>(hand)->translation = {9, 9, 9};
    harness.frames(2);
    harness.click("rig_apply_pose Walk");
    EXPECT_EQ(world().get<zuv_scene::Transform>(hand)->translation,
              (zuv_base::Vec3{0.2f, 0.0f, 0.0f}));
}

// The stored autoplay name matches no clip here. The list must still open, offer None beside the
// two clips, and replace the stale name on a pick.
TEST_F(RigBlock, PlayOnStartListsNoneAndTheClips) {
    {
        auto rig = world().get_mut<Rig>(body);
        rig->clips.resize(2);
        rig->clips[0].name = "Idle";
        rig->clips[1].name = "Walk";
        rig->autoplay = "Gone";
    }
    state.selection = body;
    harness.frames(2);
    harness.click("rig_autoplay");
    harness.frame();
    EXPECT_TRUE(harness.has_mark("choice rig_autoplay None"));
    EXPECT_TRUE(harness.has_mark("choice rig_autoplay Idle"));
    harness.click("choice rig_autoplay Walk");
    EXPECT_EQ(world().get<Rig>(body)->autoplay, "Walk");
}

TEST_F(RigBlock, AVolumeEndsTheBodyAndMirrorsOrSaysWhyNot) {
    state.selection = hand;
    harness.frames(2);
    EXPECT_TRUE(whole_body);
    EXPECT_GT(object_drawn, 0) << "its object's sections come first";
    EXPECT_TRUE(harness.has_mark("rig_volume_rig_mode"));
    harness.click("rig_mirror");
    EXPECT_EQ(status(), "Mirroring needs a matching L_/R_ name on the other side");

    // The partner is found by name and not by place in the hierarchy: R_Hand hangs on Body while
    // L_Hand hangs on L_Arm. It starts with a default shape, so the sphere of 0.05 can only have
    // come from the mirroring.
    const Entity right = zuv_rigg::spawn_volume(world(), body, "R_Hand", RigShape{}, {});
    harness.click("rig_mirror");
    EXPECT_EQ(world().get<RigVolume>(right)->shape, RigShape(RigShape::Sphere{0.05f}));
}

// The change of kind starts from the capsule's radius, so the sphere gets 0.1 and the length of
// 0.75 typed before is lost.
TEST_F(RigBlock, EditedRowsWriteTheVolumeBack) {
    state.selection = arm;
    harness.frames(2);
    harness.type_into_number("rig_field length", "0.75");
    harness.frame();
    EXPECT_FLOAT_EQ(std::get<RigShape::Capsule>(world().get<RigVolume>(arm)->shape.value).length,
                    0.75f);
    harness.click("rig_shape");
    harness.frame();
    harness.click("choice rig_shape Sphere");
    harness.frame();
    EXPECT_EQ(world().get<RigVolume>(arm)->shape, RigShape(RigShape::Sphere{0.1f}));
    EXPECT_TRUE(harness.has_mark("rig_field radius"));
    EXPECT_FALSE(harness.has_mark("rig_field length")) << "the rows follow the kind at once";
}

TEST_F(RigBlock, FollowInFitReparentsAndRebinds) {
    // Spawned after SetUp captured the rest transforms, so a rest on Spine later in the test
    // proves that a new capture ran.
    const Entity spine =
        zuv_rigg::spawn_volume(world(), body, "Spine", RigShape{}, {{0, 1, 0}, {}, {1, 1, 1}});
    state.rig_mode = true;
    state.selection = hand;
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("rig_follow"));
    harness.click("rig_follow");
    harness.frame();
    EXPECT_FALSE(harness.has_mark("choice rig_follow L_Hand"));
    harness.click("choice rig_follow Spine");
    EXPECT_EQ(world().get<zuv_scene::Parent>(hand)->entity, spine);
    EXPECT_TRUE(world().get<RigVolume>(spine)->rest) << "the rig was bound again";

    ui_state.rig.pose = true;  // Pose: the fixed-length line instead
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("rig_follow"));
}

// Deleting L_Arm must take L_Hand with it and move the selection off the dead entity, here to the
// model.
TEST_F(RigBlock, RemovingAVolumeDeletesItsChildrenAndSelectsTheModel) {
    state.selection = arm;
    harness.frames(2);
    harness.click("remove_component rig_volume");
    EXPECT_FALSE(world().is_alive(arm));
    EXPECT_FALSE(world().is_alive(hand));
    EXPECT_EQ(state.selection, body);
}

TEST_F(RigBlock, CreateRigGivesTheModelARigAndEntersRigMode) {
    const Entity rock = model_without_rig();
    state.selection = rock;
    // Canvas mode starts on so that the last check can show that entering rig mode leaves it.
    state.canvas_mode = true;
    harness.frames(2);
    harness.click("create_rig");
    const auto rig = world().get_cloned<Rig>(rock);
    ASSERT_TRUE(rig);
    EXPECT_TRUE(rig->enabled && rig->preserve_volume);
    EXPECT_TRUE(state.rig_mode);
    EXPECT_FALSE(state.canvas_mode);
}

// With the same selection outside play whole_body becomes true, so its staying false shows that
// playing suppresses the block.
TEST_F(RigBlock, NothingWhilePlaying) {
    state.selection = hand;
    state.playing = true;
    harness.frames(2);
    EXPECT_FALSE(whole_body);
    EXPECT_FALSE(harness.has_mark("rig_mirror"));
}

}  // namespace
}  // namespace zuv_editor::testing
