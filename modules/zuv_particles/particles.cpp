/*
 * Steps the particles of every emitter and registers the play and preview systems that drive this.
 * Within a step each emitter in turn ages and moves its particles, drops the dead ones, then
 * releases new ones, working on a copy of its state that is written back at the end. A shared
 * budget runs through the loop: removed particles add to it and births draw on it, so room freed
 * by one emitter serves those after it in the same step.
 */
#include "zuv_particles/particles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/emitter_state.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_particles {

namespace {

using zuv_base::Mat4;
using zuv_gamesys::emitter::clamp_to;
using zuv_gamesys::emitter::draw;
using zuv_gamesys::particles::ParticleEmitter;
using zuv_scene::GlobalTransform;

// The emitter's launch direction in world space; straight up when the
// direction has no usable length.
Vec3 launch_direction(const Mat4& m, Vec3 local) {
    const Vec3 world = zuv_gamesys::emitter::transform_vector(m, local);
    const float inv = 1.0f / zuv_base::length(world);
    // A zero length gives infinity, an infinite one gives zero and NaN fails the comparison, so
    // all of them fall back to up.
    if (!(inv > 0.0f) || !std::isnormal(inv)) return {0.0f, 1.0f, 0.0f};
    return world * inv;
}

// Advances a particle by t seconds under constant gravity.
void advance(Particle& p, Vec3 gravity, float t) {
    // The position must be moved first, as it needs the velocity from before the step. The formula
    // is exact for constant gravity, so apart from rounding four steps of 0.25 s end where one of
    // 1 s does.
    p.position = p.position + p.velocity * t + gravity * (0.5f * t * t);
    p.velocity = p.velocity + gravity * t;
}

}  // namespace

ParticleState ParticleState::fresh(Entity entity) {
    ParticleState state;
    // The product wraps modulo 2^32, and the added 1 gives index 0 a seed other than zero.
    state.rng_state = entity.index * 2654435761u + 1u;
    return state;
}

void step_particles(World& world, float dt) {
    if (!std::isfinite(dt) || !(dt > 0.0f)) return;

    const std::vector<Entity> emitters = world.query<ParticleEmitter>();
    // Room left under the total once states without an emitter are gone; particles still alive
    // count against it.
    std::uint64_t budget =
        zuv_gamesys::emitter::prune_states<ParticleEmitter, ParticleState,
                                           &ParticleState::particles>(world, kMaxParticlesTotal);

    for (Entity e : emitters) {
        const std::optional<ParticleEmitter> emitter = world.get_cloned<ParticleEmitter>(e);
        if (!emitter) continue;
        if (!emitter->enabled || !zuv_scene::is_active(world, e) ||
            zuv_gamesys::feature_disabled(world, e, "Particles")) {
            budget += zuv_gamesys::emitter::remove_state<ParticleState, &ParticleState::particles>(
                world, e);
            continue;
        }
        const std::optional<GlobalTransform> global = world.get_cloned<GlobalTransform>(e);
        // The state stays as it is, so its particles stand still and go on using up the total.
        if (!global) continue;
        const Mat4& m = global->matrix;

        std::optional<ParticleState> held = world.get_cloned<ParticleState>(e);
        const bool fresh = !held.has_value();
        ParticleState state = fresh ? ParticleState::fresh(e) : std::move(*held);
        const float life = clamp_to(emitter->lifetime, 0.01f, 60.0f);
        const Vec3 gravity = emitter->gravity;

        for (Particle& p : state.particles) {
            advance(p, gravity, dt);
            p.age += dt;
        }
        const std::size_t before = state.particles.size();
        // Runs before the births, so a new particle outlives the step it is born in. Reaching the
        // lifetime exactly counts as dead, and the negated test also drops a NaN age.
        std::erase_if(state.particles, [](const Particle& p) { return !(p.age < p.lifetime); });
        budget += before - state.particles.size();

        const float rate = clamp_to(emitter->rate, 0.0f, 10240.0f);
        const float speed = clamp_to(emitter->speed, 0.0f, 1000.0f);
        const float spread = clamp_to(emitter->spread_degrees, 0.0f, 180.0f);
        const float cos_max = std::cos(spread * 0.017453292f);

        const Vec3 dir = launch_direction(m, emitter->direction);
        // Orthonormal basis around dir without a branch on the axis (Duff
        // et al., "Building an Orthonormal Basis, Revisited", 2017).
        const float s = std::copysign(1.0f, dir.z);
        const float a = -1.0f / (s + dir.z);
        const float b = dir.x * dir.y * a;
        const Vec3 b1{1.0f + s * dir.x * dir.x * a, s * b, -s * dir.x};
        const Vec3 b2{b, s + dir.y * dir.y * a, -dir.y};

        const std::uint64_t burst_count = fresh ? emitter->burst : 0;
        // The fraction left over stays in the accumulator: at rate 5 and dt 0.1 it holds 0.5 after
        // the first step, and the second step releases one particle.
        const std::uint64_t n = zuv_gamesys::emitter::release_count(
            state.accumulator, dt, rate, burst_count, state.particles.size(),
            kMaxParticlesPerEmitter, budget);

        const Vec3 origin{m.at(3, 0), m.at(3, 1), m.at(3, 2)};
        std::uint32_t rng = state.rng_state;
        for (std::uint64_t i = 0; i < n; ++i) {
            // Drawing the cosine evenly between cos_max and 1 spreads launches evenly over the
            // cone's area; an even angle would crowd them around the axis.
            const float cos_t = 1.0f - (1.0f - cos_max) * draw(rng);
            // Rounding can push the difference just below zero, where the root would be NaN.
            const float sin_t = std::sqrt(std::max(1.0f - cos_t * cos_t, 0.0f));
            const float phi = draw(rng) * 6.2831855f;
            const Vec3 around = b1 * std::cos(phi) + b2 * std::sin(phi);

            Particle p;
            p.velocity = (dir * cos_t + around * sin_t) * speed;
            p.position = origin;
            p.age = 0.0f;
            p.lifetime = life;
            if (rate > 0.0f && i >= burst_count) {
                // A particle of the flow: born as if some time into the step,
                // so a high rate does not come out in clumps.
                const float offset = static_cast<float>(i - burst_count);
                // The carried fraction can push the last birth past the step: at rate 10 and dt
                // 0.25 with 0.5 carried, three are released and the third could be 0.3 s old, so
                // it is held to dt.
                const float t = std::min((draw(rng) + offset) / rate, dt);
                advance(p, gravity, t);
                p.age = t;
            }
            state.particles.push_back(p);
        }
        // Storing the generator makes the next step continue the sequence instead of repeating it.
        state.rng_state = rng;
        world.insert(e, std::move(state));
        budget -= n;
    }
}

void clear_particle_states(World& world) {
    for (Entity e : world.query<ParticleState>()) world.remove<ParticleState>(e);
}

void reset_particles(World& world) {
    clear_particle_states(world);
    if (auto flags = world.get_resource_mut<ParticlePlayback>()) *flags = ParticlePlayback{};
}

void particles(zuv_core::App& app) {
    zuv_core::run_play_step<ParticlePlayback, ParticleState, step_particles>(app);
}

void particles_preview(zuv_core::App& app) {
    zuv_core::run_preview_step<ParticlePlayback, ParticleState, step_particles>(app);
}

void install(zuv_core::App& app) {
    app.world.insert_resource(ParticlePlayback{});
    auto& post = app.stage_systems(zuv_core::Stage::PostUpdate);
    // The last field is the pausable flag. The preview system is therefore called during play too,
    // and run_preview_step has to leave the states alone then.
    post.push_back({"particles", particles, true});
    post.push_back({"particles_preview", particles_preview, false});
}

}  // namespace zuv_particles
