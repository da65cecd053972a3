// The overlays' geometry, read back from the painter's recording: an
// editor camera looking down -Z from z = 10 at the origin over an 800 x
// 600 view, so that every world point's screen place is known.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "zuv_base/matrix.hpp"
#include "zuv_editor_viewport/gizmos.hpp"
#include "zuv_editor_viewport/view_panel.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_editor;
using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_scene::Transform;
using Kind = OverlayShape::Kind;

constexpr ViewRect kView{{0.0f, 0.0f}, {800.0f, 600.0f}};
// The same rectangle as kView in the UI's type, which the ViewPanel functions take.
const zuv_ui::Rect kRect{{0.0f, 0.0f}, {800.0f, 600.0f}};

// Holds one editor state and one painter. A test sets up the world, draws through gizmos() or
// colliders(), then compares the recorded shapes with places that screen() works out from the same
// camera.
class Overlays : public ::testing::Test {
  protected:
    void SetUp() override {
        // Puts the eye at (0, 0, 10). The origin lands at the view's centre, (400, 300), and a
        // unit there spans about 72 points.
        state.camera.target = {};
        state.camera.yaw = 0.0f;
        state.camera.pitch = 0.0f;
        state.camera.distance = 10.0f;
    }
    // Built anew on each call, so a test may change state.camera midway and the next drawing
    // follows it.
    zuv_render::CameraView camera() const { return state.camera.camera(800.0f / 600.0f); }
    Mat4 view_proj() const { return zuv_render::mat4_mul(camera()); }
    // value() throws for a point that is not shown, which fails the test instead of comparing with
    // a made-up place.
    zuv_ui::Vec2 screen(Vec3 p) const { return project_point(view_proj(), kView, p).value(); }

    Entity spawn(const Transform& transform = {}) {
        const Entity e = zuv_scene::spawn_named(state.app.world, "Thing", transform);
        // Gives the new entity its world matrix at once; terrain_brush_hit, for one, finds nothing
        // without it.
        zuv_scene::propagate_transforms(state.app.world);
        return e;
    }
    void gizmos() {
        // Clearing first makes each count describe the latest drawing alone, and propagating lets
        // Transform edits made since the last call take effect.
        painter.clear();
        zuv_scene::propagate_transforms(state.app.world);
        gizmos::draw_scene_gizmos(painter, state, kView, camera().view, camera().proj, false);
    }
    void colliders() {
        painter.clear();
        zuv_scene::propagate_transforms(state.app.world);
        draw_collider_outlines(painter, state, kView, view_proj(), false);
    }
    // Whether some recorded line joins the two screen points (either way).
    bool has_line(zuv_ui::Vec2 a, zuv_ui::Vec2 b, float tolerance = 0.05f) const {
        const auto near = [&](zuv_ui::Vec2 p, zuv_ui::Vec2 q) {
            return std::fabs(p.x - q.x) < tolerance && std::fabs(p.y - q.y) < tolerance;
        };
        for (const OverlayShape& s : painter.shapes()) {
            // Dashed lines are a kind of their own, so has_line finds solid lines only.
            if (s.kind != Kind::Line) continue;
            if ((near(s.a, a) && near(s.b, b)) || (near(s.a, b) && near(s.b, a))) return true;
        }
        return false;
    }

    EditorState state;
    OverlayPainter painter;
};

TEST_F(Overlays, CameraFrustumEndsAtItsFixedDistances) {
    zuv_gamesys::Camera cam;  // perspective, 50 degrees
    const Entity e = spawn({.translation = {0.0f, 0.0f, -2.0f}});
    state.app.world.insert(e, cam);
    // Half of the 50 degree field of view, in radians: 50 x pi / 360 is 25 degrees, and its
    // tangent is about 0.466.
    const float t = std::tan(50.0f * std::numbers::pi_v<float> / 360.0f);
    // The frustum's upper right corner at a given depth before the camera, which stands at z = -2
    // in a 16:9 shape. A depth of 1.4 gives about (1.16, 0.65, -3.4).
    const auto corner = [&](float far) {
        return screen({far * t * 1.7777778f, far * t, -2.0f - far});
    };
    gizmos();
    // 12 frustum lines, 8 body lines, the up marker and the dot.
    EXPECT_EQ(painter.count(Kind::Line), 20u);
    EXPECT_EQ(painter.count(Kind::FillPolygon), 1u);
    EXPECT_EQ(painter.count(Kind::FillCircle), 1u);
    EXPECT_TRUE(has_line(corner(0.35f), corner(1.4f)));
    state.selection = e;
    gizmos();
    // Selecting the camera moves the far end from 1.4 out to 3, while the near end stays at 0.35.
    EXPECT_TRUE(has_line(corner(0.35f), corner(3.0f)));
    // Playing shows no markers at all.
    state.playing = true;
    gizmos();
    EXPECT_TRUE(painter.shapes().empty());
}

TEST_F(Overlays, LightsGetASunAndAnArrowUnlessTheyHaveGeometry) {
    // The zero scale flattens the matrix, so no forward direction can be taken from it.
    const Entity lamp = spawn({.translation = {1.0f, 0.0f, 0.0f}, .scale = {0.0f, 0.0f, 0.0f}});
    state.app.world.insert(lamp, zuv_gamesys::Light{});
    gizmos();
    // A transform with no usable -Z points the arrow straight down.
    EXPECT_EQ(painter.count(Kind::Circle), 1u);
    // Eight rays around the sun and one arrow shaft; the arrow's head is the filled polygon
    // counted below.
    EXPECT_EQ(painter.count(Kind::Line), 8u + 1u);
    EXPECT_TRUE(has_line(screen({1.0f, 0.0f, 0.0f}), screen({1.0f, -1.2f, 0.0f})));
    EXPECT_EQ(painter.count(Kind::FillPolygon), 1u);
    // With a Model the lamp has geometry of its own, so the marker goes away entirely.
    state.app.world.insert(lamp, zuv_gamesys::Model{});
    gizmos();
    EXPECT_TRUE(painter.shapes().empty());
}

TEST_F(Overlays, PostVolumesDrawTheirShells) {
    using zuv_gamesys::post::PostVolume;
    using zuv_gamesys::post::VolumeShape;
    // A scale of 2 puts the box's faces at 1 either side of the origin, which is where the corners
    // checked below come from.
    const Entity box = spawn({.scale = {2.0f, 2.0f, 2.0f}});
    PostVolume volume;
    volume.blend_distance = 0.5f;
    state.app.world.insert(box, volume);
    gizmos();
    EXPECT_EQ(painter.count(Kind::Line), 12u);
    // The blend distance is set, yet its dashed shell must stay hidden until the volume is
    // selected.
    EXPECT_EQ(painter.count(Kind::Dashed), 0u);
    state.selection = box;
    gizmos();
    EXPECT_EQ(painter.count(Kind::Line), 12u);
    EXPECT_EQ(painter.count(Kind::Dashed), 12u);
    // The solid box's corner (1, 1, 1) joins (1, 1, -1) along z.
    EXPECT_TRUE(has_line(screen({1, 1, 1}), screen({1, 1, -1})));
    EXPECT_EQ(painter.text_of(painter.shapes().back()), "\u2728");

    // The volume remains selected while its shape changes. A global one has no bounds to draw, so
    // neither box is left, just a circle and a text.
    if (auto v = state.app.world.get_mut<PostVolume>(box)) v->shape = VolumeShape::Global;
    gizmos();
    EXPECT_EQ(painter.count(Kind::Circle), 1u);
    ASSERT_EQ(painter.count(Kind::Text), 1u);
    EXPECT_EQ(painter.text_of(painter.shapes().back()), "\u221e");

    if (auto v = state.app.world.get_mut<PostVolume>(box)) v->shape = VolumeShape::Sphere;
    gizmos();
    // Two silhouettes (the shell and its blend), two dashed ground rings.
    EXPECT_EQ(painter.count(Kind::Circle), 2u);
    // Each ground ring is recorded as 64 separate dashed segments.
    EXPECT_EQ(painter.count(Kind::Dashed), 2u * 64u);
}

TEST_F(Overlays, SoundsShowRangeRingsWhenSelectedAndABadgeBesideGeometry) {
    using zuv_gamesys::audio::AudioSource;
    const Entity sound = spawn();
    AudioSource source;
    source.spatial = true;
    // Sets the radius of the outer ring, which is measured on screen further down.
    source.max_distance = 3.0f;
    state.app.world.insert(sound, source);
    gizmos();
    EXPECT_EQ(painter.count(Kind::Circle), 1u);  // the icon only
    state.selection = sound;
    gizmos();
    // Selection adds two silhouettes to the icon's circle, and two ground rings of 64 dashes each.
    EXPECT_EQ(painter.count(Kind::Circle), 3u);
    EXPECT_EQ(painter.count(Kind::Dashed), 2u * 64u);
    // The outer silhouette's radius is the screen length of 3 units.
    const zuv_ui::Vec2 c = screen({});
    // The sound sits at the camera's target, so 3 units along x measure about 217 points from its
    // centre.
    const float outer = screen({3.0f, 0.0f, 0.0f}).x - c.x;
    bool found = false;
    for (const OverlayShape& s : painter.shapes())
        found = found || (s.kind == Kind::Circle && std::fabs(s.radius - outer) < 0.01f);
    EXPECT_TRUE(found);
    // With geometry present the icon's circle gives way to a single badge, recorded last: 2
    // circles, 128 dashes and 1 badge make 131 shapes.
    state.app.world.insert(sound, zuv_gamesys::Model{});
    gizmos();
    ASSERT_EQ(painter.shapes().size(), 2u + 2u * 64u + 1u);  // the rings and the badge
    EXPECT_FLOAT_EQ(painter.shapes().back().a.x, c.x + 14.0f);
    // Screen y grows downwards, so the badge sits 14 points to the right of the object and 14
    // above it.
    EXPECT_FLOAT_EQ(painter.shapes().back().a.y, c.y - 14.0f);
}

TEST_F(Overlays, ColliderOutlinesFollowScaleOffsetAndRotation) {
    using zuv_gamesys::physics::Collider;
    using zuv_gamesys::physics::ColliderShape;
    struct Case {
        ColliderShape shape;
        std::size_t lines;
    };
    // Scaled along y alone, so a height that ignored the scale would show up in the capsule checks
    // below.
    const Entity e = spawn({.scale = {1.0f, 3.0f, 1.0f}});
    // The capsule's 132 lines are two circles of 32, four sides and four arcs of 16. The cylinder
    // has no arcs and stops at 68.
    for (const Case& c : {Case{ColliderShape::Box{}, 12u}, Case{ColliderShape::Sphere{}, 96u},
                          Case{ColliderShape::Capsule{}, 2u * 32u + 4u + 4u * 16u},
                          Case{ColliderShape::Cylinder{}, 2u * 32u + 4u}}) {
        state.app.world.insert(e, Collider{.shape = c.shape});
        colliders();
        EXPECT_EQ(painter.count(Kind::Line), c.lines) << c.shape.value.index();
    }
    // Capsule: half = max(2 x 3 / 2 - 0.5, 0) = 2.5, radius 0.5.
    state.app.world.insert(e, Collider{.shape = ColliderShape::Capsule{}});
    colliders();
    EXPECT_TRUE(has_line(screen({0.5f, -2.5f, 0.0f}), screen({0.5f, 2.5f, 0.0f})));
    // A short capsule's circles meet at its centre.
    state.app.world.insert(
        e, Collider{.shape = ColliderShape::Capsule{.height = 0.2f, .radius = 0.5f}});
    colliders();
    // Here 0.2 x 3 / 2 - 0.5 is -0.2, which is held at 0, so the side line starts and ends at the
    // same point.
    EXPECT_TRUE(has_line(screen({0.5f, 0.0f, 0.0f}), screen({0.5f, 0.0f, 0.0f})));

    // A box turned 90 degrees about z, with its offset scaled and turned.
    if (auto t = state.app.world.get_mut<Transform>(e)) {
        // The offset is scaled before it is turned: (1, 0, 0) times 2 is (2, 0, 0), and 90 degrees
        // about z take it to (0, 2, 0). In the other order the centre would end up at (0, 1, 0).
        t->rotation = zuv_scene::rotation_from_degrees(0.0f, 0.0f, 90.0f);
        t->scale = {2.0f, 1.0f, 1.0f};
    }
    state.app.world.insert(e,
                           Collider{.shape = ColliderShape::Box{}, .offset = {1.0f, 0.0f, 0.0f}});
    colliders();
    // Centre (0, 2, 0); local x (length 2) runs along world y.
    EXPECT_TRUE(has_line(screen({0.5f, 1.0f, 0.5f}), screen({0.5f, 3.0f, 0.5f}), 0.1f));

    // With the toggle off only the selected collider is outlined.
    state.show_colliders = false;
    colliders();
    EXPECT_TRUE(painter.shapes().empty());
    // The toggle is still off, so these twelve lines appear because of the selection alone.
    state.selection = e;
    colliders();
    EXPECT_EQ(painter.count(Kind::Line), 12u);
    EXPECT_EQ(painter.shapes().front().width, 1.5f);
}

TEST_F(Overlays, WireBoxDrawsTwelveEdgesOrThoseInFront) {
    const Mat4 model = Transform{.translation = {0.0f, 0.0f, 0.0f}}.to_matrix();
    WireBox::draw(model, view_proj(), kView, painter, 2.0f, zuv_ui::rgb(200, 100, 50), {1, 1, 1},
                  true);
    ASSERT_EQ(painter.count(Kind::Dashed), 12u);
    const OverlayShape& first = painter.shapes().front();
    // The call passed a width of 2, which dashed edges ignore.
    EXPECT_EQ(first.width, 1.0f);
    EXPECT_EQ(first.dash, 5.0f);
    EXPECT_EQ(first.gap, 5.0f);
    // The factor 0.6 applies to alpha too: 200, 100, 50 and 255 become 120, 60, 30 and 153.
    EXPECT_EQ(first.color, (zuv_ui::Color32{120, 60, 30, 153}));
    // Edge (0, 1) runs from (-1, -1, -1) to (+1, -1, -1).
    EXPECT_FLOAT_EQ(first.a.x, screen({-1, -1, -1}).x);
    EXPECT_FLOAT_EQ(first.b.x, screen({1, -1, -1}).x);
    // Across the eye (z = 10) only the four edges of the near face stay.
    painter.clear();
    // The box reaches from z = 7 to z = 11 with the eye at 10. The four corners at 11 are behind
    // the eye, so the edges between them and the four leading to them drop out.
    const Mat4 across = Transform{.translation = {0.0f, 0.0f, 9.0f}}.to_matrix();
    WireBox::draw(across, view_proj(), kView, painter, 2.0f, zuv_ui::rgb(200, 100, 50), {2, 2, 2},
                  false);
    EXPECT_EQ(painter.count(Kind::Line), 4u);
    painter.clear();
    // Here the whole box lies behind the eye, so not one edge has both ends shown.
    const Mat4 behind = Transform{.translation = {0.0f, 0.0f, 20.0f}}.to_matrix();
    WireBox::draw(behind, view_proj(), kView, painter, 2.0f, zuv_ui::rgb(200, 100, 50), {1, 1, 1},
                  false);
    EXPECT_TRUE(painter.shapes().empty());
}

TEST_F(Overlays, TileGridHasAtMostTwelveCellsASide) {
    struct Case {
        std::uint32_t resolution;
        std::size_t cells;
    };
    // Looks down steeply from far off so that the whole 64-unit tile is in view; a cell with a
    // hidden corner would be left out and spoil the counts.
    state.camera.pitch = 1.2f;
    state.camera.distance = 120.0f;
    // A resolution of n has n - 1 cells a side, held at 12: 1 gives none, 5 gives 4 x 4 = 16, and
    // 64 gives 12 x 12 = 144 instead of 63 x 63.
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{5, 16}, Case{64, 144}}) {
        zuv_gamesys::terrain::Terrain terrain;
        terrain.size = 64.0f;
        terrain.resolution = c.resolution;
        terrain.heights.assign(std::size_t{c.resolution} * c.resolution, 0.0f);
        painter.clear();
        TerrainOverlay::draw_grid(Mat4{}, terrain, painter, kView, camera());
        EXPECT_EQ(painter.count(Kind::FillPolygon), c.cells) << c.resolution;
        // Each cell records its own four edges, so an edge shared by two cells is counted twice.
        EXPECT_EQ(painter.count(Kind::Line), 4u * c.cells) << c.resolution;
    }
}

TEST_F(Overlays, PlacementPointLandsOnTheGroundOrSixUnitsOut) {
    // Looking down at the ground: the hit is lifted 0.5.
    state.camera.pitch = 0.8f;
    // The view's centre looks straight at the camera's target, the origin, so the hit is known to
    // be (0, 0, 0) before the lift.
    const Vec3 ground = ViewPanel::placement_point(state.camera, kRect, {400.0f, 300.0f});
    EXPECT_NEAR(ground.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ground.y, 0.5f, 1e-4f);
    EXPECT_NEAR(ground.z, 0.0f, 1e-3f);
    // At the sky from above the ground: 6 units along the ray from the
    // near plane.
    state.camera.target = {0.0f, 5.0f, 0.0f};
    state.camera.pitch = -0.3f;
    // The eye is at about y = 2, above the ground but looking up, so the ray has no ground ahead
    // of it.
    const Vec3 eye = state.camera.eye();
    const Vec3 sky = ViewPanel::placement_point(state.camera, kRect, {400.0f, 300.0f});
    // The 6 units start at the near plane while this measures from the eye, hence the wide
    // tolerance.
    EXPECT_NEAR(zuv_base::length(sky - eye), 6.0f, 0.1f);
    // A hit farther than 500 units does not count.
    state.camera.pitch = 0.001f;
    state.camera.target = {0.0f, 1.0f, 0.0f};
    // The eye is about 1 unit up and the ray falls by 0.001 per unit, so it would reach the ground
    // only some 1000 units away, and the 6-unit fallback applies.
    const Vec3 far = ViewPanel::placement_point(state.camera, kRect, {400.0f, 300.0f});
    EXPECT_NEAR(zuv_base::length(far - state.camera.eye()), 6.0f, 0.1f);
    // 2D: on z = 0 exactly, no lift.
    state.camera.mode_2d = true;
    state.camera.target = {3.0f, 2.0f, 0.0f};
    // The centre of the flat view is the camera's target, so x and y come back as 3 and 2.
    const Vec3 flat = ViewPanel::placement_point(state.camera, kRect, {400.0f, 300.0f});
    EXPECT_EQ(flat.z, 0.0f);
    EXPECT_NEAR(flat.x, 3.0f, 1e-4f);
    EXPECT_NEAR(flat.y, 2.0f, 1e-4f);
    // A view of no height still gives numbers.
    const Vec3 thin = ViewPanel::placement_point(state.camera, {{0, 0}, {800, 0}}, {10.0f, 0.0f});
    // Checks only that the numbers are finite; where the point lies in such a view is left open.
    EXPECT_TRUE(std::isfinite(thin.x) && std::isfinite(thin.y) && std::isfinite(thin.z));
}

TEST(CameraPreviewInset, SizeFollowsTheViewWithinItsBounds) {
    struct Case {
        float width;
        zuv_ui::Vec2 size;
    };
    // The width is 0.3 of the view's, held between 180 and 420: 500 would give 150 and is raised,
    // 2000 would give 600 and is lowered. The height is 9/16 of the width, so 300 gives 168.75.
    for (const Case& c : {Case{500.0f, {180.0f, 101.25f}}, Case{1000.0f, {300.0f, 168.75f}},
                          Case{2000.0f, {420.0f, 236.25f}}}) {
        EXPECT_EQ(ViewPanel::camera_preview_size(c.width), c.size) << c.width;
    }
}

}  // namespace

namespace {

TEST_F(Overlays, BrushRingFloatsOnTheTerrainAndHitsOnlyTerrains) {
    zuv_gamesys::terrain::Terrain terrain;
    terrain.size = 8.0f;
    terrain.resolution = 3;
    // A resolution of 3 needs 3 x 3 = 9 heights. They are all 1, so the surface is flat at y = 1.
    terrain.heights.assign(9, 1.0f);
    gizmos::TerrainBrushRing ring{.centre = {0.0f, 0.0f},
                                  .radius = 2.0f,
                                  .fallback_height = -3.0f,
                                  .terrain = &terrain,
                                  .world_matrix = Mat4{},
                                  .view_proj = view_proj(),
                                  .view = kView};
    // Step 0 is angle 0, which puts the point at local (2, 0); the flat height of 1 plus the lift
    // of 0.05 makes y 1.05.
    const auto first = gizmos::terrain_brush_ring_point(ring, 0);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->x, screen({2.0f, 1.05f, 0.0f}).x, 1e-3f);
    EXPECT_NEAR(first->y, screen({2.0f, 1.05f, 0.0f}).y, 1e-3f);
    // Past the grid's edge the fallback height holds.
    ring.radius = 6.0f;
    // Step 12 of 48 is a quarter turn, so the point is at local (0, 6), beyond the edge of a tile
    // 8 wide. The fallback of -3 plus the same lift gives -2.95.
    const auto outside = gizmos::terrain_brush_ring_point(ring, 12);
    ASSERT_TRUE(outside);
    EXPECT_NEAR(outside->y, screen({0.0f, -2.95f, 6.0f}).y, 1e-2f);

    const Entity plain = spawn();
    zuv_render::Ray down{{0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    // The entity has a world matrix but no Terrain yet. The same ray at the same entity hits once
    // the component is added.
    EXPECT_FALSE(gizmos::terrain_brush_hit(state, down, plain));
    state.app.world.insert(plain, terrain);
    const auto hit = gizmos::terrain_brush_hit(state, down, plain);
    ASSERT_TRUE(hit);
    // The ray falls from y = 10 and must stop at the stored height of 1, not at the entity's own
    // place at y = 0.
    EXPECT_NEAR(hit->hit.point.y, 1.0f, 1e-3f);
}

}  // namespace

namespace {

TEST_F(Overlays, MoveGizmoDrawsArrowsInAxisColoursAndTheTurnsLabel) {
    const Entity e = spawn();
    state.selection = e;
    MoveGizmo gizmo;
    draw_move_gizmo(painter, gizmo, state, kView, camera(), false);
    // Z is seen end-on: the X and Y heads, then the centre dot.
    std::vector<zuv_ui::Color32> heads;
    // Arrow heads are the filled polygons here, so their colours tell which axes were drawn and in
    // what order.
    for (const OverlayShape& s : painter.shapes())
        if (s.kind == Kind::FillPolygon) heads.push_back(s.color);
    EXPECT_EQ(heads, (std::vector<zuv_ui::Color32>{gizmo_axis_color(0, false),
                                                   gizmo_axis_color(1, false)}));
    // The dot is recorded last, which paints it over the arrows.
    EXPECT_EQ(painter.shapes().back().kind, Kind::Circle);
    EXPECT_EQ(painter.shapes().back().radius, 7.0f);

    // Turning the X ring: only that ring, its label, no arrows.
    const ScreenPoint start = project_to_view(view_proj(), kView, {0.0f, -0.5f, 0.0f}).value();
    // The handle is named outright, the ring of axis 0, so no pointer picking is involved. The
    // drag has to begin before drag_to can turn anything.
    ASSERT_TRUE(gizmo.begin_drag(state, {GizmoKind::Ring, 0}, camera(), kView, start));
    gizmo.drag_to(state, camera(), kView, {start.x + 10.0f, start.y}, false);
    // draw_move_gizmo adds to what the painter holds, so the arrows of the first drawing must go
    // before the count of heads can be 0.
    painter.clear();
    draw_move_gizmo(painter, gizmo, state, kView, camera(), false);
    EXPECT_EQ(painter.count(Kind::FillPolygon), 0u);
    ASSERT_EQ(painter.count(Kind::Text), 1u);
    for (const OverlayShape& s : painter.shapes()) {
        if (s.kind != Kind::Text) continue;
        // Ten points to the right turn the object by an angle the label shows as +6, with its axis
        // and sign.
        EXPECT_EQ(painter.text_of(s), "X +6\u00b0");
        EXPECT_TRUE(s.boxed);
        EXPECT_EQ(s.box_stroke, gizmo_axis_color(0, false));
        // The label hangs from its top centre, 124 points above the object's place on screen.
        EXPECT_FLOAT_EQ(s.a.y, screen({}).y - 124.0f);
    }
}

}  // namespace
