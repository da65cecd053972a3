/*
 * Draws the inspector rows for an entity's PathFollow. path_body passes edit_working_copy a
 * callback that edits a copy, with same_path as the test for a real change. Points are counted and
 * cleared here but not placed: a click on the sketch button only raises a flag for the caller.
 */
#include "zuv_editor_inspector/path_section.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_gamesys/physics.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::physics::PathFollow;
using zuv_gamesys::physics::PathLoop;
using zuv_ui::Ui;

// Must name each field the rows can change. Without the points, for example, a click on Clear
// alone would compare as no change.
bool same_path(const PathFollow& a, const PathFollow& b) {
    return same_field(a.speed, b.speed) && a.playing == b.playing &&
           a.face_direction == b.face_direction && a.smooth == b.smooth &&
           same_field(a.points, b.points) && a.mode == b.mode;
}

constexpr std::array<Choice<PathLoop>, 3> kEnds{
    {{"Once", PathLoop::Once}, {"Loop", PathLoop::Loop}, {"Ping-pong", PathLoop::PingPong}}};

}  // namespace

void path_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity, bool& sketch) {
    edit_working_copy<PathFollow>(world, entity, same_path, [&](PathFollow& copy) {
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Points");
            ui.same_line();
            ui.label(fmt::format("{}", copy.points.size()), {.color = look::strong()});
            ui.mark("path_points");
            ui.same_line();
            const zuv_ui::Response r = ui.button("✏ Sketch");
            ui.mark("path_sketch");
            ui.hover_text(r, "Canvas mode: drag in the viewport (Shift extends)");
            // Only ever set to true, never reset, so the caller has to start it at false and clear
            // it after acting on it.
            if (r.clicked) sketch = true;
            ui.same_line();
            // Empties the points of the working copy. The count to the left was drawn before this,
            // so it shows the old number until the next draw.
            if (ui.button("Clear").clicked) copy.points.clear();
            ui.mark("path_clear");
        });
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Speed");
            ui.same_line();
            auto drag = widgets::drag_number_suffix(
                widgets::drag_number(copy.speed).speed(0.05).range(0.01, 1000.0), " u/s");
            drag.field.clamp_stored = true;
            // The field takes the width left after its caption. The floor of 1 keeps the width
            // positive when the panel is too narrow to leave any.
            drag.width(std::max(1.0f, ui.available().x)).show(ui, "path_speed");
            ui.mark("path_speed");
        });
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "At end");
            ui.same_line();
            choice_buttons<PathLoop>(ui, "path_end", kEnds, copy.mode);
        });
        ui.horizontal([&](Ui& ui) {
            // This row has no caption, so a fixed indent stands in for one.
            ui.skip(66);
            ui.checkbox("Play on start", copy.playing);
            ui.mark("path_playing");
            ui.same_line();
            ui.checkbox("Face direction", copy.face_direction);
            ui.mark("path_face");
            ui.same_line();
            const zuv_ui::Response smooth = ui.checkbox("Smooth", copy.smooth);
            ui.mark("path_smooth");
            ui.hover_text(smooth, "Follow a smooth curve through the points");
        });
        ui.label(
            "Follows the line as well as it can: colliders block it; physics objects fly it in "
            "3D and land when it ends.",
            {.size = 11.0f, .color = widgets::muted_color()});
    });
}

}  // namespace zuv_editor::inspector
