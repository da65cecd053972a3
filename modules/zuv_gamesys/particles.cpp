/*
 * Reads and writes an emitter's settings as a JSON object, with one table of key and member pairs
 * driving both directions, so a key cannot be spelled one way on reading and another on writing.
 */
#include "zuv_gamesys/particles.hpp"

#include "zuv_json/record.hpp"

namespace zuv_gamesys::particles {

namespace {

const zuv_json::Record<ParticleEmitter>& particle_emitter_record() {
    using P = ParticleEmitter;
    // Built on the first call and shared by later ones. A member added to ParticleEmitter reaches
    // the document when it also gets a field line here.
    static const auto record = zuv_json::Record<P>("the `particle_emitter` component")
                                   .field("enabled", &P::enabled)
                                   .field("rate", &P::rate)
                                   .field("burst", &P::burst)
                                   .field("lifetime", &P::lifetime)
                                   .field("speed", &P::speed)
                                   .field("direction", &P::direction)
                                   .field("spread_degrees", &P::spread_degrees)
                                   .field("gravity", &P::gravity)
                                   .field("size", &P::size)
                                   .field("color", &P::color)
                                   .field("texture", &P::texture);
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, ParticleEmitter& out) {
    return particle_emitter_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const ParticleEmitter& value) {
    particle_emitter_record().write(out, value);
}

}  // namespace zuv_gamesys::particles
