// The canvas path tool on a Cube, with the editor camera 10 units in front
// of it looking down -Z, so the drawing sheet is the plane z = cube's z.

#include "zuv_editor_viewport/canvas_path.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "zuv_editor_viewport/gizmos.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_editor;
using zuv_gamesys::physics::PathFollow;
using zuv_gamesys::physics::PathLoop;

// The same 4:3 shape as the 800 / 600 aspect given to the camera, so a world unit measures the
// same across and up the view.
constexpr ViewRect kView{{0.0f, 0.0f}, {800.0f, 600.0f}};

TEST(CanvasPath, SpacingAndToleranceFollowTheCameraDistance) {
    struct Case {
        float distance;
        float spacing;
        float tolerance;
    };
    // The middle row fits a spacing of 0.004 and a tolerance of 0.003 per unit of distance. The
    // first row rests on the lower bounds, since 0.004 and 0.003 would be too small, and the last
    // holds the tolerance at 0.2 where the ratio would give 0.6.
    for (const Case c :
         {Case{1.0f, 0.02f, 0.01f}, Case{50.0f, 0.2f, 0.15f}, Case{200.0f, 0.8f, 0.2f}}) {
        SCOPED_TRACE(c.distance);
        EditorCamera camera;
        camera.distance = c.distance;
        EXPECT_FLOAT_EQ(canvas_spacing(camera), c.spacing);
        EXPECT_FLOAT_EQ(canvas_tolerance(camera), c.tolerance);
    }
    // The distance of 1 would give 0.02 here, so a result of 0.2 can only come from the height of
    // 50.
    EditorCamera flat;
    flat.mode_2d = true;
    flat.height = 50.0f;
    flat.distance = 1.0f;
    EXPECT_FLOAT_EQ(canvas_spacing(flat), 0.2f);  // the view height counts in 2D
}

TEST(CanvasPath, SimplifyKeepsTheEndsAndTheCorners) {
    // A hundred points on one line carry no shape, so just the two ends come back.
    std::vector<Vec3> straight;
    for (int i = 0; i < 100; ++i) straight.push_back({static_cast<float>(i) * 0.1f, 0.0f, 0.0f});
    EXPECT_EQ(simplify_polyline(straight, 0.01f),
              (std::vector<Vec3>{straight.front(), straight.back()}));

    // The second point is 0.001 off the line, under the tolerance of 0.01, and (2, 1, 0) lies
    // exactly between its neighbours, so both go. The corner is about 1.41 from the line joining
    // the ends and stays.
    const std::vector<Vec3> corner = {{0, 0, 0}, {1, 0.001f, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}};
    EXPECT_EQ(simplify_polyline(corner, 0.01f),
              (std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}));
    // Short lists and a closed loop (no line to measure from) stay whole.
    const std::vector<Vec3> two = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(simplify_polyline(two, 1.0f), two);
    const std::vector<Vec3> loop = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(simplify_polyline(loop, 0.5f), loop);
}

TEST(CanvasPath, RaysMeetTheSheetOnlyAhead) {
    const zuv_render::Ray ray{{0, 0, 10}, {0, 0, -1}};
    EXPECT_EQ(ray_plane_point(ray, {0, 0, 0}, {0, 0, 1}), (Vec3{0, 0, 0}));
    EXPECT_FALSE(ray_plane_point(ray, {0, 0, 20}, {0, 0, 1}));  // behind
    EXPECT_FALSE(ray_plane_point(ray, {0, 0, 0}, {1, 0, 0}));   // parallel
    // The ray would meet this plane at the origin, so getting (5, 5, 5) back shows that a given
    // ground point wins over the sheet.
    EXPECT_EQ(ground_or_plane_point(Vec3{5, 5, 5}, ray, {}, {0, 0, 1}), (Vec3{5, 5, 5}));
}

// Runs the tool on a selected Cube at (1, 2, 0). Strokes are written as world points on the plane
// z = 0 and turned into pointer positions by screen(), so a test can compare the stored path with
// the very points it drew.
class CanvasStroke : public ::testing::Test {
  protected:
    void SetUp() override {
        cube = state.spawn_object(ObjectKind::Cube);
        state.app.world.insert(cube, zuv_scene::Name{"Cube"});
        state.app.world.insert(cube, zuv_scene::Transform{.translation = {1.0f, 2.0f, 0.0f}});
        // Has to follow the Transform insert, so that the world matrices show the Cube at its new
        // place.
        zuv_scene::propagate_transforms(state.app.world);
        state.selection = cube;
        state.camera.target = {1.0f, 2.0f, 0.0f};
        state.camera.yaw = 0.0f;
        state.camera.pitch = 0.0f;
        state.camera.distance = 10.0f;
        // A snapshot: a test that changes state.camera later must take it again before it calls
        // screen() or the tool.
        camera = state.camera.camera(800.0f / 600.0f);
    }
    // The point must be one the camera can show, since the result is read right after the check.
    ScreenPoint screen(Vec3 p) const {
        const auto at = project_point(zuv_render::mat4_mul(camera), kView, p);
        EXPECT_TRUE(at);
        return {at->x, at->y};
    }
    // One drag through the world points, the press at the first.
    void drag(const std::vector<Vec3>& through, bool restart = false) {
        const ScreenPoint start = screen(through.front());
        ASSERT_TRUE(tool.update({.drag_started = true,
                                 .dragging = true,
                                 .pointer = start,
                                 .press_origin = start,
                                 .restart_held = restart},
                                state, kView, camera));
        // Sends the first point a second time, now as a plain drag frame, so a list of one point
        // is a press and a hold without movement.
        for (const Vec3& p : through)
            tool.update({.dragging = true, .pointer = screen(p)}, state, kView, camera);
        // The release carries no pointer; the tool finishes with the samples it already has.
        ASSERT_TRUE(tool.update({.drag_stopped = true}, state, kView, camera));
    }
    // Null while the Cube has no PathFollow. The tests ask again for each check instead of holding
    // the pointer across a later stroke.
    const PathFollow* path() const {
        auto found = state.app.world.get<PathFollow>(cube);
        return found ? &*found : nullptr;
    }

    EditorState state;
    Entity cube;
    zuv_render::CameraView camera;
    CanvasTool tool;
};

TEST_F(CanvasStroke, FirstStrokeMakesAPathAndSaysSo) {
    // An L of 41 samples, from (1, 2) along x to (3, 2) and then up to (3, 4). Thinning leaves the
    // start, the corner and the end, which is the count of 3 that the status text reports.
    std::vector<Vec3> l_shape;
    for (int i = 0; i <= 20; ++i)
        l_shape.push_back({1.0f + static_cast<float>(i) * 0.1f, 2.0f, 0.0f});
    for (int i = 1; i <= 20; ++i)
        l_shape.push_back({3.0f, 2.0f + static_cast<float>(i) * 0.1f, 0.0f});
    drag(l_shape);
    ASSERT_TRUE(path());
    ASSERT_EQ(path()->points.size(), 3u);
    EXPECT_NEAR(path()->points[1].x, 3.0f, 1e-3f);
    EXPECT_NEAR(path()->points[2].y, 4.0f, 1e-3f);
    EXPECT_TRUE(path()->playing);
    EXPECT_EQ(path()->speed, 3.0f);
    ASSERT_TRUE(state.status);
    EXPECT_EQ(
        state.status->text,
        "Path for Cube: 3 points. Rotate the view and drag again to keep drawing. F5 to play.");
}

TEST_F(CanvasStroke, LaterStrokesContinueUnlessRestarted) {
    state.app.world.insert(cube, PathFollow{.points = {{1, 2, 0}, {1, 3, 0}},
                                            .speed = 7.0f,
                                            .mode = PathLoop::Loop,
                                            .playing = false});
    // Starts 9 px or more from both dots: a new stroke from the path's end.
    drag({{1.5f, 3.0f, 0.0f}, {2.0f, 3.0f, 0.0f}, {2.5f, 3.0f, 0.0f}});
    // A straight stroke thins to its end.
    ASSERT_EQ(path()->points.size(), 3u);
    // The path's last point anchors the stroke. Anchor and samples all lie on y = 3, so the stroke
    // adds one point to the two that were there. Speed and mode are kept, while playing is
    // switched on.
    EXPECT_EQ(path()->points[1], (Vec3{1, 3, 0}));
    EXPECT_NEAR(path()->points[2].x, 2.5f, 1e-3f);
    EXPECT_EQ(path()->speed, 7.0f);
    EXPECT_EQ(path()->mode, PathLoop::Loop);
    EXPECT_TRUE(path()->playing);

    // The restart drops the old points and anchors at the Cube again: (1, 2), then (1.5, 2.5) and
    // (1.5, 1), which do not lie on one line, so all three stay.
    drag({{1.5f, 2.5f, 0.0f}, {1.5f, 1.0f, 0.0f}}, true);
    ASSERT_EQ(path()->points.size(), 3u);
    EXPECT_EQ(path()->points[0], (Vec3{1, 2, 0}));  // the object's place
}

TEST_F(CanvasStroke, DragFromADotMovesIt) {
    state.app.world.insert(cube, PathFollow{.points = {{1, 2, 0}, {3, 2, 0}}});
    // The press lands right on the second dot, so that point follows the pointer and the count
    // stays at 2 instead of growing.
    drag({{3.0f, 2.0f, 0.0f}, {3.0f, 3.0f, 0.0f}});
    ASSERT_EQ(path()->points.size(), 2u);
    EXPECT_NEAR(path()->points[1].y, 3.0f, 1e-3f);
}

TEST_F(CanvasStroke, TooShortStrokesLeaveThePathAlone) {
    drag({{1.0f, 2.0f, 0.0f}});  // no sample beyond the anchor
    EXPECT_FALSE(path());
    // Without a selection the tool leaves the pointer to the view.
    state.selection.reset();
    EXPECT_FALSE(tool.update({.drag_started = true, .dragging = true}, state, kView, camera));
}

TEST_F(CanvasStroke, OverlaysShowTheSelectedPathBrighterAndTheStrokeInstead) {
    // With smooth off the two points make one straight segment, hence a single line in the path's
    // colour.
    state.app.world.insert(cube, PathFollow{.points = {{1, 2, 0}, {3, 2, 0}}, .smooth = false});
    const auto lines_of = [](const OverlayPainter& painter, Color32 colour) {
        std::size_t n = 0;
        for (const OverlayShape& shape : painter.shapes())
            n += shape.kind == OverlayShape::Kind::Line && shape.color == colour;
        return n;
    };
    OverlayPainter selected;
    draw_path_overlays(selected, state, tool, kView, camera, std::nullopt, false);
    EXPECT_EQ(lines_of(selected, {152, 117, 245, 255}), 1u);
    state.selection.reset();
    OverlayPainter dimmed;
    draw_path_overlays(dimmed, state, tool, kView, camera, std::nullopt, false);
    // The selected path's colour with each channel times 0.45, alpha included: 152 becomes 68 and
    // 255 becomes 115.
    EXPECT_EQ(lines_of(dimmed, {68, 53, 110, 115}), 1u);

    state.selection = cube;
    const ScreenPoint start = screen({2.0f, 3.0f, 0.0f});
    // The stroke is left open, with no drag_stopped, because the overlay under test is the one
    // shown in mid-stroke.
    tool.update({.drag_started = true, .dragging = true, .pointer = start, .press_origin = start},
                state, kView, camera);
    tool.update({.dragging = true, .pointer = screen({2.5f, 3.0f, 0.0f})}, state, kView, camera);
    OverlayPainter stroke;
    draw_path_overlays(stroke, state, tool, kView, camera, std::nullopt, false);
    EXPECT_EQ(lines_of(stroke, {152, 117, 245, 255}), 0u);  // the path gives way to the stroke
    EXPECT_EQ(lines_of(stroke, {170, 139, 255, 255}), 2u);  // base, anchor to the new sample
}

// The grid behind a stroke on the sheet: 17 lines each way, an eighth of
// the camera's distance apart, so on screen the gap stays the same however
// far the sheet is; in 2D an eighth of the view height. A stroke on the
// ground has none.
TEST_F(CanvasStroke, TheSheetGridSpacingFollowsTheCamera) {
    const Color32 grid{27, 21, 44, 46};  // the path colour x 0.18, alpha 46
    // Splits the grid lines by direction: equal x at both ends makes a column, anything else a
    // row. The columns are sorted, so neighbours in the list are neighbours on screen whatever
    // order they were recorded in.
    const auto columns_of = [&](const OverlayPainter& painter) {
        std::vector<float> xs;
        std::size_t rows = 0;
        for (const OverlayShape& shape : painter.shapes()) {
            if (shape.kind != OverlayShape::Kind::Line || shape.color != grid) continue;
            if (std::fabs(shape.a.x - shape.b.x) < 1e-3f)
                xs.push_back(shape.a.x);
            else
                ++rows;
        }
        EXPECT_EQ(rows, 17u);
        std::ranges::sort(xs);
        return xs;
    };
    const auto start_stroke = [&] {
        // A fresh tool forgets the previous stroke, and the camera is taken again before screen()
        // uses it, as the test has just changed its distance or mode.
        tool = {};
        camera = state.camera.camera(800.0f / 600.0f);
        const ScreenPoint start = screen({2.0f, 3.0f, 0.0f});
        ASSERT_TRUE(tool.update(
            {.drag_started = true, .dragging = true, .pointer = start, .press_origin = start},
            state, kView, camera));
    };
    // 600 points show 2 tan(22.5 degrees) distances; a gap is 1/8 of one.
    const float perspective_gap = 600.0f / (16.0f * std::tan(0.3926991f));
    for (const float distance : {10.0f, 40.0f}) {
        SCOPED_TRACE(distance);
        state.camera.distance = distance;
        start_stroke();
        OverlayPainter painter;
        draw_path_overlays(painter, state, tool, kView, camera, std::nullopt, false);
        const std::vector<float> xs = columns_of(painter);
        ASSERT_EQ(xs.size(), 17u);
        EXPECT_NEAR(xs[9] - xs[8], perspective_gap, 0.05f);
        // Index 8 is the middle of the 17 lines, with eight on either side.
        EXPECT_NEAR(xs[8], screen({1.0f, 2.0f, 0.0f}).x, 0.05f) << "centred on the anchor";
    }
    state.camera.mode_2d = true;
    state.camera.height = 20.0f;
    start_stroke();
    OverlayPainter flat;
    draw_path_overlays(flat, state, tool, kView, camera, std::nullopt, false);
    const std::vector<float> xs = columns_of(flat);
    ASSERT_EQ(xs.size(), 17u);
    // A height of 20 over 600 points makes the gap of 20 / 8 = 2.5 units 75 points wide.
    EXPECT_NEAR(xs[1] - xs[0], 600.0f / 8.0f, 0.05f);

    // Changes just this flag on the stroke already open, so the missing grid can be put down to it
    // alone.
    tool.on_ground = true;
    OverlayPainter ground;
    draw_path_overlays(ground, state, tool, kView, camera, std::nullopt, false);
    EXPECT_TRUE(std::ranges::none_of(
        ground.shapes(), [&](const OverlayShape& shape) { return shape.color == grid; }));
}

}  // namespace
