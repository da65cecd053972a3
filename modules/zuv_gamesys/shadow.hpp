#pragma once
// Per-object shadow casting and the scene-wide shadow settings.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/record_io.hpp"

namespace zuv_gamesys::shadow {

// The scene's technique; `PerLight` lets each light's own flags decide.
enum class SceneShadowTechnique : std::uint8_t { PerLight, Disabled, ShadowMap, Volume, RayTraced };
inline constexpr std::array<std::string_view, 5> scene_shadow_technique_names{
    "per_light", "disabled", "shadow_map", "volume", "ray_traced"};
constexpr std::span<const std::string_view> enum_value_names(SceneShadowTechnique) {
    return scene_shadow_technique_names;
}

struct ShadowCaster {
    bool cast = true;
    bool receive = true;
    // Shadow layer bits; a light shadows this object when its caster mask
    // shares a bit with them.
    std::uint32_t layers = 1;
    bool operator==(const ShadowCaster&) const = default;
};
ZUV_TYPE_NAME(ShadowCaster, "zuv_gamesys::shadow::ShadowCaster")

struct ShadowSettings {
    SceneShadowTechnique technique = SceneShadowTechnique::PerLight;
    std::uint32_t max_volume_lights = 4;
    // Shadow-volume geometry capacity in 16-byte vertices (64 MiB).
    std::uint32_t vertex_budget = 4194304;
    std::uint32_t caster_budget = 2048;
    bool operator==(const ShadowSettings&) const = default;
};
ZUV_TYPE_NAME(ShadowSettings, "zuv_gamesys::shadow::ShadowSettings")

// Scene-file forms (see record_io.hpp).
zuv_base::Result<void> read_json(zuv_json::Reader& in, ShadowCaster& out);
void write_json(zuv_json::Writer& out, const ShadowCaster& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, ShadowSettings& out);
void write_json(zuv_json::Writer& out, const ShadowSettings& value);

}  // namespace zuv_gamesys::shadow

namespace zuv_gamesys {

// The ShadowSettings in force: that of the first entity in hierarchy order
// (roots in root order, each followed by its subtree) that has one, is
// active itself and through its ancestors, and does not list
// "shadowsettings" among its switched-off features. The defaults when none
// qualifies. Shared borrows only.
shadow::ShadowSettings active_shadow_settings(const zuv_ecs::World& world);

// The entity's ShadowCaster, or the default one when it has none or lists
// "shadows" among its switched-off features.
shadow::ShadowCaster effective_shadow_caster(const zuv_ecs::World& world, zuv_ecs::Entity entity);

}  // namespace zuv_gamesys
