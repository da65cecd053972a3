#pragma once
// Whether the project may use the shader Circuit "zuv.shader": listed and
// enabled in the project's Circuit lock and installed, under
// "circuits/zuv.shader/", in exactly the version the lock names. The grass
// and water modules ask once per start of play and keep the answer.

#include <cstdint>
#include <utility>

#include "zuv_ecs/world.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_engine {

// The cached answer of the shader Circuit check, kept by the grass and water
// modules until their state is next dropped.
enum class Readiness : std::uint8_t { Unchecked, NotReady, Ready };

inline constexpr const char* kShaderCircuitId = "zuv.shader";
inline constexpr const char* kCircuitLockPath = "circuits.lock";
inline constexpr const char* kShaderCircuitManifestPath = "circuits/zuv.shader/circuit.toml";

// True when the lock's first enabled "zuv.shader" entry has a text
// "version" byte-equal to the installed manifest's. Every failure (missing
// or unreadable file, TOML syntax error, missing key, wrong type) gives
// false, silently.
bool shader_circuit_ready(const zuv_resource::ProjectResources& resources);

// The play-only lifecycle the grass and water modules share. Their State
// resource holds `readiness` and `ran_this_frame`.

// The start of the pausable pass: notes that it ran and asks `check` once
// per start of play. True when the project is ready.
template <class State, class Check>
bool begin_play_pass(const zuv_ecs::World& world, State& state, Check check) {
    state.ran_this_frame = true;
    if (state.readiness == Readiness::Unchecked) state.readiness = check(world);
    return state.readiness == Readiness::Ready;
}

// The stop pass: in a frame in which the pass did not run, takes the State
// out of the world, a fresh one in its place, and hands it to `drop`.
template <class State>
void stop_when_idle(zuv_ecs::World& world, void (*drop)(zuv_ecs::World&, State)) {
    State stopped;
    {
        zuv_ecs::ResourceHold<State> held = world.hold<State>();
        if (!held) return;
        if (held->ran_this_frame) {
            held->ran_this_frame = false;
            return;
        }
        stopped = std::exchange(*held, State{});
    }
    drop(world, std::move(stopped));
}

// The same at once, whatever ran this frame: the end of play and a change
// of scene do not wait for an idle frame.
template <class State>
void drop_now(zuv_ecs::World& world, void (*drop)(zuv_ecs::World&, State)) {
    State stopped;
    {
        zuv_ecs::ResourceHold<State> held = world.hold<State>();
        if (!held) return;
        stopped = std::exchange(*held, State{});
    }
    drop(world, std::move(stopped));
}

}  // namespace zuv_engine
