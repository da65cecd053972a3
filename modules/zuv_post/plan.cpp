/*
 * Decides whether a view needs post-processing and, if so, gathers what the renderer needs for it.
 * Volumes are split into those blended on the CPU into one set of camera settings and those passed
 * on for evaluation per pixel. Both kinds are packed into the same vector layout, so the uniform
 * record holds one base set and an array of object sets. The group flags taken from the object
 * volumes feed both the early exit and the pass list.
 */
#include "zuv_post/plan.hpp"

#include <algorithm>
#include <cmath>

namespace zuv_post {

using zuv_gamesys::post::Override;
using zuv_gamesys::post::PostEffects;
using zuv_gamesys::post::Tonemap;
using zuv_gamesys::post::VolumeAffect;

namespace {

// Equals the threshold above which the pass list runs a group. If this one were larger, a weak
// effect that has a pass could be dropped with the whole plan.
constexpr float kNeutral = 0.001f;

// The enum's numeric values reach the shader as they are, so renumbering the modes changes what it
// sees.
float mode_value(Override mode) {
    return static_cast<float>(static_cast<std::uint8_t>(mode));
}

float flag(bool on) {
    return on ? 1.0f : 0.0f;
}

// Nothing on screen would differ from drawing without post-processing.
bool neutral(const resolve::Settings& s, std::uint32_t flags) {
    // Saturation and contrast rest at 1, the other amounts at 0. A NaN fails these comparisons and
    // so counts as not neutral, which keeps the plan.
    return std::fabs(s.saturation - 1.0f) <= kNeutral && std::fabs(s.contrast - 1.0f) <= kNeutral &&
           std::fabs(s.temperature) <= kNeutral && std::fabs(s.ev) <= kNeutral &&
           s.ambient_strength <= kNeutral && s.fxaa <= kNeutral && s.sharpen <= kNeutral &&
           s.fog_density <= kNeutral && flags == 0 && s.tonemap == Tonemap::None &&
           s.glow_intensity <= kNeutral && s.focus_strength <= kNeutral;
}

}  // namespace

// Has to fill the same slots as `effects_params`, because base and object sets share one layout.
// Here fxaa is already a number, while a volume stores it as a switch.
Params settings_params(const resolve::Settings& s) {
    Params p;
    p.color = {s.saturation, s.contrast, s.temperature, 0.0f};
    p.exposure = {s.ev, flag(s.tonemap == Tonemap::Filmic), 0.0f, 0.0f};
    p.glow = {s.glow_threshold, s.glow_intensity, s.glow_radius, 0.0f};
    p.focus = {s.focus_distance, s.focus_range, s.focus_strength, 0.0f};
    // The quality setting is turned into its sample count here, so the record carries a number of
    // samples and not a quality level.
    p.ambient = {s.ambient_radius, s.ambient_strength,
                 static_cast<float>(resolve::ao_sample_count(s.ambient_quality)), 0.0f};
    p.image = {s.fxaa, s.sharpen, 0.0f, 0.0f};
    p.fog = {s.fog_density, s.fog_tint.x, s.fog_tint.y, s.fog_tint.z};
    p.fog_extra = {s.fog_scattering, s.fog_max_distance, s.fog_shadow_samples,
                   s.fog_shadow_strength};
    return p;
}

// Packs the volume's values as stored, without weight, blend distance or modes. Those travel
// beside them in `VolumeParams`.
Params effects_params(const PostEffects& e) {
    Params p;
    p.color = {e.color.saturation, e.color.contrast, e.color.temperature, 0.0f};
    p.exposure = {e.exposure.ev, flag(e.exposure.tonemap == Tonemap::Filmic), 0.0f, 0.0f};
    p.glow = {e.glow.threshold, e.glow.intensity, e.glow.radius, 0.0f};
    p.focus = {e.focus.distance, e.focus.range, e.focus.strength, 0.0f};
    p.ambient = {e.ambient.radius, e.ambient.strength,
                 static_cast<float>(resolve::ao_sample_count(e.ambient.quality)), 0.0f};
    p.image = {flag(e.image.fxaa), e.image.sharpen, 0.0f, 0.0f};
    p.fog = {e.fog.density, e.fog.tint.x, e.fog.tint.y, e.fog.tint.z};
    p.fog_extra = {e.fog.scattering, e.fog.max_distance, static_cast<float>(e.fog.shadow_samples),
                   e.fog.shadow_strength};
    return p;
}

std::uint32_t object_group_flags(std::span<const VolumeEntry> object_volumes) {
    std::uint32_t flags = 0;
    // `first` requires a count within the span, so the limit of eight is lowered to the real size.
    const std::size_t used = std::min(object_volumes.size(), kMaxObjectVolumes);
    for (const VolumeEntry& entry : object_volumes.first(used)) {
        const PostEffects& e = entry.volume.effects;
        // Color, exposure and image are flagged by their mode alone. The other four groups also
        // need an amount above zero, so a glow that is on with intensity 0 adds no bloom passes. A
        // volume set to off does not clear a flag that another one set.
        if (e.color.mode == Override::On) flags |= GROUP_COLOR;
        if (e.exposure.mode == Override::On) flags |= GROUP_EXPOSURE;
        if (e.glow.mode == Override::On && e.glow.intensity > 0.0f) flags |= GROUP_GLOW;
        if (e.focus.mode == Override::On && e.focus.strength > 0.0f) flags |= GROUP_FOCUS;
        if (e.ambient.mode == Override::On && e.ambient.strength > 0.0f) flags |= GROUP_AMBIENT;
        if (e.image.mode == Override::On) flags |= GROUP_IMAGE;
        if (e.fog.mode == Override::On && e.fog.density > 0.0f) flags |= GROUP_FOG;
    }
    return flags;
}

PostUniforms build_uniforms(const PostView& view, const PostLight& light, std::uint32_t width,
                            std::uint32_t height, const resolve::Settings& settings,
                            std::span<const VolumeEntry> object_volumes) {
    PostUniforms u;
    u.view_proj = view.view_proj;
    u.inv_view_proj = zuv_base::inverse(view.view_proj);
    u.camera_pos = {view.position.x, view.position.y, view.position.z, flag(view.orthographic)};

    const float fwd_len = zuv_base::length(view.forward);
    // A zero or non-finite direction cannot be normalised, and a NaN length fails the first test
    // as well. Such a view falls back to looking down -Z.
    if (fwd_len > 0.0f && std::isfinite(fwd_len)) {
        const Vec3 f = view.forward / fwd_len;
        u.camera_fwd = {f.x, f.y, f.z, 0.0f};
    } else {
        u.camera_fwd = {0.0f, 0.0f, -1.0f, 0.0f};
    }

    // A view of size zero counts as one pixel, so the inverses stay finite.
    const float w = static_cast<float>(std::max(width, 1u));
    const float h = static_cast<float>(std::max(height, 1u));
    u.screen = {w, h, 1.0f / w, 1.0f / h};

    const std::size_t used = std::min(object_volumes.size(), kMaxObjectVolumes);
    // The count tells how many entries of the array are filled; the rest stay zero. The blur
    // radius scales with the height, so it covers the same share of the picture: 14 px at 1080 and
    // 28 px at 2160.
    u.info = {static_cast<float>(used),
              static_cast<float>(resolve::ao_sample_count(settings.ambient_quality)),
              flag(view.ndc_y_up), h * 14.0f / 1080.0f};
    u.base = settings_params(settings);

    for (std::size_t i = 0; i < used; ++i) {
        const VolumeEntry& entry = object_volumes[i];
        const PostVolume& v = entry.volume;
        const PostEffects& e = v.effects;
        VolumeParams& out = u.objects[i];
        out.to_local = entry.frame.to_local;
        // A negative blend distance becomes a hard edge, and the weight is held to 0..1 so that a
        // volume cannot overshoot its own values.
        out.shape = {flag(v.shape == VolumeShape::Sphere), std::max(v.blend_distance, 0.0f),
                     std::clamp(v.weight, 0.0f, 1.0f), entry.frame.radius};
        out.half = {entry.frame.half.x, entry.frame.half.y, entry.frame.half.z, 0.0f};
        out.modes_a = {mode_value(e.color.mode), mode_value(e.exposure.mode),
                       mode_value(e.glow.mode), mode_value(e.focus.mode)};
        out.modes_b = {mode_value(e.ambient.mode), mode_value(e.image.mode), mode_value(e.fog.mode),
                       0.0f};
        out.p = effects_params(e);
    }

    u.light_dir = {light.direction.x, light.direction.y, light.direction.z, 0.0f};
    u.light_color = {light.color.x, light.color.y, light.color.z, 1.0f};
    // Stands in until the view recorder writes the shadow map's matrix, which is not known at this
    // point.
    u.shadow_view_proj = Mat4::identity();
    // The strengths are limited here, so the shader gets 0 to 4 for the shadow and 0 to 8 for the
    // volumetric strength and the density exponent.
    u.light_shadow = {flag(light.cast_volumetric_shadows),
                      std::clamp(light.shadow_strength, 0.0f, 4.0f),
                      std::clamp(light.volumetric_shadow_strength, 0.0f, 8.0f),
                      std::clamp(settings.fog_shadow_density, 0.0f, 8.0f)};
    return u;
}

// Order matters: split, sort, cut to the limit, then derive flags, passes and uniforms from the
// same shortened list. Flags taken before the cut could start a pass for a volume that does not
// reach the GPU.
std::optional<PostPlan> plan(const zuv_ecs::World& world, const PostView& view,
                             const PostLight& light, std::uint32_t width, std::uint32_t height) {
    std::vector<VolumeEntry> entries = collect_volumes(world);
    if (entries.empty()) return std::nullopt;

    // Global volumes act on the camera whatever they are marked for.
    std::vector<VolumeEntry> objects;
    std::vector<VolumeEntry> camera;
    for (VolumeEntry& entry : entries) {
        const bool object = entry.volume.shape != VolumeShape::Global &&
                            entry.volume.affect == VolumeAffect::Objects;
        (object ? objects : camera).push_back(std::move(entry));
    }
    // Sorted before the cut, so that the volumes dropped are the last in volume order and not
    // whichever were collected last.
    sort_by_volume_order(objects);
    sort_by_volume_order(camera);
    if (objects.size() > kMaxObjectVolumes) objects.resize(kMaxObjectVolumes);

    PostPlan result;
    result.settings = resolve::resolve_camera(camera, view.position);
    const std::uint32_t flags = object_group_flags(objects);
    // One flagged object volume keeps the plan even if the camera settings are neutral, since it
    // can still change pixels inside its own bounds.
    if (neutral(result.settings, flags)) return std::nullopt;

    result.passes = build_pass_list(result.settings, flags, width, height);
    result.uniforms = build_uniforms(view, light, width, height, result.settings, objects);
    return result;
}

}  // namespace zuv_post
