/*
 * Draws two parts of the Inspector for a camera. camera_body edits a working copy of the Camera:
 * the projection kind is settled first, then the rows that fit that kind are drawn, then the clear
 * colour and the active switch, which both kinds share. numbers_of flattens either projection into
 * one form so that same_camera can compare two cameras. camera_interface_body does not touch the
 * world; it works on a path string owned by the caller.
 */
#include "zuv_editor_inspector/camera_section.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "zuv_editor_core/path_fit.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_ui/combo_width.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::Camera;
using zuv_gamesys::OrthographicProjection;
using zuv_gamesys::PerspectiveProjection;
using zuv_ui::Ui;

// The kind and the three numbers of a projection.
struct Numbers {
    // 0 is perspective and 1 orthographic, the same values as in kKinds; `first` holds the
    // vertical FOV for one and the height for the other.
    std::uint8_t kind = 0;
    float first = 0, near = 0, far = 0;
};
Numbers numbers_of(const zuv_gamesys::Projection& p) {
    if (const auto* persp = std::get_if<PerspectiveProjection>(&p.value)) {
        return {0, persp->fov_y, persp->near, persp->far};
    }
    // std::get throws when the variant holds something else, so a third projection type would need
    // its own branch here.
    const auto& ortho = std::get<OrthographicProjection>(p.value);
    return {1, ortho.height, ortho.near, ortho.far};
}

bool same_camera(const Camera& a, const Camera& b) {
    const Numbers x = numbers_of(a.projection), y = numbers_of(b.projection);
    // The kind has to be compared as well as the numbers: a FOV of 10 and a height of 10 with
    // equal clip planes would otherwise pass as the same projection.
    return x.kind == y.kind && same_field(x.first, y.first) && same_field(x.near, y.near) &&
           same_field(x.far, y.far) && same_field(a.clear_color, b.clear_color) &&
           a.active == b.active;
}

constexpr std::array<Choice<std::uint8_t>, 2> kKinds{{{"Perspective", 0}, {"2D / Ortho", 1}}};

}  // namespace

void camera_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity) {
    edit_working_copy<Camera>(world, entity, same_camera, [&](Camera& copy) {
        // The buttons edit this local, not the projection, so that the old kind is still there to
        // compare with afterwards.
        std::uint8_t kind = copy.projection.is_perspective() ? 0 : 1;
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Type");
            ui.same_line();
            choice_buttons<std::uint8_t>(ui, "camera_type", kKinds, kind);
        });
        // The projection is replaced only when the kind really changed; without the test the
        // numbers would go back to the defaults on each draw. Clicking Perspective on a
        // perspective camera with a FOV of 75 keeps the 75, while going to orthographic and back
        // ends at 50.
        if (kind != (copy.projection.is_perspective() ? 0 : 1)) {
            if (kind == 0) {
                copy.projection.value = PerspectiveProjection{50.0f, 0.05f, 500.0f};
            } else {
                copy.projection.value = OrthographicProjection{10.0f, -100.0f, 100.0f};
            }
        }
        // Looked up after the switch above, so the rows already belong to the new kind in the same
        // frame. A pointer taken earlier would refer to the replaced projection.
        if (auto* persp = std::get_if<PerspectiveProjection>(&copy.projection.value)) {
            ui.horizontal([&](Ui& ui) {
                widgets::field_label(ui, "FOV");
                ui.same_line();
                // A slider pulls a stored value into its range when drawn.
                zuv_ui::NumberField f{.min = 10.0, .max = 120.0, .suffix = "°"};
                f.speed = 0.5;
                f.clamp_stored = true;
                ui.number<float>("camera_fov", persp->fov_y, f);
                ui.mark("camera_fov");
            });
            ui.horizontal([&](Ui& ui) {
                widgets::field_label(ui, "Clip");
                ui.same_line();
                // Both fields in the row, as the Sprite's size fields share it.
                const float w = std::max((ui.available().x - 8.0f) * 0.5f, 30.0f);
                widgets::drag_number(persp->near)
                    .speed(0.01)
                    .range(0.001, 10.0)
                    .prefix("near ")
                    .width(w)
                    .show(ui, "camera_near");
                ui.mark("camera_near");
                ui.same_line();
                widgets::drag_number(persp->far)
                    .speed(1.0)
                    .range(1.0, 100000.0)
                    .prefix("far ")
                    .width(w)
                    .show(ui, "camera_far");
                ui.mark("camera_far");
            });
        } else {
            // Only the height has a row here. The orthographic near and far planes keep what is
            // stored, or the defaults set by a switch.
            auto& ortho = std::get<OrthographicProjection>(copy.projection.value);
            ui.horizontal([&](Ui& ui) {
                widgets::field_label(ui, "Height");
                ui.same_line();
                widgets::drag_number_suffix(
                    widgets::drag_number(ortho.height).speed(0.05).range(0.1, 10000.0), " units")
                    .show(ui, "camera_height");
                ui.mark("camera_height");
            });
        }
        // The colour row works on a plain array, so the colour is copied out and goes back only
        // when the row reports a change.
        std::array<float, 4> clear{copy.clear_color.x, copy.clear_color.y, copy.clear_color.z,
                                   copy.clear_color.w};
        if (widgets::color_row(ui, "Clear", clear)) {
            copy.clear_color = {clear[0], clear[1], clear[2], clear[3]};
        }
        ui.horizontal([&](Ui& ui) {
            ui.skip(66);
            ui.checkbox("Active", copy.active);
            ui.mark("camera_active");
        });
    });
}

void camera_interface_body(Ui& ui, std::string& path, std::span<const std::string> interface_list) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Asset");
        ui.same_line();
        // The box takes what the caption leaves, less 66 points, and never less than 1: 200 free
        // points give 134, and 50 give 1.
        const float width = std::max(1.0f, ui.available().x - 66.0f);
        // A narrow box keeps the file's name, which tells interfaces apart;
        // the whole path is the hover text.
        const std::string closed =
            fit_path(path_or_none(path), zuv_ui::combo_text_room(ui, width),
                     [&](std::string_view text) { return ui.measure(text).x; });
        // The group yields one Response for the whole drop-down, which the hover text below
        // attaches to.
        const zuv_ui::Response box = ui.group([&](Ui& ui) {
            ui.combo("camera_interface_asset", closed, width, [&](Ui& ui) {
                path_choice_list(ui, "camera_interface_asset", interface_list, path);
            });
            ui.mark("combo camera_interface_asset");
        });
        // With no path the box already reads "None", so there is nothing more to show on hover.
        if (!path.empty()) ui.hover_text(box, path);
    });
    // The span below points at this run rather than copying it, so it needs a name and must
    // outlive the call.
    const zuv_ui::TextRun hint{"The interface renders over this camera in Game view.",
                               {.size = 11.0f, .color = widgets::muted_color()}};
    ui.text(std::span(&hint, 1));
    ui.mark("camera_interface_hint");
}

}  // namespace zuv_editor::inspector
