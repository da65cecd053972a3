#pragma once
// What the fog and particle emitters share: each keeps a state component
// beside its emitter holding its live items, a carried fraction of the
// release rate and its own random generator, and all emitters of a kind
// share one budget of live items.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_gamesys::emitter {

// Advances the emitter's 32-bit linear congruential generator once and gives
// the top 24 bits of the new state as a number in [0, 1).
inline float draw(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
}

// A value that is not a number counts as the minimum.
inline float clamp_to(float value, float lo, float hi) {
    if (!(value >= lo)) return lo;
    if (value > hi) return hi;
    return value;
}

// A whole count from a float: 0 below zero or for NaN, saturating above.
inline std::uint64_t whole_count(float value) {
    if (!(value >= 0.0f)) return 0;
    if (value >= 1.8e19f) return UINT64_MAX;
    return static_cast<std::uint64_t>(value);
}

// The direction `v` turned by the matrix, without its translation.
inline zuv_base::Vec3 transform_vector(const zuv_base::Mat4& m, zuv_base::Vec3 v) {
    return {m.at(0, 0) * v.x + m.at(1, 0) * v.y + m.at(2, 0) * v.z,
            m.at(0, 1) * v.x + m.at(1, 1) * v.y + m.at(2, 1) * v.z,
            m.at(0, 2) * v.x + m.at(1, 2) * v.y + m.at(2, 2) * v.z};
}

// Drops the states whose emitter is gone and gives the room the remaining
// ones leave of `total` live items.
template <class Emitter, class State, auto Items>
std::uint64_t prune_states(zuv_ecs::World& world, std::uint64_t total) {
    for (zuv_ecs::Entity e : world.query<State>()) {
        if (!world.has<Emitter>(e)) world.remove<State>(e);
    }
    std::uint64_t live = 0;
    if (auto storage = world.storage<State>()) {
        for (const State& state : storage->values()) live += (state.*Items).size();
    }
    return live > total ? 0 : total - live;
}

// Removes the entity's state and gives the number of items it held.
template <class State, auto Items>
std::uint64_t remove_state(zuv_ecs::World& world, zuv_ecs::Entity entity) {
    std::optional<State> removed = world.remove<State>(entity);
    return removed ? ((*removed).*Items).size() : 0;
}

// How many items to release this frame: the whole part of the rate's share
// of `dt` plus what `carry` held, and the burst on the emitter's first
// frame, within the emitter's free room and the shared budget. `carry`
// keeps the fraction left over.
inline std::uint64_t release_count(float& carry, float dt, float rate, std::uint64_t burst,
                                   std::uint64_t held, std::uint64_t per_emitter,
                                   std::uint64_t budget) {
    const float acc = carry + dt * rate;
    const float whole = std::floor(acc);
    carry = acc - whole;
    const std::uint64_t wanted = std::min(whole_count(whole), UINT64_MAX - burst) + burst;
    const std::uint64_t free_here = held >= per_emitter ? 0 : per_emitter - held;
    return std::min(wanted, std::min(free_here, budget));
}

}  // namespace zuv_gamesys::emitter
