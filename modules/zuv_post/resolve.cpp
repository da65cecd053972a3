/*
 * Folds an ordered run of volumes into one set of effect values for a camera position.
 * resolve_camera starts from the defaults, asks influence how strongly a volume reaches the
 * position, and passes that factor with the volume's effects to Settings::apply, which moves the
 * running values part of the way towards them. Each step starts from the result of the one before,
 * so a later volume at full influence replaces what earlier ones set in its groups. No state
 * outlives a call.
 */
#include "zuv_post/resolve.hpp"

#include <algorithm>
#include <cmath>

namespace zuv_post::resolve {

using zuv_gamesys::post::Override;

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Linear blend that does not clamp t, so callers must pass 0 to 1. Saturation 1 towards 0.5 at t
// 0.5 gives 0.75.
float toward(float value, float target, float t) {
    return value + (target - value) * t;
}

}  // namespace

std::uint32_t ao_sample_count(AoQuality quality) {
    switch (quality) {
        case AoQuality::Low:
            return 8;
        case AoQuality::Medium:
            return 16;
        case AoQuality::High:
            return 32;
    }
    // Reached when the value matches no enumerator; it then counts as Medium.
    return 16;
}

void Settings::apply(const PostEffects& fx, float t) {
    // std::min returns its first argument when the comparison is false, so a NaN stays NaN here
    // and is stopped by the negated test below. A plain t <= 0 would let it through into the
    // blended values.
    t = std::min(t, 1.0f);
    if (!(t > 0.0f)) return;
    const bool half = t >= 0.5f;

    switch (fx.color.mode) {
        case Override::Inherit:
            break;
        case Override::On:
            saturation = toward(saturation, fx.color.saturation, t);
            contrast = toward(contrast, fx.color.contrast, t);
            temperature = toward(temperature, fx.color.temperature, t);
            break;
        case Override::Off:
            saturation = toward(saturation, 1.0f, t);
            contrast = toward(contrast, 1.0f, t);
            temperature = toward(temperature, 0.0f, t);
            break;
    }

    switch (fx.exposure.mode) {
        case Override::Inherit:
            break;
        case Override::On:
            ev = toward(ev, fx.exposure.ev, t);
            if (half) tonemap = fx.exposure.tonemap;
            break;
        case Override::Off:
            ev = toward(ev, 0.0f, t);
            if (half) tonemap = Tonemap::None;
            break;
    }

    switch (fx.glow.mode) {
        case Override::Inherit:
            break;
        case Override::On:
            glow_threshold = toward(glow_threshold, fx.glow.threshold, t);
            glow_intensity = toward(glow_intensity, fx.glow.intensity, t);
            glow_radius = toward(glow_radius, fx.glow.radius, t);
            break;
        // Zero intensity is enough to silence the glow. Threshold and radius stay, so a later
        // volume that turns it on blends from them.
        case Override::Off:
            glow_intensity = toward(glow_intensity, 0.0f, t);
            break;
    }

    switch (fx.focus.mode) {
        case Override::Inherit:
            break;
        case Override::On:
            focus_distance = toward(focus_distance, fx.focus.distance, t);
            focus_range = toward(focus_range, fx.focus.range, t);
            focus_strength = toward(focus_strength, fx.focus.strength, t);
            break;
        case Override::Off:
            focus_strength = toward(focus_strength, 0.0f, t);
            break;
    }

    switch (fx.ambient.mode) {
        case Override::Inherit:
            break;
        case Override::On:
            ambient_radius = toward(ambient_radius, fx.ambient.radius, t);
            ambient_strength = toward(ambient_strength, fx.ambient.strength, t);
            if (half) ambient_quality = fx.ambient.quality;
            break;
        case Override::Off:
            ambient_strength = toward(ambient_strength, 0.0f, t);
            break;
    }

    switch (fx.image.mode) {
        case Override::Inherit:
            break;
        case Override::On:
            // The flag becomes 0 or 1 so that it can fade: from 0 towards a set flag at t 0.25
            // gives 0.25.
            fxaa = toward(fxaa, fx.image.fxaa ? 1.0f : 0.0f, t);
            sharpen = toward(sharpen, fx.image.sharpen, t);
            break;
        case Override::Off:
            fxaa = toward(fxaa, 0.0f, t);
            sharpen = toward(sharpen, 0.0f, t);
            break;
    }

    switch (fx.fog.mode) {
        case Override::Inherit:
            break;
        case Override::On:
            fog_density = toward(fog_density, fx.fog.density, t);
            fog_tint.x = toward(fog_tint.x, fx.fog.tint.x, t);
            fog_tint.y = toward(fog_tint.y, fx.fog.tint.y, t);
            fog_tint.z = toward(fog_tint.z, fx.fog.tint.z, t);
            fog_scattering = toward(fog_scattering, fx.fog.scattering, t);
            // The target is limited, not the result. With t within 0 to 1, a start value inside
            // the range therefore stays inside it.
            fog_max_distance = toward(fog_max_distance, std::max(fx.fog.max_distance, 0.0f), t);
            fog_shadow_samples =
                toward(fog_shadow_samples, static_cast<float>(fx.fog.shadow_samples), t);
            fog_shadow_strength =
                toward(fog_shadow_strength, std::clamp(fx.fog.shadow_strength, 0.0f, 8.0f), t);
            fog_shadow_density =
                toward(fog_shadow_density, std::clamp(fx.fog.shadow_density, 0.0f, 8.0f), t);
            break;
        case Override::Off:
            fog_density = toward(fog_density, 0.0f, t);
            fog_scattering = toward(fog_scattering, 0.0f, t);
            break;
    }
}

float influence(const VolumeEntry& entry, Vec3 p) {
    const PostVolume& v = entry.volume;
    const float w = clamp01(v.weight);
    if (v.shape == VolumeShape::Global) return w;

    const Mat4& m = entry.frame.to_local;
    // The first index of at is the column, so column 3 holds the translation.
    const Vec3 q{m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0),
                 m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1),
                 m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2)};
    float d = 0.0f;
    if (v.shape == VolumeShape::Box) {
        const Vec3 h = entry.frame.half;
        // An axis on which the point lies within the box adds 0, so the length is the distance to
        // the nearest face, edge or corner. Half extents of 1 and q of (4, 5, 0) give (3, 4, 0), a
        // distance of 5.
        const Vec3 outside{std::max(std::fabs(q.x) - h.x, 0.0f),
                           std::max(std::fabs(q.y) - h.y, 0.0f),
                           std::max(std::fabs(q.z) - h.z, 0.0f)};
        d = zuv_base::length(outside);
    } else {
        d = std::max(zuv_base::length(q) - entry.frame.radius, 0.0f);
    }
    // Must come before the blend distance test: a hard-edged volume still gives its full weight
    // inside, and the division below never sees a zero divisor.
    if (d <= 0.0f) return w;
    if (v.blend_distance <= 0.0f) return 0.0f;
    const float s = clamp01(1.0f - d / v.blend_distance);
    // At distance 1 with blend distance 4, s is 0.75 and the weight is scaled by 0.5625 * 1.5,
    // about 0.84.
    return w * s * s * (3.0f - 2.0f * s);
}

Settings resolve_camera(std::span<const VolumeEntry> camera_volumes, Vec3 position) {
    Settings settings;
    for (const VolumeEntry& volume : camera_volumes) {
        // Two volumes that pull saturation to 0 with influence 0.5 take it from 1 to 0.5 and then
        // to 0.25.
        settings.apply(volume.volume.effects, influence(volume, position));
    }
    return settings;
}

}  // namespace zuv_post::resolve
