/*
 * Converts a light and its shadow settings to and from JSON through three static field tables, one
 * per struct. The structs nest, Light holding a LightShadow and that a SoftShadow, and each level
 * has its own read_json and write_json pair. Reading and writing a level share one table, so their
 * keys cannot drift apart.
 */
#include "zuv_gamesys/light.hpp"

#include "zuv_json/json.hpp"

namespace zuv_gamesys {

namespace {

// The label follows the nesting of the file, `light`, then `shadow`, then `soft`, and has to be
// changed along with the keys if this record moves.
const zuv_json::Record<SoftShadow>& soft_record() {
    static const auto record = zuv_json::Record<SoftShadow>("`light.shadow.soft`")
                                   .field("enabled", &SoftShadow::enabled)
                                   .field("light_size", &SoftShadow::light_size)
                                   .field("samples", &SoftShadow::samples);
    return record;
}

// `technique`, `quality` and `debug` are enumerations, which the file holds by the names that
// enum_value_names gives in light.hpp; `soft` is a nested record.
const zuv_json::Record<LightShadow>& light_shadow_record() {
    static const auto record = zuv_json::Record<LightShadow>("`light.shadow`")
                                   .field("technique", &LightShadow::technique)
                                   .field("intensity", &LightShadow::intensity)
                                   .field("max_distance", &LightShadow::max_distance)
                                   .field("extrusion_distance", &LightShadow::extrusion_distance)
                                   .field("quality", &LightShadow::quality)
                                   .field("dynamic_updates", &LightShadow::dynamic_updates)
                                   .field("static_caching", &LightShadow::static_caching)
                                   .field("caster_layers", &LightShadow::caster_layers)
                                   .field("receiver_layers", &LightShadow::receiver_layers)
                                   .field("volume_bias", &LightShadow::volume_bias)
                                   .field("debug", &LightShadow::debug)
                                   .field("soft", &LightShadow::soft);
    return record;
}

// The outermost table. Its `shadow` entry holds the whole LightShadow, while keys such as
// `shadow_bias` and `shadow_strength` belong to the light itself. A member added to Light but not
// listed here would compare in operator== yet be lost on saving.
const zuv_json::Record<Light>& light_record() {
    static const auto record =
        zuv_json::Record<Light>("the `light` component")
            .field("kind", &Light::kind)
            .field("range", &Light::range)
            .field("cone_angle", &Light::cone_angle)
            .field("cast_shadows", &Light::cast_shadows)
            .field("cast_rays", &Light::cast_rays)
            .field("cast_volumetric_shadows", &Light::cast_volumetric_shadows)
            .field("shadow_bias", &Light::shadow_bias)
            .field("shadow_strength", &Light::shadow_strength)
            .field("volumetric_shadow_strength", &Light::volumetric_shadow_strength)
            .field("color", &Light::color)
            .field("intensity", &Light::intensity)
            .field("shadow", &Light::shadow);
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, SoftShadow& out) {
    return soft_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const SoftShadow& value) {
    soft_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, LightShadow& out) {
    return light_shadow_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const LightShadow& value) {
    light_shadow_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, Light& out) {
    return light_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const Light& value) {
    light_record().write(out, value);
}

}  // namespace zuv_gamesys
