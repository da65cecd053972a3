#pragma once
// The move gizmo's picks: which handle lies under the pointer. The handles'
// screen shapes come from the caller (the viewport's gizmo projects them);
// here they are only measured.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/picking.hpp"

namespace zuv_ecs {
class World;
}

namespace zuv_editor {

class EditorState;

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One projected point of a handle's polyline; the flag (front-facing for
// rings) is not used by the picks.
struct HandlePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool front = true;
};

// A handle counts as under the pointer up to this many screen units away.
inline constexpr float kHandleReach = 9.0f;

// Distance from `p` to the segment a-b; a zero-length segment measures to
// its point.
float segment_distance(ScreenPoint p, ScreenPoint a, ScreenPoint b);
// The smallest segment distance of the polyline (NaN distances passed
// over); +infinity with fewer than two points.
float polyline_distance(std::span<const HandlePoint> points, ScreenPoint p);

// The screen polyline of the handle of one axis (index into the candidate
// list).
using AxisPolyline = std::function<std::vector<HandlePoint>(std::size_t axis)>;

struct AxisPick {
    std::size_t axis = 0;
    float distance = 0.0f;
};

// The first of `axis_count` axes, in order, whose handle lies within reach
// of the pointer, even when a later one is nearer; none when no axis does.
std::optional<AxisPick> pick_gizmo_axis(std::size_t axis_count, ScreenPoint pointer,
                                        const AxisPolyline& polyline);

struct StraightHandle {
    std::uint64_t id = 0;
    ScreenPoint a;
    ScreenPoint b;
};

struct RingHandle {
    std::uint64_t id = 0;
    std::uint8_t axis = 0;
};

struct HandlePick {
    enum class Kind : std::uint8_t { Straight, Ring };
    Kind kind = Kind::Straight;
    std::uint64_t id = 0;
    float distance = 0.0f;
    bool operator==(const HandlePick&) const = default;
};

// The view's rectangle on the screen, in points.
struct ViewRect {
    ScreenPoint min;
    ScreenPoint max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

// A world point on the screen: clip = view_proj x (p, 1) is shown when
// clip.w > 0.0001 and its depth clip.z / clip.w lies in [0, 1]; device y
// -1 is the rectangle's top (the projections already point y down).
std::optional<ScreenPoint> project_to_view(const zuv_base::Mat4& view_proj, const ViewRect& rect,
                                           zuv_base::Vec3 p);
// The ray through a screen point: device coordinates 2 (p - min) / size - 1
// unprojected at depths 0 and 1; the direction (0, 0, -1) when the two
// points give none.
zuv_render::Ray view_ray(const zuv_base::Mat4& view_proj, const ViewRect& rect, ScreenPoint p);

// What a gizmo handle does: move along an axis, turn about it, or move
// freely in the plane facing the camera.
enum class GizmoKind : std::int8_t { None = -1, Axis = 0, Ring = 1, Center = 2 };

struct GizmoHandle {
    GizmoKind kind = GizmoKind::None;
    std::uint8_t axis = 0;  // 0 X, 1 Y, 2 Z; not used by Center
    bool operator==(const GizmoHandle&) const = default;
};

// The world axis of an index; outside 0..2 is a broken invariant.
zuv_base::Vec3 gizmo_axis(std::uint8_t axis);

// One visible arrow on the screen.
struct ArrowPoints {
    std::uint8_t axis = 0;
    ScreenPoint base;
    ScreenPoint tip;
};

// The answer of EditorState::gizmo_handle_at.
struct GizmoHandleAt {
    enum class Result : std::uint8_t { None, NotVisible, Center, Handle };
    Result result = Result::None;
    GizmoHandle handle;  // for Handle
    bool operator==(const GizmoHandleAt&) const = default;
};

// The handle ids the straight handles and rings carry in the ranking.
inline constexpr std::uint64_t kArrowId = 0;
inline constexpr std::uint64_t kRingId = 3;

struct MoveGizmo {
    // ---- drag state, kept by the Scene View from frame to frame ----
    GizmoHandle active;  // the handle being dragged
    zuv_base::Quat start_rotation;
    zuv_ecs::Entity entity{};
    ScreenPoint start_pointer;
    zuv_base::Vec3 start_position{};
    zuv_base::Vec3 last_hit{};
    float angle = 0.0f;  // radians, accumulated over the drag
    GizmoHandle highlight;

    bool dragging() const { return active.kind != GizmoKind::None; }

    // ---- screen geometry ----
    // The world length that measures 90 points along the camera's right
    // axis at `p`; none when p or p + right is not shown or they meet.
    static std::optional<float> screen_scale(const zuv_render::CameraView& camera,
                                             const ViewRect& rect, zuv_base::Vec3 p);
    // The arrow of one axis: shown when its tip is visible and more than 8
    // points from the base.
    static std::optional<ArrowPoints> arrow_segment(const zuv_render::CameraView& camera,
                                                    const ViewRect& rect, zuv_base::Vec3 centre,
                                                    float scale, std::uint8_t axis);
    // The visible arrows of the selected placement, X Y Z (no Z in 2D);
    // none without a placement, empty when its scale or centre is not shown.
    static std::optional<std::vector<ArrowPoints>> handle_points(
        const EditorState& state, const zuv_render::CameraView& camera, const ViewRect& rect);
    // The ring of one axis: 65 samples of radius 0.7 x scale, the hidden
    // ones dropped, each flagged front-facing; empty without a scale.
    static std::vector<HandlePoint> ring_polyline(const zuv_render::CameraView& camera,
                                                  const ViewRect& rect, zuv_base::Vec3 centre,
                                                  std::uint8_t axis);
    // The handle under a screen point: the centre within 10 points wins
    // outright, then the ranking of pick_nearest_handle over the arrows and
    // rings; kind None when nothing is in reach.
    static GizmoHandle pick(const EditorState& state, const zuv_render::CameraView& camera,
                            const ViewRect& rect, ScreenPoint point);
    // The screen segments gizmo_handle_at walks: the arrows, in axis order.
    static std::vector<std::pair<GizmoHandle, std::pair<ScreenPoint, ScreenPoint>>> handle_segments(
        const zuv_render::CameraView& camera, const ViewRect& rect, zuv_base::Vec3 centre,
        bool mode_2d);

    // ---- drag arithmetic ----
    // Axis: (s, 0, 0) with s the axis parameter nearest the ray; Ring: the
    // ring hit's direction or zero; Center: the hit on the plane facing the
    // camera. None where the ray is parallel or the hit too far.
    static std::optional<zuv_base::Vec3> drag_point(GizmoKind kind, std::uint8_t axis,
                                                    zuv_base::Vec3 start,
                                                    const zuv_render::CameraView& camera,
                                                    const zuv_render::Ray& ray);
    static std::optional<zuv_base::Vec3> ring_direction(zuv_base::Vec3 start, zuv_base::Vec3 axis,
                                                        const zuv_render::CameraView& camera,
                                                        const zuv_render::Ray& ray);

    // Begins a drag of `handle` at `pointer` on the selected placement;
    // false (nothing kept) when its drag point does not exist.
    bool begin_drag(EditorState& state, GizmoHandle handle, const zuv_render::CameraView& camera,
                    const ViewRect& rect, ScreenPoint pointer);
    // One frame of the drag at `pointer`: rewrites the entity from the
    // start values. `snap` is the snap modifier held. When `rig_point` is
    // the dragged rig volume, a move pulls its chain of parent volumes along
    // (zuv_rigg::drag_volume_point) instead of moving it alone.
    void drag_to(EditorState& state, const zuv_render::CameraView& camera, const ViewRect& rect,
                 ScreenPoint pointer, bool snap,
                 std::optional<zuv_ecs::Entity> rig_point = std::nullopt);
    void end_drag() {
        active = {};
        highlight = {};
    }

    // ---- the ranking ----
    // The ring of one axis as the gizmo projects it.
    using RingPolyline = std::function<std::vector<HandlePoint>(std::uint8_t axis)>;

    // Compares the best pick so far with the handles after it: straight
    // handles score their distance less 2, rings their distance; a handle
    // beyond reach is no candidate, and a candidate replaces the best only
    // with a strictly smaller score (IEEE total order), so on a tie the
    // earlier stays. So a straight handle wins over a ring up to 2 units
    // farther away.
    static HandlePick pick_nearest_handle(HandlePick best, std::span<const StraightHandle> straight,
                                          std::span<const RingHandle> rings, ScreenPoint cursor,
                                          const RingPolyline& ring_polyline);
};

// Snapping: degrees to the nearest 15, positions to the nearest 0.5,
// halves away from zero.
float snap_degrees(float degrees);
float snap_move(float value);
// The ring drag's label: "Y +90°", "X -35°" (whole degrees, halves away
// from zero).
std::string gizmo_angle_label(std::uint8_t axis, float angle_radians);

// The parent's world rotation with scale divided out (a mirroring parent's
// x column flipped); the identity without a parent or its GlobalTransform.
zuv_base::Quat parent_world_rotation(const zuv_ecs::World& world, zuv_ecs::Entity entity);
// Moves the entity's Transform so its world position becomes `point`
// under its parent, and its GlobalTransform's translation at once.
void set_world_position(zuv_ecs::World& world, zuv_ecs::Entity entity, zuv_base::Vec3 point);

// Quaternion product a x b (b applied first).
zuv_base::Quat quat_mul(zuv_base::Quat a, zuv_base::Quat b);

}  // namespace zuv_editor
