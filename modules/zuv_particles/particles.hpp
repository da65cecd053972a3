#pragma once
// The "particles" module: every entity with a ParticleEmitter keeps its live
// particles, in world space, in a ParticleState beside the emitter. The
// renderer draws each state with its emitter's colour, size and texture.
//
// Two systems share one step. `particles` runs while the game plays, with
// the scaled frame time; `particles_preview` runs in edit mode with the raw
// frame time, so emitters can be watched in the editor. Whenever the work
// passes from one to the other every state is thrown away, so entering play
// starts each emitter afresh with its burst.
//
// A state is made on an emitter's first step, with a random generator seeded
// from the entity index only: a restarted emitter repeats its launch pattern.
// Removing the state (as the inspector does) restarts the emitter.
//
// Limits: 1024 live particles per emitter and 16384 in all, shared out in
// ascending entity order; particles that find no room are dropped, not
// carried over.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_core/play_preview.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_core {
class App;
}

namespace zuv_particles {

using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;

inline constexpr std::uint32_t kMaxParticlesPerEmitter = 1024;
inline constexpr std::uint32_t kMaxParticlesTotal = 16384;

struct Particle {
    Vec3 position{};  // world space
    Vec3 velocity{};  // world units per second
    float age = 0.0f;
    float lifetime = 0.0f;  // the emitter's clamped lifetime at birth
    bool operator==(const Particle&) const = default;
};

struct ParticleState {
    std::vector<Particle> particles;  // in emission order
    float accumulator = 0.0f;         // fraction of a particle carried over, 0..1
    std::uint32_t rng_state = 0;

    // No particles, nothing carried, the generator seeded from the index.
    static ParticleState fresh(Entity entity);
    bool operator==(const ParticleState&) const = default;
};
ZUV_TYPE_NAME(ParticleState, "zuv_particles::ParticleState")

// Whether `particles` or `particles_preview` made the current states.
struct ParticlePlayback : zuv_core::PlayPreviewFlags {};
ZUV_TYPE_NAME(ParticlePlayback, "zuv_particles::ParticlePlayback")

// One step of every emitter. Nothing happens unless dt is finite and above 0.
void step_particles(World& world, float dt);

// Removes every ParticleState.
void clear_particle_states(World& world);

// Every ParticleState removed and ParticlePlayback as after install: the
// end of play and the reset before another scene. Every emitter starts
// again with its burst.
void reset_particles(World& world);

// The systems (PostUpdate): `particles` pausable with the scaled delta,
// `particles_preview` not pausable with the raw delta. Both need Time.
void particles(zuv_core::App& app);
void particles_preview(zuv_core::App& app);

// Inserts ParticlePlayback {false, false} and appends `particles` then
// `particles_preview` to PostUpdate.
void install(zuv_core::App& app);

struct ParticlesModule {
    static constexpr std::string_view name = "particles";
    static constexpr std::array<std::string_view, 2> prerequisites{"scene", "gamesys"};
    static void install(zuv_core::App& app) { zuv_particles::install(app); }
};

}  // namespace zuv_particles
