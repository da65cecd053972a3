// Ui's shapes and clip scopes: drawn on the current window's list, taking
// no place in the layout.

#include <imgui.h>

#include <vector>

#include "zuv_ui/detail/imgui_bridge.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {

using detail::im;
using detail::scoped_u32;

namespace {

// The library takes the points as one array of its own vectors.
std::vector<ImVec2> points_of(std::span<const Vec2> points) {
    std::vector<ImVec2> out;
    out.reserve(points.size());
    for (Vec2 p : points) out.push_back(im(p));
    return out;
}

}  // namespace

// The segment count of 0 lets the library choose one from the radius, so large circles stay round.
void Ui::circle(Vec2 centre, float radius, Color32 color, float width) {
    ImGui::GetWindowDrawList()->AddCircle(im(centre), radius, scoped_u32(color), 0, width);
}

void Ui::fill_circle(Vec2 centre, float radius, Color32 color) {
    ImGui::GetWindowDrawList()->AddCircleFilled(im(centre), radius, scoped_u32(color), 0);
}

void Ui::polyline(std::span<const Vec2> points, Color32 color, float width, bool closed) {
    if (points.size() < 2) return;
    const std::vector<ImVec2> p = points_of(points);
    ImGui::GetWindowDrawList()->AddPolyline(p.data(), static_cast<int>(p.size()), scoped_u32(color),
                                            closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
}

// The outline has to be convex: the library fills it as a fan of triangles from the first point,
// which would spill across a notch. Fewer than three points enclose no area and draw nothing.
void Ui::fill_polygon(std::span<const Vec2> points, Color32 color) {
    if (points.size() < 3) return;
    const std::vector<ImVec2> p = points_of(points);
    ImGui::GetWindowDrawList()->AddConvexPolyFilled(p.data(), static_cast<int>(p.size()),
                                                    scoped_u32(color));
}

void Ui::cubic(Vec2 a, Vec2 a_control, Vec2 b_control, Vec2 b, Color32 color, float width) {
    ImGui::GetWindowDrawList()->AddBezierCubic(im(a), im(a_control), im(b_control), im(b),
                                               scoped_u32(color), width);
}

// Builds the outline in the draw list's current path: a, then the curve's points up to b, closed
// by the straight line back to a. Filling also empties the path, so the next shape does not
// inherit these points.
void Ui::fill_cubic(Vec2 a, Vec2 a_control, Vec2 b_control, Vec2 b, Color32 color) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathLineTo(im(a));
    dl->PathBezierCubicCurveTo(im(a_control), im(b_control), im(b));
    dl->PathFillConvex(scoped_u32(color));
}

// Passing true intersects the rectangle with the clip already in force, so nested scopes can
// narrow the visible area but not widen it. The pop has to follow the body to restore the outer
// clip.
void Ui::with_clip(Rect rect, const std::function<void(Ui&)>& body) {
    ImGui::PushClipRect(im(rect.min), im(rect.max), true);
    body(*this);
    ImGui::PopClipRect();
}

}  // namespace zuv_ui
