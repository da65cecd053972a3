/*
 * Maps the fog emitter's settings to and from their scene-file form through one shared field
 * table, which both read_json and write_json use.
 */
#include "zuv_gamesys/fog.hpp"

#include "zuv_json/record.hpp"

namespace zuv_gamesys::fog {

namespace {

const zuv_json::Record<FogEmitter>& fog_emitter_record() {
    using F = FogEmitter;
    // Built on the first call and reused afterwards; initialisation of a function-local static is
    // thread-safe. The strings are the keys in saved scenes, so renaming one breaks existing files
    // even if the member keeps its name. A new FogEmitter member must be added here as well, or it
    // is neither read nor written.
    static const auto record = zuv_json::Record<F>("the `fog_emitter` component")
                                   .field("enabled", &F::enabled)
                                   .field("kind", &F::kind)
                                   .field("rate", &F::rate)
                                   .field("burst", &F::burst)
                                   .field("lifetime", &F::lifetime)
                                   .field("size", &F::size)
                                   .field("size_variation", &F::size_variation)
                                   .field("drift", &F::drift)
                                   .field("turbulence", &F::turbulence)
                                   .field("density", &F::density)
                                   .field("shadow_samples", &F::shadow_samples)
                                   .field("shadow_softness", &F::shadow_softness)
                                   .field("color", &F::color)
                                   .field("texture", &F::texture);
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, FogEmitter& out) {
    return fog_emitter_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const FogEmitter& value) {
    fog_emitter_record().write(out, value);
}

}  // namespace zuv_gamesys::fog
