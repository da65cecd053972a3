/*
 * Shows and edits the RigidBody of one entity. rigid_body_body first gathers what the rows need
 * from the world: whether there is a Collider and, while playing, the current velocity. It then
 * lets rigid_body_rows edit a working copy, with same_body deciding whether that copy differs from
 * the stored component. A click on the world settings button leaves through `settings_request`,
 * beside the copy, so it does not count as an edit of the body.
 */
#include "zuv_editor_inspector/body_section.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <tuple>

#include <fmt/format.h>

#include "zuv_collider/physics.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::RigidBody;
using zuv_ui::Ui;

// Covers each field the rows can change. A field that gets a row but is left out here would have
// its edits taken for no change, unless another field changed with it.
bool same_body(const RigidBody& a, const RigidBody& b) {
    return same_field(a.mass, b.mass) && same_field(a.gravity_scale, b.gravity_scale) &&
           same_field(a.linear_damping, b.linear_damping) &&
           same_field(a.angular_damping, b.angular_damping) && a.lock_rotation == b.lock_rotation &&
           a.lock_2d == b.lock_2d && a.ccd == b.ccd && a.kind == b.kind;
}

constexpr std::array<Choice<BodyKind>, 3> kKinds{{{"Dynamic", BodyKind::Dynamic},
                                                  {"Kinematic", BodyKind::Kinematic},
                                                  {"Static", BodyKind::Static}}};

// Half of what a row's caption leaves, taken before the first of its two
// fields: measured after it, the second would get half of the half.
float half_width(Ui& ui) {
    // With 208 points free each field gets (208 - 8) * 0.5 = 100. Below 68 free points the floor
    // of 30 takes over, and the pair is then wider than the room left.
    return std::max((ui.available().x - 8.0f) * 0.5f, 30.0f);
}

// One of a row's two fields, `width` points wide; stored
// values outside the range are pulled in when drawn.
void half_field(Ui& ui, std::string_view id, float& value, double speed, double min, double max,
                std::string_view prefix, std::string_view suffix, float width) {
    auto drag =
        widgets::drag_number(value).speed(speed).range(min, max).prefix(prefix).width(width);
    // The suffix and the clamping are set on the field itself, and must be in place before show()
    // draws it.
    drag.field.suffix = suffix;
    drag.field.clamp_stored = true;
    drag.show(ui, id);
    ui.mark(id);
}

}  // namespace

std::string velocity_text(zuv_base::Vec3 v) {
    // The speed is the length of the vector: (3, 0, 4) gives the root of 9 + 16 and ends in "(5.00
    // u/s)".
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return fmt::format("{:.2f}, {:.2f}, {:.2f}  ({:.2f} u/s)", v.x, v.y, v.z, speed);
}

void rigid_body_rows(Ui& ui, RigidBody& body, bool has_collider,
                     std::optional<zuv_base::Vec3> velocity, bool& settings_request) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Type");
        ui.same_line();
        choice_buttons<BodyKind>(ui, "body_type", kKinds, body.kind);
    });
    // Mass, gravity and damping are drawn for a Dynamic body only. The other kinds keep their
    // stored values untouched and unclamped, so switching back to Dynamic finds them again.
    if (body.kind == BodyKind::Dynamic) {
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Mass");
            ui.same_line();
            const float half = half_width(ui);
            // The lower bound keeps the mass above zero: a stored 0 becomes 0.001 once drawn.
            // Gravity may go negative, down to -10.
            half_field(ui, "body_mass", body.mass, 0.05, 0.001, 100000.0, "", " kg", half);
            ui.same_line();
            half_field(ui, "body_gravity", body.gravity_scale, 0.01, -10.0, 10.0, "gravity ×", "",
                       half);
        });
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Damping");
            ui.same_line();
            const float half = half_width(ui);
            half_field(ui, "body_move", body.linear_damping, 0.01, 0.0, 100.0, "move ", "", half);
            ui.same_line();
            half_field(ui, "body_spin", body.angular_damping, 0.01, 0.0, 100.0, "spin ", "", half);
        });
    }
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        // Each toggle after the first stands under it, in the value
        // column, when the row has no room for it.
        const std::array<std::tuple<std::string_view, bool*, std::string_view>, 3> toggles{{
            {"Lock rotation", &body.lock_rotation, "body_lock_rotation"},
            {"2D (XY plane)", &body.lock_2d, "body_lock_2d"},
            {"Fast (CCD)", &body.ccd, "body_ccd"},
        }};
        // The table holds pointers into `body`, so each checkbox writes straight to its field.
        for (std::size_t i = 0; i < toggles.size(); ++i) {
            const auto& [caption, value, id] = toggles[i];
            if (i > 0) {
                // The next toggle's width is estimated before it is drawn: the previous checkbox's
                // height stands in for its box, then come the icon spacing and the caption. A
                // height of 18, a spacing of 4 and a caption of 70 ask for 92 points.
                const float box = ui.last_rect().height() + ui.context().style().icon_spacing;
                widgets::same_line_if_fits(ui, box + ui.measure(caption).x,
                                           ui.context().style().item_spacing.x);
                // A cursor left of the previous toggle means the row has wrapped, so the indent is
                // repeated. On the same line the cursor is already past that toggle and nothing is
                // skipped.
                if (ui.cursor().x < ui.last_rect().min.x) ui.skip(66);
            }
            ui.checkbox(caption, *value);
            ui.mark(id);
        }
    });
    if (!has_collider) {
        ui.label("Needs a Collider to take part in physics.",
                 {.size = 11.0f,
                  .color = look::pick(zuv_ui::rgb(160, 98, 0), zuv_ui::rgb(255, 208, 138))});
        ui.mark("body_needs_collider");
    }
    // An empty velocity leaves the row out, as when the game is not playing.
    if (velocity) {
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Velocity");
            ui.same_line();
            ui.label(velocity_text(*velocity), {.size = 11.0f, .color = look::strong()});
            ui.mark("body_velocity");
        });
    }
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        const zuv_ui::Response r = ui.button("World settings…", {.size = 11.5f});
        ui.mark("body_world_settings");
        ui.hover_text(r, "Gravity, step rate (Project settings)");
        // Set on a click and otherwise left alone, so the caller has to clear it.
        if (r.clicked) settings_request = true;
    });
}

void rigid_body_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity, bool playing,
                     bool& settings_request) {
    const bool has_collider = world.has<zuv_gamesys::physics::Collider>(entity);
    std::optional<zuv_base::Vec3> velocity;
    if (playing) {
        // A world without the physics resource is allowed while playing; the velocity then stays
        // empty.
        if (const auto physics = world.get_resource<zuv_collider::Physics>()) {
            velocity = physics->linear_velocity(entity);
        }
    }
    edit_working_copy<RigidBody>(world, entity, same_body, [&](RigidBody& copy) {
        rigid_body_rows(ui, copy, has_collider, velocity, settings_request);
    });
}

}  // namespace zuv_editor::inspector
