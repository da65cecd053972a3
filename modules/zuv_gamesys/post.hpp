/*
 * Holds the settings of a post-processing volume as plain values: where it applies, how it ranks
 * and blends, and what it does to several groups of screen effects. Each group carries its own
 * mode, so one volume may set the colour, switch glow off and leave fog to the volumes below. The
 * enumerations come with lists of their names, reached through an overload chosen by the enum's
 * type. Nothing here clamps or checks a number.
 */
#pragma once
// Post-processing volumes: a region (or the whole world) in which the screen
// effects take other settings, layered by priority.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_gamesys/record_io.hpp"

namespace zuv_gamesys::post {

// Box is 0, Sphere 1 and Global 2, and the names below are indexed the same way. Reordering one
// without the other would swap names without a compile error.
enum class VolumeShape : std::uint8_t { Box, Sphere, Global };
inline constexpr std::array<std::string_view, 3> volume_shape_names{"Box", "Sphere", "Global"};
// The argument's value is ignored: its type alone picks the overload, and the whole list comes
// back. The span stays valid because the array it views has static storage.
constexpr std::span<const std::string_view> enum_value_names(VolumeShape) {
    return volume_shape_names;
}

enum class VolumeAffect : std::uint8_t { Camera, Objects };
inline constexpr std::array<std::string_view, 2> volume_affect_names{"Camera", "Objects"};
constexpr std::span<const std::string_view> enum_value_names(VolumeAffect) {
    return volume_affect_names;
}

// What a volume does to one effect group: leave it to the volumes below,
// set it, or switch it off.
enum class Override : std::uint8_t { Inherit, On, Off };
inline constexpr std::array<std::string_view, 3> override_names{"Inherit", "On", "Off"};
constexpr std::span<const std::string_view> enum_value_names(Override) {
    return override_names;
}

enum class Tonemap : std::uint8_t { None, Filmic };
inline constexpr std::array<std::string_view, 2> tonemap_names{"None", "Filmic"};
constexpr std::span<const std::string_view> enum_value_names(Tonemap) {
    return tonemap_names;
}

enum class AoQuality : std::uint8_t { Low, Medium, High };
inline constexpr std::array<std::string_view, 3> ao_quality_names{"Low", "Medium", "High"};
constexpr std::span<const std::string_view> enum_value_names(AoQuality) {
    return ao_quality_names;
}

struct ColorFx {
    // Inherit is the starting mode in all the groups, so a fresh volume overrides no effect until
    // a mode is set.
    Override mode = Override::Inherit;
    float saturation = 1.0f;
    float contrast = 1.0f;
    float temperature = 0.0f;
    // Compares floats exactly, so a group holding a NaN differs from its own copy.
    bool operator==(const ColorFx&) const = default;
};

// With ev at 1 colours double, at -1 they halve, and the default 0 multiplies by 1 and leaves them
// as they are.
struct ExposureFx {
    Override mode = Override::Inherit;
    // Stops: colours are multiplied by 2^ev.
    float ev = 0.0f;
    Tonemap tonemap = Tonemap::Filmic;
    bool operator==(const ExposureFx&) const = default;
};

struct GlowFx {
    Override mode = Override::Inherit;
    float threshold = 1.0f;
    float intensity = 0.8f;
    float radius = 0.6f;
    bool operator==(const GlowFx&) const = default;
};

struct FocusFx {
    Override mode = Override::Inherit;
    float distance = 10.0f;
    float range = 4.0f;
    float strength = 1.0f;
    bool operator==(const FocusFx&) const = default;
};

struct AmbientFx {
    Override mode = Override::Inherit;
    float radius = 0.6f;
    float strength = 1.0f;
    AoQuality quality = AoQuality::Medium;
    bool operator==(const AmbientFx&) const = default;
};

struct ImageFx {
    Override mode = Override::Inherit;
    bool fxaa = true;
    float sharpen = 0.3f;
    bool operator==(const ImageFx&) const = default;
};

struct FogFx {
    Override mode = Override::Inherit;
    float density = 0.0f;
    // Red, green, blue of the scattered light.
    zuv_base::Vec3 tint{1.0f, 1.0f, 1.0f};
    float scattering = 0.0f;
    float max_distance = 100.0f;
    std::uint32_t shadow_samples = 12;
    float shadow_strength = 1.0f;
    float shadow_density = 1.0f;
    bool operator==(const FogFx&) const = default;
};

// The groups are held by value, so copying a volume copies its effects too, and editing the copy
// leaves the first volume as it was.
struct PostEffects {
    ColorFx color;
    ExposureFx exposure;
    GlowFx glow;
    FocusFx focus;
    AmbientFx ambient;
    ImageFx image;
    FogFx fog;
    bool operator==(const PostEffects&) const = default;
};

struct PostVolume {
    VolumeShape shape = VolumeShape::Box;
    VolumeAffect affect = VolumeAffect::Camera;
    // Volumes apply in ascending priority; later ones override earlier ones.
    std::int32_t priority = 0;
    float blend_distance = 2.0f;
    float weight = 1.0f;
    PostEffects effects;
    bool operator==(const PostVolume&) const = default;
};
// Names the volume but not the effect groups, which are held as members of it.
ZUV_TYPE_NAME(PostVolume, "zuv_gamesys::post::PostVolume")

// Scene-file forms (see record_io.hpp).
zuv_base::Result<void> read_json(zuv_json::Reader& in, ColorFx& out);
void write_json(zuv_json::Writer& out, const ColorFx& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, ExposureFx& out);
void write_json(zuv_json::Writer& out, const ExposureFx& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, GlowFx& out);
void write_json(zuv_json::Writer& out, const GlowFx& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, FocusFx& out);
void write_json(zuv_json::Writer& out, const FocusFx& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, AmbientFx& out);
void write_json(zuv_json::Writer& out, const AmbientFx& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, ImageFx& out);
void write_json(zuv_json::Writer& out, const ImageFx& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, FogFx& out);
void write_json(zuv_json::Writer& out, const FogFx& value);
zuv_base::Result<void> read_json(zuv_json::Reader& in, PostEffects& out);
void write_json(zuv_json::Writer& out, const PostEffects& value);
// Covers the nested groups as well, since the volume's table has an entry for its effects.
zuv_base::Result<void> read_json(zuv_json::Reader& in, PostVolume& out);
void write_json(zuv_json::Writer& out, const PostVolume& value);

}  // namespace zuv_gamesys::post
