/*
 * Collects the editor's overlays as a list of 2D shapes and paints them over the view. The draw
 * functions read components from the world, project their points with project_point() and append
 * shapes to an OverlayPainter; paint() later walks the list in the order it was filled, so later
 * shapes lie on top. Polygon points and text sit in shared buffers that shapes refer to by offset.
 * A point that does not project gives nullopt, and the shapes that need it are left out. World
 * matrices are first split into position, unit axes and scale, so icons can ignore an object's
 * scale while volumes and colliders apply it.
 */
#include "zuv_editor_viewport/gizmos.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <variant>

#include "zuv_base/matrix.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/terrain_field.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ui::Vec2;
using Anchor = OverlayShape::Anchor;

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Premultiplied scaling with the rounding of the overlays: x f + 0.5,
// capped at 255, alpha included.
Color32 dimmed(Color32 c, float f) {
    // Adding a half before floor rounds to the nearest value: 207 at 0.7 is 144.9, which becomes
    // 145. Alpha is scaled with the colour because the channels are premultiplied; scaling them
    // alone would darken the shape without making it fainter.
    auto s = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(std::floor(v * f + 0.5f), 255.0f));
    };
    return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

Color32 pick(bool light, Color32 on_light, Color32 on_dark) {
    return light ? on_light : on_dark;
}

// A world matrix split into position, rotation columns and scale.
struct Placement {
    Vec3 position;
    std::array<Vec3, 3> axes;  // unit columns, the x one mirrored with the determinant
    Vec3 scale;                // column lengths
    // Takes a local point to world space by rotation and translation. The axes have unit length,
    // so a caller that wants the object's scale must multiply it into q first.
    Vec3 apply(Vec3 q) const { return position + axes[0] * q.x + axes[1] * q.y + axes[2] * q.z; }
};

// A zero, infinite or NaN length gives the fallback, so no caller divides by it.
Vec3 unit_or(Vec3 v, Vec3 fallback) {
    const float l = zuv_base::length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : fallback;
}

// Column lengths give the scale, and dividing by them leaves the rotation. Lengths are positive,
// so mirroring shows in the sign of the determinant alone, and flipping the x axis turns a
// mirrored basis back into a plain rotation. A scale of (-2, 1, 1) yields lengths 2, 1, 1, and its
// x axis (-1, 0, 0) becomes (1, 0, 0).
Placement split(const Mat4& m) {
    Placement p;
    p.position = zuv_base::column3(m, 3);
    const float sign = zuv_base::determinant3(m) < 0.0f ? -1.0f : 1.0f;
    for (int c = 0; c < 3; ++c) {
        const Vec3 col = zuv_base::column3(m, c);
        // The conditional picks which scale component to assign to, as the vector's members are
        // reached by name and not by index.
        const float l = zuv_base::length(col);
        (c == 0 ? p.scale.x : c == 1 ? p.scale.y : p.scale.z) = l;
        // A column collapsed to zero length gives a zero axis, which avoids the division and
        // flattens whatever is drawn along it.
        p.axes[static_cast<std::size_t>(c)] = l > 0.0f ? col / l : Vec3{};
    }
    p.axes[0] = p.axes[0] * sign;
    return p;
}

bool same_entity(const EditorState& state, zuv_ecs::Entity e) {
    return state.selection && *state.selection == e;
}

// Draws the segment when both ends are shown.
void world_line(OverlayPainter& painter, const Mat4& vp, const ViewRect& view, Vec3 a, Vec3 b,
                float width, Color32 color) {
    // The second end is projected once the first is known to be visible. A segment with one hidden
    // end is dropped whole, not cut at the edge.
    const auto pa = project_point(vp, view, a);
    if (!pa) return;
    const auto pb = project_point(vp, view, b);
    if (pb) painter.line(*pa, *pb, width, color);
}

// A closed circle of `steps` segments around the local axis given by the
// two in-plane directions.
void world_circle(OverlayPainter& painter, const Mat4& vp, const ViewRect& view, Vec3 centre,
                  Vec3 u, Vec3 v, float radius, int steps, float width, Color32 color,
                  float from = 0.0f, float turn = kTwoPi) {
    // u and v are expected to be perpendicular unit vectors; the radius is applied here. from and
    // turn pick an arc in radians, and the defaults give a full circle.
    Vec3 previous = centre + u * (radius * std::cos(from)) + v * (radius * std::sin(from));
    for (int i = 1; i <= steps; ++i) {
        // The angle is computed from the step number and not summed up, so rounding errors do not
        // grow and a full turn closes. With 32 steps, step 8 is a quarter turn.
        const float t = from + turn * static_cast<float>(i) / static_cast<float>(steps);
        const Vec3 next = centre + u * (radius * std::cos(t)) + v * (radius * std::sin(t));
        world_line(painter, vp, view, previous, next, width, color);
        previous = next;
    }
}

// The silhouette circle and the dashed ground ring of a sphere of radius
// R about `centre`.
void range_ring(OverlayPainter& painter, std::vector<Vec2>& scratch, const Mat4& vp,
                const ViewRect& view, Vec3 centre, Vec2 c_screen, Vec3 right, float radius,
                float width, Color32 silhouette, Color32 ground) {
    // A sphere's outline is taken as a screen circle whose radius is the projected distance to a
    // point at the camera's right. With the centre at (100, 100) and that point at (130, 140) the
    // radius is 50. If the point does not project, the silhouette is left out but the ground ring
    // may still appear.
    if (auto edge = project_point(vp, view, centre + right * radius)) {
        painter.circle(c_screen, std::hypot(edge->x - c_screen.x, edge->y - c_screen.y), width,
                       silhouette);
    }
    // The buffer is reused from call to call, so it must be emptied first. Ring points that do not
    // project are skipped and their neighbours joined directly, and fewer than three points would
    // make no ring.
    scratch.clear();
    for (int n = 0; n < 64; ++n) {
        const float a = kTwoPi * static_cast<float>(n) / 64.0f;
        if (auto p = project_point(vp, view,
                                   centre + Vec3{radius * std::cos(a), 0.0f, radius * std::sin(a)}))
            scratch.push_back(*p);
    }
    if (scratch.size() >= 3) painter.dashed_polyline(scratch, true, 6.0f, 5.0f, 1.0f, ground);
}

// Draws a small camera body, a near and a far rectangle and a triangle marking the up side. Sizes
// are fixed in world units and do not follow the object's scale. Entities without a world matrix
// are skipped, and an active camera gets a stronger colour than an inactive one unless it is
// selected.
void draw_cameras(OverlayPainter& painter, const EditorState& state, const ViewRect& view,
                  const Mat4& vp, bool light) {
    const zuv_ecs::World& world = state.app.world;
    const auto cameras = world.storage<zuv_gamesys::Camera>();
    if (!cameras) return;
    for (const auto& [entity, camera] : *cameras) {
        const auto global = world.get<zuv_scene::GlobalTransform>(entity);
        if (!global) continue;
        const bool selected = same_entity(state, entity);
        const Color32 c =
            selected        ? pick(light, zuv_ui::rgb(104, 66, 196), zuv_ui::rgb(170, 139, 255))
            : camera.active ? pick(light, zuv_ui::rgb(74, 64, 102), zuv_ui::rgb(207, 198, 232))
                            : pick(light, zuv_ui::rgb(111, 107, 122), zuv_ui::rgb(145, 141, 158));
        const float main_width = selected ? 2.0f : 1.4f;
        const Color32 dim = dimmed(c, selected ? 0.7f : 0.45f);
        // How far the drawn frustum reaches, longer for the selected camera. It is a display
        // length and is not taken from the camera's own range.
        const float far = selected ? 3.0f : 1.4f;
        float near_half = 0.0f;
        float far_half = 0.0f;
        if (const auto* persp =
                std::get_if<zuv_gamesys::PerspectiveProjection>(&camera.projection.value)) {
            // The field of view is in degrees and spans the full height, so half of it gives the
            // half height per unit of depth. For 60 degrees t is about 0.577, which makes
            // near_half about 0.2 and, for a selected camera, far_half about 1.73.
            const float t = std::tan(persp->fov_y * std::numbers::pi_v<float> / 180.0f * 0.5f);
            near_half = 0.35f * t;
            far_half = far * t;
        } else {
            const auto& ortho =
                std::get<zuv_gamesys::OrthographicProjection>(camera.projection.value);
            // An orthographic view does not widen with depth, so both rectangles are equal. The
            // cap stops a large view from filling the scene with lines: a height of 10 gives 5
            // when selected and 1.5 otherwise.
            near_half = far_half = std::min(ortho.height * 0.5f, selected ? 6.0f : 1.5f);
        }
        const Placement p = split(global->matrix);
        // Uses the unit axes without the scale, so a scaled object does not stretch its camera
        // icon.
        const auto at = [&](float x, float y, float z) {
            return p.position + p.axes[0] * x + p.axes[1] * y + p.axes[2] * z;
        };
        // Listed in order around the rectangle, so joining each corner to the next one, wrapping
        // at the end, draws its outline without diagonals.
        static constexpr std::array<std::array<float, 2>, 4> kCorners{
            {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
        std::array<Vec3, 4> near_pts, far_pts, body;
        // The rectangles are drawn 16 to 9, whatever the shape of the view.
        const float nw = near_half * 1.7777778f;
        const float fw = far_half * 1.7777778f;
        for (std::size_t i = 0; i < 4; ++i) {
            // The view looks along local negative z, so both rectangles lie at negative depth,
            // while the body sits at the camera's position.
            near_pts[i] = at(kCorners[i][0] * nw, kCorners[i][1] * near_half, -0.35f);
            far_pts[i] = at(kCorners[i][0] * fw, kCorners[i][1] * far_half, -far);
            body[i] = at(kCorners[i][0] * 0.234f, kCorners[i][1] * 0.18f, 0.0f);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t next = (i + 1) % 4;
            // The near rectangle keeps the full colour and the far one and its connecting edges
            // are dimmed, which shows which end the camera is at.
            world_line(painter, vp, view, near_pts[i], near_pts[next], main_width, c);
            world_line(painter, vp, view, far_pts[i], far_pts[next], 1.0f, dim);
            world_line(painter, vp, view, near_pts[i], far_pts[i], 1.0f, dim);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            world_line(painter, vp, view, body[i], body[(i + 1) % 4], main_width, c);
            world_line(painter, vp, view, body[i], near_pts[i], main_width, c);
        }
        // The triangle's base sits just above the near rectangle and its point higher still, so a
        // rolled camera can be told from an upright one. It is filled when its three corners
        // project.
        const auto u0 = project_point(vp, view, at(-0.5f * nw, 1.15f * near_half, -0.35f));
        const auto u1 = project_point(vp, view, at(0.5f * nw, 1.15f * near_half, -0.35f));
        const auto u2 = project_point(vp, view, at(0.0f, 1.7f * near_half, -0.35f));
        if (u0 && u1 && u2) {
            Color32 fill = dimmed(c, 0.8f);
            // The main colours are opaque, so 0.8 of 255 gives 204, in step with the dimmed
            // channels.
            fill.a = 204;
            const std::array<Vec2, 3> tri{*u0, *u1, *u2};
            painter.fill_polygon(tri, fill);
        }
        if (auto dot = project_point(vp, view, p.position))
            painter.fill_circle(*dot, selected ? 4.0f : 3.0f, c);
    }
}

void draw_lights(OverlayPainter& painter, const EditorState& state, const ViewRect& view,
                 const Mat4& vp, bool light) {
    const zuv_ecs::World& world = state.app.world;
    const auto lights = world.storage<zuv_gamesys::Light>();
    if (!lights) return;
    for (const auto& [entity, _] : *lights) {
        // Objects with a model or a sprite are already visible in the view, so their light gets no
        // icon.
        if (world.has<zuv_gamesys::Model>(entity) || world.has<zuv_gamesys::Sprite>(entity))
            continue;
        const auto global = world.get<zuv_scene::GlobalTransform>(entity);
        if (!global) continue;
        const bool selected = same_entity(state, entity);
        const Color32 c =
            selected
                ? pick(light, zuv_ui::rgb(201, 134, 0), zuv_ui::rgb(255, 224, 138))
                : pick(light, zuv_ui::rgb(176, 120, 16), zuv_ui::premultiplied(179, 146, 97, 179));
        const Vec3 position = zuv_base::column3(global->matrix, 3);
        const auto at = project_point(vp, view, position);
        if (!at) continue;
        painter.circle(*at, 7.0f, 1.6f, c);
        // Eight spokes, 45 degrees apart, from radius 10 to 14. They are in view units like the
        // circle, so the icon keeps its size at any zoom, while the direction line below is
        // measured in the world and shrinks with distance.
        for (int n = 0; n < 8; ++n) {
            const float a = kTwoPi * static_cast<float>(n) / 8.0f;
            const float cs = std::cos(a), sn = std::sin(a);
            painter.line({at->x + 10.0f * cs, at->y + 10.0f * sn},
                         {at->x + 14.0f * cs, at->y + 14.0f * sn}, 1.4f, c);
        }
        // A light shines along its local negative z. When the matrix gives no usable axis,
        // straight down stands in.
        const Vec3 direction = unit_or(-zuv_base::column3(global->matrix, 2), {0.0f, -1.0f, 0.0f});
        const auto end = project_point(vp, view, position + direction * (selected ? 2.5f : 1.2f));
        // The icon is already drawn by now, so a light whose arrow end does not project still
        // shows without its arrow.
        if (!end) continue;
        painter.line(*at, *end, 1.4f, c);
        Vec2 d{end->x - at->x, end->y - at->y};
        // When the light points straight along the view, both ends can fall on the same spot. d
        // then stays zero and the arrowhead shrinks to a point, with no division by zero.
        if (const float l = std::hypot(d.x, d.y); l > 0.0f) d = {d.x / l, d.y / l};
        const Vec2 back{end->x - d.x * 8.0f, end->y - d.y * 8.0f};
        const std::array<Vec2, 3> head{*end, Vec2{back.x - d.y * 4.0f, back.y + d.x * 4.0f},
                                       Vec2{back.x + d.y * 4.0f, back.y - d.x * 4.0f}};
        painter.fill_polygon(head, c);
    }
}

// Outlines the volumes by shape: a wire box, a sphere's rings, or an icon for a global one. The
// selected volume also shows its blend distance as a second, fainter outline around the first.
void draw_volumes(OverlayPainter& painter, std::vector<Vec2>& scratch, const EditorState& state,
                  const ViewRect& view, const Mat4& vp, Vec3 right, bool light) {
    using zuv_gamesys::post::VolumeAffect;
    using zuv_gamesys::post::VolumeShape;
    const zuv_ecs::World& world = state.app.world;
    const auto volumes = world.storage<zuv_gamesys::post::PostVolume>();
    if (!volumes) return;
    for (const auto& [entity, volume] : *volumes) {
        const auto global = world.get<zuv_scene::GlobalTransform>(entity);
        if (!global) continue;
        const bool selected = same_entity(state, entity);
        // Volumes that affect objects get their own colour. A global volume is left out of this
        // because it has no bounds for an object to be inside of.
        const bool objects =
            volume.shape != VolumeShape::Global && volume.affect == VolumeAffect::Objects;
        Color32 c = objects ? pick(light, zuv_ui::rgb(176, 106, 0), zuv_ui::rgb(255, 192, 106))
                            : pick(light, zuv_ui::rgb(106, 63, 208), zuv_ui::rgb(193, 169, 255));
        if (!selected) {
            // The alpha is set to 115, which is 0.45 of 255, to match the dimmed channels.
            c = dimmed(c, 0.45f);
            c.a = 115;
        }
        const float width = selected ? 1.8f : 1.1f;
        const Placement p = split(global->matrix);
        // The volume is a unit cube scaled by its transform, so half the scale is its half extent.
        // A scale of (4, 2, 6) reaches 2, 1 and 3 from the centre.
        const Vec3 half = p.scale * 0.5f;
        const auto centre = project_point(vp, view, p.position);
        switch (volume.shape) {
            case VolumeShape::Box: {
                Mat4 box = global->matrix;
                // Unit axes times the half extents come from WireBox's
                // corners; the matrix keeps rotation and position only.
                for (int col = 0; col < 3; ++col) {
                    const Vec3 axis = p.axes[static_cast<std::size_t>(col)];
                    box.at(col, 0) = axis.x;
                    box.at(col, 1) = axis.y;
                    box.at(col, 2) = axis.z;
                }
                WireBox::draw(box, vp, view, painter, width, c, half, false);
                if (selected && volume.blend_distance > 0.0f) {
                    // The blend distance is added after the scale has been applied, so it is in
                    // world units and the same on all three axes. The dashed style sets this box
                    // apart from the volume's own edge.
                    const float g = volume.blend_distance;
                    WireBox::draw(box, vp, view, painter, 1.0f, c,
                                  {half.x + g, half.y + g, half.z + g}, true);
                }
                break;
            }
            case VolumeShape::Sphere: {
                if (!centre) break;
                // The largest half extent becomes the radius, so an unevenly scaled sphere volume
                // is still drawn round.
                const float r = std::max({half.x, half.y, half.z});
                const bool blend = selected && volume.blend_distance > 0.0f;
                for (int ring = 0; ring < (blend ? 2 : 1); ++ring) {
                    const bool dim = ring == 1;
                    // Ring 0 is the volume itself and ring 1 adds the blend distance. A radius of
                    // 3 with a blend distance of 2 gives a second ring at 5.
                    const float radius = r + volume.blend_distance * static_cast<float>(ring);
                    range_ring(painter, scratch, vp, view, p.position, *centre, right, radius,
                               dim ? 1.0f : width, dim ? dimmed(c, 0.6f) : c, dimmed(c, 0.5f));
                }
                break;
            }
            case VolumeShape::Global:
                if (!centre) break;
                painter.circle(*centre, 10.0f, width, c);
                painter.text(*centre, "\u221e", 13.0f, c);
                break;
        }
        // The global case has drawn its own symbol at this spot, so the shared icon is for the box
        // and the sphere.
        if (centre && volume.shape != VolumeShape::Global)
            painter.text(*centre, "\u2728", 13.0f, c);
    }
}

void draw_sounds(OverlayPainter& painter, std::vector<Vec2>& scratch, const EditorState& state,
                 const ViewRect& view, const Mat4& vp, Vec3 right, bool light) {
    const zuv_ecs::World& world = state.app.world;
    const auto sounds = world.storage<zuv_gamesys::audio::AudioSource>();
    if (!sounds) return;
    for (const auto& [entity, source] : *sounds) {
        const auto global = world.get<zuv_scene::GlobalTransform>(entity);
        if (!global) continue;
        const bool selected = same_entity(state, entity);
        const Color32 c = selected
                              ? pick(light, zuv_ui::rgb(104, 66, 196), zuv_ui::rgb(170, 139, 255))
                              : pick(light, zuv_ui::rgb(74, 64, 102), zuv_ui::rgb(207, 198, 232));
        const Vec3 position = zuv_base::column3(global->matrix, 3);
        const auto at = project_point(vp, view, position);
        if (!at) continue;
        // The distance rings have a meaning for a spatial source alone, and are kept to the
        // selected one so that scenes with many sounds stay readable. The inner ring is the
        // minimum distance and the fainter outer one the maximum.
        if (source.spatial && selected) {
            range_ring(painter, scratch, vp, view, position, *at, right, source.min_distance, 1.6f,
                       dimmed(c, 0.9f), dimmed(c, 0.9f * 0.8f));
            range_ring(painter, scratch, vp, view, position, *at, right, source.max_distance, 1.2f,
                       dimmed(c, 0.45f), dimmed(c, 0.45f * 0.8f));
        }
        // An entity that already shows as a model, a sprite or another gizmo gets a small note up
        // and to the right of its centre, so the two do not cover each other.
        const bool badge =
            world.has<zuv_gamesys::Model>(entity) || world.has<zuv_gamesys::Sprite>(entity) ||
            world.has<zuv_gamesys::Camera>(entity) || world.has<zuv_gamesys::Light>(entity);
        if (badge) {
            painter.text({at->x + 14.0f, at->y - 14.0f}, "\u266a", 13.0f, c);
            continue;
        }
        // A faint disc behind the note. Its alpha of 46 is 0.18 of 255, in step with the dimmed
        // channels.
        Color32 fill = dimmed(c, 0.18f);
        fill.a = 46;
        painter.fill_circle(*at, 11.0f, fill);
        painter.circle(*at, 11.0f, 1.5f, c);
        painter.text(*at, "\u266a", 15.0f, c);
    }
}

}  // namespace

// ---- the painter --------------------------------------------------------

void OverlayPainter::clear() {
    // Shapes hold offsets into the other two buffers, so the three are emptied together; clearing
    // one alone would leave shapes that refer to the wrong data. Clearing a vector keeps its
    // capacity for the next frame.
    shapes_.clear();
    points_.clear();
    text_.clear();
}

void OverlayPainter::line(Vec2 a, Vec2 b, float width, Color32 color) {
    shapes_.push_back(
        {.kind = OverlayShape::Kind::Line, .a = a, .b = b, .width = width, .color = color});
}

void OverlayPainter::dashed(Vec2 a, Vec2 b, float dash, float gap, float width, Color32 color) {
    shapes_.push_back({.kind = OverlayShape::Kind::Dashed,
                       .a = a,
                       .b = b,
                       .width = width,
                       .dash = dash,
                       .gap = gap,
                       .color = color});
}

void OverlayPainter::dashed_polyline(std::span<const Vec2> points, bool closed, float dash,
                                     float gap, float width, Color32 color) {
    // A single point has no segment. The closing segment adds one more shape, so a closed run of n
    // points makes n dashed shapes.
    if (points.size() < 2) return;
    for (std::size_t i = 1; i < points.size(); ++i)
        dashed(points[i - 1], points[i], dash, gap, width, color);
    if (closed) dashed(points.back(), points.front(), dash, gap, width, color);
}

void OverlayPainter::circle(Vec2 centre, float radius, float width, Color32 color) {
    shapes_.push_back({.kind = OverlayShape::Kind::Circle,
                       .a = centre,
                       .width = width,
                       .radius = radius,
                       .color = color});
}

void OverlayPainter::fill_circle(Vec2 centre, float radius, Color32 color) {
    shapes_.push_back(
        {.kind = OverlayShape::Kind::FillCircle, .a = centre, .radius = radius, .color = color});
}

void OverlayPainter::fill_polygon(std::span<const Vec2> points, Color32 color) {
    // The shape stores where its points start and how many there are, not a pointer, because
    // points_ may move when it grows.
    const auto first = static_cast<std::uint32_t>(points_.size());
    points_.insert(points_.end(), points.begin(), points.end());
    shapes_.push_back({.kind = OverlayShape::Kind::FillPolygon,
                       .color = color,
                       .first = first,
                       .count = static_cast<std::uint32_t>(points.size())});
}

void OverlayPainter::text(Vec2 at, std::string_view text, float size, Color32 color,
                          Anchor anchor) {
    // The characters are copied into the shared buffer, so the caller's string need not outlive
    // the call. The font size travels in the radius field, which paint() reads back, and the count
    // is in bytes, not characters.
    const auto first = static_cast<std::uint32_t>(text_.size());
    text_.append(text);
    shapes_.push_back({.kind = OverlayShape::Kind::Text,
                       .anchor = anchor,
                       .a = at,
                       .radius = size,
                       .color = color,
                       .first = first,
                       .count = static_cast<std::uint32_t>(text.size())});
}

void OverlayPainter::boxed_text(Vec2 at, std::string_view text, float size, Color32 color,
                                Color32 fill, Color32 stroke) {
    // Adds the text as usual and then fills in the box on the shape just added. This relies on
    // text() appending exactly one shape, so that back() is the right one.
    this->text(at, text, size, color, Anchor::TopCenter);
    OverlayShape& shape = shapes_.back();
    shape.boxed = true;
    shape.box_fill = fill;
    shape.box_stroke = stroke;
}

std::span<const Vec2> OverlayPainter::points_of(const OverlayShape& shape) const {
    // first and count index different buffers depending on the kind, so another kind gets an empty
    // result and not a slice of unrelated data. The returned span points into the painter and does
    // not survive further polygons or a clear.
    if (shape.kind != OverlayShape::Kind::FillPolygon) return {};
    return std::span<const Vec2>(points_).subspan(shape.first, shape.count);
}

std::string_view OverlayPainter::text_of(const OverlayShape& shape) const {
    if (shape.kind != OverlayShape::Kind::Text) return {};
    return std::string_view(text_).substr(shape.first, shape.count);
}

std::size_t OverlayPainter::count(OverlayShape::Kind kind) const {
    return static_cast<std::size_t>(std::ranges::count(shapes_, kind, &OverlayShape::kind));
}

// Replays the recorded shapes in order. Text is placed here and not when it is recorded, because
// its size can be measured only with the UI at hand.
void OverlayPainter::paint(zuv_ui::Ui& ui) const {
    for (const OverlayShape& s : shapes_) {
        switch (s.kind) {
            case OverlayShape::Kind::Line:
                ui.line(s.a, s.b, s.color, s.width);
                break;
            case OverlayShape::Kind::Dashed:
                ui.dashed_line(s.a, s.b, s.color, s.dash, s.gap, s.width);
                break;
            case OverlayShape::Kind::Circle:
                ui.circle(s.a, s.radius, s.color, s.width);
                break;
            case OverlayShape::Kind::FillCircle:
                ui.fill_circle(s.a, s.radius, s.color);
                break;
            case OverlayShape::Kind::FillPolygon:
                ui.fill_polygon(points_of(s), s.color);
                break;
            case OverlayShape::Kind::Text: {
                const zuv_ui::TextStyle style{.size = s.radius, .color = s.color};
                const std::string_view text = text_of(s);
                const Vec2 size = ui.measure(text, style);
                Vec2 at = s.a;
                // Turns the anchor into the top left corner that drawing needs. Text 40 wide and
                // 10 high, centred on (100, 50), starts at (80, 45); with TopCenter it starts at
                // (80, 50).
                switch (s.anchor) {
                    case Anchor::Center:
                        at = {s.a.x - size.x * 0.5f, s.a.y - size.y * 0.5f};
                        break;
                    case Anchor::TopLeft:
                        break;
                    case Anchor::TopCenter:
                        at = {s.a.x - size.x * 0.5f, s.a.y};
                        break;
                    case Anchor::LeftMiddle:
                        at = {s.a.x, s.a.y - size.y * 0.5f};
                        break;
                    case Anchor::RightMiddle:
                        at = {s.a.x - size.x, s.a.y - size.y * 0.5f};
                        break;
                }
                if (s.boxed) {
                    // The box goes 8 beyond the text at the sides and 4 above and below. It is
                    // drawn before the text, which would otherwise be covered by the fill.
                    const zuv_ui::Rect box{{at.x - 8.0f, at.y - 4.0f},
                                           {at.x + size.x + 8.0f, at.y + size.y + 4.0f}};
                    ui.fill_rect(box, s.box_fill, 6.0f);
                    ui.stroke_rect(box, s.box_stroke, 6.0f, 1.0f);
                }
                ui.draw_text(at, text, style);
                break;
            }
        }
    }
}

std::optional<Vec2> project_point(const Mat4& view_proj, const ViewRect& rect, Vec3 p) {
    const auto s = project_to_view(view_proj, rect, p);
    if (!s) return std::nullopt;
    return Vec2{s->x, s->y};
}

ViewRect view_rect_of(const zuv_ui::Rect& rect) {
    return {{rect.min.x, rect.min.y}, {rect.max.x, rect.max.y}};
}

// ---- scene gizmos -------------------------------------------------------

void gizmos::draw_scene_gizmos(OverlayPainter& painter, const EditorState& state,
                               const ViewRect& view, const Mat4& view_matrix,
                               const Mat4& projection, bool light_background) {
    // Cameras, lights, volumes and sounds are editing aids, so they are hidden while the game
    // plays.
    if (state.playing) return;
    // The view is applied first and then the projection, so the product takes world points
    // straight to clip space.
    const Mat4 vp = projection * view_matrix;
    // The first row of the view matrix is the camera's right in world space. range_ring() steps
    // along it to measure a sphere's radius on screen.
    const Vec3 right =
        unit_or({view_matrix.at(0, 0), view_matrix.at(1, 0), view_matrix.at(2, 0)}, {});
    // The ground rings' points; kept across frames, like the painter's.
    thread_local std::vector<Vec2> scratch;
    draw_cameras(painter, state, view, vp, light_background);
    draw_lights(painter, state, view, vp, light_background);
    draw_volumes(painter, scratch, state, view, vp, right, light_background);
    draw_sounds(painter, scratch, state, view, vp, right, light_background);
}

std::optional<gizmos::TerrainBrushHit> gizmos::terrain_brush_hit(const EditorState& state,
                                                                 const zuv_render::Ray& ray,
                                                                 zuv_ecs::Entity entity) {
    const zuv_ecs::World& world = state.app.world;
    const auto terrain = world.get<zuv_gamesys::terrain::Terrain>(entity);
    const auto global = world.get<zuv_scene::GlobalTransform>(entity);
    // Both components are needed: the terrain for the ray test and the matrix to place the brush
    // ring afterwards. A missing one counts as no hit.
    if (!terrain || !global) return std::nullopt;
    const zuv_render::TerrainHit hit = zuv_render::raycast_terrain(world, entity, *terrain, ray);
    if (hit.hit == 0) return std::nullopt;
    return TerrainBrushHit{entity, hit, global->matrix};
}

std::optional<Vec2> gizmos::terrain_brush_ring_point(const TerrainBrushRing& ring, int n) {
    if (!ring.terrain) return std::nullopt;
    // 48 steps make a full turn, so n = 12 is a quarter turn and lands at the centre's second
    // coordinate plus the radius.
    const float angle = static_cast<float>(n) / 48.0f * kTwoPi;
    const float x = ring.centre.x + ring.radius * std::cos(angle);
    // The ring's centre is a 2D point on the terrain, so its y holds the local z.
    const float z = ring.centre.y + ring.radius * std::sin(angle);
    // The ring follows the ground, raised by 0.05 so that it does not sink into the surface. Where
    // the terrain has no height, such as past its edge, the fallback height keeps the ring whole.
    const float y =
        zuv_gamesys::terrain::height_at(*ring.terrain, x, z).value_or(ring.fallback_height) + 0.05f;
    // The point was worked out in the terrain's local space, so the world matrix is applied before
    // projecting.
    return project_point(ring.view_proj, ring.view,
                         zuv_base::transform_point(ring.world_matrix, {x, y, z}));
}

// ---- collider outlines --------------------------------------------------

void draw_collider_outlines(OverlayPainter& painter, const EditorState& state, const ViewRect& view,
                            const Mat4& vp, bool light) {
    using zuv_gamesys::physics::Collider;
    using zuv_gamesys::physics::ColliderShape;
    const zuv_ecs::World& world = state.app.world;
    const auto colliders = world.storage<Collider>();
    if (!colliders) return;
    for (const auto& [entity, collider] : *colliders) {
        const bool selected = same_entity(state, entity);
        // The selected object's collider is drawn even when the display of colliders is switched
        // off.
        if (!selected && !state.show_colliders) continue;
        const auto global = world.get<zuv_scene::GlobalTransform>(entity);
        if (!global) continue;
        Color32 c = collider.trigger
                        ? pick(light, zuv_ui::rgb(192, 128, 0), zuv_ui::rgb(255, 208, 138))
                        : pick(light, zuv_ui::rgb(18, 154, 98), zuv_ui::rgb(138, 240, 192));
        float width = 1.5f;
        if (!selected) {
            c = dimmed(c, 0.4f);
            // 102 is 0.4 of 255, in step with the dimmed channels.
            c.a = 102;
            width = 1.0f;
        }
        const Placement p = split(global->matrix);
        const Vec3 s = p.scale;
        Placement at = p;
        // The collider's offset is in local units, so it is scaled per axis before the rotation.
        // With a scale of 2, an offset of 1 moves the outline 2 from the object.
        at.position =
            p.apply({collider.offset.x * s.x, collider.offset.y * s.y, collider.offset.z * s.z});
        const auto [ax, ay, az] = at.axes;
        const auto seg = [&](Vec3 a, Vec3 b) {
            world_line(painter, vp, view, at.apply(a), at.apply(b), width, c);
        };
        // The centre is local and goes through at.apply, while u and v are world directions taken
        // from the axes. The radius is used as it is, so callers must scale it first.
        const auto ring = [&](Vec3 centre, Vec3 u, Vec3 v, float r, int steps, float from,
                              float turn) {
            world_circle(painter, vp, view, at.apply(centre), u, v, r, steps, width, c, from, turn);
        };
        // Upright shapes: two circles about local y, four lines between them.
        const auto upright = [&](float r, float half) {
            ring({0, -half, 0}, ax, az, r, 32, 0.0f, kTwoPi);
            ring({0, half, 0}, ax, az, r, 32, 0.0f, kTwoPi);
            seg({r, -half, 0}, {r, half, 0});
            seg({-r, -half, 0}, {-r, half, 0});
            seg({0, -half, r}, {0, half, r});
            seg({0, -half, -r}, {0, half, -r});
        };
        std::visit(
            [&](const auto& shape) {
                using T = std::decay_t<decltype(shape)>;
                if constexpr (std::is_same_v<T, ColliderShape::Box>) {
                    // The half extents carry the object's scale here, because seg() applies
                    // rotation and position without it.
                    const Vec3 h{shape.size.x * s.x * 0.5f, shape.size.y * s.y * 0.5f,
                                 shape.size.z * s.z * 0.5f};
                    for (int i = 0; i < 8; ++i) {
                        for (int bit = 0; bit < 3; ++bit) {
                            // The three bits of a corner number choose the sign on x, y and z, so
                            // an edge joins two numbers that differ in one bit. Setting a clear
                            // bit, and skipping one already set, visits each of the 12 edges once:
                            // corner 0 leads to 1, 2 and 4, and corner 7 to none.
                            const int j = i | (1 << bit);
                            if (j == i) continue;
                            const auto corner = [&](int k) {
                                return Vec3{(k & 1) ? h.x : -h.x, (k & 2) ? h.y : -h.y,
                                            (k & 4) ? h.z : -h.z};
                            };
                            seg(corner(i), corner(j));
                        }
                    }
                } else if constexpr (std::is_same_v<T, ColliderShape::Sphere>) {
                    // An uneven scale would make an ellipsoid, so the largest axis is taken and
                    // the outline stays a sphere.
                    const float r = shape.radius * std::max({s.x, s.y, s.z});
                    ring({}, ay, az, r, 32, 0.0f, kTwoPi);
                    ring({}, az, ax, r, 32, 0.0f, kTwoPi);
                    ring({}, ax, ay, r, 32, 0.0f, kTwoPi);
                } else if constexpr (std::is_same_v<T, ColliderShape::Capsule>) {
                    const float r = shape.radius * std::max(s.x, s.z);
                    // The height includes the round ends, so the radius comes off the half height.
                    // A height of 2 and a radius of 0.5 put the end circles at plus and minus 0.5,
                    // and the caps reach 1. When the radius is larger than the half height the
                    // result is held at zero, and the outline becomes a sphere.
                    const float half = std::max(shape.height * s.y * 0.5f - r, 0.0f);
                    upright(r, half);
                    const float pi = std::numbers::pi_v<float>;
                    // Half circles bulging past each end, in the xy and zy planes.
                    ring({0, half, 0}, ax, ay, r, 16, 0.0f, pi);
                    ring({0, half, 0}, az, ay, r, 16, 0.0f, pi);
                    // An arc starting at pi runs through the negative half of y, so these two
                    // bulge downwards where the two above bulge upwards.
                    ring({0, -half, 0}, ax, ay, r, 16, pi, pi);
                    ring({0, -half, 0}, az, ay, r, 16, pi, pi);
                } else {
                    // The remaining shape has flat ends, so its half height is used in full. This
                    // branch takes whatever the tests above do not, so a new shape with a radius
                    // and a height would be drawn like this until it gets its own case.
                    const float r = shape.radius * std::max(s.x, s.z);
                    upright(r, shape.height * s.y * 0.5f);
                }
            },
            collider.shape.value);
    }
}

// ---- wire box -----------------------------------------------------------

void WireBox::draw(const Mat4& model, const Mat4& view_proj, const ViewRect& view,
                   OverlayPainter& painter, float width, Color32 color, Vec3 half, bool dashed) {
    // Corners are numbered by bits, with bit 0 for x, bit 1 for y and bit 2 for z. The first four
    // edges run along x, the next four along y and the last four along z.
    static constexpr std::array<std::array<int, 2>, 12> kEdges{{{0, 1},
                                                                {2, 3},
                                                                {4, 5},
                                                                {6, 7},
                                                                {0, 2},
                                                                {1, 3},
                                                                {4, 6},
                                                                {5, 7},
                                                                {0, 4},
                                                                {1, 5},
                                                                {2, 6},
                                                                {3, 7}}};
    // The eight corners are projected once and then shared by the edges that meet there. A corner
    // that does not project removes its three edges and leaves the rest.
    std::array<std::optional<Vec2>, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const Vec3 local{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                         (i & 4) ? half.z : -half.z};
        corners[static_cast<std::size_t>(i)] =
            project_point(view_proj, view, zuv_base::transform_point(model, local));
    }
    const Color32 faded = dimmed(color, 0.6f);
    for (const auto& [i, j] : kEdges) {
        const auto& a = corners[static_cast<std::size_t>(i)];
        const auto& b = corners[static_cast<std::size_t>(j)];
        if (!a || !b) continue;
        // The dashed style ignores the width it is given: it uses a thin line at 0.6 of the
        // colour, so it stays fainter than the solid box.
        if (dashed) {
            painter.dashed(*a, *b, 5.0f, 5.0f, 1.0f, faded);
        } else {
            painter.line(*a, *b, width, color);
        }
    }
}

// ---- terrain tile grid --------------------------------------------------

void TerrainOverlay::draw_grid(const Mat4& tile, const zuv_gamesys::terrain::Terrain& terrain,
                               OverlayPainter& painter, const ViewRect& view,
                               const zuv_render::CameraView& camera) {
    const std::uint32_t n = terrain.resolution;
    // One vertex per side makes no cell, and zero would wrap around in the subtraction below.
    if (n <= 1) return;
    const std::uint32_t r = n - 1;
    // At most 12 cells a side are drawn, however fine the terrain is, to keep the number of shapes
    // down. A terrain with fewer squares shows them one to one.
    const std::uint32_t c = std::min(r, 12u);
    const float size = terrain.size;
    const float s = size / static_cast<float>(r);
    const Mat4 vp = zuv_render::mat4_mul(camera);
    const Placement p = split(tile);
    const auto point = [&](std::uint32_t i, std::uint32_t j) {
        // The tile is centred on its origin, so local x and z run from minus half to plus half the
        // size.
        const float x = -size * 0.5f + s * static_cast<float>(j);
        const float z = -size * 0.5f + s * static_cast<float>(i);
        // Heights are stored row by row, with i along z and j along x. The index is widened before
        // multiplying so that a high resolution does not overflow 32 bits.
        const float y = terrain.heights.at(std::size_t{i} * n + j);
        // The axes have unit length, so the tile's scale is multiplied in along each of them.
        return project_point(vp, view,
                             p.position + p.axes[0] * (p.scale.x * x) +
                                 p.axes[1] * (p.scale.y * y) + p.axes[2] * (p.scale.z * z));
    };
    const Color32 fill{0x21, 0x1d, 0x2d, 0x2d};
    const Color32 stroke{0x67, 0x59, 0x8c, 0x8c};
    for (std::uint32_t i = 0; i < c; ++i) {
        for (std::uint32_t j = 0; j < c; ++j) {
            // Spreads the vertex rows over the drawn cells. With 65 vertices r is 64 and c is 12,
            // so the rows used are 0, 5, 10, 16 and so on up to 64. Cells can differ by one row,
            // but a cell ends on the row where the next one starts, so there are no gaps.
            const std::uint32_t i0 = std::min(r * i / c, r), i1 = std::min(r * (i + 1) / c, r);
            const std::uint32_t j0 = std::min(r * j / c, r), j1 = std::min(r * (j + 1) / c, r);
            // Taken in order around the cell, so the fill does not cross itself and the outline
            // loop draws the four sides. The heights of rows in between are not sampled.
            const auto a = point(i0, j0), b = point(i0, j1), d = point(i1, j1), e = point(i1, j0);
            if (!a || !b || !d || !e) continue;
            const std::array<Vec2, 4> quad{*a, *b, *d, *e};
            painter.fill_polygon(quad, fill);
            for (std::size_t k = 0; k < 4; ++k)
                painter.line(quad[k], quad[(k + 1) % 4], 1.0f, stroke);
        }
    }
}

// ---- move gizmo ---------------------------------------------------------

Color32 gizmo_axis_color(std::uint8_t axis, bool light) {
    static constexpr std::array<Color32, 3> kDark{
        zuv_ui::rgb(255, 155, 176), zuv_ui::rgb(168, 240, 198), zuv_ui::rgb(159, 195, 255)};
    static constexpr std::array<Color32, 3> kLight{
        zuv_ui::rgb(208, 47, 88), zuv_ui::rgb(29, 147, 85), zuv_ui::rgb(44, 105, 210)};
    // The axis is checked by at(), which throws for a value above 2.
    return (light ? kLight : kDark).at(axis);
}

// Draws rings, arrows and the centre dot in that order, so the dot covers the arrows' roots. The
// highlighted handle is drawn last within its group and stays on top where handles cross.
void draw_move_gizmo(OverlayPainter& painter, const MoveGizmo& gizmo, const EditorState& state,
                     const ViewRect& view, const zuv_render::CameraView& camera, bool light) {
    const auto placement = state.selected_world_position();
    if (!placement) return;
    const Vec3 centre = placement->second;
    const auto at = project_point(zuv_render::mat4_mul(camera), view, centre);
    const auto scale = MoveGizmo::screen_scale(camera, view, centre);
    // Without a position on screen or a scale there is nowhere to put the handles, so nothing is
    // drawn.
    if (!at || !scale) return;
    const bool mode_2d = state.camera.mode_2d;
    const GizmoHandle hl = gizmo.highlight;
    const bool dragging = gizmo.dragging();

    // Rings, the highlighted one last so that it lies on top.
    std::array<std::uint8_t, 3> rings{0, 1, 2};
    std::size_t ring_count = 3;
    if (mode_2d) {
        // A 2D view can turn an object about z alone, so one ring is left; the zeros fill the
        // array and are not read.
        rings = {2, 0, 0};
        ring_count = 1;
    } else if (hl.kind == GizmoKind::Ring) {
        // Moves the highlighted axis to the end and keeps the other two in order. With axis 1
        // highlighted the order becomes 0, 2, 1.
        std::stable_partition(rings.begin(), rings.end(),
                              [&](std::uint8_t a) { return a != hl.axis; });
    }
    for (std::size_t k = 0; k < ring_count; ++k) {
        const std::uint8_t axis = rings[k];
        const bool is_hl = hl.kind == GizmoKind::Ring && hl.axis == axis;
        // During a drag just the highlighted ring stays, so dragging along an arrow hides the
        // rings altogether.
        if (dragging && !is_hl) continue;
        const auto points = MoveGizmo::ring_polyline(camera, view, centre, axis);
        const Color32 c = gizmo_axis_color(axis, light);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Vec2 a{points[i - 1].x, points[i - 1].y};
            const Vec2 b{points[i].x, points[i].y};
            if (is_hl) {
                painter.line(a, b, 3.5f, c);
            } else if (points[i - 1].front && points[i].front) {
                painter.line(a, b, 2.0f, dimmed(c, 0.85f));
            } else {
                painter.line(a, b, 1.2f, dimmed(c, 0.3f));
            }
        }
    }
    if (dragging && gizmo.active.kind == GizmoKind::Ring) {
        const std::string label = gizmo_angle_label(gizmo.active.axis, gizmo.angle);
        // The angle label sits well above the centre, framed in the colour of the axis being
        // turned.
        painter.boxed_text({at->x, at->y - 124.0f}, label, 12.5f,
                           pick(light, zuv_ui::rgb(36, 33, 45), zuv_ui::rgb(240, 238, 245)),
                           pick(light, zuv_ui::rgb(255, 255, 255), zuv_ui::rgb(41, 39, 47)),
                           gizmo_axis_color(gizmo.active.axis, light));
    }
    // The arrows are left out while a ring is being dragged, as they have no part in a rotation.
    if (!(dragging && gizmo.active.kind == GizmoKind::Ring)) {
        std::array<std::uint8_t, 3> arrows{0, 1, 2};
        const std::size_t arrow_count = mode_2d ? 2 : 3;
        // The reordering stays within the arrows in use. In 2D these are x and y, and including
        // the third would let z slip into the range that is drawn.
        if (hl.kind == GizmoKind::Axis)
            std::stable_partition(arrows.begin(), arrows.begin() + static_cast<long>(arrow_count),
                                  [&](std::uint8_t a) { return a != hl.axis; });
        static constexpr std::array<std::string_view, 3> kLetters{"X", "Y", "Z"};
        for (std::size_t k = 0; k < arrow_count; ++k) {
            const std::uint8_t axis = arrows[k];
            const auto arrow = MoveGizmo::arrow_segment(camera, view, centre, *scale, axis);
            if (!arrow) continue;
            const bool is_hl = hl.kind == GizmoKind::Axis && hl.axis == axis;
            Color32 c = gizmo_axis_color(axis, light);
            // While one arrow is dragged the others remain as faint guides. Dragging the centre
            // dims the arrows too, since none of them is highlighted.
            if (dragging && !is_hl) c = dimmed(c, 0.35f);
            const Vec2 base{arrow->base.x, arrow->base.y};
            const Vec2 tip{arrow->tip.x, arrow->tip.y};
            const float l = std::hypot(tip.x - base.x, tip.y - base.y);
            const Vec2 dir{(tip.x - base.x) / l, (tip.y - base.y) / l};
            const float head = is_hl ? 15.0f : 13.0f;
            // The shaft stops at the neck, where the head begins, so a wide line does not show
            // beside the sharp tip.
            const Vec2 neck{tip.x - dir.x * head, tip.y - dir.y * head};
            const Vec2 perp{-dir.y, dir.x};
            painter.line(base, neck, is_hl ? 4.0f : 2.5f, c);
            // The head's half width is 0.45 of its length, so a head of 13 is 11.7 wide at the
            // neck.
            const std::array<Vec2, 3> tri{
                tip, Vec2{neck.x + perp.x * 0.45f * head, neck.y + perp.y * 0.45f * head},
                Vec2{neck.x - perp.x * 0.45f * head, neck.y - perp.y * 0.45f * head}};
            painter.fill_polygon(tri, c);
            painter.text({tip.x + dir.x * 10.0f, tip.y + dir.y * 10.0f}, kLetters.at(axis),
                         is_hl ? 13.0f : 11.5f, c);
        }
    }
    // The centre handle turns to the accent colour and grows when highlighted, and its outline
    // keeps it visible against a bright or a dark scene.
    const bool centre_hl = hl.kind == GizmoKind::Center;
    painter.fill_circle(*at, centre_hl ? 8.5f : 7.0f,
                        centre_hl
                            ? pick(light, zuv_ui::rgb(104, 66, 196), zuv_ui::rgb(170, 139, 255))
                            : pick(light, zuv_ui::rgb(255, 255, 255), zuv_ui::rgb(238, 235, 251)));
    painter.circle(*at, centre_hl ? 8.5f : 7.0f, 1.5f,
                   pick(light, zuv_ui::rgb(74, 64, 102), zuv_ui::rgb(32, 22, 50)));
}

}  // namespace zuv_editor
