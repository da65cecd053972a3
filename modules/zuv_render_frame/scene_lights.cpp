/*
 * Turns Light components into the SceneLight records used for drawing and reduces them to a
 * summary of one main light. make_scene_light drops inactive or disabled lights, reads the pose
 * from the global transform, limits the numbers and asks resolve_technique how the light casts
 * shadows. collect_lights applies it in storage order, and light_summary passes that list to
 * choose_sun, whose result is an index into it.
 */
#include "zuv_render_frame/scene_lights.hpp"

#include <cmath>

#include "zuv_gamesys/queries.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render {

namespace {

using zuv_gamesys::Light;
using zuv_gamesys::LightKind;
using zuv_gamesys::ShadowTechnique;
using zuv_gamesys::shadow::SceneShadowTechnique;
using zuv_gamesys::shadow::ShadowSettings;

// Direction of a light without a usable transform; the same as the negated z axis of an identity
// matrix.
constexpr Vec3 kForward{0.0f, 0.0f, -1.0f};

// Clamps into [lo, hi]; a NaN is passed through so that a broken value
// stays visible downstream instead of turning into a plausible one.
float clamp_keep_nan(float value, float lo, float hi) {
    // Both comparisons are false for a NaN, so it falls through to the last return.
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

// The default value means no shadows, which is what each empty return below relies on.
struct Resolved {
    std::uint8_t mode = kShadowModeNone;
    bool casts_shadow = false;
    bool casts_rays = false;
};

// A forced technique (the light's own, or the scene's when the light
// inherits) applies only to lights that cast shadows at all.
Resolved forced(std::uint8_t mode, const Light& light) {
    if (!light.cast_shadows) return {};
    switch (mode) {
        case kShadowModeShadowMap:
            return {mode, true, false};
        case kShadowModeVolume:
            // The mode stays set even when the light casts no volumetric shadows, so a record can
            // name the volume technique with casts_shadow off.
            return {mode, light.cast_volumetric_shadows, false};
        case kShadowModeRayTraced:
            // Rays are switched on here whatever the light's own cast_rays says.
            return {mode, true, true};
        default:
            return {};
    }
}

// The light's own technique wins, and the scene's is consulted for Inherit alone. A light set to
// ShadowMap therefore keeps its shadow map in a scene set to Disabled.
Resolved resolve_technique(const Light& light, const ShadowSettings& settings) {
    switch (light.shadow.technique) {
        case ShadowTechnique::Disabled:
            return {};
        case ShadowTechnique::ShadowMap:
            return forced(kShadowModeShadowMap, light);
        case ShadowTechnique::Volume:
            return forced(kShadowModeVolume, light);
        case ShadowTechnique::RayTraced:
            return forced(kShadowModeRayTraced, light);
        case ShadowTechnique::Inherit:
            break;
    }
    switch (settings.technique) {
        case SceneShadowTechnique::PerLight:
            // The light's flags pass through without the cast_shadows gate of forced, so cast_rays
            // can be on while cast_shadows is off.
            return {kShadowModePerLight, light.cast_shadows, light.cast_rays};
        case SceneShadowTechnique::Disabled:
            return {};
        case SceneShadowTechnique::ShadowMap:
            return forced(kShadowModeShadowMap, light);
        case SceneShadowTechnique::Volume:
            return forced(kShadowModeVolume, light);
        case SceneShadowTechnique::RayTraced:
            return forced(kShadowModeRayTraced, light);
    }
    // Each listed case returns, so this is reached just for a value outside them and gives no
    // shadows.
    return {};
}

}  // namespace

std::optional<SceneLight> make_scene_light(const zuv_ecs::World& world, Entity entity,
                                           const Light& light, const ShadowSettings& settings) {
    if (!zuv_scene::is_active(world, entity)) return std::nullopt;
    if (zuv_gamesys::feature_disabled(world, entity, "Light")) return std::nullopt;

    SceneLight out;
    out.entity = entity;
    out.position = {};
    out.direction = kForward;
    // Without a global transform the light stays at the origin and points along kForward.
    if (auto global = world.get<zuv_scene::GlobalTransform>(entity)) {
        const zuv_base::Mat4& m = global->matrix;
        out.position = {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
        // Lights shine along their negative z axis. The axis carries the entity's scale, so it is
        // normalised: at scale 4 the inverse length is 0.25.
        const Vec3 d{-m.at(2, 0), -m.at(2, 1), -m.at(2, 2)};
        const float inverse_length = 1.0f / std::sqrt(zuv_base::dot(d, d));
        // A zero axis gives infinity, an overflowing one gives 0 and a broken one NaN; isnormal
        // refuses them all and the forward direction stays.
        if (std::isnormal(inverse_length) && inverse_length > 0.0f)
            out.direction = d * inverse_length;
    }

    // fmax treats a NaN intensity or range as absent, so it takes the floor.
    const float intensity = std::fmax(light.intensity, 0.0f);
    out.color = light.color * intensity;
    out.range = std::fmax(light.range, 0.1f);
    // Out-of-range values move to the nearest limit, so a cone of 200 degrees becomes 170.
    out.cone_angle = clamp_keep_nan(light.cone_angle, 1.0f, 170.0f);
    out.shadow_bias = clamp_keep_nan(light.shadow_bias, 0.001f, 0.5f);
    out.shadow_strength = clamp_keep_nan(light.shadow_strength, 0.0f, 4.0f);
    out.volumetric_shadow_strength = clamp_keep_nan(light.volumetric_shadow_strength, 0.0f, 8.0f);
    out.shadow = light.shadow;
    // The numbers of LightKind must match the kind codes documented on SceneLight; reordering the
    // enum would change what the record says.
    out.kind = static_cast<std::uint8_t>(light.kind);
    // Taken straight from the light, so it can be 1 even when the resolved technique is none.
    out.volumetric = light.cast_volumetric_shadows ? 1 : 0;

    const Resolved resolved = resolve_technique(light, settings);
    out.technique = resolved.mode;
    out.casts_shadow = resolved.casts_shadow ? 1 : 0;
    out.casts_rays = resolved.casts_rays ? 1 : 0;
    return out;
}

// For callers that already hold the light storage. Dropped lights leave no gap, so a position in
// the result is not a position in the storage.
std::vector<SceneLight> collect_lights(const zuv_ecs::World& world,
                                       const zuv_ecs::SparseSet<Light>& lights,
                                       const ShadowSettings& settings) {
    std::vector<SceneLight> out;
    for (auto [entity, light] : lights) {
        if (auto made = make_scene_light(world, entity, light, settings)) out.push_back(*made);
    }
    return out;
}

std::vector<SceneLight> collect_lights(const zuv_ecs::World& world,
                                       const ShadowSettings& settings) {
    auto lights = world.storage<Light>();
    if (!lights) return {};
    return collect_lights(world, *lights, settings);
}

// Three outcomes: a default white light when no light is active, black when lights exist but
// choose_sun picks none, and otherwise the chosen light's values. The first two keep the default
// direction and leave the shadow fields at their initial values.
LightSummary light_summary(const zuv_ecs::World& world) {
    std::vector<SceneLight> lights;
    {
        // The inner block ends the storage borrow once the records are copied out.
        auto storage = world.storage<Light>();
        const ShadowSettings settings = zuv_gamesys::active_shadow_settings(world);
        if (storage) lights = collect_lights(world, *storage, settings);
    }

    LightSummary summary;
    summary.direction = kDefaultMainLightDirection;
    if (lights.empty()) {
        summary.color = {1.05f, 1.05f, 1.05f};
        return summary;
    }

    const std::optional<std::size_t> sun = choose_sun(lights);
    // Points into lights, which must not change while the pointer is in use.
    const SceneLight* chosen = sun ? &lights[*sun] : nullptr;
    if (!chosen) {
        summary.color = {0.0f, 0.0f, 0.0f};
        return summary;
    }
    summary.direction = chosen->direction;
    summary.color = chosen->color;
    summary.shadow_strength = chosen->shadow_strength;
    summary.volumetric_shadow_strength = chosen->volumetric_shadow_strength;
    summary.cast_volumetric_shadows = chosen->volumetric != 0;
    return summary;
}

}  // namespace zuv_render
