#pragma once
// How volumes combine into effect settings. The post shader evaluates the
// same rules per pixel for the objects volumes (its `influence` and `apply`
// functions), so any change here must be made there too.

#include <cstdint>
#include <span>

#include "zuv_base/math.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_post/volumes.hpp"

namespace zuv_post::resolve {

using zuv_gamesys::post::AoQuality;
using zuv_gamesys::post::PostEffects;
using zuv_gamesys::post::Tonemap;

// One value per effect parameter; the defaults hold where no volume applies.
struct Settings {
    float saturation = 1.0f;
    float contrast = 1.0f;
    float temperature = 0.0f;
    float ev = 0.0f;
    float glow_threshold = 1.0f;
    float glow_intensity = 0.0f;
    float glow_radius = 0.6f;
    float focus_distance = 10.0f;
    float focus_range = 4.0f;
    float focus_strength = 0.0f;
    float ambient_radius = 0.6f;
    float ambient_strength = 0.0f;
    float fxaa = 0.0f;  // 0 or 1, blended like the other values
    float sharpen = 0.0f;
    float fog_density = 0.0f;
    Vec3 fog_tint{1.0f, 1.0f, 1.0f};
    float fog_scattering = 0.0f;
    float fog_max_distance = 100.0f;
    float fog_shadow_samples = 12.0f;
    float fog_shadow_strength = 1.0f;
    float fog_shadow_density = 1.0f;
    AoQuality ambient_quality = AoQuality::Medium;
    Tonemap tonemap = Tonemap::None;

    bool operator==(const Settings&) const = default;

    // Blends one volume's effects in with influence t (clamped to [0, 1]):
    // `On` groups move toward the volume's values, `Off` groups toward their
    // neutral values, `Inherit` groups stay. Choices that cannot blend (the
    // tonemap, the ambient quality) switch at t >= 0.5. A t that is not
    // above 0, a NaN included, changes nothing.
    void apply(const PostEffects& effects, float t);
};

// Ambient-occlusion samples per pixel: 8, 16 or 32.
std::uint32_t ao_sample_count(AoQuality quality);

// The volume's weight (clamped to [0, 1]) where it applies fully, fading
// with a smoothstep over `blend_distance` outside it; 0 beyond that, and at
// once outside when the blend distance is not positive. Global volumes
// apply everywhere.
float influence(const VolumeEntry& volume, Vec3 point);

// The defaults with each camera volume applied in turn at `position`; the
// volumes must already be in volume order.
Settings resolve_camera(std::span<const VolumeEntry> camera_volumes, Vec3 position);

}  // namespace zuv_post::resolve
