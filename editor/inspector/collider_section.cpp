/*
 * Edits the Collider of one entity. collider_body draws the shape choice, then the size rows for
 * whichever shape the working copy holds, then the offset, surface and trigger rows that all
 * shapes share. ColliderRows supplies the single rows, which write straight into the numbers they
 * are given, and same_collider decides whether the copy differs from the stored component. The
 * order inside collider_body matters: the drop-down and the fit button may replace the shape, so
 * its dimensions are looked up only after them.
 */
#include "zuv_editor_inspector/collider_section.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <variant>

#include "zuv_editor_ui/choice_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_script/features.hpp"

namespace zuv_editor {
namespace {

namespace physics = zuv_gamesys::physics;
using zuv_ui::Ui;

// Indexed by the shape variant's index(), so the order must match the order of its alternatives,
// and a new shape needs a name here.
constexpr std::array<std::string_view, 4> kShapeNames{"Box", "Sphere", "Capsule", "Cylinder"};

// Half of what a row's caption leaves, taken before the first of its two
// fields: measured after it, the second would get half of the half.
float half_width(Ui& ui) {
    // 108 free points give (108 - 8) * 0.5 = 50 for each field; the floor of 30 applies once fewer
    // than 68 are free.
    return std::max((ui.available().x - 8.0f) * 0.5f, 30.0f);
}

// One of a row's two prefixed fields, `width` points wide. A stored value
// outside the range is pulled in when drawn, so a loaded radius of 0 is
// saved back as the smallest one.
void half_field(Ui& ui, std::string_view id, float& value, std::string_view prefix, double min,
                double max, float width) {
    auto drag = widgets::drag_number(value).speed(0.01).range(min, max).prefix(prefix).width(width);
    drag.field.clamp_stored = true;
    drag.show(ui, id);
    ui.mark(id);
}

}  // namespace

// Serves both the capsule and the cylinder, so the two share the same field ids and ranges.
void ColliderRows::size(Ui& ui, float& height, float& radius) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Size");
        ui.same_line();
        const float half = half_width(ui);
        half_field(ui, "collider_height", height, "height ", 0.001, 1000.0, half);
        ui.same_line();
        half_field(ui, "collider_radius", radius, "radius ", 0.001, 1000.0, half);
    });
}

void ColliderRows::surface(Ui& ui, float& friction, float& restitution) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Surface");
        ui.same_line();
        const float half = half_width(ui);
        // Both ranges also apply to stored values: a loaded bounce of 1.5 turns into 1.0 just by
        // being drawn.
        half_field(ui, "collider_friction", friction, "friction ", 0.0, 2.0, half);
        ui.same_line();
        half_field(ui, "collider_bounce", restitution, "bounce ", 0.0, 1.0, half);
    });
}

void ColliderRows::trigger(Ui& ui, bool& trigger) {
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        // The checkbox's response is kept so that the hover text can be attached to it after the
        // mark.
        const zuv_ui::Response r = ui.checkbox("Trigger", trigger);
        ui.mark("collider_trigger");
        ui.hover_text(r, "Reports overlaps (OnTrigger) but does not block");
    });
}

void ColliderRows::radius(Ui& ui, float& radius) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Radius");
        ui.same_line();
        // A sphere has one number, so its field takes all the room after the caption, at least 1
        // point. It has an id of its own, apart from the radius in size().
        auto drag = widgets::drag_number(radius)
                        .speed(0.01)
                        .range(0.001, 1000.0)
                        .width(std::max(1.0f, ui.available().x));
        drag.field.clamp_stored = true;
        drag.show(ui, "collider_sphere_radius");
        ui.mark("collider_sphere_radius");
    });
}

namespace inspector {

bool same_collider(const physics::Collider& a, const physics::Collider& b) {
    // The cheap fields and the shape's kind come first. The kind must be known to match before the
    // visit below, which reads `b` as the type found in `a`. The layer is compared too, though
    // collider_body itself draws no row for it.
    if (a.trigger != b.trigger || !same_field(a.friction, b.friction) ||
        !same_field(a.restitution, b.restitution) || a.layer != b.layer ||
        !same_field(a.offset, b.offset) || a.shape.value.index() != b.shape.value.index()) {
        return false;
    }
    return std::visit(
        [&](const auto& x) {
            using Kind = std::decay_t<decltype(x)>;
            // std::get would throw on a different alternative; the index test above rules that
            // out.
            const Kind& y = std::get<Kind>(b.shape.value);
            if constexpr (std::same_as<Kind, physics::ColliderShape::Box>) {
                return same_field(x.size, y.size);
            } else if constexpr (std::same_as<Kind, physics::ColliderShape::Sphere>) {
                return same_field(x.radius, y.radius);
            } else {
                // Capsule and Cylinder both end up here, having the same two fields. A new shape
                // without a height and a radius would not compile until it gets its own branch.
                return same_field(x.height, y.height) && same_field(x.radius, y.radius);
            }
        },
        a.shape.value);
}

void collider_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity) {
    // The mesh is read before the edit starts; without a Model it stays empty and no fit button is
    // drawn.
    std::optional<zuv_gamesys::BuiltinMesh> mesh;
    if (const auto model = world.get<zuv_gamesys::Model>(entity)) mesh = model->mesh;
    edit_working_copy<physics::Collider>(
        world, entity, same_collider, [&](physics::Collider& copy) {
            ui.horizontal([&](Ui& ui) {
                widgets::field_label(ui, "Shape");
                ui.same_line();
                // The caption is taken from the shape as it stands before the list is shown, so a
                // choice made in the list appears in it on the next draw.
                ui.combo("collider_shape", kShapeNames[copy.shape.value.index()],
                         [&](Ui& ui) { ColliderShapeChoice::show(ui, copy.shape); });
                ui.mark("combo collider_shape");
                if (mesh) {
                    ui.same_line();
                    const bool fit = ui.button("Fit to mesh", {.size = 11.5f}).clicked;
                    ui.mark("collider_fit");
                    if (fit) {
                        // Only the shape is taken from the fitted collider, so friction, bounce,
                        // trigger and layer stay as they are. The offset goes back to zero,
                        // dropping any shift set for the old shape.
                        copy.shape = zuv_script::fitted_collider(*mesh).shape;
                        copy.offset = {0.0f, 0.0f, 0.0f};
                    }
                }
            });
            // These pointers reach into the variant in `copy`, so nothing may replace the shape
            // while they are in use.
            if (auto* box = std::get_if<physics::ColliderShape::Box>(&copy.shape.value)) {
                std::array<float, 3> size{box->size.x, box->size.y, box->size.z};
                bool changed = false;
                widgets::vector3_row(ui, "Size", size, 0.01f, changed);
                // The size is edited as an array and written back only on a reported change;
                // otherwise the stored numbers are not touched.
                if (changed) box->size = {size[0], size[1], size[2]};
            } else if (auto* sphere =
                           std::get_if<physics::ColliderShape::Sphere>(&copy.shape.value)) {
                ColliderRows::radius(ui, sphere->radius);
            } else if (auto* capsule =
                           std::get_if<physics::ColliderShape::Capsule>(&copy.shape.value)) {
                ColliderRows::size(ui, capsule->height, capsule->radius);
            } else {
                // The one alternative left after the three tests; a further shape would make
                // std::get throw here.
                auto& cylinder = std::get<physics::ColliderShape::Cylinder>(copy.shape.value);
                ColliderRows::size(ui, cylinder.height, cylinder.radius);
            }
            std::array<float, 3> offset{copy.offset.x, copy.offset.y, copy.offset.z};
            bool moved = false;
            widgets::vector3_row(ui, "Offset", offset, 0.01f, moved);
            if (moved) copy.offset = {offset[0], offset[1], offset[2]};
            ColliderRows::surface(ui, copy.friction, copy.restitution);
            ColliderRows::trigger(ui, copy.trigger);
        });
}

}  // namespace inspector
}  // namespace zuv_editor
