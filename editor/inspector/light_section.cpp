/*
 * Draws the rows that edit one Light and looks up the display names of its enums. light_body
 * changes a working copy of the component, and same_light decides whether that copy differs from
 * the stored one. The rows run top to bottom and see the copy as the rows above left it, so a
 * newly picked kind or technique shapes what follows in the same pass. light_shadow_block comes
 * last, on the same copy, and calls volume_rows only when the technique in effect is the volume
 * one.
 */
#include "zuv_editor_inspector/light_section.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::Light;
using zuv_gamesys::LightKind;
using zuv_gamesys::LightShadow;
using zuv_gamesys::ShadowDebug;
using zuv_gamesys::ShadowQuality;
using zuv_gamesys::ShadowTechnique;
using zuv_gamesys::shadow::SceneShadowTechnique;
using zuv_ui::Ui;

constexpr std::array<Choice<LightKind>, 3> kKinds{{
    {"Directional", LightKind::Directional},
    {"Point (Orb)", LightKind::Point},
    {"Spot", LightKind::Spot},
}};
constexpr std::array<Choice<ShadowTechnique>, 5> kTechniques{{
    {"Scene default", ShadowTechnique::Inherit},
    {"Disabled", ShadowTechnique::Disabled},
    {"Shadow Mapping", ShadowTechnique::ShadowMap},
    {"Volumetric (stencil volumes)", ShadowTechnique::Volume},
    {"Ray-Traced (Reridav)", ShadowTechnique::RayTraced},
}};
// Indexed by the enumerator's number in scene_technique_name, unlike the Choice tables, which
// carry their values: the texts must stay in the order of SceneShadowTechnique, counted from 0. A
// new enumerator at the end without a text shows as "?", while one put in the middle would shift
// the names after it.
constexpr std::array<std::string_view, 5> kSceneTechniques{
    "Per light (classic)", "Disabled", "Shadow Mapping", "Volumetric (stencil volumes)",
    "Ray-Traced (Reridav)"};
constexpr std::array<Choice<ShadowQuality>, 3> kQualities{{
    {"Low", ShadowQuality::Low},
    {"Medium", ShadowQuality::Medium},
    {"High", ShadowQuality::High},
}};
constexpr std::array<Choice<ShadowDebug>, 10> kDebugViews{{
    {"Off", ShadowDebug::Off},
    {"Shadow volumes", ShadowDebug::Volumes},
    {"Volume wireframe", ShadowDebug::Wireframe},
    {"Silhouette edges", ShadowDebug::Silhouettes},
    {"Light-facing triangles", ShadowDebug::FrontFaces},
    {"Back-facing triangles", ShadowDebug::BackFaces},
    {"Extrusion", ShadowDebug::Extrusion},
    {"Stencil coverage", ShadowDebug::Stencil},
    {"Caster bounds", ShadowDebug::Bounds},
    {"Light influence", ShadowDebug::Influence},
}};

// Searches by value, so the entries of a table may be reordered freely. The label points at a
// string literal and stays valid for the whole run; a value with no entry gives "?" instead of
// failing.
template <typename T, std::size_t N>
std::string_view name_in(const std::array<Choice<T>, N>& choices, T value) {
    for (const Choice<T>& c : choices) {
        if (c.value == value) return c.label;
    }
    return "?";
}

// The shadow part of same_light. If a field were missing here, a row could edit it, yet a change
// to it alone would count as no change and the copy would not be written back. A new LightShadow
// field with a row needs its comparison here.
bool same_shadow(const LightShadow& a, const LightShadow& b) {
    return a.technique == b.technique && same_field(a.intensity, b.intensity) &&
           same_field(a.max_distance, b.max_distance) &&
           same_field(a.extrusion_distance, b.extrusion_distance) && a.quality == b.quality &&
           a.dynamic_updates == b.dynamic_updates && a.static_caching == b.static_caching &&
           a.caster_layers == b.caster_layers && a.receiver_layers == b.receiver_layers &&
           same_field(a.volume_bias, b.volume_bias) && a.debug == b.debug &&
           a.soft.enabled == b.soft.enabled && same_field(a.soft.light_size, b.soft.light_size) &&
           a.soft.samples == b.soft.samples;
}

// True means there is nothing to write back. Covers the fields that the section's rows edit, the
// nested shadow block through same_shadow.
bool same_light(const Light& a, const Light& b) {
    return same_field(a.range, b.range) && same_field(a.cone_angle, b.cone_angle) &&
           a.cast_shadows == b.cast_shadows && a.cast_rays == b.cast_rays &&
           a.cast_volumetric_shadows == b.cast_volumetric_shadows &&
           same_field(a.shadow_bias, b.shadow_bias) &&
           same_field(a.shadow_strength, b.shadow_strength) &&
           same_field(a.volumetric_shadow_strength, b.volumetric_shadow_strength) &&
           same_field(a.intensity, b.intensity) && a.kind == b.kind &&
           same_field(a.color, b.color) && same_shadow(a.shadow, b.shadow);
}

zuv_ui::TextStyle hint(float size) {
    return {.size = size, .color = widgets::muted_color()};
}

// A row: the caption, `width` points wide, then `value`.
template <typename Body>
void row(Ui& ui, std::string_view caption, Body&& value, float width = 62) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, caption, width);
        ui.same_line();
        value(ui);
    });
}
// A row without a caption, lined up with the value column.
template <typename Body>
void indented_row(Ui& ui, Body&& value) {
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        value(ui);
    });
}
// A plain label, then `value`: the label in a cell of a field's height,
// so that it stands on the line of the field beside it, and at least
// `column` wide, so that the value starts where the captioned rows' do.
template <typename Body>
void labelled(Ui& ui, std::string_view label, float column, Body&& value) {
    ui.horizontal([&](Ui& ui) {
        // The width is the larger of the column and the label's own: with a column of 90, a label
        // 60 wide gets 90 and one 170 wide gets 170, pushing its field to the right.
        const float height = std::max(20.0f, ui.context().style().interact_height);
        ui.label_in({std::max(column, ui.measure(label).x), height}, label);
        ui.mark(fmt::format("light_label {}", label));
        ui.same_line();
        value(ui);
    });
}

// The caption column the light's own rows share, the captioned Color and
// Intensity and the plainly labelled rows under them: as wide as the
// longest plain label beside a field, so that every field starts on one
// line. The volumetric strength's label, shown only with volumetric
// shadows, would take half the panel from every field; it keeps its own
// width.
float caption_column(Ui& ui) {
    // Starts at 62, row's default caption width, so the column cannot get narrower than the other
    // captions. "Range" and "Cone" are measured even when the light's kind hides them, which keeps
    // the fields from jumping when the kind changes. With a widest label of 88.3 the result is 89,
    // as ceil rounds up to a whole point.
    float width = 62;
    for (std::string_view label : {"Range", "Cone", "Shadow bias", "Shadow strength"})
        width = std::max(width, ui.measure(label).x);
    return std::ceil(width);
}

void cast_row(Ui& ui, Light& light) {
    ui.checkbox("Cast shadows", light.cast_shadows);
    ui.mark("shadow_block_cast");
}

// The rows for stencil shadow volumes, reached only when the light casts and the technique in
// effect is Volume. The edited values all live in light.shadow; the light itself is needed only
// for its kind, which picks the unit of the soft size.
void volume_rows(Ui& ui, Light& light) {
    LightShadow& s = light.shadow;
    row(ui, "Intensity", [&](Ui& ui) {
        const zuv_ui::Response r = clamped_slider(ui, "shadow_intensity", s.intensity, 0.0f, 1.0f);
        ui.hover_text(r, "How much direct light shadowed pixels lose (ambient is never shadowed)");
    });
    row(ui, "Distance", [&](Ui& ui) {
        const zuv_ui::Response r =
            widgets::drag_number_suffix(
                widgets::drag_number(s.max_distance).speed(0.5).range(0.0, 100000.0), " m")
                .show(ui, "shadow_distance");
        ui.hover_text(r, "Casters farther than this from the camera are skipped (0 = no limit)");
    });
    row(ui, "Extrusion", [&](Ui& ui) {
        const zuv_ui::Response r =
            widgets::drag_number_suffix(
                widgets::drag_number(s.extrusion_distance).speed(0.5).range(0.0, 100000.0), " m")
                .show(ui, "shadow_extrusion");
        ui.hover_text(r,
                      "Volume length; 0 extrudes to infinity (exact). Orthographic cameras always "
                      "use a finite length");
    });
    row(ui, "Quality", [&](Ui& ui) {
        choice_buttons<ShadowQuality>(
            ui, "shadow_quality", kQualities, s.quality,
            "Low/Medium coarsen terrain casters and skip small distant casters");
    });
    row(ui, "Bias", [&](Ui& ui) {
        const zuv_ui::Response r = widgets::drag_number(s.volume_bias)
                                       .speed(0.001)
                                       .range(0.0, 1.0)
                                       .decimals(3)
                                       .show(ui, "shadow_volume_bias");
        ui.mark("shadow_volume_bias");
        ui.hover_text(r,
                      "Pushes volumes away from the light so lit surfaces never shadow themselves");
    });
    indented_row(ui, [&](Ui& ui) {
        const zuv_ui::Response r = ui.checkbox("Dynamic updates", s.dynamic_updates);
        ui.hover_text(r, "Animated, deformed and moving objects cast; off = static geometry only");
    });
    indented_row(ui, [&](Ui& ui) {
        const zuv_ui::Response r = ui.checkbox("Static caching", s.static_caching);
        ui.hover_text(
            r, "Keep unchanged static volumes on the GPU instead of regenerating them each frame");
    });
    row(ui, "Casters",
        [&](Ui& ui) { widgets::layer_row(ui, "light_caster_layers", s.caster_layers); });
    row(ui, "Receivers",
        [&](Ui& ui) { widgets::layer_row(ui, "light_receiver_layers", s.receiver_layers); });
    indented_row(ui, [&](Ui& ui) {
        const zuv_ui::Response r = ui.checkbox("Soft (area light)", s.soft.enabled);
        ui.mark("shadow_soft");
        ui.hover_text(
            r, "Average the volumes of several points on the light: physically based penumbrae");
    });
    // Read after the checkbox above has run, so the size and sample row appears in the same pass
    // as the tick. Unticking only hides it; both values stay in the copy and come back with the
    // next tick.
    if (s.soft.enabled) {
        row(ui, "Size", [&](Ui& ui) {
            // One number with two meanings: an angle in degrees for a directional light, a length
            // in metres for a point or spot light. Changing the light's kind converts nothing, so
            // 2 m becomes 2° as it stands.
            widgets::drag_number_suffix(
                widgets::drag_number(s.soft.light_size).speed(0.01).range(0.0, 20.0).width(80),
                light.kind == LightKind::Directional ? "°" : " m")
                .show(ui, "shadow_soft_size");
            ui.mark("shadow_soft_size");
            ui.same_line();
            ui.label("Samples", {.size = 12.0f, .color = widgets::caption_color()});
            ui.same_line();
            clamped_slider(ui, "shadow_soft_samples", s.soft.samples, 2, 8);
        });
    }
    row(ui, "Debug", [&](Ui& ui) {
        choice_combo<ShadowDebug>(ui, "light_shadow_debug", shadow_debug_name(s.debug), kDebugViews,
                                  s.debug);
    });
}

}  // namespace

std::string_view light_kind_name(LightKind kind) {
    return name_in(kKinds, kind);
}
std::string_view light_technique_name(ShadowTechnique technique) {
    return name_in(kTechniques, technique);
}
std::string_view scene_technique_name(SceneShadowTechnique technique) {
    const auto i = static_cast<std::size_t>(technique);
    return i < kSceneTechniques.size() ? kSceneTechniques[i] : std::string_view("?");
}
std::string_view shadow_debug_name(ShadowDebug debug) {
    return name_in(kDebugViews, debug);
}

// Draws down to the point where the technique allows no more rows, then returns. Example:
// technique Inherit, scene technique Volume and cast_shadows on print the scene's technique, set
// volumes and end in volume_rows; with cast_shadows off the same light gets only the cast row.
// Shadow mapping and ray tracing, chosen by the light or by the scene, add no rows of their own.
void light_shadow_block(Ui& ui, Light& light, const zuv_gamesys::shadow::ShadowSettings& scene) {
    ui.space(4);
    ui.label("SHADOWS", hint(10.5f));
    row(ui, "Technique", [&](Ui& ui) {
        choice_combo<ShadowTechnique>(ui, "light_shadow_technique",
                                      light_technique_name(light.shadow.technique), kTechniques,
                                      light.shadow.technique);
    });
    // Taken after the drop-down, so a technique picked in this pass already chooses the rows
    // below.
    const ShadowTechnique t = light.shadow.technique;
    bool volumes = false;
    switch (t) {
        case ShadowTechnique::Disabled:
            return;
        case ShadowTechnique::ShadowMap:
        case ShadowTechnique::Volume:
        case ShadowTechnique::RayTraced:
            if (!light.cast_shadows) {
                // A tick here changes the copy, but the block still returns; the technique's rows
                // follow in the next pass, when the check above finds cast_shadows set.
                cast_row(ui, light);
                return;
            }
            volumes = t == ShadowTechnique::Volume;
            break;
        case ShadowTechnique::Inherit: {
            ui.label(
                std::string("Scene default: ") + std::string(scene_technique_name(scene.technique)),
                hint(11.0f));
            ui.mark("shadow_scene_default");
            switch (scene.technique) {
                case SceneShadowTechnique::PerLight:
                    return;
                case SceneShadowTechnique::Disabled:
                    // Unlike a light that is itself Disabled, one that follows a disabled scene
                    // keeps its cast switch, whatever the flag's state, so the flag can be set
                    // before the scene's technique changes.
                    cast_row(ui, light);
                    return;
                case SceneShadowTechnique::ShadowMap:
                case SceneShadowTechnique::RayTraced:
                case SceneShadowTechnique::Volume:
                    if (!light.cast_shadows) {
                        cast_row(ui, light);
                        return;
                    }
                    volumes = scene.technique == SceneShadowTechnique::Volume;
                    break;
            }
            break;
        }
    }
    if (volumes) volume_rows(ui, light);
}

// Shows only the fields that go with the kind: Range for point and spot lights, Cone for spot
// lights, the upper cast switch for directional and spot lights. A hidden field is not reset, so a
// spot light's cone survives a change to Point and back. Edits from all the rows, the shadow block
// included, gather in one copy and are judged together by same_light.
void light_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity) {
    edit_working_copy<Light>(world, entity, same_light, [&](Light& copy) {
        choice_combo<LightKind>(ui, "light_kind", light_kind_name(copy.kind), kKinds, copy.kind);
        std::array<float, 4> color{copy.color.x, copy.color.y, copy.color.z, 1.0f};
        // The light has no alpha: a picked transparency is dropped.
        const float column = caption_column(ui);
        // The fourth float starts at 1 in each pass and is not read back. The color is assigned
        // only when the row reports a change.
        if (widgets::color_row(ui, "Color", color, column))
            copy.color = {color[0], color[1], color[2]};
        row(
            ui, "Intensity",
            [&](Ui& ui) { clamped_slider(ui, "light_intensity", copy.intensity, 0.0f, 4.0f); },
            column);
        if (copy.kind != LightKind::Directional) {
            labelled(ui, "Range", column, [&](Ui& ui) {
                widgets::drag_number(copy.range)
                    .speed(0.1)
                    .range(0.1, 1000.0)
                    .show(ui, "light_range");
                ui.mark("light_range");
            });
        }
        if (copy.kind == LightKind::Spot) {
            labelled(ui, "Cone", column, [&](Ui& ui) {
                widgets::drag_number_suffix(
                    widgets::drag_number(copy.cone_angle).speed(1.0).range(1.0, 170.0), "°")
                    .show(ui, "light_cone");
                ui.mark("light_cone");
            });
        }
        if (copy.kind != LightKind::Point) {
            ui.checkbox("Cast shadows", copy.cast_shadows);
            ui.mark("light_cast_shadows");
        }
        ui.hover_text(ui.checkbox("Reridav Shadow", copy.cast_rays),
                      "Use ray-traced direct shadow visibility for this light when supported");
        ui.hover_text(ui.checkbox("Volumetric Shadows", copy.cast_volumetric_shadows),
                      "Shadow global fog and Fog Emitter clouds from this light");
        ui.mark("light_volumetric");
        labelled(ui, "Shadow bias", column, [&](Ui& ui) {
            const zuv_ui::Response r = widgets::drag_number(copy.shadow_bias)
                                           .speed(0.001)
                                           .range(0.001, 0.5)
                                           .decimals(3)
                                           .show(ui, "light_shadow_bias");
            ui.mark("light_shadow_bias");
            ui.hover_text(r, "Offsets the visibility ray origin to prevent surface acne");
        });
        labelled(ui, "Shadow strength", column, [&](Ui& ui) {
            ui.hover_text(
                clamped_slider(ui, "light_shadow_strength", copy.shadow_strength, 0.0f, 4.0f),
                "1 is full shadow; higher values intensify soft or partial occlusion");
        });
        // Follows the checkbox above within the same pass. This label is left out of
        // caption_column, so labelled widens this one cell to the label's own width.
        if (copy.cast_volumetric_shadows) {
            labelled(ui, "Volumetric shadow strength", column, [&](Ui& ui) {
                ui.hover_text(clamped_slider(ui, "light_volumetric_strength",
                                             copy.volumetric_shadow_strength, 0.0f, 8.0f),
                              "1 is full volumetric shadow; higher values deepen partial fog "
                              "occlusion");
            });
        }
        light_shadow_block(ui, copy, zuv_gamesys::active_shadow_settings(world));
    });
}

}  // namespace zuv_editor::inspector
