/*
 * Copies fog puffs and particles out of the world's component storages into per-emitter lists.
 * Each block walks a storage's entities and values in parallel, pairing them by index, then moves
 * the finished emitter into the result.
 */
#include "zuv_render_frame/effect_samples.hpp"

#include "zuv_fog/fog.hpp"
#include "zuv_particles/particles.hpp"

namespace zuv_render {

EffectSamples gather_effect_samples(const World& world) {
    EffectSamples out;
    if (auto states = world.storage<zuv_fog::FogState>()) {
        const auto entities = states->entities();
        const auto values = states->values();
        out.fog.reserve(entities.size());
        for (std::size_t i = 0; i < entities.size(); ++i) {
            EmitterPuffs emitter{entities[i], {}};
            emitter.puffs.reserve(values[i].puffs.size());
            for (const zuv_fog::FogPuff& puff : values[i].puffs) {
                emitter.puffs.push_back(
                    {puff.position, puff.age, puff.lifetime, puff.size, puff.brightness});
            }
            out.fog.push_back(std::move(emitter));
        }
    }
    if (auto states = world.storage<zuv_particles::ParticleState>()) {
        const auto entities = states->entities();
        const auto values = states->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            // An entity with no particles gets no entry, whereas the fog loop above adds one even
            // for a state without puffs. Positions in out.particles therefore need not match
            // positions in the storage; use the stored entity.
            if (values[i].particles.empty()) continue;
            EmitterParticles emitter{entities[i], {}};
            emitter.particles.reserve(values[i].particles.size());
            for (const zuv_particles::Particle& particle : values[i].particles) {
                emitter.particles.push_back({particle.position, particle.age, particle.lifetime});
            }
            out.particles.push_back(std::move(emitter));
        }
    }
    return out;
}

}  // namespace zuv_render
