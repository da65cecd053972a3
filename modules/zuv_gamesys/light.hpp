/*
 * Defines the light settings as plain value structs whose member initialisers are the defaults,
 * with a name table for each enumeration. Light contains LightShadow, which contains SoftShadow,
 * so copying or comparing a Light covers all three levels. The enum_value_names overloads link the
 * enumerations to their text in scene files, and the read_json and write_json pairs do the same
 * for the structs.
 */
#pragma once
// The light component with its per-light shadow settings.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_gamesys/record_io.hpp"

namespace zuv_gamesys {

enum class LightKind : std::uint8_t { Directional, Point, Spot };
// Entries stand in enumerator order, so Point, value 1, is "point". When adding an enumerator
// raise the array size too: an extra name fails to compile, but a missing one silently becomes an
// empty string.
inline constexpr std::array<std::string_view, 3> light_kind_names{"directional", "point", "spot"};
// The argument serves just to pick the overload by type; its value is ignored. The span stays
// valid because the array has static storage.
constexpr std::span<const std::string_view> enum_value_names(LightKind) {
    return light_kind_names;
}

// A light's own shadow technique; `Inherit` takes the scene's.
enum class ShadowTechnique : std::uint8_t { Inherit, Disabled, ShadowMap, Volume, RayTraced };
// These are the saved spellings, with underscores where the enumerators use capitals: ShadowMap is
// "shadow_map".
inline constexpr std::array<std::string_view, 5> shadow_technique_names{
    "inherit", "disabled", "shadow_map", "volume", "ray_traced"};
constexpr std::span<const std::string_view> enum_value_names(ShadowTechnique) {
    return shadow_technique_names;
}

enum class ShadowQuality : std::uint8_t { Low, Medium, High };
inline constexpr std::array<std::string_view, 3> shadow_quality_names{"low", "medium", "high"};
constexpr std::span<const std::string_view> enum_value_names(ShadowQuality) {
    return shadow_quality_names;
}

enum class ShadowDebug : std::uint8_t {
    Off,
    Volumes,
    Wireframe,
    Silhouettes,
    FrontFaces,
    BackFaces,
    Extrusion,
    Stencil,
    Bounds,
    Influence,
};
// With ten entries a swapped pair is easy to miss and would still compile, but files would then
// load the wrong view.
inline constexpr std::array<std::string_view, 10> shadow_debug_names{
    "off",        "volumes",   "wireframe", "silhouettes", "front_faces",
    "back_faces", "extrusion", "stencil",   "bounds",      "influence"};
constexpr std::span<const std::string_view> enum_value_names(ShadowDebug) {
    return shadow_debug_names;
}

// Soft shadows of an area light: volumes built from several points on the
// light and averaged.
struct SoftShadow {
    bool enabled = false;
    float light_size = 0.25f;
    std::uint32_t samples = 4;
    bool operator==(const SoftShadow&) const = default;
};

// A default-constructed value leaves the technique to the scene, and its soft part is disabled
// although light_size and samples already hold usable numbers.
struct LightShadow {
    ShadowTechnique technique = ShadowTechnique::Inherit;
    float intensity = 1.0f;
    // 0 means no limit.
    float max_distance = 0.0f;
    // 0 extrudes the volumes to infinity.
    float extrusion_distance = 0.0f;
    ShadowQuality quality = ShadowQuality::High;
    bool dynamic_updates = true;
    bool static_caching = true;
    // Bit masks with the low 16 of 32 bits set by default.
    std::uint32_t caster_layers = 0xFFFF;
    std::uint32_t receiver_layers = 0xFFFF;
    float volume_bias = 0.01f;
    ShadowDebug debug = ShadowDebug::Off;
    SoftShadow soft;
    bool operator==(const LightShadow&) const = default;
};

struct Light {
    LightKind kind = LightKind::Directional;
    float range = 12.0f;
    // Full opening angle of a spot light's cone, in degrees.
    float cone_angle = 45.0f;
    bool cast_shadows = true;
    bool cast_rays = false;
    bool cast_volumetric_shadows = false;
    float shadow_bias = 0.02f;
    float shadow_strength = 1.0f;
    float volumetric_shadow_strength = 1.0f;
    // Red, green, blue.
    zuv_base::Vec3 color{1.0f, 0.97f, 0.94f};
    float intensity = 1.0f;
    LightShadow shadow;
    // Compares floats exactly, so a light holding a NaN is unequal even to its own copy.
    bool operator==(const Light&) const = default;
};
// Registered for Light alone; the two shadow structs exist as its members.
ZUV_TYPE_NAME(Light, "zuv_gamesys::Light")

// Scene-file forms (see record_io.hpp).
zuv_base::Result<void> read_json(zuv_json::Reader& in, SoftShadow& out);
void write_json(zuv_json::Writer& out, const SoftShadow& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, LightShadow& out);
void write_json(zuv_json::Writer& out, const LightShadow& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, Light& out);
void write_json(zuv_json::Writer& out, const Light& value);

}  // namespace zuv_gamesys
