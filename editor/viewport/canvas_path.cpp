/*
 * Turns a pointer drag into a world-space path for the selected object and draws the paths over
 * the view. update() takes the frame's pointer and routes it: a drag start goes to begin(), which
 * grabs a dot or seeds base and stroke, later frames move the dot or extend the stroke, and the
 * release goes to finish(), which thins the stroke and writes PathFollow. base ends with the
 * anchor and stroke starts with it, so finish() and the preview both skip the stroke's first point
 * when joining them. A dot drag edits the component directly, while a stroke stays in the tool
 * until release.
 */
#include "zuv_editor_viewport/canvas_path.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"
#include "zuv_editor_viewport/gizmos.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

namespace {

using zuv_ecs::World;
using zuv_gamesys::physics::PathFollow;

// The size that spacing and tolerance scale with, so a stroke keeps about the same detail on
// screen whether the camera is near or far.
float view_size(const EditorCamera& camera) {
    return camera.mode_2d ? camera.height : camera.distance;
}

// A zero, infinite or NaN length yields the fallback, because NaN fails the first comparison and
// infinity fails the second.
Vec3 unit_or(Vec3 v, Vec3 fallback) {
    const float l = zuv_base::length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : fallback;
}

// The sheet facing the camera: the view direction reversed.
Vec3 view_normal(const zuv_render::CameraView& camera) {
    // Matrix elements are addressed column first, so these three form the third row of the view
    // matrix, which is a camera axis in world space. Its sign does not move a hit on the sheet:
    // ray_plane_point divides two dot products with the same normal, and the sign cancels.
    return unit_or({-camera.view.at(0, 2), -camera.view.at(1, 2), -camera.view.at(2, 2)},
                   {0.0f, 0.0f, 1.0f});
}

float screen_distance(zuv_ui::Vec2 a, ScreenPoint b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

float canvas_spacing(const EditorCamera& camera) {
    // A view size of 10 gives a spacing of 0.04. Below a size of 5 the 0.02 floor takes over,
    // which keeps a close camera from recording a point for tiny pointer moves.
    return std::max(view_size(camera) * 0.004f, 0.02f);
}

float canvas_tolerance(const EditorCamera& camera) {
    // A view size of 10 gives 0.03. The lower bound takes effect below about 3.3 and the upper one
    // above about 66.7, so a stroke drawn from far away still keeps its larger bends.
    return std::clamp(view_size(camera) * 0.003f, 0.01f, 0.2f);
}

// Finds the point farthest from the line between the ends. If that is within the tolerance, the
// two ends replace the whole run; otherwise the run is cut at that point and both halves are
// thinned in the same way.
std::vector<Vec3> simplify_polyline(std::span<const Vec3> points, float tolerance) {
    if (points.size() < 3) return {points.begin(), points.end()};
    const Vec3 first = points.front(), last = points.back();
    const Vec3 line = last - first;
    const float span = zuv_base::length(line);
    float farthest = -1.0f;
    std::size_t split = 1;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vec3 offset = points[i] - first;
        // The cross product's length is the area of the parallelogram on offset and line, so
        // dividing by the line's length leaves the perpendicular distance. For first (0,0,0), last
        // (4,0,0) and a point (2,1,0) that is 4 / 4 = 1. When the ends coincide there is no line
        // to divide by, so the distance to the first point is used, and a closed loop is not
        // flattened to nothing.
        const float d = span >= 1e-6f ? zuv_base::length(zuv_base::cross(offset, line)) / span
                                      : zuv_base::length(offset);
        if (d > farthest) {
            farthest = d;
            split = i;
        }
    }
    if (farthest <= tolerance) return {first, last};
    std::vector<Vec3> kept = simplify_polyline(points.subspan(0, split + 1), tolerance);
    // Both halves contain the split point, as the last of one and the first of the other, so one
    // copy is dropped before joining.
    kept.pop_back();
    const std::vector<Vec3> rest = simplify_polyline(points.subspan(split), tolerance);
    kept.insert(kept.end(), rest.begin(), rest.end());
    return kept;
}

std::optional<Vec3> ray_plane_point(const zuv_render::Ray& ray, Vec3 plane_point,
                                    Vec3 plane_normal) {
    // The dot product of the ray direction and the normal. Near zero the ray runs along the plane,
    // and the division below would give a huge or undefined distance.
    const float facing = zuv_base::dot(ray.direction, plane_normal);
    if (std::fabs(facing) < 1e-5f) return std::nullopt;
    // For a ray from height 10 straight down onto a plane at height 0 with an upward normal,
    // facing is -1 and the numerator -10, so t is 10.
    const float t = zuv_base::dot(plane_point - ray.origin, plane_normal) / facing;
    // The range test is written as a negation so that a NaN distance is rejected too, since NaN
    // fails both comparisons.
    if (!(t > 0.0f && t < 10000.0f)) return std::nullopt;
    return ray.origin + ray.direction * t;
}

std::optional<Vec3> raycast_terrains(const EditorState& state, const zuv_render::Ray& ray) {
    const World& world = state.app.world;
    std::optional<zuv_render::TerrainHit> best;
    for (const Entity entity : world.query<zuv_gamesys::terrain::Terrain>()) {
        auto terrain = world.get<zuv_gamesys::terrain::Terrain>(entity);
        const zuv_render::TerrainHit hit =
            zuv_render::raycast_terrain(world, entity, *terrain, ray);
        if (hit.hit != 0 && (!best || hit.distance < best->distance)) best = hit;
    }
    if (!best) return std::nullopt;
    return best->point;
}

std::optional<Vec3> ground_or_plane_point(std::optional<Vec3> ground, const zuv_render::Ray& ray,
                                          Vec3 plane_point, Vec3 plane_normal) {
    if (ground) return ground;
    return ray_plane_point(ray, plane_point, plane_normal);
}

// The order of the tests matters. A drag start is handled before the active check because begin()
// is what makes the tool active, and the release is handled before the dragging check so that the
// stroke is committed on the frame the button goes up.
bool CanvasTool::update(const CanvasPointer& input, EditorState& state, const ViewRect& view,
                        const zuv_render::CameraView& camera) {
    World& world = state.app.world;
    if (!state.selection || !world.is_alive(*state.selection)) return false;
    if (input.drag_started) return begin(input, state, view, camera);
    // A stroke belongs to the entity it began on. With another one selected, the pointer is left
    // to the view.
    if (!active || entity != *state.selection) return false;
    if (input.drag_stopped) {
        finish(state);
        return true;
    }
    if (!input.dragging) return false;
    // Without a pointer position there is nothing to add, but the drag is still claimed so that
    // the view does not start orbiting in the middle of a stroke.
    if (!input.pointer) return true;

    const zuv_render::Ray ray = view_ray(zuv_render::mat4_mul(camera), view, *input.pointer);
    // The dot slides in the plane set up by begin() and is written to the component at once. The
    // index is checked again here because the path may have changed length since the dot was
    // grabbed, and a ray that misses the plane leaves the dot where it was.
    if (moving_dot) {
        const auto p = ray_plane_point(ray, plane_point, plane_normal);
        if (auto path = world.get_mut<PathFollow>(entity);
            path && p && dot_index < path->points.size())
            path->points[dot_index] = *p;
        return true;
    }
    std::optional<Vec3> ground;
    if (on_ground) {
        // The offset keeps the stroke as far above the terrain as the anchor was. With an anchor 2
        // above the ground, a hit at height 4 records a point at height 6. Where the ray misses
        // the terrain, ground stays empty and the plane through the anchor is used.
        if (const auto hit = raycast_terrains(state, ray))
            ground = *hit + Vec3{0.0f, ground_offset, 0.0f};
    }
    const auto p = ground_or_plane_point(ground, ray, plane_point, plane_normal);
    // The stroke is seeded with the anchor, so the first sample is also held to the spacing, and
    // small jitters at the start of a drag add nothing.
    if (p &&
        (stroke.empty() || zuv_base::length(*p - stroke.back()) >= canvas_spacing(state.camera)))
        stroke.push_back(*p);
    return true;
}

// Sets up the state that update() and finish() rely on. It returns false, leaving the tool's state
// untouched, when the selected entity has no world matrix to start from.
bool CanvasTool::begin(const CanvasPointer& input, EditorState& state, const ViewRect& view,
                       const zuv_render::CameraView& camera) {
    World& world = state.app.world;
    const Entity selected = *state.selection;
    Vec3 position;
    {
        auto global = world.get<zuv_scene::GlobalTransform>(selected);
        if (!global) return false;
        // Column 3 of the world matrix holds the translation.
        position = {global->matrix.at(3, 0), global->matrix.at(3, 1), global->matrix.at(3, 2)};
    }
    const Vec3 n_view = view_normal(camera);
    const zuv_base::Mat4 vp = zuv_render::mat4_mul(camera);
    std::vector<Vec3> old_points;
    if (auto path = world.get<PathFollow>(selected)) old_points = path->points;

    // A press near one of the path's dots moves it.
    std::optional<std::size_t> grabbed;
    // The grab radius in view units, and then the best distance so far. The strict comparison
    // keeps the earlier dot when two are equally near.
    float nearest = 9.0f;
    for (std::size_t i = 0; i < old_points.size(); ++i) {
        const auto at = project_point(vp, view, old_points[i]);
        if (!at) continue;
        // Measured from where the button went down, since the pointer has already moved by the
        // time a press counts as a drag.
        const float d = screen_distance(*at, input.press_origin);
        if (d < nearest) {
            nearest = d;
            grabbed = i;
        }
    }
    entity = selected;
    active = true;
    if (grabbed) {
        moving_dot = true;
        dot_index = *grabbed;
        // The plane passes through the dot's old position, so the dot keeps its depth and moves
        // across the view.
        plane_point = old_points[*grabbed];
        plane_normal = n_view;
        stroke.clear();
        base.clear();
        return true;
    }

    // The stroke continues from the path's last point. With the restart modifier held, or with no
    // points yet, it begins at the object's own position and the old points are left out of what
    // finish() writes.
    base = !input.restart_held && !old_points.empty() ? old_points : std::vector<Vec3>{position};
    const Vec3 anchor = base.back();
    on_ground = false;
    plane_normal = n_view;
    // A vertical probe through the anchor finds the terrain under it and measures the anchor's
    // height above that. If there is none, on_ground stays false, and the level plane set here
    // keeps the stroke at the anchor's height.
    if (state.canvas_on_ground && !state.camera.mode_2d) {
        const zuv_render::Ray down{{anchor.x, 10000.0f, anchor.z}, {0.0f, -1.0f, 0.0f}};
        const auto hit = raycast_terrains(state, down);
        on_ground = hit.has_value();
        ground_offset = hit ? anchor.y - hit->y : 0.0f;
        plane_normal = {0.0f, 1.0f, 0.0f};
    }
    plane_point = anchor;
    stroke = {anchor};
    moving_dot = false;
    return true;
}

// Ends the drag. For a stroke it joins base and the thinned samples into the new path; a moved dot
// was already written by update(), so there is nothing left to store.
void CanvasTool::finish(EditorState& state) {
    active = false;
    if (moving_dot) {
        moving_dot = false;
        return;
    }
    std::vector<Vec3> points = std::move(base);
    const std::vector<Vec3> thinned = simplify_polyline(stroke, canvas_tolerance(state.camera));
    // The first thinned point is the anchor, which base already holds as its last point. Keeping
    // it would put a duplicate into the path.
    if (!thinned.empty()) points.insert(points.end(), thinned.begin() + 1, thinned.end());
    // base was moved from above, which leaves its contents unspecified, so it is cleared to a
    // known empty state.
    base.clear();
    stroke.clear();
    // A press that recorded no samples on an object without a path leaves just its position, and
    // one point is no path.
    if (points.size() < 2) return;

    World& world = state.app.world;
    PathFollow path;
    // The existing component is copied first so that its other settings survive; the points and
    // the playing flag are what change.
    if (auto old = world.get<PathFollow>(entity)) path = *old;
    path.points = std::move(points);
    path.playing = true;
    // Taken before path is moved into the world, because its points may be gone afterwards.
    const std::size_t count = path.points.size();
    world.insert(entity, std::move(path));
    state.set_status(fmt::format(
        "Path for {}: {} points. Rotate the view and drag again to keep drawing. {} to play.",
        state.entity_name(entity), count, state.controls.shortcut_text(Shortcut::play)));
}

namespace {

// Scales the colour channels with rounding and takes the alpha separately. Callers pass the alpha
// that matches the factor: 0.45 of 255 is about 115, and 0.18 of 255 about 46.
Color32 scaled_rgb(Color32 c, float f, std::uint8_t alpha) {
    const auto channel = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>(
            std::min(std::floor(static_cast<float>(v) * f + 0.5f), 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b), alpha};
}

}  // namespace

void draw_world_polyline(OverlayPainter& painter, const zuv_base::Mat4& view_proj,
                         const ViewRect& view, std::span<const Vec3> points, float width,
                         Color32 color) {
    std::optional<zuv_ui::Vec2> previous;
    for (const Vec3& p : points) {
        const auto at = project_point(view_proj, view, p);
        if (previous && at) painter.line(*previous, *at, width, color);
        // Stored even when the point has no projection, so the line breaks there and does not
        // bridge the gap to the next visible point.
        previous = at;
    }
}

void draw_sheet_grid(OverlayPainter& painter, const EditorState& state, Vec3 plane_point,
                     const ViewRect& view, const zuv_render::CameraView& camera, Color32 colour) {
    const zuv_base::Mat4 vp = zuv_render::mat4_mul(camera);
    const zuv_base::Mat4& v = camera.view;
    const float s = state.camera.mode_2d ? state.camera.height
                                         : zuv_base::length(plane_point - camera.position);
    // Eight steps on either side of the point reach 8 g, which equals s. At a camera distance of 8
    // the lines are 1 apart and the grid is 16 wide.
    const float g = s * 0.125f;
    // The first and second rows of the view matrix are the camera's right and up in world space.
    const Vec3 right = unit_or({v.at(0, 0), v.at(1, 0), v.at(2, 0)}, {1.0f, 0.0f, 0.0f});
    const Vec3 up = unit_or({v.at(0, 1), v.at(1, 1), v.at(2, 1)}, {0.0f, 1.0f, 0.0f});
    const auto line = [&](Vec3 a, Vec3 b) {
        const auto from = project_point(vp, view, a);
        const auto to = project_point(vp, view, b);
        if (from && to) painter.line(*from, *to, 1.0f, colour);
    };
    for (int i = -8; i <= 8; ++i) {
        const float step = static_cast<float>(i) * g;
        line(plane_point + right * step - up * (8.0f * g),
             plane_point + right * step + up * (8.0f * g));
        line(plane_point + up * step - right * (8.0f * g),
             plane_point + up * step + right * (8.0f * g));
    }
}

void draw_path_overlays(OverlayPainter& painter, const EditorState& state, const CanvasTool& tool,
                        const ViewRect& view, const zuv_render::CameraView& camera,
                        std::optional<ScreenPoint> pointer, bool light) {
    const World& world = state.app.world;
    const zuv_base::Mat4 vp = zuv_render::mat4_mul(camera);
    const Color32 path_colour = light ? Color32{118, 81, 213, 255} : Color32{152, 117, 245, 255};
    const Color32 accent = light ? Color32{104, 66, 196, 255} : Color32{170, 139, 255, 255};
    const Color32 dot_fill = light ? Color32{255, 255, 255, 255} : Color32{41, 39, 47, 255};
    // Moving a dot does not count as drawing, because that drag edits the path itself and the
    // normal overlay already shows it.
    const bool drawing = tool.active && !tool.moving_dot;
    for (const Entity entity : world.query<PathFollow>()) {
        if (drawing && tool.entity == entity) continue;  // the stroke preview stands in
        std::vector<Vec3> points;
        std::vector<Vec3> curve;
        {
            auto path = world.get<PathFollow>(entity);
            if (path->points.empty()) continue;
            // The control points and the sampled curve are kept apart: the line and arrows follow
            // the curve, while the dots sit on the points a drag can move.
            points = path->points;
            curve = path->sampled_points();
        }
        const bool selected = state.selection == entity;
        const Color32 colour = selected ? path_colour : scaled_rgb(path_colour, 0.45f, 115);
        draw_world_polyline(painter, vp, view, curve, selected ? 2.5f : 1.5f, colour);
        std::vector<std::optional<zuv_ui::Vec2>> screen;
        screen.reserve(curve.size());
        for (const Vec3& p : curve) screen.push_back(project_point(vp, view, p));
        if (selected && curve.size() >= 2) {
            // Spreads about a dozen arrows over the curve. With 120 samples the step is 10, giving
            // arrows at samples 0, 10 and so on up to 110.
            const std::size_t step = std::max<std::size_t>(curve.size() / 12, 1);
            for (std::size_t i = 0; i + 1 < screen.size(); i += step) {
                if (!screen[i] || !screen[i + 1]) continue;
                const zuv_ui::Vec2 a = *screen[i], b = *screen[i + 1];
                const float dx = b.x - a.x, dy = b.y - a.y;
                const float length = std::sqrt(dx * dx + dy * dy);
                // Segments too short to hold an arrowhead are skipped, which also keeps the
                // divisions below away from zero.
                if (length < 12.0f) continue;
                // d runs along the segment and p is perpendicular to it. The arrow's tip lies 5
                // ahead of the midpoint, and its two back corners 4 behind and 4 to either side.
                const zuv_ui::Vec2 d{dx / length, dy / length}, p{-d.y, d.x};
                const zuv_ui::Vec2 m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
                const zuv_ui::Vec2 corners[] = {
                    {m.x + 5.0f * d.x, m.y + 5.0f * d.y},
                    {m.x - 4.0f * d.x + 4.0f * p.x, m.y - 4.0f * d.y + 4.0f * p.y},
                    {m.x - 4.0f * d.x - 4.0f * p.x, m.y - 4.0f * d.y - 4.0f * p.y}};
                painter.fill_polygon(corners, path_colour);
            }
        }
        if (selected && state.canvas_mode) {
            for (const Vec3& point : points) {
                const auto at = project_point(vp, view, point);
                if (!at) continue;
                // The same radius of 9 that begin() uses for grabbing, so a dot lights up where a
                // press would take hold of it.
                const bool hovered = pointer && screen_distance(*at, *pointer) < 9.0f;
                painter.fill_circle(*at, hovered ? 6.0f : 4.0f, hovered ? accent : dot_fill);
                painter.circle(*at, hovered ? 6.0f : 4.0f, 1.5f, accent);
            }
        }
        if (!screen.empty() && screen.back())
            painter.circle(*screen.back(), selected ? 6.0f : 4.0f, 1.5f, colour);
    }
    if (!drawing) return;
    // A sheet in mid-air needs something to show its depth; the ground
    // shows its own.
    if (!tool.on_ground)
        draw_sheet_grid(painter, state, tool.plane_point, view, camera,
                        scaled_rgb(path_colour, 0.18f, 46));
    // Joined in the same way as in finish(), but with the raw samples, so the path can shift
    // slightly when the stroke is thinned on release.
    std::vector<Vec3> preview = tool.base;
    if (!tool.stroke.empty())
        preview.insert(preview.end(), tool.stroke.begin() + 1, tool.stroke.end());
    draw_world_polyline(painter, vp, view, preview, 3.0f, accent);
    if (!tool.stroke.empty()) {
        if (const auto anchor = project_point(vp, view, tool.stroke.front()))
            painter.fill_circle(*anchor, 4.0f, accent);
    }
}

}  // namespace zuv_editor
