#pragma once
// The canvas path tool: while the toolbar's canvas is on, a drag in the
// Scene View sketches the path the selected object follows in play mode,
// on a sheet facing the camera through the path's end or on the ground.
// A drag that starts on one of the path's dots moves that dot. On release
// the stroke is thinned and appended to (or, with the restart modifier,
// replaces) the object's PathFollow points. Main thread only.

#include <optional>
#include <span>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_viewport/gizmos.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/picking.hpp"

namespace zuv_editor {

using zuv_base::Vec3;

// Samples closer than this to the last one are not recorded: finer when
// the camera is near. `s` is the orbit distance, or the view height in 2D.
float canvas_spacing(const EditorCamera& camera);
// The thinning tolerance at release, 0.01 to 0.2.
float canvas_tolerance(const EditorCamera& camera);

// Ramer-Douglas-Peucker: the ends are always kept.
std::vector<Vec3> simplify_polyline(std::span<const Vec3> points, float tolerance);
// Where the ray meets the plane 0 to 10000 ahead; none when nearly parallel.
std::optional<Vec3> ray_plane_point(const zuv_render::Ray& ray, Vec3 plane_point,
                                    Vec3 plane_normal);
// The nearest terrain hit; the earlier entity wins on equal distance.
std::optional<Vec3> raycast_terrains(const EditorState& state, const zuv_render::Ray& ray);
// The ground point when there is one, else the point on the sheet.
std::optional<Vec3> ground_or_plane_point(std::optional<Vec3> ground, const zuv_render::Ray& ray,
                                          Vec3 plane_point, Vec3 plane_normal);

// What the tool reads of the view's pointer this frame.
struct CanvasPointer {
    bool drag_started = false;  // this frame, with the draw button down
    bool dragging = false;      // the draw button held since a press on the view
    bool drag_stopped = false;  // released this frame after a drag
    std::optional<ScreenPoint> pointer = std::nullopt;
    ScreenPoint press_origin{};
    bool restart_held = false;  // the canvas_restart modifier
};

struct CanvasTool {
    bool moving_dot = false;
    std::size_t dot_index = 0;
    std::vector<Vec3> stroke;  // the first point is the anchor
    std::vector<Vec3> base;    // the path points kept before the stroke
    bool on_ground = false;
    float ground_offset = 0.0f;
    Vec3 plane_point;
    Vec3 plane_normal{0.0f, 0.0f, 1.0f};
    bool active = false;
    Entity entity;

    // True when the tool used the pointer this frame, so the view neither
    // selects nor orbits with it.
    bool update(const CanvasPointer& input, EditorState& state, const ViewRect& view,
                const zuv_render::CameraView& camera);

  private:
    bool begin(const CanvasPointer& input, EditorState& state, const ViewRect& view,
               const zuv_render::CameraView& camera);
    void finish(EditorState& state);
};

}  // namespace zuv_editor

namespace zuv_editor {

// Projects every point and joins each visible consecutive pair.
void draw_world_polyline(OverlayPainter& painter, const zuv_base::Mat4& view_proj,
                         const ViewRect& view, std::span<const Vec3> points, float width,
                         Color32 color);

// The guide grid of a stroke on the sheet facing the camera through
// `plane_point`: 17 lines each way along the camera's right and up, an
// eighth of the camera's distance (the view height in 2D) apart; a line
// with an end out of view is left out.
void draw_sheet_grid(OverlayPainter& painter, const EditorState& state, Vec3 plane_point,
                     const ViewRect& view, const zuv_render::CameraView& camera, Color32 colour);

// Every object's path (the selected one brighter, with its direction
// arrows and, while the canvas is on, its dots) and the stroke being drawn,
// over its guide grid when it is drawn on the sheet.
void draw_path_overlays(OverlayPainter& painter, const EditorState& state, const CanvasTool& tool,
                        const ViewRect& view, const zuv_render::CameraView& camera,
                        std::optional<ScreenPoint> pointer, bool light_background);

}  // namespace zuv_editor
