/*
 * Draws the inspector rows for an entity's ParticleEmitter and turns dragged floats back into its
 * stored fields. particle_emitter_body gives edit_working_copy a drawing callback and
 * same_emitter: the callback edits a copy through particle_emitter_section, and same_emitter tells
 * whether that copy really differs. The live count comes from the entity's ParticleState and is
 * only displayed.
 */
#include "zuv_editor_inspector/particle_section.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_particles/particles.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::particles::ParticleEmitter;
using zuv_ui::Ui;

// Covers the fields that the rows and the Emitting switch edit. A field added to the rows must be
// added here too, or an edit to it alone compares as no change.
bool same_emitter(const ParticleEmitter& a, const ParticleEmitter& b) {
    return a.enabled == b.enabled && same_field(a.rate, b.rate) && a.burst == b.burst &&
           same_field(a.lifetime, b.lifetime) && same_field(a.speed, b.speed) &&
           same_field(a.spread_degrees, b.spread_degrees) && same_field(a.size, b.size) &&
           same_field(a.direction, b.direction) && same_field(a.gravity, b.gravity) &&
           same_field(a.color, b.color) && a.texture == b.texture;
}

// The row widget edits three floats in an array, so the vector is copied in, and copied back only
// when the widget reports a change.
void vector_row(Ui& ui, std::string_view caption, zuv_base::Vec3& value, float speed) {
    std::array<float, 3> v{value.x, value.y, value.z};
    bool changed = false;
    widgets::vector3_row(ui, caption, v, speed, changed);
    if (changed) value = {v[0], v[1], v[2]};
}

}  // namespace

std::uint32_t whole_from_float(float value) {
    // Written as a negated test because comparisons with not-a-number are false, so that input
    // also returns 0 here.
    if (!(value > 0.0f)) return 0;
    // Done in double because a float can't hold 4294967295 exactly. 2.5 gives 3, 0.4 gives 0, and
    // 5e9 meets the top test and gives 4294967295 without reaching the cast, which would be
    // undefined for it.
    const double rounded = std::round(static_cast<double>(value));
    constexpr double top = std::numeric_limits<std::uint32_t>::max();
    return rounded >= top ? std::numeric_limits<std::uint32_t>::max()
                          : static_cast<std::uint32_t>(rounded);
}

std::string live_particles_text(std::size_t count) {
    return fmt::format("{} live (at most {})", count, zuv_particles::kMaxParticlesPerEmitter);
}

void particle_emitter_section(Ui& ui, std::span<const std::string> image_list,
                              ParticleEmitter& emitter) {
    const auto number = [&](std::string_view caption, std::string_view help, float& value,
                            double speed, std::pair<float, float> range,
                            std::string_view suffix = {}) {
        ui.horizontal(
            [&](Ui& ui) { widgets::number_row(ui, caption, help, value, speed, suffix, range); });
    };
    number("Rate", "Particles per second (0 = none)", emitter.rate, 0.5, {0.0f, 10000.0f}, " /s");
    // The row edits a float but the field is a whole number, so a local carries it through. Whole
    // numbers up to 10000 are exact in a float, so an untouched burst within the range comes back
    // the same.
    float burst = static_cast<float>(emitter.burst);
    number("Burst", "Particles at once when it starts", burst, 1.0, {0.0f, 10000.0f});
    emitter.burst = whole_from_float(burst);
    number("Lifetime", "Seconds each particle lives (it fades out)", emitter.lifetime, 0.02,
           {0.01f, 60.0f}, " s");
    number("Speed", "Launch speed", emitter.speed, 0.05, {0.0f, 1000.0f});
    vector_row(ui, "Direction", emitter.direction, 0.02f);
    number("Spread", "Cone around the direction (0 = a line, 180 = all around)",
           emitter.spread_degrees, 0.5, {0.0f, 180.0f}, "°");
    vector_row(ui, "Gravity", emitter.gravity, 0.05f);
    number("Size", "Width of a particle", emitter.size, 0.005, {0.0f, 100.0f});
    std::array<float, 4> color{emitter.color.x, emitter.color.y, emitter.color.z, emitter.color.w};
    if (widgets::color_row(ui, "Color", color)) {
        emitter.color = {color[0], color[1], color[2], color[3]};
    }
    texture_row(ui, image_list, "particle_tex", emitter.texture);
}

void particle_emitter_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                           std::span<const std::string> image_list, bool& restart) {
    edit_working_copy<ParticleEmitter>(world, entity, same_emitter, [&](ParticleEmitter& copy) {
        particle_emitter_section(ui, image_list, copy);
        ui.horizontal([&](Ui& ui) {
            ui.skip(66);
            ui.checkbox("Emitting", copy.enabled);
            ui.mark("particles_emitting");
            ui.same_line();
            const zuv_ui::Response r = ui.button("↻ Restart");
            ui.mark("particles_restart");
            ui.hover_text(r, "Start over with a fresh burst");
            // Assigned whether or not the button was clicked, so a true left from an earlier frame
            // is cleared here.
            restart = r.clicked;
        });
        // Stays empty when the entity has no ParticleState, which hides the row. A state without
        // particles still shows "0 live".
        std::optional<std::size_t> live;
        if (const auto state = world.get<zuv_particles::ParticleState>(entity)) {
            live = state->particles.size();
        }
        if (live) {
            ui.horizontal([&](Ui& ui) {
                ui.skip(66);
                ui.label(live_particles_text(*live),
                         {.size = 10.5f, .color = widgets::muted_color()});
                ui.mark("particles_live");
            });
        }
    });
}

}  // namespace zuv_editor::inspector
