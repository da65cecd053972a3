#pragma once
// The one place where Diagrams meet the audio module's command queue. Sound
// nodes describe what they want here; this file turns it into the queue's
// own records, so a change of those records touches nothing else.

#include <string>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_diagram::sound {

// A one-shot sound file; position and distances count only when spatial.
struct Clip {
    std::string path;
    bool spatial = false;
    zuv_base::Vec3 position{};
    float min_distance = 1.0f;
    float max_distance = 20.0f;
    float volume = 1.0f;
    float pitch = 1.0f;
};

// Whether the world has the sound queue at all.
bool available(const zuv_ecs::World& world);
// Each appends one command; false when the world has no sound queue.
bool play(zuv_ecs::World& world, zuv_ecs::Entity entity);
bool stop(zuv_ecs::World& world, zuv_ecs::Entity entity);
bool play_clip(zuv_ecs::World& world, Clip clip);

}  // namespace zuv_diagram::sound
