/*
 * Draws the rows of two shadow panels: what one object casts and receives, and the scene-wide
 * technique and budgets. Both bodies edit the copy their caller passes in and store nothing in the
 * world themselves. Captioned lines go through row(), and budget_megabytes() turns the stored
 * vertex count into the megabytes on the budget slider, which the settings body turns back into
 * vertices when the slider reports a change.
 */
#include "zuv_editor_inspector/shadow_sections.hpp"

#include <array>
#include <cmath>

#include "zuv_editor_inspector/light_section.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/model.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::shadow::SceneShadowTechnique;
using zuv_ui::Ui;

// The choices the combo offers. The text for the current value comes from scene_technique_name()
// instead, so a new technique needs an entry here as well as a name there.
constexpr std::array<Choice<SceneShadowTechnique>, 5> kSceneTechniques{{
    {"Per light (classic)", SceneShadowTechnique::PerLight},
    {"Disabled", SceneShadowTechnique::Disabled},
    {"Shadow Mapping", SceneShadowTechnique::ShadowMap},
    {"Volumetric (stencil volumes)", SceneShadowTechnique::Volume},
    {"Ray-Traced (Reridav)", SceneShadowTechnique::RayTraced},
}};

template <typename Body>
void row(Ui& ui, std::string_view caption, Body&& value) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, caption);
        ui.same_line();
        value(ui);
    });
}

}  // namespace

void shadow_caster_body(Ui& ui, zuv_gamesys::shadow::ShadowCaster& copy,
                        const zuv_ecs::World& world, zuv_ecs::Entity entity) {
    row(ui, "Cast", [&](Ui& ui) {
        ui.hover_text(ui.checkbox("##cast", copy.cast),
                      "Blocks light from lights whose caster layers include this object's layers");
        ui.mark("shadow_caster_cast");
        ui.same_line();
        ui.skip(12);
        ui.label("Receive", {.size = 12.0f, .color = widgets::caption_color()});
        ui.same_line();
        ui.hover_text(ui.checkbox("##receive", copy.receive),
                      "Darkened where volume-shadowed lights are blocked");
        ui.mark("shadow_caster_receive");
    });
    row(ui, "Layers", [&](Ui& ui) { widgets::layer_row(ui, "object_layers", copy.layers); });
    // An entity without a Model keeps 1.0 and gets no note. A colour alpha of 0.5 shows it, while
    // 0.9995 still counts as opaque.
    float alpha = 1.0f;
    if (const auto model = world.get<zuv_gamesys::Model>(entity)) alpha = model->color.w;
    // Not a number compares false: no note for it.
    if (alpha < 0.999f) {
        ui.label("Transparent: casts no shadow volumes (other techniques still apply).",
                 {.size = 11.0f, .color = widgets::muted_color()});
        ui.mark("shadow_caster_transparent");
    }
}

// With 16 bytes to a vertex, 98304 vertices are 1572864 bytes; 0x1p-20f divides by 1048576, which
// gives 1.5 and rounds to 2.
std::int64_t budget_megabytes(std::uint32_t vertex_budget) {
    const float bytes = static_cast<float>(vertex_budget) * 16.0f;
    return static_cast<std::int64_t>(std::round(bytes * 0x1p-20f));
}

void shadow_settings_body(Ui& ui, zuv_gamesys::shadow::ShadowSettings& copy) {
    row(ui, "Technique", [&](Ui& ui) {
        choice_combo<SceneShadowTechnique>(ui, "scene_shadow_technique",
                                           scene_technique_name(copy.technique), kSceneTechniques,
                                           copy.technique);
    });
    ui.label("Lights set to \"Scene default\" use this technique.",
             {.size = 11.0f, .color = widgets::muted_color()});
    row(ui, "Lights", [&](Ui& ui) {
        ui.hover_text(clamped_slider(ui, "shadow_lights", copy.max_volume_lights, 1, 4),
                      "Lights per view that may use shadow volumes (one shadow-mask channel each)");
    });
    row(ui, "Budget MB", [&](Ui& ui) {
        const std::int64_t shown = budget_megabytes(copy.vertex_budget);
        std::uint32_t mb = static_cast<std::uint32_t>(std::clamp<std::int64_t>(shown, 0, 1 << 20));
        const zuv_ui::Response r = clamped_slider(ui, "shadow_budget", mb, 4, 512, " MB");
        ui.hover_text(r, "GPU memory for generated volume geometry");
        // One megabyte holds 1048576 / 16 = 65536 vertices, and the slider's top of 512 gives
        // 33554432, well inside 32 bits. Storing without a change would turn a budget of 98304,
        // shown as 2, into 131072.
        if (r.changed) copy.vertex_budget = mb * 65536u;
    });
    row(ui, "Casters", [&](Ui& ui) {
        const zuv_ui::Response r = widgets::drag_number(copy.caster_budget)
                                       .speed(0.25)
                                       .range(1, 100000)
                                       .show(ui, "shadow_casters");
        ui.mark("shadow_casters");
        ui.hover_text(r, "Casters per light and view, nearest first");
    });
}

}  // namespace zuv_editor::inspector
