/*
 * Checks how the editor camera moves and which matrices it hands to the renderer. Motion tests set
 * the camera's public fields, call its methods with explicit time steps and read the fields back.
 * View tests build a CameraView for an aspect ratio and push points through its matrices with
 * project and depth_at. The size of the view is `distance` in 3D and `height` in 2D, so shared
 * cases pick the field by mode_2d. Speeds and limits are written out as numbers, so a change to
 * the camera's tuning has to be repeated here.
 */
#include "zuv_editor_core/camera.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/matrix.hpp"

namespace {

using namespace zuv_editor;
using zuv_base::Vec4;

// Where a world point lands in normalised device coordinates (x, y, depth).
Vec3 project(const zuv_render::CameraView& view, Vec3 point) {
    // The view matrix applies first, then the projection. Dividing by w makes the perspective and
    // orthographic results comparable; the points passed must not lie in the eye's plane, where a
    // perspective w is zero.
    const Vec4 clip = zuv_base::mul(view.proj * view.view, {point.x, point.y, point.z, 1.0f});
    return {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w};
}

// A view-space point straight ahead at this distance, through the projection only.
float depth_at(const zuv_render::CameraView& view, float ahead) {
    // View space looks down -Z, hence the minus sign. Leaving out the view matrix tests the near
    // and far planes without regard to where the camera stands.
    const Vec4 clip = zuv_base::mul(view.proj, {0.0f, 0.0f, -ahead, 1.0f});
    return clip.z / clip.w;
}

void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(EditorCameraFlight, LongFlightLandsExactlyAndStops) {
    EditorCamera camera;
    camera.fly_to({400.0f, -30.0f, 1200.0f}, 1400.0f, 1.0f);
    int frames = 0;
    // The cap, nearly three minutes of flight at 60 frames a second, makes a flight that doesn't
    // end fail instead of hanging the test.
    while (camera.flying != 0 && frames < 10'000) {
        camera.smooth(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(camera.flying, 0u) << "still flying after " << frames << " frames";
    // Compared exactly on purpose: easing by a share of the remaining way only approaches the
    // goal, so the last step must set the goal values themselves.
    EXPECT_EQ(camera.target, (Vec3{400.0f, -30.0f, 1200.0f}));
    EXPECT_EQ(camera.distance, 1400.0f);
    EXPECT_EQ(camera.height, 1.0f);
    // Landed: later frames leave it alone.
    camera.smooth(1.0f / 60.0f);
    EXPECT_EQ(camera.target, (Vec3{400.0f, -30.0f, 1200.0f}));
}

TEST(EditorCameraFlight, FirstFrameCoversItsShareOfTheWay) {
    EditorCamera camera;
    camera.target = {};
    camera.distance = 10.0f;
    camera.fly_to({10.0f, 0.0f, 0.0f}, 20.0f, camera.height);
    camera.smooth(0.1f);
    // The rate is 9 per second, so 0.1 s covers 1 - exp(-0.9), about 0.593 of the way: x reaches
    // about 5.93 and the distance goes from 10 to about 15.93.
    const float a = 1.0f - std::exp(-0.9f);
    EXPECT_FLOAT_EQ(camera.target.x, 10.0f * a);
    EXPECT_FLOAT_EQ(camera.distance, 10.0f + 10.0f * a);
    EXPECT_EQ(camera.flying, 1u);
}

TEST(EditorCameraFlight, NavigatingStopsTheFlightWhereItIs) {
    EditorCamera camera;
    camera.target = {};
    camera.fly_to({50.0f, 0.0f, 0.0f}, 9.0f, 10.0f);
    camera.smooth(0.05f);
    // With a time step of zero, it is the input itself that ends the flight, not any movement it
    // causes.
    camera.navigate({.zoom = 1.0f}, false, 0.0f);
    EXPECT_EQ(camera.flying, 0u);
    const Vec3 stopped = camera.target;
    // Short of 50 means the flight was dropped midway and didn't snap to its goal.
    EXPECT_LT(stopped.x, 50.0f);
    camera.smooth(0.05f);
    EXPECT_EQ(camera.target, stopped);
}

TEST(EditorCameraFlight, JumpCancelsAFlightAndClamps) {
    EditorCamera camera;
    camera.fly_to({5.0f, 5.0f, 5.0f}, 9.0f, 10.0f);
    camera.jump_to({1.0f, 2.0f, 3.0f}, 5000.0f, 0.1f);
    EXPECT_EQ(camera.flying, 0u);
    EXPECT_EQ(camera.target, (Vec3{1.0f, 2.0f, 3.0f}));
    // The requested 5000 and 0.1 are outside the ranges, 0.3 to 1500 for distance and 0.5 to 2000
    // for height. The second jump tries the opposite ends.
    EXPECT_EQ(camera.distance, 1500.0f);
    EXPECT_EQ(camera.height, 0.5f);
    camera.jump_to({}, 0.0f, 9000.0f);
    EXPECT_EQ(camera.distance, 0.3f);
    EXPECT_EQ(camera.height, 2000.0f);
}

TEST(EditorCameraTurntable, TurnsOnlyIn3D) {
    EditorCamera camera;
    camera.turntable = true;
    const float start = camera.yaw;
    camera.smooth(2.0f);
    // 0.7 radians in 2 s is 0.35 per second. The 2D check below expects the same yaw, although the
    // turntable is still switched on.
    EXPECT_FLOAT_EQ(camera.yaw, start + 0.7f);
    camera.mode_2d = true;
    camera.smooth(2.0f);
    EXPECT_FLOAT_EQ(camera.yaw, start + 0.7f);
}

TEST(EditorCameraNavigate, ZoomStaysWithinItsLimits) {
    struct Case {
        const char* rule;
        bool mode_2d;
        float size;
        float zoom;
        bool fast;
        int frames;
        float expected;
    };
    // A positive zoom makes the view smaller. One step of 0.1 s changes the exponent by 0.07, or
    // three times that when fast, so 200 fast steps add up to 42 and run far past each limit.
    const std::vector<Case> cases = {
        {"3D zoom in stops at 0.3", false, 1.0f, 1.0f, true, 200, 0.3f},
        {"3D zoom out stops at 1500", false, 1000.0f, -1.0f, true, 200, 1500.0f},
        {"2D zoom in stops at 0.5", true, 2.0f, 1.0f, true, 200, 0.5f},
        {"2D zoom out stops at 2000", true, 1500.0f, -1.0f, true, 200, 2000.0f},
        {"one slow step shrinks by exp(-0.07)", false, 10.0f, 1.0f, false, 1,
         10.0f * std::exp(-0.07f)},
        {"one fast step grows by exp(0.21)", true, 10.0f, -1.0f, true, 1, 10.0f * std::exp(0.21f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorCamera camera;
        // The mode must be set before the size, because the conditional below uses it to choose
        // whether `height` or `distance` is assigned.
        camera.mode_2d = c.mode_2d;
        (c.mode_2d ? camera.height : camera.distance) = c.size;
        for (int i = 0; i < c.frames; ++i) camera.navigate({.zoom = c.zoom}, c.fast, 0.1f);
        EXPECT_FLOAT_EQ(c.mode_2d ? camera.height : camera.distance, c.expected);
    }
}

TEST(EditorCameraNavigate, MovesTheFocusByReach) {
    // 2D: along x and y at speed x max(height, 1) x 0.9 per second.
    EditorCamera flat;
    flat.mode_2d = true;
    flat.target = {};
    flat.height = 10.0f;
    // 1 x 10 x 0.9 over 0.1 s gives 0.9 on each axis.
    flat.navigate({.x = 1.0f, .y = -1.0f}, false, 0.1f);
    expect_near(flat.target, {0.9f, -0.9f, 0.0f});
    flat.height = 0.5f;  // small views still move at least one unit's reach
    // Fast triples the speed and the height of 0.5 counts as 1, so the step is 3 x 1 x 0.9 x 0.1 =
    // 0.27. With no y input, y keeps its earlier value.
    flat.navigate({.x = 1.0f}, true, 0.1f);
    expect_near(flat.target, {0.9f + 0.27f, -0.9f, 0.0f});

    // 3D, looking down -Z: right is +X, up is world +Y, whatever the pitch.
    EditorCamera orbit;
    orbit.target = {};
    orbit.yaw = 0.0f;
    orbit.pitch = 0.8f;
    orbit.distance = 5.0f;
    // The reach in 3D is the distance: 5 x 0.9 x 0.1 = 0.45. The pitch of 0.8 neither shortens the
    // step nor tilts it.
    orbit.navigate({.x = -1.0f, .y = 1.0f}, false, 0.1f);
    expect_near(orbit.target, {-0.45f, 0.45f, 0.0f});

    // Looking straight down the horizontal right vector degenerates: +X.
    EditorCamera down;
    down.target = {};
    down.yaw = 1.0f;
    // Set directly, because orbit stops at 1.54. At a quarter turn the view direction is parallel
    // to world up and their cross product has practically no length, so the yaw of 1 can't decide
    // the direction and the 0.09 goes along +X.
    down.pitch = 1.5707964f;
    down.distance = 1.0f;
    down.navigate({.x = 1.0f}, false, 0.1f);
    expect_near(down.target, {0.09f, 0.0f, 0.0f});
}

TEST(EditorCameraView, OrbitEyeAndLookAt) {
    EditorCamera camera;
    camera.target = {1.0f, 2.0f, 3.0f};
    camera.yaw = 0.5f;
    camera.pitch = 0.3f;
    camera.distance = 4.0f;
    const Vec3 eye = camera.eye();
    // At zero yaw and pitch the eye sits on the +Z side of the target; yaw swings it towards +X
    // and pitch lifts it.
    expect_near(eye, {1.0f + 4.0f * std::cos(0.3f) * std::sin(0.5f), 2.0f + 4.0f * std::sin(0.3f),
                      3.0f + 4.0f * std::cos(0.3f) * std::cos(0.5f)});
    EXPECT_EQ(camera.view_matrix(), zuv_base::look_at(eye, camera.target, {0.0f, 1.0f, 0.0f}));

    camera.mode_2d = true;
    // In 2D the eye stands at z = 50 over the target's x and y. The yaw, pitch and target z set
    // above no longer matter.
    EXPECT_EQ(camera.eye(), (Vec3{1.0f, 2.0f, 50.0f}));
    EXPECT_EQ(camera.view_matrix(),
              zuv_base::look_at({1.0f, 2.0f, 50.0f}, {1.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
}

TEST(EditorCameraView, PerspectiveIn3D) {
    EditorCamera camera;
    camera.target = {0.0f, 1.0f, 0.0f};
    camera.distance = 20.0f;
    const zuv_render::CameraView view = camera.camera(2.0f);
    // 2.4142134 is 1 / tan(22.5°), a vertical field of view of 45 degrees. Only the x entry is
    // divided by the aspect of 2, and the y entry is negative because Vulkan's clip space points y
    // down.
    EXPECT_FLOAT_EQ(view.proj.at(0, 0), 2.4142134f / 2.0f);
    EXPECT_FLOAT_EQ(view.proj.at(1, 1), -2.4142134f);
    // Near plane 0.005 x distance, far plane 2000, depth 0 to 1.
    EXPECT_NEAR(depth_at(view, 0.1f), 0.0f, 1e-6f);
    EXPECT_NEAR(depth_at(view, 2000.0f), 1.0f, 1e-6f);
    const Vec3 focus = project(view, camera.target);
    EXPECT_NEAR(focus.x, 0.0f, 1e-6f);
    EXPECT_NEAR(focus.y, 0.0f, 1e-6f);
    EXPECT_EQ(view.position, camera.eye());
    EXPECT_EQ(view.view, camera.view_matrix());
    EXPECT_EQ(view.grid, zuv_render::GridPlane::XZ);
    // The grid fades at six times the distance: 6 x 20 = 120.
    EXPECT_FLOAT_EQ(view.grid_fade, 120.0f);
    EXPECT_EQ(view.clear_color, (Vec4{0.063f, 0.063f, 0.09f, 1.0f}));
    EXPECT_TRUE(view.backdrop);
    EXPECT_TRUE(view.lighting);
    EXPECT_FALSE(view.wireframe);
    EXPECT_TRUE(view.post);
    EXPECT_TRUE(view.selected.empty());
}

TEST(EditorCameraView, NearPlaneAndRangeFollowTheDistance) {
    struct Case {
        float distance;
        float near;
        float range;
    };
    // The near plane is 0.005 x distance held within 0.01 to 0.5, and the fade is 6 x distance
    // held within 40 to 600. At 0.3 the products are 0.0015 and 1.8, at 1500 they are 7.5 and
    // 9000, so both ends are clamped.
    const std::vector<Case> cases = {
        {0.3f, 0.01f, 40.0f},     // both at their lower limits
        {50.0f, 0.25f, 300.0f},   // both proportional
        {1500.0f, 0.5f, 600.0f},  // both at their upper limits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EditorCamera camera;
        camera.distance = c.distance;
        const zuv_render::CameraView view = camera.camera(1.0f);
        EXPECT_NEAR(depth_at(view, c.near), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(view.grid_fade, c.range);
    }
}

TEST(EditorCameraView, OrthographicIn2D) {
    EditorCamera camera;
    camera.mode_2d = true;
    camera.target = {3.0f, -2.0f, 7.0f};  // z plays no part in 2D
    camera.height = 8.0f;
    const zuv_render::CameraView view = camera.camera(1.5f);
    // Centred on the target; height 8 and width 12 fill the clip square,
    // y negated for Vulkan.
    expect_near(project(view, {3.0f, -2.0f, 0.0f}), {0.0f, 0.0f, 49.9f / 199.9f});
    // This point is half the width (6) right of the target and half the height (4) above it, so it
    // lands in a corner. It lies 50 in front of the eye, which gives the depth (50 - 0.1) / 199.9.
    expect_near(project(view, {9.0f, 2.0f, 0.0f}), {1.0f, -1.0f, 49.9f / 199.9f});
    // Depth (-z - 0.1) / 199.9 in view space.
    EXPECT_NEAR(depth_at(view, 0.1f), 0.0f, 1e-6f);
    EXPECT_NEAR(depth_at(view, 200.0f), 1.0f, 1e-6f);
    EXPECT_EQ(view.position, (Vec3{3.0f, -2.0f, 50.0f}));
    EXPECT_EQ(view.grid, zuv_render::GridPlane::XY);
    EXPECT_EQ(view.grid_fade, 1000.0f);
    EXPECT_EQ(view.clear_color, (Vec4{0.063f, 0.063f, 0.09f, 1.0f}));
}

TEST(EditorCameraView, AspectIsRaisedToAThousandth) {
    for (bool mode_2d : {false, true}) {
        SCOPED_TRACE(mode_2d ? "2D" : "3D");
        EditorCamera camera;
        camera.mode_2d = mode_2d;
        // An aspect exactly at the limit gives the reference matrix that the smaller ones must
        // reproduce.
        const Mat4 floor = camera.camera(0.001f).proj;
        EXPECT_EQ(camera.camera(0.0f).proj, floor);
        EXPECT_EQ(camera.camera(-3.0f).proj, floor);
        // NaN compares false with everything, so the limit must be applied in a way that picks
        // 0.001 in that case too. Otherwise NaN would spread through the projection.
        EXPECT_EQ(camera.camera(std::nanf("")).proj, floor);
        EXPECT_TRUE(zuv_base::all_finite(floor));
    }
}

}  // namespace

namespace {

TEST(EditorCameraPointer, ZoomOrbitAndPanFollowThePointer) {
    zuv_editor::EditorCamera camera;
    // Marks a flight as under way, to show that scrolling ends it.
    camera.flying = 1;
    camera.distance = 10.0f;
    // Each scroll unit is worth 0.0024 in the exponent, so 50 units give exp(-0.12). Scrolling
    // back by the same amount multiplies by the inverse and restores the 10.
    camera.zoom_by_scroll(50.0f);
    EXPECT_EQ(camera.flying, 0u);
    EXPECT_FLOAT_EQ(camera.distance, 10.0f * std::exp(-0.12f));
    camera.zoom_by_scroll(-50.0f);
    EXPECT_FLOAT_EQ(camera.distance, 10.0f);
    camera.zoom_by_scroll(1e6f);
    EXPECT_EQ(camera.distance, 0.3f);

    camera.yaw = 0.0f;
    camera.pitch = 0.0f;
    // 0.008 radians per unit, with yaw turning against the drag and pitch following it.
    camera.orbit(100.0f, 50.0f);
    EXPECT_FLOAT_EQ(camera.yaw, -0.8f);
    EXPECT_FLOAT_EQ(camera.pitch, 0.4f);
    camera.orbit(0.0f, 1e5f);
    // The limit stays just short of a quarter turn (about 1.5708), so orbiting can't bring the
    // view direction parallel to world up.
    EXPECT_EQ(camera.pitch, 1.54f);
    camera.orbit(0.0f, -1e5f);
    EXPECT_EQ(camera.pitch, -1.54f);

    // Looking down -Z from +Z: right is +X and up +Y; a drag right pulls
    // the focus left, a drag down pulls it up.
    camera.yaw = 0.0f;
    camera.pitch = 0.0f;
    camera.distance = 10.0f;
    camera.target = {};
    camera.pan(30.0f, -20.0f, 600.0f);
    // World units per pixel at the focus: the visible height, 2 x distance x tan(22.5°), over a
    // view 600 pixels high. That is about 0.0138, so 30 pixels move the focus by about 0.414 and
    // the point under the pointer keeps up with it.
    const float q = 2.0f * 10.0f * 0.41421357f / 600.0f;
    EXPECT_NEAR(camera.target.x, -30.0f * q, 1e-5f);
    EXPECT_NEAR(camera.target.y, -20.0f * q, 1e-5f);
    EXPECT_NEAR(camera.target.z, 0.0f, 1e-5f);

    camera.mode_2d = true;
    camera.height = 12.0f;
    camera.target = {};
    // In 2D the visible height is `height` itself, so a pixel is 12 / 600 = 0.02 units and the
    // focus moves by -0.6 and -0.4.
    camera.pan(30.0f, -20.0f, 600.0f);
    EXPECT_FLOAT_EQ(camera.target.x, -30.0f * 12.0f / 600.0f);
    EXPECT_FLOAT_EQ(camera.target.y, -20.0f * 12.0f / 600.0f);
    // The same scroll factor now acts on `height`: 12 shrinks to about 10.64.
    camera.zoom_by_scroll(50.0f);
    EXPECT_FLOAT_EQ(camera.height, 12.0f * std::exp(-0.12f));
}

}  // namespace
