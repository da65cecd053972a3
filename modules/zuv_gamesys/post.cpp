/*
 * Maps a post-processing volume, down to its separate effect groups, to and from JSON. The tables
 * nest as the structs do: the volume's table has an entry for the set of effects, whose own table
 * has an entry per group. A macro then wraps a table in the read and write functions that post.hpp
 * declares. The tables are built on first use, hold no data of a particular volume and serve both
 * directions.
 */
#include "zuv_gamesys/post.hpp"

#include "zuv_json/json.hpp"

namespace zuv_gamesys::post {

namespace {

template <typename R>
using RecordOf = zuv_json::Record<R>;

const RecordOf<ColorFx>& color_record() {
    // The label repeats the path of keys that leads here, from the component through "effects" to
    // "color", so it has to follow when a key in an enclosing table is renamed.
    static const auto record = RecordOf<ColorFx>("`post_volume.effects.color`")
                                   .field("mode", &ColorFx::mode)
                                   .field("saturation", &ColorFx::saturation)
                                   .field("contrast", &ColorFx::contrast)
                                   .field("temperature", &ColorFx::temperature);
    return record;
}

const RecordOf<ExposureFx>& exposure_record() {
    // Tone mapping shares one mode with the exposure value, so a volume cannot set the one and
    // leave the other inherited.
    static const auto record = RecordOf<ExposureFx>("`post_volume.effects.exposure`")
                                   .field("mode", &ExposureFx::mode)
                                   .field("ev", &ExposureFx::ev)
                                   .field("tonemap", &ExposureFx::tonemap);
    return record;
}

const RecordOf<GlowFx>& glow_record() {
    static const auto record = RecordOf<GlowFx>("`post_volume.effects.glow`")
                                   .field("mode", &GlowFx::mode)
                                   .field("threshold", &GlowFx::threshold)
                                   .field("intensity", &GlowFx::intensity)
                                   .field("radius", &GlowFx::radius);
    return record;
}

const RecordOf<FocusFx>& focus_record() {
    static const auto record = RecordOf<FocusFx>("`post_volume.effects.focus`")
                                   .field("mode", &FocusFx::mode)
                                   .field("distance", &FocusFx::distance)
                                   .field("range", &FocusFx::range)
                                   .field("strength", &FocusFx::strength);
    return record;
}

const RecordOf<AmbientFx>& ambient_record() {
    static const auto record = RecordOf<AmbientFx>("`post_volume.effects.ambient`")
                                   .field("mode", &AmbientFx::mode)
                                   .field("radius", &AmbientFx::radius)
                                   .field("strength", &AmbientFx::strength)
                                   .field("quality", &AmbientFx::quality);
    return record;
}

const RecordOf<ImageFx>& image_record() {
    static const auto record = RecordOf<ImageFx>("`post_volume.effects.image`")
                                   .field("mode", &ImageFx::mode)
                                   .field("fxaa", &ImageFx::fxaa)
                                   .field("sharpen", &ImageFx::sharpen);
    return record;
}

const RecordOf<FogFx>& fog_record() {
    // A new fog member has to be listed here as well as in FogFx: operator== would compare it at
    // once, while a document would lose it on saving.
    static const auto record = RecordOf<FogFx>("`post_volume.effects.fog`")
                                   .field("mode", &FogFx::mode)
                                   .field("density", &FogFx::density)
                                   .field("tint", &FogFx::tint)
                                   .field("scattering", &FogFx::scattering)
                                   .field("max_distance", &FogFx::max_distance)
                                   .field("shadow_samples", &FogFx::shadow_samples)
                                   .field("shadow_strength", &FogFx::shadow_strength)
                                   .field("shadow_density", &FogFx::shadow_density);
    return record;
}

const RecordOf<PostEffects>& effects_record() {
    // The keys here are the last part of the labels above. A group added to PostEffects needs its
    // own table, an entry here, a use of the macro below and declarations in post.hpp.
    static const auto record = RecordOf<PostEffects>("`post_volume.effects`")
                                   .field("color", &PostEffects::color)
                                   .field("exposure", &PostEffects::exposure)
                                   .field("glow", &PostEffects::glow)
                                   .field("focus", &PostEffects::focus)
                                   .field("ambient", &PostEffects::ambient)
                                   .field("image", &PostEffects::image)
                                   .field("fog", &PostEffects::fog);
    return record;
}

const RecordOf<PostVolume>& volume_record() {
    // Priority, weight and blend distance stand beside "effects" in the document, not within it,
    // so they apply to the volume as a whole and not to one group.
    static const auto record = RecordOf<PostVolume>("the `post_volume` component")
                                   .field("shape", &PostVolume::shape)
                                   .field("affect", &PostVolume::affect)
                                   .field("priority", &PostVolume::priority)
                                   .field("blend_distance", &PostVolume::blend_distance)
                                   .field("weight", &PostVolume::weight)
                                   .field("effects", &PostVolume::effects);
    return record;
}

}  // namespace

// Takes the function that returns a table, not the table itself, so building waits for the first
// read or write. The uses stand outside the unnamed namespace because the functions need external
// linkage to match their declarations in post.hpp.
#define ZUV_POST_RECORD_IO(Type, record_fn)                             \
    zuv_base::Result<void> read_json(zuv_json::Reader& in, Type& out) { \
        return record_fn().read(in, out);                               \
    }                                                                   \
    void write_json(zuv_json::Writer& out, const Type& value) {         \
        record_fn().write(out, value);                                  \
    }

// No semicolon follows a use, because it expands to two whole function definitions. This one gives
// the ColorFx overloads, which call color_record().
ZUV_POST_RECORD_IO(ColorFx, color_record)
ZUV_POST_RECORD_IO(ExposureFx, exposure_record)
ZUV_POST_RECORD_IO(GlowFx, glow_record)
ZUV_POST_RECORD_IO(FocusFx, focus_record)
ZUV_POST_RECORD_IO(AmbientFx, ambient_record)
ZUV_POST_RECORD_IO(ImageFx, image_record)
ZUV_POST_RECORD_IO(FogFx, fog_record)
ZUV_POST_RECORD_IO(PostEffects, effects_record)
ZUV_POST_RECORD_IO(PostVolume, volume_record)

#undef ZUV_POST_RECORD_IO

}  // namespace zuv_gamesys::post
