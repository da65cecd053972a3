#pragma once
// The "fog" module: every entity with a FogEmitter keeps its puffs, in world
// space, in a FogState beside the emitter; the renderer draws each state
// with its emitter's look. Puffs drift, wobble with turbulence, keep out of
// collidable terrain and colliders, dim where they are hemmed in, and die at
// the end of their lifetime.
//
// Two systems share one update. `fog` runs while the game plays, with the
// scaled frame time; `fog_preview` runs in edit mode with the raw frame time,
// so fog moves in the scene view while editing. Whenever the work passes from
// one to the other every state is thrown away.
//
// A state is made on an emitter's first processed frame, with a random
// generator seeded from the entity index only, so the same entity with the
// same settings and frame times makes the same puffs again. Removing the
// state restarts the emitter with its burst.
//
// Limits: 256 puffs per emitter and 4096 in all, shared out in ascending
// entity order; puffs that find no room are dropped, not carried over.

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

namespace zuv_fog {

using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;

inline constexpr std::uint32_t kMaxPuffsPerEmitter = 256;
inline constexpr std::uint32_t kMaxPuffsTotal = 4096;

struct FogPuff {
    Vec3 position{};  // centre, world space
    Vec3 velocity{};  // units per second
    float age = 0.0f;
    float lifetime = 0.0f;  // dies when age reaches it
    float size = 0.0f;      // diameter
    float wobble_phase = 0.0f;
    // Smoothed free space around the puff: 1 clear, 0 inside or against
    // geometry.
    float clearance = 1.0f;
    float brightness = 1.0f;  // 0.55 + 0.45 x clearance
    bool operator==(const FogPuff&) const = default;
};

struct FogState {
    std::vector<FogPuff> puffs;  // oldest first
    float spawn_carry = 0.0f;    // fraction of a puff carried to the next frame
    std::uint32_t rng_state = 0;

    // No puffs, nothing carried, the generator seeded from the index.
    static FogState fresh(Entity entity);
    bool operator==(const FogState&) const = default;
};
ZUV_TYPE_NAME(FogState, "zuv_fog::FogState")

// Whether `fog` or `fog_preview` made the current states.
struct FogRunFlags : zuv_core::PlayPreviewFlags {};
ZUV_TYPE_NAME(FogRunFlags, "zuv_fog::FogRunFlags")

// One simulation step of every emitter; nothing unless dt is finite and
// above 0.
void update_fog(World& world, float dt);

// Removes every FogState, in ascending entity order.
void clear_fog_states(World& world);

// Every FogState removed and FogRunFlags as after install: the end of play
// and the reset before another scene. Every emitter starts again with its
// burst.
void reset_fog(World& world);

struct ColliderProbe {
    Vec3 push{};             // away from what the puff touches or is heading into
    float clearance = 1.0f;  // 0 inside a collider, the free fraction of the probe ahead
    bool operator==(const ColliderProbe&) const = default;
};

// What the physics world says about a puff of radius `r` at `position`
// moving along the unit `direction` (zero when still), looking `probe`
// units ahead. No push and full clearance without the Physics resource.
ColliderProbe probe_colliders(const World& world, Vec3 position, float r, Vec3 direction,
                              float probe);

// The systems (PostUpdate): `fog` pausable with the scaled delta,
// `fog_preview` not pausable with the raw delta. Both need Time.
void fog(zuv_core::App& app);
void fog_preview(zuv_core::App& app);

// Inserts FogRunFlags {false, false} and appends `fog` then `fog_preview` to
// PostUpdate.
void install(zuv_core::App& app);

struct FogModule {
    static constexpr std::string_view name = "fog";
    static constexpr std::array<std::string_view, 2> prerequisites{"scene", "gamesys"};
    static void install(zuv_core::App& app) { zuv_fog::install(app); }
};

}  // namespace zuv_fog
