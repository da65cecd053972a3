/*
 * Simulates fog as puffs held in a state component on each emitter entity. An update ages and
 * moves the existing puffs, drops the expired ones, then releases new ones within a per-emitter
 * limit and a budget shared by all emitters. The play and preview systems drive the same update,
 * and resetting removes the states so that emitters start afresh.
 */
#include "zuv_fog/fog.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_fog/obstacles.hpp"
#include "zuv_gamesys/emitter_state.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_fog {

namespace {

using zuv_base::Mat4;
using zuv_gamesys::emitter::clamp_to;
using zuv_gamesys::emitter::draw;
using zuv_gamesys::fog::FogEmitter;
using zuv_gamesys::terrain::Terrain;
using zuv_scene::GlobalTransform;

constexpr float kTwoPi = 6.2831855f;

Vec3 normalized_or_zero(Vec3 v) {
    const float len = zuv_base::length(v);
    // Written as a negated comparison so that a NaN length also gives zero.
    if (!(len > 0.0f)) return {};
    return v / len;
}

// Wobble, obstacles and motion of one puff for one frame.
void move_puff(const World& world, const zuv_collider::Physics* physics,
               const std::vector<GroundTerrain>& ground, std::span<const Entity> terrains,
               FogPuff& puff, float dt, float turbulence, float t4) {
    // Each axis mixes phase and age at its own rates, so the axes don't swing in step and puffs of
    // different phase wander apart.
    const float phase = puff.wobble_phase;
    const float a = puff.age;
    puff.velocity.x += dt * turbulence * std::sin(phase + 0.71f * a);
    puff.velocity.y += dt * turbulence * std::cos(1.7f * phase + 0.43f * a);
    puff.velocity.z += dt * turbulence * std::sin(0.37f * phase + 0.89f * a);

    const float r = std::max(puff.size, 0.01f) / 2.0f;
    float shade = 1.0f;
    Vec3 ground_push{};
    for (const GroundTerrain& terrain : ground) {
        ground_test(terrain, puff.position, r, shade, ground_push);
    }

    const float speed = zuv_base::length(puff.velocity);
    const Vec3 heading = speed > 0.0f ? puff.velocity / speed : Vec3{};
    // Faster puffs look further ahead, up to four radii: with r = 0.5, speed 1 probes 1.25 and
    // speed 4 is cut from 3.5 to 2. The floor on size keeps r positive, so the clamp's bounds stay
    // in order.
    const float probe = std::clamp(r + 0.75f * speed, r, 4.0f * r);
    const ColliderProbe colliders =
        probe_physics(world, physics, terrains, puff.position, r, heading, probe);

    // Clearance eases toward the more blocked of the two readings instead of jumping, so
    // brightness changes smoothly. A clearance of 0 gives brightness 0.55, and 1 gives full
    // brightness.
    puff.clearance += t4 * (std::min(shade, colliders.clearance) - puff.clearance);
    puff.brightness = 0.55f + 0.45f * puff.clearance;

    const Vec3 push = ground_push + normalized_or_zero(colliders.push);
    // Pushes that cancel out leave no direction, so the puff is left alone. Otherwise only the
    // direction counts, not the strength.
    if (push != Vec3{}) {
        const Vec3 n = normalized_or_zero(push);
        puff.velocity = puff.velocity + n * (1.25f * dt);
        puff.position = puff.position + n * (0.04f * r * dt);
    }
    puff.position = puff.position + puff.velocity * dt;
    puff.age += dt;
}

}  // namespace

FogState FogState::fresh(Entity entity) {
    FogState state;
    // The seed depends on the index alone, so a state made anew for the same entity repeats its
    // sequence, while different indices start apart.
    state.rng_state = entity.index * 2654435761u + 17u;
    return state;
}

void update_fog(World& world, float dt) {
    // Rejects zero, negative, NaN and infinite steps before any state is touched.
    if (!std::isfinite(dt) || !(dt > 0.0f)) return;

    const std::vector<Entity> emitters = world.query<FogEmitter>();
    std::uint64_t budget =
        zuv_gamesys::emitter::prune_states<FogEmitter, FogState, &FogState::puffs>(world,
                                                                                   kMaxPuffsTotal);

    // Nothing below changes terrains or the physics world, so both are
    // borrowed shared for the whole update.
    auto terrains = world.storage<Terrain>();
    const std::vector<GroundTerrain> ground =
        terrains ? collect_ground(world, *terrains) : std::vector<GroundTerrain>{};
    auto physics_guard = world.get_resource<zuv_collider::Physics>();
    const zuv_collider::Physics* physics = physics_guard ? &*physics_guard : nullptr;
    const std::vector<Entity> terrain_list = terrain_entities(world);

    for (Entity e : emitters) {
        const std::optional<FogEmitter> emitter = world.get_cloned<FogEmitter>(e);
        if (!emitter) continue;
        if (!emitter->enabled || !zuv_scene::is_active(world, e) ||
            zuv_gamesys::feature_disabled(world, e, "Fog")) {
            // Dropping the state removes its puffs at once and returns their places to the budget
            // for later emitters. When the emitter is enabled again it counts as new and fires its
            // burst again.
            budget += zuv_gamesys::emitter::remove_state<FogState, &FogState::puffs>(world, e);
            continue;
        }
        const std::optional<GlobalTransform> global = world.get_cloned<GlobalTransform>(e);
        // Without a transform the emitter is skipped but keeps its state, so its puffs stand
        // still.
        if (!global) continue;
        const Mat4& m = global->matrix;

        // This is a copy; changes reach the world only through the insert at the end of the loop
        // body.
        std::optional<FogState> held = world.get_cloned<FogState>(e);
        const bool had_state = held.has_value();
        FogState state = had_state ? std::move(*held) : FogState::fresh(e);
        const float turbulence = clamp_to(emitter->turbulence, 0.0f, 20.0f);
        // The cap makes a step of 0.25 s or more land on the target instead of overshooting; 0.1 s
        // covers 40% of the way.
        const float t4 = std::min(4.0f * dt, 1.0f);

        // Old puffs move before new ones are added, so a new puff isn't moved twice in its first
        // frame.
        for (FogPuff& puff : state.puffs)
            move_puff(world, physics, ground, terrain_list, puff, dt, turbulence, t4);
        const std::size_t before = state.puffs.size();
        std::erase_if(state.puffs, [](const FogPuff& p) { return !(p.age < p.lifetime); });
        const std::uint64_t culled = before - state.puffs.size();

        const float rate = clamp_to(emitter->rate, 0.0f, 1024.0f);
        // The burst belongs to the first update of a fresh state only.
        const std::uint64_t burst_now = had_state ? 0 : emitter->burst;
        const std::uint64_t count = zuv_gamesys::emitter::release_count(
            state.spawn_carry, dt, rate, burst_now, state.puffs.size(), kMaxPuffsPerEmitter,
            budget + culled);

        const float lifetime = clamp_to(emitter->lifetime, 0.05f, 120.0f);
        const float size = std::max(emitter->size, 0.01f);
        const float variation = clamp_to(emitter->size_variation, 0.0f, 1.0f);
        const Vec3 drift = zuv_gamesys::emitter::transform_vector(m, emitter->drift);
        const Vec3 origin{m.at(3, 0), m.at(3, 1), m.at(3, 2)};

        std::uint32_t rng = state.rng_state;
        for (std::uint64_t j = 0; j < count; ++j) {
            // Drawn in separate statements to fix their order; reordering them would change the
            // fog a given seed produces.
            const float u1 = draw(rng);
            const float u2 = draw(rng);
            const float u3 = draw(rng);
            const float u4 = draw(rng);
            const float u5 = draw(rng);
            const float u6 = draw(rng);
            FogPuff puff;
            // With a lifetime of 8, u4 = 0 gives 6 seconds and u4 = 0.5 gives 8.
            puff.lifetime = lifetime * (0.75f + 0.5f * u4);
            puff.size = size * (1.0f + variation * (u5 - 0.5f));
            // One offset serves both velocity and position, so turbulence carries a puff outward
            // from the side it starts on.
            const Vec3 w{u1 - 0.5f, u2 - 0.5f, u3 - 0.5f};
            puff.velocity = drift + w * (0.15f * turbulence);
            puff.position = origin + w * (0.25f * puff.size);
            puff.age = 0.0f;
            if (rate > 0.0f && j >= burst_now) {
                // Released some time into the frame, so a steady rate does
                // not come out in clumps.
                const float u7 = draw(rng);
                // At rate 20, the second steady puff with u7 = 0.5 is 1.5 / 20 = 0.075 s old, but
                // never older than the frame. Its position is moved ahead to match.
                puff.age = std::min((u7 + static_cast<float>(j - burst_now)) / rate, dt);
                puff.position = puff.position + puff.velocity * puff.age;
            }
            puff.wobble_phase = kTwoPi * u6;
            puff.clearance = 1.0f;
            puff.brightness = 1.0f;
            state.puffs.push_back(puff);
        }
        state.rng_state = rng;
        world.insert(e, std::move(state));
        // Emitters handled earlier take from the budget first. With 10 left, 3 culled and 5
        // released, 8 remain for the rest.
        budget = budget + culled - count;
    }
}

// An emitter without a state is treated as new, so its next update starts with no puffs and fires
// the burst.
void clear_fog_states(World& world) {
    for (Entity e : world.query<FogState>()) world.remove<FogState>(e);
}

void reset_fog(World& world) {
    clear_fog_states(world);
    // The flags are reset only if the resource exists; a world without it is left without it.
    if (auto flags = world.get_resource_mut<FogRunFlags>()) *flags = FogRunFlags{};
}

void fog(zuv_core::App& app) {
    zuv_core::run_play_step<FogRunFlags, FogState, update_fog>(app);
}

void fog_preview(zuv_core::App& app) {
    zuv_core::run_preview_step<FogRunFlags, FogState, update_fog>(app);
}

void install(zuv_core::App& app) {
    app.world.insert_resource(FogRunFlags{});
    auto& post = app.stage_systems(zuv_core::Stage::PostUpdate);
    post.push_back({"fog", fog, true});
    post.push_back({"fog_preview", fog_preview, false});
}

}  // namespace zuv_fog
