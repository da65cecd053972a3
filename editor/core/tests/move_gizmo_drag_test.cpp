// The move gizmo on a live selection: its screen handles, picks and drags
// against a camera looking straight down -Z at the origin, so X runs right
// and Y up on the screen and the Z arrow is seen end-on.

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "zuv_base/matrix.hpp"
#include "zuv_editor_core/move_gizmo.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_editor;
using zuv_base::Quat;
using zuv_base::Vec3;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

// The proportions have to match the aspect that camera() passes, or projected points and picks
// would disagree. The centre is at 400, 300.
constexpr ViewRect kView{{0.0f, 0.0f}, {800.0f, 600.0f}};

class GizmoDrag : public ::testing::Test {
  protected:
    void SetUp() override {
        state.camera.target = {};
        state.camera.yaw = 0.0f;
        state.camera.pitch = 0.0f;
        state.camera.distance = 10.0f;
    }

    zuv_render::CameraView camera() const { return state.camera.camera(800.0f / 600.0f); }

    // The new entity becomes the selection, which is what the gizmo acts on. Transforms are
    // propagated first so that its world matrix is up to date when the gizmo reads it.
    Entity spawn_at(Vec3 position) {
        zuv_ecs::World& world = state.app.world;
        const Entity e = zuv_scene::spawn_named(world, "Box", Transform{.translation = position});
        zuv_scene::propagate_transforms(world);
        state.selection = e;
        return e;
    }

    // Gives the pointer position over a world point. value() throws for a point that has no
    // projection, so use it only for points in front of the eye.
    ScreenPoint screen(Vec3 p) const {
        return project_to_view(zuv_render::mat4_mul(camera()), kView, p).value();
    }

    // A drag changes the local Transform, so the world matrix has to be propagated again before
    // its translation column is read.
    Vec3 world_position(Entity e) {
        zuv_scene::propagate_transforms(state.app.world);
        return zuv_base::column3(state.app.world.get<GlobalTransform>(e)->matrix, 3);
    }

    EditorState state;
    MoveGizmo gizmo;
};

TEST(GizmoSnap, RoundsHalvesAwayFromZeroWhileTheLabelShowsTheTurn) {
    struct Case {
        float degrees;
        float snapped;
        std::string label;
    };
    // The snap goes in steps of 15 degrees, and 7.5 lies halfway, so it goes to 15 and -7.5 to
    // -15. The label takes radians and shows the unsnapped turn in whole degrees, which is why 7.4
    // reads +7 while it snaps to 0.
    for (const Case& c : {Case{7.4f, 0.0f, "Y +7\u00b0"}, Case{7.5f, 15.0f, "Y +8\u00b0"},
                          Case{-7.5f, -15.0f, "Y -8\u00b0"}, Case{90.0f, 90.0f, "Y +90\u00b0"}}) {
        EXPECT_EQ(snap_degrees(c.degrees), c.snapped) << c.degrees;
        EXPECT_EQ(gizmo_angle_label(1, c.degrees / 57.29578f), c.label) << c.degrees;
    }
    // Moves snap in steps of 0.5: 1.3 is 2.6 steps and goes to 3, 1.2 is 2.4 and goes to 2, and
    // the half step -0.25 goes outward to -0.5.
    EXPECT_EQ(snap_move(1.3f), 1.5f);
    EXPECT_EQ(snap_move(1.2f), 1.0f);
    EXPECT_EQ(snap_move(-0.25f), -0.5f);
}

TEST_F(GizmoDrag, SnappedXDragKeepsTheOtherCoordinates) {
    const Entity e = spawn_at({0.2f, 0.3f, 0.7f});
    // The pointer grabs the arrow 0.4 to the right of the object, and that offset must not be
    // added to the result. Released at 1.7 the object belongs at 1.3, which snaps to 1.5. Snapping
    // the travel of 1.1 instead would give 1.2, so it is the coordinate that is snapped.
    const ScreenPoint start = screen({0.2f + 0.4f, 0.3f, 0.7f});
    ASSERT_TRUE(gizmo.begin_drag(state, {GizmoKind::Axis, 0}, camera(), kView, start));
    gizmo.drag_to(state, camera(), kView, screen({1.3f + 0.4f, 0.3f, 0.7f}), true);
    const Vec3 at = world_position(e);
    EXPECT_EQ(at.x, 1.5f);
    EXPECT_EQ(at.y, 0.3f);
    EXPECT_EQ(at.z, 0.7f);
    // Without the snap the object follows the pointer along the axis.
    gizmo.drag_to(state, camera(), kView, screen({1.3f + 0.4f, 0.3f, 0.7f}), false);
    // The same pointer position gives 1.3 again, so the earlier snap has left no error in the
    // drag.
    EXPECT_NEAR(world_position(e).x, 1.3f, 1e-4f);
}

TEST_F(GizmoDrag, HandlesOfTheProjectedGizmoRankAsDrawn) {
    spawn_at({});
    const auto handles = MoveGizmo::handle_points(state, camera(), kView);
    ASSERT_TRUE(handles);
    // Z points at the camera: too short to show or pick.
    ASSERT_EQ(handles->size(), 2u);
    EXPECT_EQ((*handles)[0].axis, 0);
    EXPECT_GT((*handles)[0].tip.x, (*handles)[0].base.x + 80.0f);
    // Screen y grows downwards, so the Y arrow's tip has the smaller value.
    EXPECT_LT((*handles)[1].tip.y, (*handles)[1].base.y - 80.0f);
    const ScreenPoint c = screen({});
    struct Case {
        ScreenPoint at;
        GizmoHandle expected;
    };
    // The rings' radius in pixels, 63. The diagonal case below lies on it, about 44.5 to the left
    // and 44.5 down.
    const float ring = 0.7f * 90.0f;
    for (const Case& k : {
             Case{{c.x + 5.0f, c.y}, {GizmoKind::Center, 0}},
             Case{{c.x + 80.0f, c.y + 3.0f}, {GizmoKind::Axis, 0}},
             Case{{c.x - 4.0f, c.y - 85.0f}, {GizmoKind::Axis, 1}},
             // The Z ring faces the camera; X's is seen edge-on as a
             // vertical line through the centre, below it only the rings.
             Case{{c.x - ring * 0.7071f, c.y + ring * 0.7071f}, {GizmoKind::Ring, 2}},
             Case{{c.x + 2.0f, c.y + 30.0f}, {GizmoKind::Ring, 0}},
             Case{{c.x + 200.0f, c.y + 200.0f}, {}},
         }) {
        EXPECT_EQ(MoveGizmo::pick(state, camera(), kView, k.at), k.expected)
            << k.at.x - c.x << ", " << k.at.y - c.y;
    }
}

TEST_F(GizmoDrag, EdgeOnRingTurnsByHorizontalTravel) {
    const Entity e = spawn_at({});
    // The X ring's plane holds the view direction: no hit to measure from.
    const ScreenPoint start = screen({0.0f, -0.5f, 0.0f});
    ASSERT_TRUE(gizmo.begin_drag(state, {GizmoKind::Ring, 0}, camera(), kView, start));
    EXPECT_EQ(gizmo.last_hit, Vec3{});
    // Only the 10 pixels to the right count, at 0.6 degrees each, which gives 6 degrees; the 40
    // down are ignored.
    gizmo.drag_to(state, camera(), kView, {start.x + 10.0f, start.y + 40.0f}, false);
    EXPECT_NEAR(gizmo.angle * 180.0f / std::numbers::pi_v<float>, 6.0f, 1e-4f);
    const Quat q = state.app.world.get<Transform>(e)->rotation;
    // A quaternion holds the sine and cosine of half the angle, hence 3 degrees here.
    EXPECT_NEAR(q.x, std::sin(3.0f * std::numbers::pi_v<float> / 180.0f), 1e-5f);
    EXPECT_NEAR(q.w, std::cos(3.0f * std::numbers::pi_v<float> / 180.0f), 1e-5f);
}

TEST_F(GizmoDrag, TwoDModeShowsNoZAndNeverMovesIt) {
    state.camera.mode_2d = true;
    const Entity e = spawn_at({1.0f, 1.0f, 0.25f});
    const auto handles = MoveGizmo::handle_points(state, camera(), kView);
    ASSERT_TRUE(handles);
    EXPECT_EQ(handles->size(), 2u);
    const ScreenPoint start = screen({1.0f, 1.0f, 0.25f});
    ASSERT_TRUE(gizmo.begin_drag(state, {GizmoKind::Center, 0}, camera(), kView, start));
    // The pointer goes right and up, so both x and y must grow. The z is compared exactly, as not
    // even a rounding error may creep into the depth of a 2D object.
    gizmo.drag_to(state, camera(), kView, {start.x + 50.0f, start.y - 30.0f}, false);
    const Vec3 at = world_position(e);
    EXPECT_GT(at.x, 1.0f);
    EXPECT_GT(at.y, 1.0f);
    EXPECT_EQ(at.z, 0.25f);
}

TEST_F(GizmoDrag, ChildOfATurnedScaledParentMovesAlongWorldAxes) {
    zuv_ecs::World& world = state.app.world;
    const Entity parent = zuv_scene::spawn_named(
        world, "Parent",
        Transform{.translation = {1.0f, 0.0f, 0.0f},
                  .rotation = zuv_scene::rotation_from_degrees(0.0f, 90.0f, 0.0f),
                  .scale = {2.0f, 2.0f, 2.0f}});
    const Entity child =
        zuv_scene::spawn_named(world, "Child", Transform{.translation = {0.5f, 0, 0}});
    zuv_scene::set_parent(world, child, parent);
    zuv_scene::propagate_transforms(world);
    state.selection = child;
    // The parent doubles lengths and is turned, so one unit along world X is a local step half as
    // long, turned against the parent's rotation. Positions are compared in the world, where a
    // missing conversion would show.
    const Vec3 before = world_position(child);
    const ScreenPoint start = screen(before + Vec3{0.4f, 0, 0});
    ASSERT_TRUE(gizmo.begin_drag(state, {GizmoKind::Axis, 0}, camera(), kView, start));
    gizmo.drag_to(state, camera(), kView, screen(before + Vec3{1.4f, 0, 0}), false);
    const Vec3 after = world_position(child);
    EXPECT_NEAR(after.x, before.x + 1.0f, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    EXPECT_NEAR(after.z, before.z, 1e-4f);
}

TEST_F(GizmoDrag, HandleAtTestsTheCentreFirstAndKnowsAHiddenAnchor) {
    const Entity e = spawn_at({});
    const ScreenPoint c = screen({});
    const auto at = [&](float dx, float dy) {
        return state.gizmo_handle_at(camera(), kView, c.x + dx, c.y + dy);
    };
    // The X arrow starts in the same place, so the centre has to win up to and including 10
    // pixels; half a pixel further the arrow is hit.
    EXPECT_EQ(at(10.0f, 0.0f).result, GizmoHandleAt::Result::Center);
    EXPECT_EQ(at(10.5f, 0.0f),
              (GizmoHandleAt{GizmoHandleAt::Result::Handle, {GizmoKind::Axis, 0}}));
    EXPECT_EQ(at(150.0f, 150.0f).result, GizmoHandleAt::Result::None);
    // Behind the eye (at z = 10) nothing shows, not even on the mirrored point.
    if (auto t = state.app.world.get_mut<Transform>(e)) t->translation = {0.0f, 0.0f, 20.0f};
    zuv_scene::propagate_transforms(state.app.world);
    // NotVisible means the gizmo has no place on the screen, None that the pointer hit nothing.
    EXPECT_EQ(at(0.0f, 0.0f).result, GizmoHandleAt::Result::NotVisible);
}

TEST_F(GizmoDrag, NoAnchorWhilePlayingInCanvasModeOrForADeadSelection) {
    const Entity e = spawn_at({});
    ASSERT_TRUE(state.selected_world_position());
    // Each condition is set alone and put back, so that every one is shown to hide the anchor by
    // itself.
    state.canvas_mode = true;
    EXPECT_FALSE(state.selected_world_position());
    state.canvas_mode = false;
    state.playing = true;
    EXPECT_FALSE(state.selected_world_position());
    // This is the view's centre, where the entity is drawn, so only play mode keeps the centre
    // handle from being hit.
    EXPECT_EQ(state.gizmo_handle_at(camera(), kView, 400, 300).result, GizmoHandleAt::Result::None);
    state.playing = false;
    // The selection still names the despawned entity, and such a stale one must yield no position.
    state.app.world.despawn(e);
    EXPECT_FALSE(state.selected_world_position());
}

}  // namespace
