// Sound commands of Diagrams, in the audio module's queue records.

#include "zuv_diagram/sound_queue.hpp"

#include "zuv_gamesys/requests.hpp"

namespace zuv_diagram::sound {

namespace {

using Queue = zuv_gamesys::SoundCommands;
using Command = zuv_gamesys::SoundCommand;

// Without the queue resource the command is dropped and false comes back; the queue is not created
// here.
bool push(zuv_ecs::World& world, Command command) {
    auto queue = world.get_resource_mut<Queue>();
    if (!queue) return false;
    queue->push(std::move(command));
    return true;
}

}  // namespace

// Nothing is appended, so a caller can ask before it gathers a Clip's settings.
bool available(const zuv_ecs::World& world) {
    return static_cast<bool>(world.get_resource<Queue>());
}

bool play(zuv_ecs::World& world, zuv_ecs::Entity entity) {
    return push(world, Command{Command::Play{entity}});
}

bool stop(zuv_ecs::World& world, zuv_ecs::Entity entity) {
    return push(world, Command{Command::Stop{entity}});
}

// The settings are handed over field by field, since Clip and PlayClip are separate types: a field
// added to Clip reaches the queue only once it is copied here too.
bool play_clip(zuv_ecs::World& world, Clip clip) {
    Command::PlayClip sound;
    sound.clip = std::move(clip.path);
    sound.spatial = clip.spatial;
    sound.position = clip.position;
    sound.min_distance = clip.min_distance;
    sound.max_distance = clip.max_distance;
    sound.volume = clip.volume;
    sound.pitch = clip.pitch;
    return push(world, Command{std::move(sound)});
}

}  // namespace zuv_diagram::sound
