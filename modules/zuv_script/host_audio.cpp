/*
 * Answers a script's calls on the Audio module for the current object. Starting and stopping
 * sounds goes through queue_sound_command, which leaves a command in the world's SoundCommands for
 * later, so a null result means queued, not heard. The getters and setters skip the queue and work
 * on the object's AudioSource directly. Bad arguments and a missing source come back as error
 * text. The table near the end ties script names to these functions.
 */
#include "zuv_script/host_audio.hpp"

#include <fmt/format.h>

#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/host_math.hpp"

namespace zuv_script {

namespace {

using host_math::at_least;
using zuv_gamesys::SoundCommand;
using zuv_gamesys::audio::AudioSource;
using zuv_x::Kind;

constexpr std::string_view kNoSource = "this object has no Audio Source";

// Appends the command; "audio is not available" without the queue.
HostResult queue_sound_command(World& world, SoundCommand command) {
    auto commands = world.get_resource_mut<zuv_gamesys::SoundCommands>();
    if (!commands) return host_error("audio is not available");
    commands->push(std::move(command));
    return XValue::null();
}

// The source is checked now because the queued command has no way to hand an error back to the
// script.
HostResult play(ModuleCall& call) {
    if (!call.world().has<AudioSource>(call.current)) return host_error(std::string(kNoSource));
    return queue_sound_command(call.world(), SoundCommand{SoundCommand::Play{call.current}});
}

// Unlike Play, this doesn't ask for an Audio Source: an object without one still queues the
// command and gets null.
HostResult stop(ModuleCall& call) {
    return queue_sound_command(call.world(), SoundCommand{SoundCommand::Stop{call.current}});
}

HostResult stop_all(ModuleCall& call) {
    return queue_sound_command(call.world(), SoundCommand{SoundCommand::StopAll{}});
}

// A missing PlayingSounds resource or a silent object gives FALSE, not an error.
HostResult playing(ModuleCall& call) {
    auto sounding = call.world().get_resource<zuv_gamesys::PlayingSounds>();
    return XValue::boolean(sounding && sounding->entities.contains(call.current));
}

// The path is required; volume and pitch are optional and go by position, so PlaySound("a.wav",
// 0.5) plays at volume 0.5 and pitch 1. Setting a pitch therefore means passing a volume too.
HostResult play_sound(ModuleCall& call) {
    const XValue* path = call.arg(0);
    if (!path || path->kind() != Kind::String)
        return host_error("PlaySound(\"sounds/file.wav\", volume, pitch)");
    SoundCommand::PlayClip sound;
    sound.clip = std::string(path->as_text());
    sound.volume = 1.0f;
    sound.pitch = 1.0f;
    if (call.args.size() >= 2) {
        auto volume = read_number_arg(call.args[1], "volume");
        if (!volume) return std::unexpected(std::move(volume.error()));
        sound.volume = *volume;
    }
    if (call.args.size() >= 3) {
        auto pitch = read_number_arg(call.args[2], "pitch");
        if (!pitch) return std::unexpected(std::move(pitch.error()));
        sound.pitch = *pitch;
    }
    {
        // The object needs no Audio Source here. A spatial one lends its distances, and the
        // position is the object's at the time of the call, so later movement doesn't change the
        // queued command. Otherwise the command keeps its default placement.
        auto source = call.world().get<AudioSource>(call.current);
        if (source && source->spatial) {
            sound.spatial = true;
            sound.min_distance = source->min_distance;
            sound.max_distance = source->max_distance;
            if (auto global = call.world().get<zuv_scene::GlobalTransform>(call.current))
                sound.position = host_math::translation(global->matrix);
        }
    }
    return queue_sound_command(call.world(), SoundCommand{std::move(sound)});
}

// Declares the source in the calling function and returns from that function when there is none.
// It expands to two statements, so it must stand on a line of its own, not under an `if` without
// braces.
#define WITH_SOURCE(name)                                        \
    auto name = call.world().get_mut<AudioSource>(call.current); \
    if (!name) return host_error(std::string(kNoSource))

HostResult clip(ModuleCall& call) {
    WITH_SOURCE(source);
    return XValue::string(std::string_view(source->clip));
}

HostResult volume(ModuleCall& call) {
    WITH_SOURCE(source);
    return number_value(source->volume);
}

HostResult pitch(ModuleCall& call) {
    WITH_SOURCE(source);
    return number_value(source->pitch);
}

HostResult set_clip(ModuleCall& call) {
    WITH_SOURCE(source);
    const XValue* path = call.arg(0);
    // The source was checked first, so an object without one hears about that even when the
    // argument is wrong too. The error text doubles as a usage line.
    if (!path || path->kind() != Kind::String) return host_error("SetClip(\"sounds/file.wav\")");
    source->clip = std::string(path->as_text());
    return XValue::null();
}

HostResult set_volume(ModuleCall& call) {
    WITH_SOURCE(source);
    // This check must come before `args[0]` is read, since a call without arguments has nothing
    // there.
    if (!call.arg(0)) return host_error("SetVolume(volume)");
    auto v = read_number_arg(call.args[0], "volume");
    if (!v) return std::unexpected(std::move(v.error()));
    // Negative values become 0, and there is no upper limit: SetVolume(-0.5) stores 0 and
    // SetVolume(3) stores 3.
    source->volume = at_least(*v, 0.0f);
    return XValue::null();
}

HostResult set_pitch(ModuleCall& call) {
    WITH_SOURCE(source);
    if (!call.arg(0)) return host_error("SetPitch(pitch)");
    auto v = read_number_arg(call.args[0], "pitch");
    if (!v) return std::unexpected(std::move(v.error()));
    // The floor is just above zero, so SetPitch(0) stores 0.01 and the pitch is never zero or
    // negative through this call.
    source->pitch = at_least(*v, 0.01f);
    return XValue::null();
}

HostResult set_loop(ModuleCall& call) {
    WITH_SOURCE(source);
    // Only TRUE itself turns looping on.
    const XValue* v = call.arg(0);
    // SetLoop() and SetLoop(1) both switch looping off without an error.
    source->looping = v && v->kind() == Kind::Bool && v->as_bool();
    return XValue::null();
}

#undef WITH_SOURCE

// A missing Audio Source is reported before the name, so the script may see that error even for a
// misspelled member.
HostResult unknown(ModuleCall& call) {
    if (!call.world().has<AudioSource>(call.current)) return host_error(std::string(kNoSource));
    return host_error(fmt::format("unknown member `{}`", call.function));
}

// Each row gives the script name, the function, its parameters and result as text, what it acts
// on, and a help line. StopAll is marked None because it doesn't use the current object.
constexpr ModuleFunction kFunctions[] = {
    // clang-format off
    {"Play", play, "()", "NULL", Acts::Own, "plays the object's Audio Source at the end of the frame"},
    {"Stop", stop, "()", "NULL", Acts::Own, "stops it"},
    {"StopAll", stop_all, "()", "NULL", Acts::None, "stops every sound"},
    {"Playing", playing, "()", "BOOL", Acts::Own, "whether the Audio Source plays"},
    {"PlaySound", play_sound, "(STRING clip[, NUMBER volume[, NUMBER pitch]])", "NULL", Acts::Own, "plays a clip once, placed like a spatial Audio Source of the object"},
    {"Clip", clip, "()", "STRING", Acts::Own, "the Audio Source's clip"},
    {"Volume", volume, "()", "NUMBER", Acts::Own, "its volume"},
    {"Pitch", pitch, "()", "NUMBER", Acts::Own, "its pitch"},
    {"SetClip", set_clip, "(STRING clip)", "NULL", Acts::Own, "changes the clip"},
    {"SetVolume", set_volume, "(NUMBER)", "NULL", Acts::Own, "sets the volume"},
    {"SetPitch", set_pitch, "(NUMBER)", "NULL", Acts::Own, "sets the pitch"},
    {"SetLoop", set_loop, "(BOOL)", "NULL", Acts::Own, "makes the sound loop"},
    // clang-format on
};

}  // namespace

const HostModule audio_module{"Audio", kFunctions, unknown};

}  // namespace zuv_script
