#pragma once
// Game sounds: the update_audio system (stage Last, pausable) turns the
// world's AudioSource components and the queued SoundCommands into Mixer
// voices, steers them every frame from where their entities stand relative
// to the listener (the active camera), and publishes PlayingSounds. Without
// a device it first plays the frame's time (Time::raw_delta) into nothing.
//
// World access: Audio is borrowed exclusively for the whole run; every other
// storage or resource is borrowed and released within one step.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/audio.hpp"

namespace zuv_core {
class App;
}

namespace zuv_audio {

class Audio;
struct Mixer;

struct Listener {
    zuv_base::Vec3 position{};
    zuv_base::Vec3 right{1.0f, 0.0f, 0.0f};  // unit length
};

// The active camera's position and right axis; the origin and +x without one.
Listener find_listener(const zuv_ecs::World& world);

// The gain of a spatial source `distance` from the listener: 1 within
// min_distance (taken as at least 0.01), 0 from max_distance (taken as at
// least 0.01 beyond that), the rolloff's curve between, within 0..1. The
// game's mix and the editor's falloff graph share this one curve.
float falloff_gain(zuv_gamesys::audio::Rolloff rolloff, float min_distance, float max_distance,
                   float distance);

// (volume, pan) of a source at `position` as heard by the listener: distance
// rolloff between min_distance and max_distance, pan 0.85 for a source
// straight to the right. A source that is not spatial keeps its volume,
// centred.
std::pair<float, float> spatial_mix(const zuv_gamesys::audio::AudioSource& source,
                                    zuv_base::Vec3 position, const Listener& listener);

// Starts (or restarts, under the same voice id) the entity's AudioSource.
// Load failures go to the Console.
void start_source_voice(zuv_ecs::World& world, Audio& audio, zuv_ecs::Entity entity,
                        const Listener& listener);

// The per-frame pass over Audio::source_voices, with the Mixer locked and the
// ids that ended since the last pass.
void refresh_source_voices(const zuv_ecs::World& world, Audio& audio, Mixer& mixer,
                           const std::vector<std::uint64_t>& ended, const Listener& listener);

// An error line with source "audio"; dropped without a Console.
void report_to_console(zuv_ecs::World& world, std::string_view message);

void update_audio(zuv_core::App& app);

}  // namespace zuv_audio
