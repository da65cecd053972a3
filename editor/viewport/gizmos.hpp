#pragma once
// What the Scene View paints over the rendered picture: the markers of
// objects without geometry of their own (camera frusta, lights, post
// volumes, sounds), collider outlines, wire boxes, the terrain tile grid
// and the move gizmo. Everything is worked out in screen points from the
// editor camera and recorded into an OverlayPainter, which the view then
// paints through the UI; the recording is what the tests and the
// benchmark read. The painter keeps its buffers from frame to frame, so a
// steady scene allocates nothing.
//
// Main thread only, inside the UI pass; the world is only read (the move
// gizmo's drag writes through its own state, editor/core/move_gizmo).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_editor_core/move_gizmo.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

using zuv_ui::Color32;

// One recorded 2-D shape. Polygons and texts refer into the painter's
// point list and text buffer.
struct OverlayShape {
    enum class Kind : std::uint8_t { Line, Dashed, Circle, FillCircle, FillPolygon, Text };
    enum class Anchor : std::uint8_t { Center, TopLeft, TopCenter, LeftMiddle, RightMiddle };
    Kind kind = Kind::Line;
    Anchor anchor = Anchor::Center;
    zuv_ui::Vec2 a{};  // start, centre or text position
    zuv_ui::Vec2 b{};  // end
    float width = 1.0f;
    float radius = 0.0f;  // circles; text size
    float dash = 0.0f;
    float gap = 0.0f;
    Color32 color{};
    std::uint32_t first = 0;  // into points() or the text buffer
    std::uint32_t count = 0;
    // A text on a framed box (8 points beside it, 4 above and below,
    // corner radius 6): its fill and its 1-point outline.
    bool boxed = false;
    Color32 box_fill{};
    Color32 box_stroke{};
};

class OverlayPainter {
  public:
    // Forgets the shapes, keeping the room they took.
    void clear();

    void line(zuv_ui::Vec2 a, zuv_ui::Vec2 b, float width, Color32 color);
    void dashed(zuv_ui::Vec2 a, zuv_ui::Vec2 b, float dash, float gap, float width, Color32 color);
    // Every segment of the polyline as a dashed line; closed joins the last
    // point to the first.
    void dashed_polyline(std::span<const zuv_ui::Vec2> points, bool closed, float dash, float gap,
                         float width, Color32 color);
    void circle(zuv_ui::Vec2 centre, float radius, float width, Color32 color);
    void fill_circle(zuv_ui::Vec2 centre, float radius, Color32 color);
    // Convex polygons only.
    void fill_polygon(std::span<const zuv_ui::Vec2> points, Color32 color);
    void text(zuv_ui::Vec2 at, std::string_view text, float size, Color32 color,
              OverlayShape::Anchor anchor = OverlayShape::Anchor::Center);

    // A text whose top centre is `at`, on a framed box.
    void boxed_text(zuv_ui::Vec2 at, std::string_view text, float size, Color32 color, Color32 fill,
                    Color32 stroke);

    std::span<const OverlayShape> shapes() const { return shapes_; }
    std::span<const zuv_ui::Vec2> points_of(const OverlayShape& shape) const;
    std::string_view text_of(const OverlayShape& shape) const;
    std::size_t count(OverlayShape::Kind kind) const;

    // Draws the recorded shapes in order through the UI's painter.
    void paint(zuv_ui::Ui& ui) const;

  private:
    std::vector<OverlayShape> shapes_;
    std::vector<zuv_ui::Vec2> points_;
    std::string text_;
};

// The projection every overlay uses, in the UI's types.
std::optional<zuv_ui::Vec2> project_point(const zuv_base::Mat4& view_proj, const ViewRect& rect,
                                          zuv_base::Vec3 p);
ViewRect view_rect_of(const zuv_ui::Rect& rect);

namespace gizmos {

// Frusta, lights, post volumes and sounds; nothing while playing.
void draw_scene_gizmos(OverlayPainter& painter, const EditorState& state, const ViewRect& view,
                       const zuv_base::Mat4& view_matrix, const zuv_base::Mat4& projection,
                       bool light_background);

// Where the pointer ray meets one terrain: the entity, the hit and the
// terrain's world matrix; none without a Terrain or a GlobalTransform, or
// on a miss.
struct TerrainBrushHit {
    zuv_ecs::Entity entity{};
    zuv_render::TerrainHit hit;
    zuv_base::Mat4 world_matrix{};
};
std::optional<TerrainBrushHit> terrain_brush_hit(const EditorState& state,
                                                 const zuv_render::Ray& ray,
                                                 zuv_ecs::Entity terrain);

// The brush ring laid on a terrain, sampled at 49 steps (0 to 48).
struct TerrainBrushRing {
    zuv_ui::Vec2 centre{};  // local (x, z)
    float radius = 0.0f;
    float fallback_height = 0.0f;  // outside the height grid
    const zuv_gamesys::terrain::Terrain* terrain = nullptr;
    zuv_base::Mat4 world_matrix{};
    zuv_base::Mat4 view_proj{};
    ViewRect view{};
};
// The ring's screen point at step n (angle n / 48 of a turn), 0.05 above
// the surface; none when it is not shown.
std::optional<zuv_ui::Vec2> terrain_brush_ring_point(const TerrainBrushRing& ring, int n);

}  // namespace gizmos

// Every collider's wireframe (only the selected one's with show_colliders
// off), in storage order.
void draw_collider_outlines(OverlayPainter& painter, const EditorState& state, const ViewRect& view,
                            const zuv_base::Mat4& view_proj, bool light_background);

struct WireBox {
    // The twelve edges of the box `model` places, half extents `half`;
    // an edge with an end not shown is left out. Dashed edges are 1.0 wide,
    // dash 5 gap 5, in the colour scaled by 0.6.
    static void draw(const zuv_base::Mat4& model, const zuv_base::Mat4& view_proj,
                     const ViewRect& view, OverlayPainter& painter, float width, Color32 color,
                     zuv_base::Vec3 half, bool dashed);
};

struct TerrainOverlay {
    // A terrain tile as at most 12 x 12 outlined cells; a cell is drawn
    // only with its four corners shown. The heights must hold n x n values.
    static void draw_grid(const zuv_base::Mat4& tile, const zuv_gamesys::terrain::Terrain& terrain,
                          OverlayPainter& painter, const ViewRect& view,
                          const zuv_render::CameraView& camera);
};

// The move gizmo on the selected placement: rings, the angle label while
// turning, arrows and the centre dot.
void draw_move_gizmo(OverlayPainter& painter, const MoveGizmo& gizmo, const EditorState& state,
                     const ViewRect& view, const zuv_render::CameraView& camera,
                     bool light_background);

// The axis colour of the gizmo's handles.
Color32 gizmo_axis_color(std::uint8_t axis, bool light_background);

}  // namespace zuv_editor
