/*
 * Turns sources and queued commands into mixer voices and keeps them in step with the world each
 * frame. update_audio finds the listener, advances the null output, starts a play if needed, runs
 * the commands, then refreshes the voices and publishes who is playing. Audio::source_voices links
 * an entity to its one voice id; clips played by command get an id that is not recorded there.
 * Commands lock the mixer themselves, so they run before the refresh, which works under a lock
 * held by update_audio.
 */
#include "zuv_audio/game_sounds.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "zuv_audio/audio.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_audio {

namespace {

using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::SoundCommand;
using zuv_gamesys::audio::AudioSource;
using zuv_gamesys::audio::Rolloff;

// The first index picks the axis: 3 holds the position, while find_listener reads 0 as the right
// axis.
Vec3 translation(const zuv_base::Mat4& m) {
    return {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
}

// An entity without a GlobalTransform is heard from the origin.
Vec3 world_position(const World& world, Entity entity) {
    auto global = world.get<zuv_scene::GlobalTransform>(entity);
    return global ? translation(global->matrix) : Vec3{};
}

// Asked when a source starts and again each frame, so deactivating an entity or its "Audio"
// feature also ends a running voice.
bool may_sound(const World& world, Entity entity) {
    return zuv_scene::is_active(world, entity) &&
           !zuv_gamesys::feature_disabled(world, entity, "Audio");
}

// True for an empty text as well, so this one test covers a source with no clip.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

// A copy of the world's project files, or none.
std::optional<zuv_resource::ProjectResources> project_files(const World& world) {
    auto resources = zuv_resource::project_resources(world);
    if (!resources) return std::nullopt;
    return std::move(*resources);
}

// The voice is a one-shot: its id is not kept, so volume and pan stay as computed here even if the
// listener moves, and a Stop command can't reach it.
void play_clip(World& world, Audio& audio, const SoundCommand::PlayClip& command,
               const Listener& listener) {
    audio.ensure_output();
    const auto files = project_files(world);
    if (!files) return;
    auto sound = audio.load_sound(*files, command.clip);
    if (!sound) {
        report_to_console(world, sound.error().text());
        return;
    }
    // A temporary source lets the command share spatial_mix with components; its rolloff is fixed
    // to Inverse.
    AudioSource shape;
    shape.volume = command.volume;
    shape.spatial = command.spatial;
    shape.min_distance = command.min_distance;
    shape.max_distance = command.max_distance;
    shape.rolloff = Rolloff::Inverse;
    const auto [volume, pan] = spatial_mix(shape, command.position, listener);
    const std::uint64_t id = audio.take_voice_id();
    audio.mixer().lock()->voices.insert_or_assign(
        id, Voice::start(std::move(*sound), pan_gains(volume, pan), command.pitch, false));
}

// Clears every voice, so one-shots and the editor's preview end too, along with any stream.
void stop_all(Audio& audio) {
    audio.source_voices.clear();
    auto mixer = audio.mixer().lock();
    mixer->voices.clear();
    mixer->ended.clear();
    mixer->stream.reset();
}

void run_command(World& world, Audio& audio, const SoundCommand& command,
                 const Listener& listener) {
    if (const auto* play = std::get_if<SoundCommand::Play>(&command.value)) {
        if (!may_sound(world, play->entity)) return;
        // Opened here as PlayClip does, so a source that appears after the
        // first frame is heard too.
        audio.ensure_output();
        start_source_voice(world, audio, play->entity, listener);
    } else if (const auto* stop = std::get_if<SoundCommand::Stop>(&command.value)) {
        auto it = audio.source_voices.find(stop->entity);
        if (it == audio.source_voices.end()) return;
        // The id is copied out first because erasing the entry invalidates the iterator.
        const std::uint64_t id = it->second;
        audio.source_voices.erase(it);
        audio.mixer().lock()->voices.erase(id);
    } else if (const auto* clip = std::get_if<SoundCommand::PlayClip>(&command.value)) {
        play_clip(world, audio, *clip, listener);
    } else {
        stop_all(audio);
    }
}

// The first run of a play: device, preload, play-on-start sources.
void start_play(World& world, Audio& audio, const Listener& listener) {
    // Set before ensure_output, which passes the flag to a null output it creates. It also stays
    // set on the early returns, so a world without sources is not scanned again each frame.
    audio.started = true;
    std::vector<std::string> clips;
    std::vector<Entity> entities;
    {
        // Only collects, so the storage borrow is released before loading and starting voices use
        // the world again.
        auto sources = world.storage<AudioSource>();
        if (!sources) return;
        for (auto [entity, source] : *sources) {
            entities.push_back(entity);
            if (!source.clip.empty()) clips.push_back(source.clip);
        }
    }
    if (entities.empty()) return;
    audio.ensure_output();
    if (const auto files = project_files(world)) {
        // Decoding now moves its cost to the first frame, with or without a
        // device. A failure is reported here with its reason, once per
        // clip; the cache answers "couldn't be played" from then on.
        std::sort(clips.begin(), clips.end());
        // unique removes only neighbouring duplicates, hence the sort: b, a, b becomes a, b.
        clips.erase(std::unique(clips.begin(), clips.end()), clips.end());
        for (const std::string& clip : clips) {
            if (blank(clip)) continue;
            if (auto sound = audio.load_sound(*files, clip); !sound)
                report_to_console(world, sound.error().text());
        }
    }
    // Sorting makes the starting order, and so the voice ids, independent of the storage's
    // iteration order.
    std::sort(entities.begin(), entities.end());
    for (Entity entity : entities) {
        bool autoplay = false;
        // The flag is copied so that the component's borrow ends before start_source_voice reads
        // it again.
        if (auto source = world.get<AudioSource>(entity)) autoplay = source->play_on_start;
        if (autoplay && may_sound(world, entity))
            start_source_voice(world, audio, entity, listener);
    }
}

}  // namespace

Listener find_listener(const World& world) {
    Listener listener;
    const std::optional<Entity> camera = zuv_gamesys::find_active_camera(world);
    if (!camera) return listener;
    auto global = world.get<zuv_scene::GlobalTransform>(*camera);
    if (!global) return listener;
    listener.position = translation(global->matrix);
    const Vec3 axis{global->matrix.at(0, 0), global->matrix.at(0, 1), global->matrix.at(0, 2)};
    const float len = zuv_base::length(axis);
    // Dividing by the length removes the camera's scale, so (2, 0, 0) becomes (1, 0, 0). A zero or
    // non-finite axis keeps the default +x, while the camera's position is still used.
    if (len > 0.0f && std::isfinite(len)) listener.right = axis / len;
    return listener;
}

// With min 1, max 10 and d 4, t is 1/3: Linear gives 0.67, Inverse (0.25 - 0.1) / 0.9 = 0.17 and
// Smooth 0.74.
float falloff_gain(Rolloff rolloff, float min_distance, float max_distance, float d) {
    const float min = min_distance >= 0.01f ? min_distance : 0.01f;
    if (!(d > min)) return 1.0f;  // a distance that is not a number too
    // A max below min is lifted just past it: 5 and 2 become 5 and 5.01, so the range divided by
    // below is never empty or reversed.
    const float max = std::max(max_distance, min + 0.01f);
    if (d >= max) return 0.0f;
    const float t = (d - min) / (max - min);
    float a = 1.0f;
    switch (rolloff) {
        case Rolloff::Linear:
            a = 1.0f - t;
            break;
        case Rolloff::Inverse:
            // Subtracting min / max and rescaling bends the plain min / d curve to reach exactly 0
            // at max while staying 1 at min.
            a = (min / d - min / max) / (1.0f - min / max);
            break;
        case Rolloff::Smooth: {
            const float u = 1.0f - t;
            a = u * u * (3.0f - 2.0f * u);
            break;
        }
    }
    return std::clamp(a, 0.0f, 1.0f);
}

std::pair<float, float> spatial_mix(const AudioSource& source, Vec3 position,
                                    const Listener& listener) {
    // A negative volume, or one that is not a number, is silent.
    const float v = source.volume > 0.0f ? source.volume : 0.0f;
    if (!source.spatial) return {v, 0.0f};
    const Vec3 offset = position - listener.position;
    const float d = zuv_base::length(offset);
    const float a = falloff_gain(source.rolloff, source.min_distance, source.max_distance, d);
    const float volume = v * a;
    float pan = 0.0f;
    // A source practically on top of the listener has no direction; it stays centred, and the
    // division by d is avoided.
    if (!(d < 0.0001f)) {
        Vec3 right = listener.right;
        const float len = zuv_base::length(right);
        // Normalised again because a caller may pass any Listener; an unusable axis becomes zero,
        // which gives pan 0.
        right = len > 0.0f && std::isfinite(len) ? right / len : Vec3{};
        // The dot product over d is the cosine of the angle to the right axis. For right +x and
        // offset (3, 0, 4), d is 5 and pan is 3 / 5 * 0.85 = 0.51; a source at (3, 0, -4) gets the
        // same.
        pan = std::clamp(zuv_base::dot(right, offset) / d * 0.85f, -1.0f, 1.0f);
    }
    return {volume, pan};
}

void start_source_voice(World& world, Audio& audio, Entity entity, const Listener& listener) {
    // Works on a copy, so no component borrow is held while the clip loads or an error goes to the
    // Console.
    std::optional<AudioSource> source = world.get_cloned<AudioSource>(entity);
    if (!source) return;
    if (blank(source->clip)) return;
    const auto files = project_files(world);
    if (!files) return;
    auto sound = audio.load_sound(*files, source->clip);
    // A failed load returns before the mixer is touched, so a voice the entity already has keeps
    // playing.
    if (!sound) {
        report_to_console(world, sound.error().text());
        return;
    }
    const auto [volume, pan] = spatial_mix(*source, world_position(world, entity), listener);
    const auto known = audio.source_voices.find(entity);
    // Reusing the id makes the insert below replace the old voice, so an entity never has two
    // tracked voices.
    const std::uint64_t id =
        known != audio.source_voices.end() ? known->second : audio.take_voice_id();
    audio.mixer().lock()->voices.insert_or_assign(
        id,
        Voice::start(std::move(*sound), pan_gains(volume, pan), source->pitch, source->looping));
    audio.source_voices[entity] = id;
}

// Expects the caller to hold the mixer's lock and takes none itself.
void refresh_source_voices(const World& world, Audio& audio, Mixer& mixer,
                           const std::vector<std::uint64_t>& ended, const Listener& listener) {
    const std::unordered_set<std::uint64_t> finished(ended.begin(), ended.end());
    for (auto it = audio.source_voices.begin(); it != audio.source_voices.end();) {
        const auto [entity, id] = *it;
        // The second test catches voices removed from the mixer without being reported as ended.
        if (finished.contains(id) || !mixer.voices.contains(id)) {
            it = audio.source_voices.erase(it);
            continue;
        }
        std::optional<AudioSource> source;
        // A dead entity or a removed component leaves source empty, which leads to the erasure
        // below.
        if (world.is_alive(entity)) source = world.get_cloned<AudioSource>(entity);
        if (source && may_sound(world, entity)) {
            const auto [volume, pan] =
                spatial_mix(*source, world_position(world, entity), listener);
            // Volume, looping, pitch and position follow the component each frame. The clip does
            // not: a changed one is heard only when the source is started again.
            mixer.update_voice(id, source->looping, volume, pan, source->pitch);
            ++it;
            continue;
        }
        mixer.voices.erase(id);
        it = audio.source_voices.erase(it);
    }
}

void report_to_console(World& world, std::string_view message) {
    if (auto console = world.get_resource_mut<zuv_core::Console>())
        console->push(zuv_core::ConsoleLevel::Error, "audio", message);
}

void update_audio(zuv_core::App& app) {
    World& world = app.world;
    auto audio = world.get_resource_mut<Audio>();
    if (!audio) return;
    const Listener listener = find_listener(world);
    // The frame that just passed plays the sounds that were running through
    // it, before this frame's commands start new ones.
    if (audio->started) {
        // Skipped on a play's first run, whose delta covers time before any of its sounds began.
        if (auto time = world.get_resource<zuv_core::Time>()) audio->advance_clock(time->raw_delta);
    }
    if (!audio->started) {
        start_play(world, *audio, listener);
        // A null output the editor's previews started runs free until now.
        audio->advance_clock(0.0);
    }

    std::vector<SoundCommand> commands;
    // The queue is emptied into a local list first, so its borrow is over when the commands use
    // the world.
    if (auto queue = world.get_resource_mut<zuv_gamesys::SoundCommands>()) commands = queue->take();
    for (const SoundCommand& command : commands) run_command(world, *audio, command, listener);

    {
        // One lock covers taking the ended ids and the refresh, so no voice can end between the
        // two and be missed.
        auto mixer = audio->mixer().lock();
        const std::vector<std::uint64_t> ended = std::exchange(mixer->ended, {});
        refresh_source_voices(world, *audio, *mixer, ended, listener);
    }

    if (auto playing = world.get_resource_mut<zuv_gamesys::PlayingSounds>()) {
        // Rebuilt from source_voices each run, so it names entities with a tracked voice and
        // leaves out one-shots and previews.
        playing->entities.clear();
        for (const auto& [entity, id] : audio->source_voices) playing->entities.insert(entity);
    }
}

}  // namespace zuv_audio
