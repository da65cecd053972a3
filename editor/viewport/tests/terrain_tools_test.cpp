// The terrain brush over a flat 20 x 20 terrain at the origin, seen from
// almost straight above, so that the view's centre points at the origin.

#include "zuv_editor_viewport/terrain_tools.hpp"

#include <gtest/gtest.h>

#include "zuv_editor_core/stitched_terrain.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_editor;
using zuv_gamesys::terrain::SculptMode;
using zuv_gamesys::terrain::Terrain;
using Kind = OverlayShape::Kind;

// The same 800 x 600 gives the aspect ratio of view_proj in SetUp, and kCentre is half of each
// side. Change them together, or the pointer no longer falls on the origin.
constexpr ViewRect kView{{0.0f, 0.0f}, {800.0f, 600.0f}};
constexpr ScreenPoint kCentre{400.0f, 300.0f};
// 21 samples a side leave 20 gaps over a size of 20, so neighbouring samples lie one unit apart.
// The odd count puts a sample exactly in the middle.
constexpr std::uint32_t kResolution = 21;

// Holds one editor state, one terrain and one stroke for a test. Tests choose the selection and
// the tool themselves, since SetUp sets neither; step() then sculpts at the view's centre, and
// centre_height() reads the result back from the world.
class TerrainBrush : public ::testing::Test {
  protected:
    void SetUp() override {
        state.camera.target = {};
        state.camera.yaw = 0.0f;
        state.camera.pitch = 1.5f;
        state.camera.distance = 30.0f;
        // Taken once, after the camera's fields are set. A test that moves the camera has to
        // compute it again, or the pointer and the drawn rings use the old view.
        view_proj = zuv_render::mat4_mul(state.camera.camera(800.0f / 600.0f));
        terrain = state.app.world.spawn();
        Terrain t;
        t.size = 20.0f;
        t.resolution = kResolution;
        t.heights.assign(kResolution * kResolution, 0.0f);
        state.app.world.insert(terrain, t);
        state.app.world.insert(terrain, zuv_scene::Transform{});
        zuv_scene::propagate_transforms(state.app.world);
    }
    // Heights are stored row by row: the middle sample is 10 * 21 + 10 = 220 of 441. It reads
    // through the terrain member, which must name a living entity.
    float centre_height() const {
        const std::uint32_t middle = kResolution / 2;
        return state.app.world.get<Terrain>(terrain)->heights[middle * kResolution + middle];
    }
    // One frame of a held button at the centre. The stroke member carries over from call to call,
    // so repeated steps in a test belong to the same stroke.
    bool step(bool reverse = false, float dt = 0.1f) {
        return sculpt_terrain_step(
            state, stroke, kView, view_proj,
            {.pointer = kCentre, .held_on_view = true, .reverse = reverse, .dt = dt});
    }

    EditorState state;
    zuv_base::Mat4 view_proj;
    Entity terrain;
    SculptStroke stroke;
};

TEST_F(TerrainBrush, RaisesAndReverseLowersWithTheDefaults) {
    state.selection = terrain;
    state.sculpt_tool = SculptMode::Raise;
    ASSERT_TRUE(step());
    const float raised = centre_height();
    // The default strength over the default radius, for a tenth of a
    // second, raises the centre by at most 0.3, less towards the rim.
    EXPECT_GT(raised, 0.2f);
    EXPECT_LE(raised, 0.3f + 1e-4f);
    ASSERT_TRUE(step(true));
    EXPECT_LT(centre_height(), raised);
    // A one-second frame sculpts as much as a tenth of one.
    const float before = centre_height();
    ASSERT_TRUE(step(false, 1.0f));
    // The third step starts from ground already raised and lowered, so the gain is compared with
    // the first step's gain rather than with a height. Without a cap on dt it would be about ten
    // times as large.
    EXPECT_NEAR(centre_height() - before, raised, 0.02f);
}

TEST_F(TerrainBrush, InputIsTheToolsOnlyWhileAToolIsChosen) {
    state.selection = terrain;
    EXPECT_FALSE(step());  // no tool
    state.sculpt_tool = SculptMode::Raise;
    // Here a tool is chosen but the input does not set held_on_view, so the brush leaves the
    // pointer to others.
    EXPECT_FALSE(sculpt_terrain_step(state, stroke, kView, view_proj, {.pointer = kCentre}));
    state.selection.reset();
    EXPECT_TRUE(step());  // taken, yet nothing changes
    EXPECT_EQ(centre_height(), 0.0f);
    OverlayPainter painter;
    draw_terrain_brush(painter, state, kView, view_proj, kCentre, false);
    EXPECT_TRUE(painter.shapes().empty());
}

TEST_F(TerrainBrush, RingsFollowTheSurfaceInTheAccentColour) {
    state.selection = terrain;
    state.sculpt_tool = SculptMode::Raise;
    OverlayPainter painter;
    draw_terrain_brush(painter, state, kView, view_proj, kCentre, false);
    // Shapes are told apart by kind and exact colour: the full ring, the fainter half-strength
    // ring and the centre dot. A change to the accent colour makes these counts zero.
    std::size_t full = 0, half = 0, dots = 0;
    for (const OverlayShape& shape : painter.shapes()) {
        if (shape.kind == Kind::Line && shape.color == Color32{152, 117, 245, 255}) ++full;
        if (shape.kind == Kind::Line && shape.color == Color32{68, 53, 110, 115}) ++half;
        if (shape.kind == Kind::FillCircle && shape.color == Color32{170, 139, 255, 255}) ++dots;
    }
    // A ring is a closed loop of 48 line segments.
    EXPECT_EQ(full, 48u);
    EXPECT_EQ(half, 48u);
    EXPECT_EQ(dots, 1u);
    // The ring point lies 0.05 above the surface: over flat ground at 0
    // the same as projecting (x, 0.05, z).
    const gizmos::TerrainBrushRing ring{.centre = {0.0f, 0.0f},
                                        .radius = 4.0f,
                                        .terrain = &*state.app.world.get<Terrain>(terrain),
                                        .view_proj = view_proj,
                                        .view = kView};
    // Point 0 lies on the positive x side of the centre, at 0 + 4 for this radius, which gives the
    // expected (4, 0.05, 0).
    const auto point = gizmos::terrain_brush_ring_point(ring, 0);
    const auto expected = project_point(view_proj, kView, {4.0f, 0.05f, 0.0f});
    ASSERT_TRUE(point && expected);
    EXPECT_NEAR(point->x, expected->x, 1e-3f);
    EXPECT_NEAR(point->y, expected->y, 1e-3f);
}

TEST_F(TerrainBrush, StrokeIsOneUndoStep) {
    state.selection = terrain;
    state.sculpt_tool = SculptMode::Raise;
    // Settles the state before the stroke, so that the selection and the tool set above do not
    // count towards the stroke's step.
    state.record_undo(true);
    const std::size_t steps = state.undo_stack.size();
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(step());
        state.record_undo(false);  // the button is held
    }
    // With the button up, the five held frames are recorded together: the stack grows by one, not
    // by five.
    state.record_undo(true);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    state.undo();
    // Undo rebuilds the world: find the terrain again.
    const auto terrains = state.app.world.query<Terrain>();
    ASSERT_EQ(terrains.size(), 1u);
    terrain = terrains[0];
    EXPECT_EQ(centre_height(), 0.0f);
}

TEST_F(TerrainBrush, StitchedNeighboursAreSculptedAcrossTheSeam) {
    World& world = state.app.world;
    const Entity right = world.spawn();
    const Terrain copy = *world.get<Terrain>(terrain);
    world.insert(right, copy);
    world.insert(right, zuv_scene::Transform{.translation = {20.0f, 0.0f, 0.0f}});
    set_stitch_group(world, terrain, "terrain-1");
    set_stitch_group(world, right, "terrain-1");
    // SetUp propagated before the right terrain existed, so its place 20 units along x has to be
    // worked out now.
    zuv_scene::propagate_transforms(world);
    state.selection = terrain;
    state.sculpt_tool = SculptMode::Raise;
    // The pointer over the seam at x = 10.
    const auto seam = project_point(view_proj, kView, {10.0f, 0.0f, 0.0f});
    ASSERT_TRUE(seam);
    ASSERT_TRUE(
        sculpt_terrain_step(state, stroke, kView, view_proj,
                            {.pointer = ScreenPoint{seam->x, seam->y}, .held_on_view = true}));
    const auto& left_heights = world.get<Terrain>(terrain)->heights;
    const auto& right_heights = world.get<Terrain>(right)->heights;
    const std::uint32_t middle = kResolution / 2;
    // Both terrains are 20 wide, so the left one's last column and the right one's first share x =
    // 10. In the middle row these are samples 230 and 210, and they must match exactly or the seam
    // opens.
    EXPECT_GT(right_heights[middle * kResolution], 0.0f);
    EXPECT_EQ(left_heights[middle * kResolution + kResolution - 1],
              right_heights[middle * kResolution]);
}

}  // namespace
