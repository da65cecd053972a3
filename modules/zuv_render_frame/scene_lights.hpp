#pragma once
// The scene's lights in the flat form the renderer, the post-processing
// planner and the sky read each frame: world position and direction, colour
// scaled by intensity, clamped cone and shadow numbers and a shadow
// technique already resolved against the scene-wide shadow settings.
//
// The list is rebuilt by every caller that needs it. It holds plain values
// and no reference into the world, so no borrow outlives a call.

#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/sparse_set.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_render_frame/scene_inputs.hpp"

namespace zuv_render {

// Values of SceneLight::technique.
inline constexpr std::uint8_t kShadowModeNone = 0;
inline constexpr std::uint8_t kShadowModePerLight = 1;
inline constexpr std::uint8_t kShadowModeShadowMap = 2;
inline constexpr std::uint8_t kShadowModeVolume = 3;
inline constexpr std::uint8_t kShadowModeRayTraced = 4;

// Where an unlit or sunless scene takes its main light from: the unit
// vector of (-0.45, -0.8, -0.4).
inline constexpr Vec3 kDefaultMainLightDirection{-0.44943854f, -0.79900187f, -0.39950094f};

// The scene's main light, condensed for the post-processing planner.
struct LightSummary {
    Vec3 direction{};
    Vec3 color{};
    float shadow_strength = 1.0f;
    float volumetric_shadow_strength = 1.0f;
    bool cast_volumetric_shadows = false;
    bool operator==(const LightSummary&) const = default;
};

// The record of one light, or none when it is skipped: its entity (or an
// ancestor) is inactive, or the entity switches off its "Light" feature.
std::optional<SceneLight> make_scene_light(const zuv_ecs::World& world, Entity entity,
                                           const zuv_gamesys::Light& light,
                                           const zuv_gamesys::shadow::ShadowSettings& settings);

// One record per collected light of an already borrowed Light storage, in
// the storage's dense order. The form without the storage (declared with
// SceneLight) borrows it for the length of the call; no storage gives an
// empty list.
std::vector<SceneLight> collect_lights(const zuv_ecs::World& world,
                                       const zuv_ecs::SparseSet<zuv_gamesys::Light>& lights,
                                       const zuv_gamesys::shadow::ShadowSettings& settings);

// The main light: the first directional light that casts shadows and has
// some colour, else the first directional light. A scene with lights but no
// directional one gives kDefaultMainLightDirection with black; a scene
// without any collected light the same direction with (1.05, 1.05, 1.05).
// Uses the scene's active shadow settings.
LightSummary light_summary(const zuv_ecs::World& world);

}  // namespace zuv_render
