/*
 * Draws the rows for a post-processing volume: first the volume's own settings, then its effect
 * groups. post_volume_body runs post_volume_rows on a working copy, and same_volume decides
 * whether the result is a real change. Each group goes through effect_group, which settles the
 * group's mode before its value rows are drawn. The helpers build their mark names from the group
 * key and the caption, so renaming a caption also renames its mark.
 */
#include "zuv_editor_inspector/post_section.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "zuv_editor_inspector/particle_section.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"

namespace zuv_editor::inspector {
namespace {

namespace post = zuv_gamesys::post;
using zuv_ui::Ui;

// Compares the volume's settings and then its effect groups, floats through same_field and modes,
// choices and counts exactly. Values of a group that isn't On are compared as well. A new effect
// field needs a term here, or an edit to it alone passes for no change.
bool same_volume(const post::PostVolume& a, const post::PostVolume& b) {
    const post::PostEffects& x = a.effects;
    const post::PostEffects& y = b.effects;
    const bool color = x.color.mode == y.color.mode &&
                       same_field(x.color.saturation, y.color.saturation) &&
                       same_field(x.color.contrast, y.color.contrast) &&
                       same_field(x.color.temperature, y.color.temperature);
    const bool exposure = x.exposure.mode == y.exposure.mode &&
                          same_field(x.exposure.ev, y.exposure.ev) &&
                          x.exposure.tonemap == y.exposure.tonemap;
    const bool glow =
        x.glow.mode == y.glow.mode && same_field(x.glow.threshold, y.glow.threshold) &&
        same_field(x.glow.intensity, y.glow.intensity) && same_field(x.glow.radius, y.glow.radius);
    const bool focus =
        x.focus.mode == y.focus.mode && same_field(x.focus.distance, y.focus.distance) &&
        same_field(x.focus.range, y.focus.range) && same_field(x.focus.strength, y.focus.strength);
    const bool ambient = x.ambient.mode == y.ambient.mode &&
                         same_field(x.ambient.radius, y.ambient.radius) &&
                         same_field(x.ambient.strength, y.ambient.strength) &&
                         x.ambient.quality == y.ambient.quality;
    const bool image = x.image.mode == y.image.mode && x.image.fxaa == y.image.fxaa &&
                       same_field(x.image.sharpen, y.image.sharpen);
    const bool fog = x.fog.mode == y.fog.mode && same_field(x.fog.density, y.fog.density) &&
                     same_field(x.fog.tint, y.fog.tint) &&
                     same_field(x.fog.scattering, y.fog.scattering) &&
                     same_field(x.fog.max_distance, y.fog.max_distance) &&
                     x.fog.shadow_samples == y.fog.shadow_samples &&
                     same_field(x.fog.shadow_strength, y.fog.shadow_strength) &&
                     same_field(x.fog.shadow_density, y.fog.shadow_density);
    return a.shape == b.shape && a.affect == b.affect && a.priority == b.priority &&
           same_field(a.blend_distance, b.blend_distance) && same_field(a.weight, b.weight) &&
           color && exposure && glow && focus && ambient && image && fog;
}

// One effect group: its override row, then its rows while it is On. The
// group's widgets live under its key, so that the Radius of Glow and the
// Radius of Ambient stay apart.
template <typename Group, typename Rows>
void effect_group(Ui& ui, std::string_view key, std::string_view title, Group& group, Rows&& rows) {
    // The override widget works on a plain number, so the mode is cast to it and back. This relies
    // on the widget using the same numbering as post::Override.
    auto mode = static_cast<std::uint8_t>(group.mode);
    const bool on = widgets::effect_override_row(ui, key, title, mode);
    // Stored before the early return, so that switching a group away from On is kept too. The
    // group's values are not touched then, and show again as they were when it is next On.
    group.mode = static_cast<post::Override>(mode);
    if (!on) return;
    ui.with_id(key, [&](Ui& ui) { rows(ui); });
}

// The mark joins the group key and the caption: Radius becomes "fx glow Radius" in one group and
// "fx ambient Radius" in another.
void slider(Ui& ui, std::string_view key, std::string_view caption, float& value, float min,
            float max) {
    widgets::slider_row(ui, caption, value, min, max);
    ui.mark(fmt::format("fx {} {}", key, caption));
}

// A 14-point gap, the caption as the slider rows draw theirs, then one
// selectable per choice.
template <typename T, std::size_t N>
void choice_row(Ui& ui, std::string_view key, std::string_view caption,
                const std::array<Choice<T>, N>& choices, T& value) {
    ui.horizontal([&](Ui& ui) {
        ui.skip(14);
        ui.label_in({62, 20}, caption, {.size = 11.5f, .color = widgets::caption_color()});
        ui.same_line();
        // The prefix follows the same pattern as the slider marks, for example "fx exposure Tone
        // map".
        choice_buttons<T>(ui, fmt::format("fx {} {}", key, caption), choices, value);
    });
}

// The labels also serve as the source of the shape marks, so changing one changes the mark built
// from it in post_volume_rows.
constexpr std::array<Choice<post::VolumeShape>, 3> kShapes{{{"Box", post::VolumeShape::Box},
                                                            {"Sphere", post::VolumeShape::Sphere},
                                                            {"Global", post::VolumeShape::Global}}};
constexpr std::array<Choice<post::Tonemap>, 2> kTonemaps{
    {{"Filmic", post::Tonemap::Filmic}, {"None", post::Tonemap::None}}};
constexpr std::array<Choice<post::AoQuality>, 3> kQualities{{{"Low", post::AoQuality::Low},
                                                             {"Medium", post::AoQuality::Medium},
                                                             {"High", post::AoQuality::High}}};

}  // namespace

// The order of the rows matters: the shape is chosen first, because later rows depend on it. Each
// edit goes straight into `volume`, so a caller that wants to detect changes must pass a copy.
void post_volume_rows(Ui& ui, post::PostVolume& volume) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Shape");
        for (const Choice<post::VolumeShape>& shape : kShapes) {
            ui.same_line();
            const bool clicked = ui.selectable(shape.label, volume.shape == shape.value).clicked;
            // Builds the mark from the lower-cased label, so Sphere gives "volume_shape_sphere".
            std::string name = "volume_shape_";
            for (const char c : shape.label) name += static_cast<char>(std::tolower(c));
            ui.mark(name);
            // Applied after the entry is drawn, so the highlight moves on the next draw, while the
            // rows below already follow the new shape.
            if (clicked) volume.shape = shape.value;
        }
    });
    // Read after the shape row on purpose: a click on Global hides the Affect and Blend controls
    // in the same pass.
    const bool global = volume.shape == post::VolumeShape::Global;
    // A global volume has no inside, so the choice is hidden. The stored value is left alone and
    // returns when the shape is changed back.
    if (!global) {
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Affect");
            ui.same_line();
            const zuv_ui::Response camera =
                ui.selectable("Camera inside", volume.affect == post::VolumeAffect::Camera);
            ui.mark("volume_affect_camera");
            ui.hover_text(camera, "The whole picture changes while the camera is inside or near");
            if (camera.clicked) volume.affect = post::VolumeAffect::Camera;
            ui.same_line();
            const zuv_ui::Response objects =
                ui.selectable("Objects inside", volume.affect == post::VolumeAffect::Objects);
            ui.mark("volume_affect_objects");
            ui.hover_text(objects, "Only what's inside the volume changes, seen from anywhere");
            if (objects.clicked) volume.affect = post::VolumeAffect::Objects;
        });
    }
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Priority");
        ui.same_line();
        const zuv_ui::Response priority = widgets::drag_number(volume.priority)
                                              .speed(0.25)
                                              .range(-1000.0, 1000.0)
                                              .show(ui, "volume_priority");
        ui.mark("volume_priority");
        ui.hover_text(priority, "Higher wins where volumes overlap");
        // Leaves only this row's callback, not the function. A global volume skips Blend, since it
        // has no edge to fade from, but still gets Weight and the effect groups.
        if (global) return;
        ui.same_line();
        ui.label("Blend", {.size = 12.0f, .color = widgets::caption_color()});
        ui.same_line();
        const zuv_ui::Response blend =
            widgets::drag_number_suffix(
                widgets::drag_number(volume.blend_distance).speed(0.05).range(0.0, 1000.0), " m")
                .show(ui, "volume_blend");
        ui.mark("volume_blend");
        ui.hover_text(blend, "World units outside the shape over which it fades in");
    });
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Weight");
        ui.same_line();
        ui.slider("volume_weight", volume.weight, 0.0f, 1.0f);
        ui.mark("volume_weight");
    });
    // The note and its mark switch together on the same flag, so the mark tells which of the two
    // texts is showing.
    ui.label(global ? "Applies everywhere: scene-wide defaults that local volumes build on."
                    : "Size, position and rotation come from the Transform. Invisible in the game.",
             {.size = 11.0f, .color = widgets::muted_color()});
    ui.mark(global ? "volume_note_global" : "volume_note_local");
    ui.space(4);

    // A reference into the volume, not a copy: the group callbacks below write through it. They
    // run inside effect_group before it returns, so capturing locals by reference is fine.
    post::PostEffects& fx = volume.effects;
    effect_group(ui, "color", "Color", fx.color, [&](Ui& ui) {
        slider(ui, "color", "Saturation", fx.color.saturation, 0.0f, 2.0f);
        slider(ui, "color", "Contrast", fx.color.contrast, 0.5f, 1.5f);
        slider(ui, "color", "Temperature", fx.color.temperature, -1.0f, 1.0f);
    });
    effect_group(ui, "exposure", "Exposure", fx.exposure, [&](Ui& ui) {
        slider(ui, "exposure", "EV", fx.exposure.ev, -5.0f, 5.0f);
        choice_row(ui, "exposure", "Tone map", kTonemaps, fx.exposure.tonemap);
    });
    effect_group(ui, "glow", "Glow", fx.glow, [&](Ui& ui) {
        slider(ui, "glow", "Threshold", fx.glow.threshold, 0.0f, 4.0f);
        slider(ui, "glow", "Intensity", fx.glow.intensity, 0.0f, 4.0f);
        slider(ui, "glow", "Radius", fx.glow.radius, 0.0f, 1.0f);
    });
    effect_group(ui, "focus", "Focus", fx.focus, [&](Ui& ui) {
        slider(ui, "focus", "Distance", fx.focus.distance, 0.1f, 200.0f);
        slider(ui, "focus", "Range", fx.focus.range, 0.1f, 50.0f);
        slider(ui, "focus", "Strength", fx.focus.strength, 0.0f, 1.0f);
    });
    effect_group(ui, "ambient", "Ambient", fx.ambient, [&](Ui& ui) {
        slider(ui, "ambient", "Radius", fx.ambient.radius, 0.05f, 5.0f);
        slider(ui, "ambient", "Strength", fx.ambient.strength, 0.0f, 4.0f);
        choice_row(ui, "ambient", "Quality", kQualities, fx.ambient.quality);
    });
    effect_group(ui, "image", "Image", fx.image, [&](Ui& ui) {
        // A checkbox has no slider row to lean on, so the indent and the mark are written out
        // here. The mark keeps the "fx", key, caption form that slider produces.
        ui.horizontal([&](Ui& ui) {
            ui.skip(80);
            const zuv_ui::Response r = ui.checkbox("FXAA", fx.image.fxaa);
            ui.mark("fx image FXAA");
            ui.hover_text(r, "Smooths jagged edges (MSAA stays on)");
        });
        slider(ui, "image", "Sharpen", fx.image.sharpen, 0.0f, 1.0f);
    });
    effect_group(ui, "fog", "Fog", fx.fog, [&](Ui& ui) {
        slider(ui, "fog", "Density", fx.fog.density, 0.0f, 4.0f);
        // The colour widget takes four floats but the tint has three. Alpha is fixed at 1 for the
        // widget and dropped when the result is written back.
        std::array<float, 4> tint{fx.fog.tint.x, fx.fog.tint.y, fx.fog.tint.z, 1.0f};
        if (widgets::color_row(ui, "Tint", tint)) fx.fog.tint = {tint[0], tint[1], tint[2]};
        slider(ui, "fog", "Scattering", fx.fog.scattering, 0.0f, 2.0f);
        slider(ui, "fog", "Max distance", fx.fog.max_distance, 1.0f, 1000.0f);
        float samples = static_cast<float>(fx.fog.shadow_samples);
        slider(ui, "fog", "Shadow samples", samples, 1.0f, 32.0f);
        // Rounds first, then clamps: a slider at 7.6 stores 8, and a stored 0 becomes 1. The
        // assignment happens even without a drag, and since same_volume compares the count
        // exactly, pulling an out-of-range value in counts as a change.
        fx.fog.shadow_samples = std::clamp<std::uint32_t>(whole_from_float(samples), 1, 32);
        slider(ui, "fog", "Shadow strength", fx.fog.shadow_strength, 0.0f, 8.0f);
        slider(ui, "fog", "Shadow density", fx.fog.shadow_density, 0.0f, 8.0f);
    });
}

// The entity's component isn't edited directly; the rows see only the working copy, which
// same_volume then compares.
void post_volume_body(Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity) {
    edit_working_copy<post::PostVolume>(
        world, entity, same_volume, [&](post::PostVolume& copy) { post_volume_rows(ui, copy); });
}

}  // namespace zuv_editor::inspector
