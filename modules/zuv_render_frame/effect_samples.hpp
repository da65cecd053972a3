#pragma once
// The fog puffs and particles a frame draws, copied out of the fog and
// particle modules' per-entity states into the shape the draw lists read.

#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_render_frame/draw_list.hpp"

namespace zuv_render {

struct EffectSamples {
    std::vector<EmitterPuffs> fog;            // in the FogStates' storage order
    std::vector<EmitterParticles> particles;  // likewise for the ParticleStates

    // Points the sources' fog and particle spans at these lists; they must
    // outlive every use of the sources.
    void attach(DrawSources& sources) const {
        sources.fog = fog;
        sources.particles = particles;
    }
};

// One entry per entity holding a FogState (each puff's quad is its diameter
// across and its brightness is its opacity factor) and per entity holding a
// non-empty ParticleState. Nothing when the states are absent.
EffectSamples gather_effect_samples(const World& world);

}  // namespace zuv_render
