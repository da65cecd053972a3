/*
 * Lets scripts read and change the Light component of the object the call acts on. Each function
 * first fetches the component and fails if there is none; setters then read their arguments, limit
 * numbers to a usable range and write the field directly, with no queue in between. A getter
 * called right after a setter therefore sees the new value.
 */
#include "zuv_script/host_light.hpp"

#include <array>

#include <fmt/format.h>

#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_script/host_math.hpp"

namespace zuv_script {

namespace {

using host_math::at_least;
using host_math::clamped;
using zuv_gamesys::Light;
using zuv_x::Kind;

// Declares the variable and may return from the calling function, so it has to be a macro and
// needs a ModuleCall named `call` in scope. Getters use it as well, so they also take the
// component for writing.
#define WITH_LIGHT(name)                                   \
    auto name = call.world().get_mut<Light>(call.current); \
    if (!name) return host_error("this object has no Light")

// A missing flag argument counts as TRUE.
bool flag_or_true(const XValue* v) {
    // Only an absent argument gets the default; one that is present but not truthy counts as
    // FALSE.
    return !v || v->is_truthy();
}

HostResult color(ModuleCall& call) {
    WITH_LIGHT(light);
    return vector_value(light->color);
}

HostResult set_color(ModuleCall& call) {
    WITH_LIGHT(light);
    auto c = read_color_args(call.args);
    if (!c) return std::unexpected(std::move(c.error()));
    // The alpha that read_color_args accepts is dropped, because a light's colour has three
    // channels.
    light->color = Vec3{c->x, c->y, c->z};
    return XValue::null();
}

HostResult brightness(ModuleCall& call) {
    WITH_LIGHT(light);
    return number_value(light->intensity);
}

HostResult set_brightness(ModuleCall& call) {
    WITH_LIGHT(light);
    auto v = read_optional_number(call.arg(0), "brightness");
    if (!v) return std::unexpected(std::move(v.error()));
    // Brightness has a lower bound of 0 and no upper bound here.
    light->intensity = at_least(*v, 0.0f);
    return XValue::null();
}

HostResult cast_shadows(ModuleCall& call) {
    WITH_LIGHT(light);
    return XValue::boolean(light->cast_shadows);
}

HostResult set_cast_shadows(ModuleCall& call) {
    WITH_LIGHT(light);
    light->cast_shadows = flag_or_true(call.arg(0));
    return XValue::null();
}

HostResult soft_shadows(ModuleCall& call) {
    WITH_LIGHT(light);
    return XValue::boolean(light->shadow.soft.enabled);
}

HostResult set_soft_shadows(ModuleCall& call) {
    WITH_LIGHT(light);
    // The flag is written even when the light size is refused.
    light->shadow.soft.enabled = flag_or_true(call.arg(0));
    // Leaving the size out keeps the current one, so switching soft shadows off and on again
    // doesn't lose it.
    if (call.arg(1)) {
        auto size = read_optional_number(call.arg(1), "light size");
        if (!size) return std::unexpected(std::move(size.error()));
        light->shadow.soft.light_size = at_least(*size, 0.0f);
    }
    return XValue::null();
}

HostResult shadow_intensity(ModuleCall& call) {
    WITH_LIGHT(light);
    return number_value(light->shadow.intensity);
}

HostResult set_shadow_intensity(ModuleCall& call) {
    WITH_LIGHT(light);
    auto v = read_optional_number(call.arg(0), "intensity");
    if (!v) return std::unexpected(std::move(v.error()));
    // Kept within 0 to 1, so 1.5 is stored as 1 instead of being refused.
    light->shadow.intensity = clamped(*v, 0.0f, 1.0f);
    return XValue::null();
}

// Indexed by the numeric value of the light's technique, so the order must follow that
// enumeration: value 2 reads as "ShadowMap". A technique added there needs its name at the same
// position here.
constexpr std::array<std::string_view, 5> kTechniqueNames{"Inherit", "Disabled", "ShadowMap",
                                                          "Volume", "RayTraced"};

HostResult shadow_technique(ModuleCall& call) {
    WITH_LIGHT(light);
    const auto index = static_cast<std::size_t>(light->shadow.technique);
    // A value beyond the table reads as "Inherit", which keeps the index in range.
    return XValue::string(index < kTechniqueNames.size() ? kTechniqueNames[index] : "Inherit");
}

HostResult set_shadow_technique(ModuleCall& call) {
    WITH_LIGHT(light);
    const XValue* name = call.arg(0);
    if (!name || name->kind() != Kind::String)
        return host_error(
            "SetShadowTechnique(\"Inherit\" | \"Disabled\" | \"ShadowMap\" | \"Volume\" | "
            "\"RayTraced\")");
    // Gives the technique itself, or nothing for a name it doesn't know. In that case the error
    // quotes the text as the script wrote it and the light keeps its old technique.
    const auto technique = zuv_gamesys::normalize_alnum_lower(name->as_text());
    if (!technique)
        return host_error(fmt::format("unknown shadow technique \"{}\"", name->as_text()));
    light->shadow.technique = *technique;
    return XValue::null();
}

#undef WITH_LIGHT

// Checks for the component before blaming the name, in the same order as WITH_LIGHT, so a script
// on an object without a Light learns the real cause first.
HostResult unknown(ModuleCall& call) {
    if (!call.world().has<Light>(call.current)) return host_error("this object has no Light");
    return host_error(fmt::format("unknown member `{}`", call.function));
}

// Every row is Acts::Own, since each function works on the Light of call.current.
constexpr ModuleFunction kFunctions[] = {
    // clang-format off
    {"Color", color, "()", "VECTOR", Acts::Own, "the light's colour"},
    {"SetColor", set_color, "(VECTOR[, alpha]) or (r, g, b[, a])", "NULL", Acts::Own, "sets the colour"},
    {"Brightness", brightness, "()", "NUMBER", Acts::Own, "the light's intensity"},
    {"SetBrightness", set_brightness, "(NUMBER)", "NULL", Acts::Own, "sets the intensity"},
    {"CastShadows", cast_shadows, "()", "BOOL", Acts::Own, "whether it casts shadows"},
    {"SetCastShadows", set_cast_shadows, "([BOOL])", "NULL", Acts::Own, "turns shadows on (without an argument) or off"},
    {"SoftShadows", soft_shadows, "()", "BOOL", Acts::Own, "whether its shadows are soft"},
    {"SetSoftShadows", set_soft_shadows, "([BOOL][, NUMBER light size])", "NULL", Acts::Own, "turns soft shadows on or off"},
    {"ShadowIntensity", shadow_intensity, "()", "NUMBER", Acts::Own, "how dark its shadows are, 0 to 1"},
    {"SetShadowIntensity", set_shadow_intensity, "(NUMBER)", "NULL", Acts::Own, "sets the shadow darkness"},
    {"ShadowTechnique", shadow_technique, "()", "STRING", Acts::Own, "\"Inherit\", \"Disabled\", \"ShadowMap\", \"Volume\" or \"RayTraced\""},
    {"SetShadowTechnique", set_shadow_technique, "(STRING technique)", "NULL", Acts::Own, "chooses how its shadows are drawn"},
    // clang-format on
};

}  // namespace

const HostModule light_module{"Light", kFunctions, unknown};

}  // namespace zuv_script
