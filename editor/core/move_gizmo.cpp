/*
 * Draws, picks and drags the handles that move and turn the selected entity in the 3D view.
 * Handles are sized from the camera's projection, so they keep about the same size on screen at
 * any distance. A pointer position becomes a world ray, which begin_drag turns into a reference
 * hit and stores with the starting position and world rotation. Each drag_to then works out the
 * new pose from those stored values and writes it to the entity's components, so begin_drag has to
 * succeed first. The free functions below supply the projection, snapping, quaternion and
 * point-to-line distance maths shared by drawing and picking.
 */
#include "zuv_editor_core/move_gizmo.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"
#include "zuv_base/matrix.hpp"
#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_rigg/editor/rig_edit.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

using zuv_base::Mat4;
using zuv_base::Quat;
using zuv_base::Vec3;
using zuv_render::CameraView;
using zuv_render::Ray;

namespace {

// IEEE total order of floats: -NaN < -inf < ... < -0 < +0 < ... < +inf < NaN.
bool total_less(float a, float b) {
    // A negative float grows in magnitude as its lower bits grow, so those 31 bits are flipped to
    // make integer order match float order. For example -0 has only the sign bit set and becomes
    // -1, just below the key 0 of +0.
    auto key = [](float f) {
        std::int32_t bits = std::bit_cast<std::int32_t>(f);
        return bits < 0 ? bits ^ std::numeric_limits<std::int32_t>::max() : bits;
    };
    return key(a) < key(b);
}

// Clip w at or below this counts as behind the camera or on its plane, where the perspective
// division would blow up or mirror the point.
constexpr float kVisibleW = 0.0001f;
constexpr float kCenterReach = 10.0f;
constexpr float kArrowLength = 90.0f;  // points along the camera's right axis
// An arrow that projects to this many points or fewer points almost straight at the camera; it is
// neither drawn nor picked, since its direction on screen would mean little.
constexpr float kShortestArrow = 8.0f;
// Fraction of the arrow length, so a ring measures about 63 points from centre to edge where an
// arrow would measure 90.
constexpr float kRingRadius = 0.7f;
constexpr int kRingSteps = 64;
// Largest ray parameter accepted for a plane hit. Rays that graze a plane meet it very far away,
// and without this limit a small pointer movement would throw the entity there.
constexpr float kFarthestHit = 10000.0f;

// A unit vector, or zero when there is none.
Vec3 unit_or_zero(Vec3 v) {
    // The negated comparison also catches a NaN length, and the finite test catches overflow, so
    // callers can compare the result with Vec3{} to detect a missing direction.
    const float l = zuv_base::length(v);
    if (!(l > 0.0f) || !std::isfinite(l)) return {};
    return v / l;
}

// Row r of the view matrix's rotation part.
Vec3 view_row(const Mat4& view, int r) {
    return {view.at(0, r), view.at(1, r), view.at(2, r)};
}

Quat quat_normalized(Quat q) {
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(l > 0.0f) || !std::isfinite(l)) return {};
    return {q.x / l, q.y / l, q.z / l, q.w / l};
}

// Equals the inverse only for a unit quaternion, which is why parent_world_rotation hands out
// normalized ones.
Quat quat_conj(Quat q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// A rotation matrix's columns (orthonormal) as a quaternion.
Quat quat_from_columns(Vec3 c0, Vec3 c1, Vec3 c2) {
    const float m00 = c0.x, m11 = c1.y, m22 = c2.z;
    // Each branch solves first for a component known to be large, so the divisor s stays away from
    // zero. A half turn about X has the diagonal 1, -1, -1 and trace -1: the second branch gives s
    // = 4 and x = 1, where the first would take the root of 0 and divide by it.
    const float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(c1.z - c2.y) / s, (c2.x - c0.z) / s, (c0.y - c1.x) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (c1.x + c0.y) / s, (c2.x + c0.z) / s, (c1.z - c2.y) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(c1.x + c0.y) / s, 0.25f * s, (c2.y + c1.z) / s, (c2.x - c0.z) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(c2.x + c0.z) / s, (c2.y + c1.z) / s, 0.25f * s, (c0.y - c1.x) / s};
    }
    return quat_normalized(q);
}

float distance(ScreenPoint a, ScreenPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The ring basis of an axis, u x v = axis.
std::pair<Vec3, Vec3> ring_basis(std::uint8_t axis) {
    switch (axis) {
        case 0:
            return {{0, 1, 0}, {0, 0, 1}};
        case 1:
            return {{0, 0, 1}, {1, 0, 0}};
        case 2:
            return {{1, 0, 0}, {0, 1, 0}};
        default:
            zuv_base::fatal("gizmo axis {} outside 0..2", axis);
    }
}

}  // namespace

std::optional<ScreenPoint> project_to_view(const Mat4& view_proj, const ViewRect& rect, Vec3 p) {
    const zuv_base::Vec4 clip = zuv_base::mul(view_proj, {p.x, p.y, p.z, 1.0f});
    // Tested before the division and written negated so that a NaN w is refused too. Points
    // outside the sides of the rectangle still project; only w and the depth range 0 to 1 reject a
    // point.
    if (!(clip.w > kVisibleW)) return std::nullopt;
    const float depth = clip.z / clip.w;
    if (!(depth >= 0.0f && depth <= 1.0f)) return std::nullopt;
    return ScreenPoint{rect.min.x + rect.width() * ((clip.x / clip.w + 1.0f) * 0.5f),
                       rect.min.y + rect.height() * ((clip.y / clip.w + 1.0f) * 0.5f)};
}

// Inverse of the mapping in project_to_view, and the two must change together. With rect.min.x 100
// and width 800, pointer x 300 gives nx = -0.5, which project_to_view maps back to 300. The lower
// bound of 1 on each size keeps an empty rectangle from dividing by zero.
Ray view_ray(const Mat4& view_proj, const ViewRect& rect, ScreenPoint p) {
    const float nx = 2.0f * (p.x - rect.min.x) / std::max(rect.width(), 1.0f) - 1.0f;
    const float ny = 2.0f * (p.y - rect.min.y) / std::max(rect.height(), 1.0f) - 1.0f;
    return zuv_render::screen_point_to_ray(view_proj, nx, ny);
}

Vec3 gizmo_axis(std::uint8_t axis) {
    switch (axis) {
        case 0:
            return {1, 0, 0};
        case 1:
            return {0, 1, 0};
        case 2:
            return {0, 0, 1};
        default:
            zuv_base::fatal("gizmo axis {} outside 0..2", axis);
    }
}

// Halves round away from zero: 22.5 gives 30 and -22.5 gives -30.
float snap_degrees(float degrees) {
    return std::round(degrees / 15.0f) * 15.0f;
}

// Snaps to multiples of 0.5 world units, so 1.3 becomes 1.5. The grid is anchored at the world
// origin when given a world coordinate, not at where the drag began.
float snap_move(float value) {
    return std::round(value / 0.5f) * 0.5f;
}

std::string gizmo_angle_label(std::uint8_t axis, float angle_radians) {
    static constexpr std::array<char, 3> kLetters{'X', 'Y', 'Z'};
    // Rounded to whole degrees before formatting, so a tiny negative angle shows as +0 and not as
    // -0. The sign is always printed, as in "Y +90°".
    const long whole = std::lround(angle_radians * 57.29578f);
    return fmt::format("{} {:+d}\u00b0", kLetters.at(axis), whole);
}

// Applies b first and then a, so a world-space turn goes on the left of an existing rotation.
// Swapping the arguments would turn about the entity's own axes.
Quat quat_mul(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat parent_world_rotation(const zuv_ecs::World& world, Entity entity) {
    const auto parent = world.get<zuv_scene::Parent>(entity);
    if (!parent) return {};
    const auto global = world.get<zuv_scene::GlobalTransform>(parent->entity);
    if (!global) return {};
    const Mat4& m = global->matrix;
    // A mirrored parent has a negative determinant, and no quaternion can express a reflection.
    // Flipping the first column leaves a proper rotation: a parent scaled by (-1, 1, 1) yields the
    // identity. Normalizing the columns removes the remaining scale.
    const float sign = zuv_base::determinant3(m) < 0.0f ? -1.0f : 1.0f;
    return quat_from_columns(unit_or_zero(zuv_base::column3(m, 0)) * sign,
                             unit_or_zero(zuv_base::column3(m, 1)),
                             unit_or_zero(zuv_base::column3(m, 2)));
}

// The point is given in world space, so it goes through the inverse of the parent's world matrix
// before it is stored as the local translation. Without a parent that has a GlobalTransform, the
// default matrix is used.
void set_world_position(zuv_ecs::World& world, Entity entity, Vec3 point) {
    Mat4 to_local;
    if (auto parent = world.get<zuv_scene::Parent>(entity)) {
        if (auto global = world.get<zuv_scene::GlobalTransform>(parent->entity))
            to_local = zuv_base::inverse(global->matrix);
    }
    if (auto transform = world.get_mut<zuv_scene::Transform>(entity))
        transform->translation = zuv_base::transform_point(to_local, point);
    // The world matrix is updated here as well because selected_world_position reads it, so the
    // handles follow the entity at once. Only the translation column changes, and the matrices of
    // child entities are not touched here.
    if (auto global = world.get_mut<zuv_scene::GlobalTransform>(entity)) {
        global->matrix.at(3, 0) = point.x;
        global->matrix.at(3, 1) = point.y;
        global->matrix.at(3, 2) = point.z;
        global->matrix.at(3, 3) = 1.0f;
    }
}

std::optional<float> MoveGizmo::screen_scale(const CameraView& camera, const ViewRect& rect,
                                             Vec3 p) {
    const Mat4 vp = zuv_render::mat4_mul(camera);
    const Vec3 right = unit_or_zero(view_row(camera.view, 0));
    const auto a = project_to_view(vp, rect, p);
    // Measures how many points one world unit covers at p, by stepping along the camera's right
    // axis, which is not foreshortened by the view direction. If a unit covers 45 points, the
    // result is 2: an arrow must be 2 units long to span 90 points.
    const auto b = project_to_view(vp, rect, p + right);
    if (!a || !b) return std::nullopt;
    const float l = distance(*a, *b);
    if (!(l > 0.001f)) return std::nullopt;
    return kArrowLength / l;
}

std::optional<ArrowPoints> MoveGizmo::arrow_segment(const CameraView& camera, const ViewRect& rect,
                                                    Vec3 centre, float scale, std::uint8_t axis) {
    const Mat4 vp = zuv_render::mat4_mul(camera);
    const auto base = project_to_view(vp, rect, centre);
    const auto tip = project_to_view(vp, rect, centre + gizmo_axis(axis) * scale);
    if (!base || !tip || !(distance(*base, *tip) > kShortestArrow)) return std::nullopt;
    return ArrowPoints{axis, *base, *tip};
}

std::optional<std::vector<ArrowPoints>> MoveGizmo::handle_points(const EditorState& state,
                                                                 const CameraView& camera,
                                                                 const ViewRect& rect) {
    // No value means there is nothing to move, while an empty list means there is a selection
    // whose handles cannot be shown from this camera.
    const auto placement = state.selected_world_position();
    if (!placement) return std::nullopt;
    std::vector<ArrowPoints> out;
    const Vec3 centre = placement->second;
    const auto scale = screen_scale(camera, rect, centre);
    if (!scale || !project_to_view(zuv_render::mat4_mul(camera), rect, centre)) return out;
    const std::uint8_t axes = state.camera.mode_2d ? 2 : 3;
    for (std::uint8_t axis = 0; axis < axes; ++axis) {
        if (auto arrow = arrow_segment(camera, rect, centre, *scale, axis)) out.push_back(*arrow);
    }
    return out;
}

std::vector<HandlePoint> MoveGizmo::ring_polyline(const CameraView& camera, const ViewRect& rect,
                                                  Vec3 centre, std::uint8_t axis) {
    std::vector<HandlePoint> out;
    const auto scale = screen_scale(camera, rect, centre);
    if (!scale) return out;
    const float radius = kRingRadius * *scale;
    const auto [u, v] = ring_basis(axis);
    const Vec3 to_camera = unit_or_zero(camera.position - centre);
    const Mat4 vp = zuv_render::mat4_mul(camera);
    out.reserve(kRingSteps + 1);
    // The loop includes the last step so that the 65th point repeats the first and closes the
    // ring. Points that fail to project are left out, which makes the line join their neighbours
    // directly.
    for (int i = 0; i <= kRingSteps; ++i) {
        const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) /
                            static_cast<float>(kRingSteps);
        const Vec3 offset = u * std::cos(theta) + v * std::sin(theta);
        const auto point = project_to_view(vp, rect, centre + offset * radius);
        if (!point) continue;
        // Marks the half of the ring nearer the camera. The small negative margin keeps a ring
        // seen face-on, whose products are all close to zero, from flickering between near and
        // far.
        out.push_back({point->x, point->y, zuv_base::dot(offset, to_camera) >= -0.05f});
    }
    return out;
}

std::vector<std::pair<GizmoHandle, std::pair<ScreenPoint, ScreenPoint>>> MoveGizmo::handle_segments(
    const CameraView& camera, const ViewRect& rect, Vec3 centre, bool mode_2d) {
    std::vector<std::pair<GizmoHandle, std::pair<ScreenPoint, ScreenPoint>>> out;
    const auto scale = screen_scale(camera, rect, centre);
    if (!scale) return out;
    const std::uint8_t axes = mode_2d ? 2 : 3;
    for (std::uint8_t axis = 0; axis < axes; ++axis) {
        if (auto arrow = arrow_segment(camera, rect, centre, *scale, axis))
            out.push_back({{GizmoKind::Axis, axis}, {arrow->base, arrow->tip}});
    }
    return out;
}

GizmoHandle MoveGizmo::pick(const EditorState& state, const CameraView& camera,
                            const ViewRect& rect, ScreenPoint point) {
    const auto placement = state.selected_world_position();
    if (!placement) return {};
    const Vec3 centre = placement->second;
    const auto scale = screen_scale(camera, rect, centre);
    const auto at = project_to_view(zuv_render::mat4_mul(camera), rect, centre);
    if (!scale || !at) return {};
    // Comes before the arrows because they all start at the centre: a pointer there is at distance
    // 0 from each of them and would otherwise grab an axis.
    if (distance(point, *at) <= kCenterReach) return {GizmoKind::Center, 0};
    const bool mode_2d = state.camera.mode_2d;
    std::vector<StraightHandle> straight;
    for (std::uint8_t axis = 0; axis < (mode_2d ? 2 : 3); ++axis) {
        if (auto arrow = arrow_segment(camera, rect, centre, *scale, axis))
            straight.push_back({kArrowId + axis, arrow->base, arrow->tip});
    }
    std::vector<RingHandle> rings;
    if (mode_2d) {
        rings.push_back({kRingId + 2, 2});
    } else {
        for (std::uint8_t axis = 0; axis < 3; ++axis) rings.push_back({kRingId + axis, axis});
    }
    // Stands for "nothing hit": its infinite distance loses to any handle within reach, and the
    // comparison with it below detects that no handle replaced it.
    const HandlePick none{HandlePick::Kind::Ring, 0, std::numeric_limits<float>::infinity()};
    const HandlePick best = pick_nearest_handle(
        none, straight, rings, point,
        [&](std::uint8_t axis) { return ring_polyline(camera, rect, centre, axis); });
    if (best == none) return {};
    if (best.kind == HandlePick::Kind::Straight)
        return {GizmoKind::Axis, static_cast<std::uint8_t>(best.id - kArrowId)};
    return {GizmoKind::Ring, static_cast<std::uint8_t>(best.id - kRingId)};
}

std::optional<Vec3> MoveGizmo::ring_direction(Vec3 start, Vec3 axis, const CameraView& camera,
                                              const Ray& ray) {
    const Vec3 c = unit_or_zero(camera.position - start);
    // Refuses when the camera lies within about 7 degrees of the ring's plane, where a tiny
    // pointer movement would swing the hit point wildly. Callers treat the missing direction as an
    // edge-on ring.
    if (std::fabs(zuv_base::dot(axis, c)) < 0.12f) return std::nullopt;
    const float ad = zuv_base::dot(axis, ray.direction);
    if (std::fabs(ad) < 1e-5f) return std::nullopt;
    const float t = zuv_base::dot(axis, start - ray.origin) / ad;
    if (!(t > 0.0f && t < kFarthestHit)) return std::nullopt;
    const Vec3 dir = unit_or_zero(ray.origin + ray.direction * t - start);
    if (dir == Vec3{}) return std::nullopt;
    return dir;
}

std::optional<Vec3> MoveGizmo::drag_point(GizmoKind kind, std::uint8_t axis, Vec3 start,
                                          const CameraView& camera, const Ray& ray) {
    const Vec3 o = ray.origin;
    const Vec3 d = ray.direction;
    switch (kind) {
        case GizmoKind::Axis: {
            const Vec3 a = gizmo_axis(axis);
            const float h = zuv_base::dot(a, d);
            if (std::fabs(1.0f - h * h) < 1e-4f) return std::nullopt;
            const Vec3 w = start - o;
            // Position along the axis, measured from start, of the point closest to the ray; the
            // formula relies on a unit ray direction. With start at the origin, axis X and a ray
            // from (3, 0, 5) along -Z, h is 0 and s is 3. Only x of the result carries meaning. A
            // ray nearly parallel to the axis has no stable answer and is refused above.
            const float s = (h * zuv_base::dot(d, w) - zuv_base::dot(a, w)) / (1.0f - h * h);
            return Vec3{s, 0.0f, 0.0f};
        }
        case GizmoKind::Ring:
            // A ring never refuses a drag: the zero vector tells drag_to to turn by horizontal
            // pointer travel instead.
            return ring_direction(start, gizmo_axis(axis), camera, ray).value_or(Vec3{});
        case GizmoKind::Center: {
            // The centre handle moves in the plane through start that faces the camera, so the
            // entity keeps its depth from the view.
            Vec3 n = unit_or_zero(-view_row(camera.view, 2));
            if (n == Vec3{}) n = {0, 0, 1};
            const float nd = zuv_base::dot(n, d);
            if (std::fabs(nd) < 1e-5f) return std::nullopt;
            const float t = zuv_base::dot(n, start - o) / nd;
            if (!(t > 0.0f && t < kFarthestHit)) return std::nullopt;
            return o + d * t;
        }
        case GizmoKind::None:
            break;
    }
    return std::nullopt;
}

bool MoveGizmo::begin_drag(EditorState& state, GizmoHandle handle, const CameraView& camera,
                           const ViewRect& rect, ScreenPoint pointer) {
    const auto placement = state.selected_world_position();
    if (!placement || handle.kind == GizmoKind::None) return false;
    const Ray ray = view_ray(zuv_render::mat4_mul(camera), rect, pointer);
    const auto hit = drag_point(handle.kind, handle.axis, placement->second, camera, ray);
    // Every refusal happens before the first member is written, so a failed start leaves the
    // gizmo's state as it was.
    if (!hit) return false;
    const zuv_ecs::World& world = state.app.world;
    const Entity e = placement->first;
    active = handle;
    highlight = handle;
    entity = e;
    start_pointer = pointer;
    start_position = placement->second;
    // Its meaning depends on the handle: a distance along the axis in x, a unit direction in the
    // ring's plane or zero, or a world point for the centre.
    last_hit = *hit;
    angle = 0.0f;
    const auto transform = world.get<zuv_scene::Transform>(e);
    // Parent times local gives the entity's world rotation, which drag_to turns about world axes
    // before converting back to local.
    start_rotation =
        quat_mul(parent_world_rotation(world, e), transform ? transform->rotation : Quat{});
    return true;
}

void MoveGizmo::drag_to(EditorState& state, const CameraView& camera, const ViewRect& rect,
                        ScreenPoint pointer, bool snap, std::optional<Entity> rig_point) {
    if (!dragging() || std::isnan(pointer.x) || std::isnan(pointer.y)) return;
    zuv_ecs::World& world = state.app.world;
    const Ray ray = view_ray(zuv_render::mat4_mul(camera), rect, pointer);
    const Vec3 a = gizmo_axis(active.kind == GizmoKind::Center ? 0 : active.axis);
    if (active.kind == GizmoKind::Ring) {
        if (last_hit == Vec3{}) {
            // Grabbed edge-on: horizontal travel turns it, 0.6 degrees a point.
            angle = (pointer.x - start_pointer.x) * (std::numbers::pi_v<float> / 180.0f) * 0.6f;
        } else if (auto cur = ring_direction(start_position, a, camera, ray)) {
            // Adds the signed angle since the previous move, so the total can pass 180 degrees
            // although atan2 covers a single half turn each way. A move whose ray finds no
            // direction keeps both the angle and last_hit.
            angle += std::atan2(zuv_base::dot(a, zuv_base::cross(last_hit, *cur)),
                                zuv_base::dot(last_hit, *cur));
            last_hit = *cur;
        }
        float deg = angle * 57.29578f;
        // Snaps a copy and leaves the running angle exact. Storing the snapped value would lose
        // slow movement: steps of 5 degrees would each round back to 0.
        if (snap) deg = snap_degrees(deg);
        const float h = deg * 0.017453292f * 0.5f;
        const float sin_h = std::sin(h);
        const Quat turn{a.x * sin_h, a.y * sin_h, a.z * sin_h, std::cos(h)};
        const Quat parent = parent_world_rotation(world, entity);
        // The turned world rotation is multiplied by the parent's inverse to become local.
        // Starting from start_rotation each time, and not from the current value, avoids adding up
        // rounding errors.
        if (auto transform = world.get_mut<zuv_scene::Transform>(entity))
            transform->rotation =
                quat_normalized(quat_mul(quat_mul(quat_conj(parent), turn), start_rotation));
        return;
    }
    const auto v = drag_point(active.kind, active.axis, start_position, camera, ray);
    if (!v) return;
    // Unlike in a ring drag, last_hit stays fixed here, so the offset is always measured from the
    // grab point and the entity does not jump to the pointer at the first move.
    Vec3 delta = active.kind == GizmoKind::Axis ? a * (v->x - last_hit.x) : *v - last_hit;
    if (state.camera.mode_2d) delta.z = 0.0f;
    Vec3 next = start_position + delta;
    if (snap) {
        if (active.kind == GizmoKind::Center) {
            next = {snap_move(next.x), snap_move(next.y), snap_move(next.z)};
        } else {
            float* coords[3] = {&next.x, &next.y, &next.z};
            const float starts[3] = {start_position.x, start_position.y, start_position.z};
            // Only the dragged coordinate snaps; the others go back to their exact starting
            // values. From (0.3, 1.2, 0), dragging X by 0.9 gives x = 1.0 and leaves y at 1.2.
            for (int i = 0; i < 3; ++i)
                *coords[i] = i == active.axis ? snap_move(*coords[i]) : starts[i];
        }
    }
    // A point of a rig volume is moved through its owning rig and not by writing its transform
    // here. When no owner is found, it falls through to the plain move.
    if (rig_point == entity && world.has<zuv_gamesys::rig::RigVolume>(entity)) {
        if (const auto owner = selected_rig_owner(state)) {
            zuv_rigg::drag_volume_point(world, *owner, entity, next);
            return;
        }
    }
    set_world_position(world, entity, next);
}

// Shared gate of drawing, picking and starting a drag: without a value none of them offers a
// handle. The position is read from the world matrix, so parented entities are placed correctly.
std::optional<std::pair<Entity, Vec3>> EditorState::selected_world_position() const {
    if (playing || canvas_mode || sculpt_tool || !selection) return std::nullopt;
    const zuv_ecs::World& world = app.world;
    const Entity e = *selection;
    if (!world.is_alive(e) || !world.has<zuv_scene::Transform>(e)) return std::nullopt;
    const auto global = world.get<zuv_scene::GlobalTransform>(e);
    if (!global) return std::nullopt;
    return std::pair{e, zuv_base::column3(global->matrix, 3)};
}

GizmoHandleAt EditorState::gizmo_handle_at(const CameraView& view, const ViewRect& rect, float x,
                                           float y) const {
    const auto anchor = selected_world_position();
    if (!anchor) return {};
    const Vec3 centre = anchor->second;
    const auto at = project_to_view(zuv_render::mat4_mul(view), rect, centre);
    if (!at) return {GizmoHandleAt::Result::NotVisible, {}};
    const ScreenPoint pointer{x, y};
    if (distance(pointer, *at) <= kCenterReach)
        return {GizmoHandleAt::Result::Center, {GizmoKind::Center, 0}};
    // Takes the first arrow, then the first ring, within reach, whereas MoveGizmo::pick compares
    // distances. Where handles overlap, the two can therefore name different ones.
    for (const auto& [handle, segment] :
         MoveGizmo::handle_segments(view, rect, centre, camera.mode_2d)) {
        if (segment_distance(pointer, segment.first, segment.second) <= kHandleReach)
            return {GizmoHandleAt::Result::Handle, handle};
    }
    // The rings are the remaining handles.
    for (std::uint8_t axis = camera.mode_2d ? 2 : 0; axis < 3; ++axis) {
        if (polyline_distance(MoveGizmo::ring_polyline(view, rect, centre, axis), pointer) <=
            kHandleReach)
            return {GizmoHandleAt::Result::Handle, {GizmoKind::Ring, axis}};
    }
    return {};
}

float segment_distance(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // The lower bound keeps a segment of zero length from dividing by zero; the result is then the
    // distance to that point. Clamping t measures to the nearer end beyond the segment: from (13,
    // 4) to the segment (0, 0) to (10, 0), t is 1 and the distance 5.
    const float length_sq = std::max(dx * dx + dy * dy, 0.000001f);
    const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length_sq, 0.0f, 1.0f);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

float polyline_distance(std::span<const HandlePoint> points, ScreenPoint p) {
    float best = std::numeric_limits<float>::infinity();
    // Infinity is outside any finite reach, so a ring that could not be projected is never picked.
    if (points.size() < 2) return best;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float d =
            segment_distance(p, {points[i - 1].x, points[i - 1].y}, {points[i].x, points[i].y});
        best = std::fmin(best, d);
    }
    return best;
}

std::optional<AxisPick> pick_gizmo_axis(std::size_t axis_count, ScreenPoint pointer,
                                        const AxisPolyline& polyline) {
    // Returns the lowest axis index within reach, even if a later axis is closer.
    for (std::size_t axis = 0; axis < axis_count; ++axis) {
        const float distance = polyline_distance(polyline(axis), pointer);
        if (distance <= kHandleReach) return AxisPick{axis, distance};
    }
    return std::nullopt;
}

HandlePick MoveGizmo::pick_nearest_handle(HandlePick best, std::span<const StraightHandle> straight,
                                          std::span<const RingHandle> rings, ScreenPoint cursor,
                                          const RingPolyline& ring_polyline) {
    // Where an arrow crosses a ring, the arrow is preferred unless the ring is more than 2 points
    // closer: an arrow at 5 points scores 3 and beats a ring at 4. The reach test and the returned
    // distance use the real distance, without this bonus.
    constexpr float kStraightBonus = 2.0f;
    const auto score = [](const HandlePick& pick) {
        return pick.kind == HandlePick::Kind::Straight ? pick.distance - kStraightBonus
                                                       : pick.distance;
    };
    float best_score = score(best);
    const auto offer = [&](HandlePick candidate) {
        const float s = score(candidate);
        // Strictly less, so on equal scores the earlier candidate stays, which puts arrows ahead
        // of rings.
        if (total_less(s, best_score)) {
            best = candidate;
            best_score = s;
        }
    };
    for (const StraightHandle& handle : straight) {
        const float d = segment_distance(cursor, handle.a, handle.b);
        if (d <= kHandleReach) offer({HandlePick::Kind::Straight, handle.id, d});
    }
    // An empty callback skips the rings, so a caller can pick among straight handles alone.
    if (ring_polyline) {
        for (const RingHandle& ring : rings) {
            const float d = polyline_distance(ring_polyline(ring.axis), cursor);
            if (d <= kHandleReach) offer({HandlePick::Kind::Ring, ring.id, d});
        }
    }
    return best;
}

}  // namespace zuv_editor
