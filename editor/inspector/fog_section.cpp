/*
 * Draws the Fog Emitter section over a working copy of the component, which goes back to the world
 * only when same_fog finds a difference. The body lends the copy to fog_fields for the rows, then
 * adds the Emitting box, the restart button and the cloud count. Whole-number fields pass through
 * a float for their row and are converted back on every draw. A restart is only reported to the
 * caller, which removes the running fog state.
 */
#include "zuv_editor_inspector/fog_section.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "zuv_editor_inspector/particle_section.hpp"
#include "zuv_editor_ui/choice_rows.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_fog/fog.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::fog::FogEmitter;
using zuv_ui::Ui;

// Decides whether the edited copy is written back. Each field that the rows or the Emitting box
// can change has to be compared here; one left out would lose its edits whenever nothing else
// changed.
bool same_fog(const FogEmitter& a, const FogEmitter& b) {
    return a.enabled == b.enabled && same_field(a.rate, b.rate) && a.burst == b.burst &&
           same_field(a.lifetime, b.lifetime) && same_field(a.size, b.size) &&
           same_field(a.size_variation, b.size_variation) &&
           same_field(a.turbulence, b.turbulence) && same_field(a.density, b.density) &&
           a.shadow_samples == b.shadow_samples &&
           same_field(a.shadow_softness, b.shadow_softness) && a.kind == b.kind &&
           same_field(a.drift, b.drift) && same_field(a.color, b.color) && a.texture == b.texture;
}

// NaN is answered with 0 before the conversion. Other values end within 1 to 16: 40 becomes 16,
// and 0.4 becomes 1 whichever way it is rounded.
std::uint32_t samples_from_float(float value) {
    if (std::isnan(value)) return 0;
    return std::clamp<std::uint32_t>(whole_from_float(value), 1, 16);
}

}  // namespace

zuv_ui::Response fog_number_row(Ui& ui, std::string_view caption, std::string_view help,
                                float& value, double speed, std::pair<float, float> range,
                                std::string_view suffix) {
    zuv_ui::Response r;
    ui.horizontal([&](Ui& ui) {
        const zuv_ui::Response label =
            ui.label_in({72, 20}, caption, {.size = 12, .color = widgets::caption_color()});
        ui.hover_text(label, help);
        ui.same_line();
        zuv_ui::NumberField field;
        field.speed = speed;
        field.min = range.first;
        field.max = range.second;
        field.suffix = suffix;
        field.width = std::max(1.0f, ui.available().x);
        // The field's id is made from the caption, so two rows drawn in the same place need
        // different captions.
        r = ui.number<float>(fmt::format("fog_number {}", caption), value, field);
        ui.mark(fmt::format("fog_number {}", caption));
    });
    return r;
}

void fog_fields(Ui& ui, std::span<const std::string> image_list, FogEmitter& emitter) {
    ui.horizontal([&](Ui& ui) { FogInspector::style_row(ui, emitter.kind); });
    fog_number_row(ui, "Rate", "Clouds emitted per second", emitter.rate, 0.25, {0.0f, 1000.0f},
                   " /s");
    // The row edits floats only. Whole numbers in its range of 0 to 1000 are exact in a float, so
    // the round trip does not alter them.
    float burst = static_cast<float>(emitter.burst);
    fog_number_row(ui, "Burst", "Clouds created when the emitter starts", burst, 1.0,
                   {0.0f, 1000.0f});
    emitter.burst = whole_from_float(burst);
    fog_number_row(ui, "Lifetime", "Seconds each cloud remains visible", emitter.lifetime, 0.05,
                   {0.05f, 120.0f}, " s");
    fog_number_row(ui, "Size", "Diameter of each cloud", emitter.size, 0.02, {0.01f, 100.0f});
    fog_number_row(ui, "Variation", "Random size variation", emitter.size_variation, 0.01,
                   {0.0f, 1.0f});
    std::array<float, 3> drift{emitter.drift.x, emitter.drift.y, emitter.drift.z};
    bool drift_changed = false;
    widgets::vector3_row(ui, "Drift", drift, 0.02f, drift_changed);
    // The vector is assigned only on an edit, so drawing the row alone leaves the stored drift as
    // it was.
    if (drift_changed) emitter.drift = {drift[0], drift[1], drift[2]};
    fog_number_row(ui, "Turbulence", "Soft wandering motion", emitter.turbulence, 0.02,
                   {0.0f, 20.0f});
    fog_number_row(ui, "Density", "Opacity of each cloud", emitter.density, 0.01, {0.0f, 4.0f});
    float samples = static_cast<float>(emitter.shadow_samples);
    fog_number_row(ui, "Shadow samples",
                   "More samples give smoother volumetric shadowing but cost more GPU time",
                   samples, 1.0, {1.0f, 16.0f});
    // This runs on each draw, edit or not. A stored 0 therefore becomes 1 as soon as the section
    // is shown, which same_fog sees as a change.
    emitter.shadow_samples = samples_from_float(samples);
    fog_number_row(ui, "Shadow softness", "Depth range used to sample shadowing through each cloud",
                   emitter.shadow_softness, 0.02, {0.0f, 3.0f});
    std::array<float, 4> color{emitter.color.x, emitter.color.y, emitter.color.z, emitter.color.w};
    if (widgets::color_row(ui, "Color", color)) {
        emitter.color = {color[0], color[1], color[2], color[3]};
    }
    texture_row(ui, image_list, "fog_tex", emitter.texture);
}

void fog_emitter_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                      std::span<const std::string> image_list, bool& restart) {
    edit_working_copy<FogEmitter>(world, entity, same_fog, [&](FogEmitter& copy) {
        fog_fields(ui, image_list, copy);
        ui.horizontal([&](Ui& ui) {
            ui.skip(76);
            ui.checkbox("Emitting", copy.enabled);
            ui.mark("fog_emitting");
            ui.same_line();
            const zuv_ui::Response r = ui.button("↻ Restart");
            ui.mark("fog_restart");
            ui.hover_text(r, "Start over with a fresh cloud burst");
            // Assigned on each run of the body, so a frame without a click also clears the flag.
            restart = r.clicked;
        });
        // The count is copied out before drawing. Without a FogState there is no line at all,
        // while a state with no puffs reads "0 visible clouds".
        std::optional<std::size_t> clouds;
        if (const auto state = world.get<zuv_fog::FogState>(entity)) {
            clouds = state->puffs.size();
        }
        if (clouds) {
            ui.horizontal([&](Ui& ui) {
                ui.skip(76);
                ui.label(fmt::format("{} visible clouds", *clouds),
                         {.size = 10.5f, .color = widgets::muted_color()});
                ui.mark("fog_clouds");
            });
        }
    });
}

}  // namespace zuv_editor::inspector
