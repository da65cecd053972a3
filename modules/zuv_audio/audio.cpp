/*
 * Caches decoded clips, opens the sound output on first need and feeds previews to the shared
 * mixer. A clip passes through load_sound into a Voice, which is placed in the mixer under its
 * lock for the output to play. A preview is either the voice kPreviewVoice or a stream, and
 * starting one drops the other under the same lock. Stopping a game clears its entity voices and
 * the started flag, so the next update_audio begins a new play.
 */
#include "zuv_audio/audio.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "zuv_audio/game_sounds.hpp"
#include "zuv_base/log.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_core/app.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_audio {

namespace {

// Scales both channels of a preview, which sets its gains directly and doesn't go through
// pan_gains.
constexpr float kCentreGain = 0.99999994f;

// The lower-cased extension of the path's last component, or "".
std::string extension_hint(std::string_view clip) {
    const std::optional<std::string_view> extension = zuv_resource::file_extension(clip);
    // An extension that isn't valid UTF-8 gives an empty hint, so the file is still tried by its
    // content.
    if (!extension || !zuv_base::is_valid_utf8(*extension)) return {};
    std::string hint(*extension);
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(hint.begin(), hint.end(), hint.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return hint;
}

// The extensions of the formats decode_sound_file reads (docs/audio.md).
constexpr std::string_view kSoundExtensions[] = {"wav",  "mp3",  "ogg", "oga",
                                                 "opus", "flac", "aac", "m4a"};

bool known_sound_extension(std::string_view hint) {
    return std::find(std::begin(kSoundExtensions), std::end(kSoundExtensions), hint) !=
           std::end(kSoundExtensions);
}

// The refusal of a file of none of those extensions names every one, so
// the list it gives is the list the test above takes.
std::string not_a_known_format() {
    std::string list;
    for (std::size_t i = 0; i < std::size(kSoundExtensions); ++i) {
        // Only the last entry is joined by " and ", so the list ends ".flac, .aac and .m4a".
        if (i > 0) list += i + 1 == std::size(kSoundExtensions) ? " and " : ", ";
        list += fmt::format(".{}", kSoundExtensions[i]);
    }
    return fmt::format("not a known sound format (the engine reads {})", list);
}

}  // namespace

// The mixer exists from construction, so voices can be added before any output runs.
Audio::Audio(bool output_enabled, std::shared_ptr<OutputBackend> backend, NullOutputPace null_pace)
    : mixer_(std::make_shared<SharedMixer>()),
      backend_(std::move(backend)),
      null_pace_(null_pace),
      output_enabled_(output_enabled) {}

void Audio::ensure_output() {
    if (!output_enabled_ || output_tried_) return;
    // Set before opening, so a failed attempt counts too and isn't repeated for every sound.
    output_tried_ = true;
    // A missing backend becomes an ordinary open failure and ends in the null output like any
    // other.
    zuv_base::Result<OutputStream> opened =
        backend_ ? open_output(*backend_, mixer_)
                 : zuv_base::Result<OutputStream>(zuv_base::fail("no audio output device"));
    if (opened) {
        zuv_base::log_info("zuv_audio", "audio output: {} Hz", opened->sample_rate);
        output_ = std::move(*opened);
        return;
    }
    zuv_base::log_warn("zuv_audio", "sound is off: {}", opened.error().text());
    // Without a device nothing would mix the voices, so no sound would ever
    // end; the null output plays them into nothing at the real pace.
    null_output_ = std::make_unique<NullOutput>(mixer_, null_pace_, started);
}

void Audio::advance_clock(double seconds) {
    if (null_output_) null_output_->advance(seconds);
}

zuv_base::Result<SoundRef> Audio::load_sound(const zuv_resource::ProjectResources& resources,
                                             std::string_view clip) {
    // An entry without a sound is a remembered failure: it is answered here without reading the
    // file again.
    if (auto it = sounds_.find(std::string(clip)); it != sounds_.end()) {
        if (it->second) return *it->second;
        return zuv_base::fail("{} couldn't be played", clip);
    }
    const std::string hint = extension_hint(clip);
    // The lambda gathers the read and decode failures into one result, so caching and adding the
    // clip's path happen once below.
    zuv_base::Result<SoundRef> loaded = [&]() -> zuv_base::Result<SoundRef> {
        auto bytes = resources.read_bytes(clip);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        auto sound = decode_sound_file(std::move(*bytes), hint);
        if (sound) return std::make_shared<const Sound>(std::move(*sound));
        zuv_base::Error error = std::move(sound.error());
        // The probe reads any file by its content, so the extension is only
        // blamed when the content did not decode either.
        if (!known_sound_extension(hint))
            error = std::move(error).with_context("{}", not_a_known_format());
        return std::unexpected(std::move(error));
    }();
    if (!loaded) {
        sounds_.emplace(std::string(clip), std::nullopt);
        return std::unexpected(std::move(loaded.error()).with_context("{}", clip));
    }
    sounds_.emplace(std::string(clip), *loaded);
    return loaded;
}

zuv_base::Result<float> Audio::play_preview(const zuv_resource::ProjectResources& resources,
                                            std::string_view clip, float volume, float pitch) {
    // Loading comes before ensure_output and the lock, so a bad clip opens no device and slow
    // decoding never holds up the mixer.
    auto sound = load_sound(resources, clip);
    if (!sound) return std::unexpected(std::move(sound.error()));
    ensure_output();
    const float frames = static_cast<float>((*sound)->frames.size());
    // A rate of 0 is taken as 1 to keep the division below finite.
    const float rate = static_cast<float>(std::max<std::uint32_t>((*sound)->sample_rate, 1));
    // Written so that a pitch that is not a number also becomes 0.01. For 88200 frames at 44100
    // Hz, pitch 2 gives 1 second.
    const float speed = pitch >= 0.01f ? pitch : 0.01f;
    const float duration = frames / rate / speed;
    const float gain = volume * kCentreGain;
    auto mixer = mixer_->lock();
    mixer->stream.reset();
    mixer->voices.insert_or_assign(kPreviewVoice,
                                   Voice::start(std::move(*sound), {gain, gain}, pitch, false));
    return duration;
}

void Audio::stop_preview() {
    auto mixer = mixer_->lock();
    mixer->voices.erase(kPreviewVoice);
    mixer->stream.reset();
}

void Audio::play_stream(ChunkReceiver chunks) {
    auto mixer = mixer_->lock();
    mixer->voices.erase(kPreviewVoice);
    mixer->stream.emplace(std::move(chunks));
}

// Looks for the preview voice alone; a streamed preview does not count.
bool Audio::is_previewing() {
    return mixer_->lock()->voices.contains(kPreviewVoice);
}

// Asking for the rate counts as needing the device, so this call may open it.
std::optional<std::uint32_t> Audio::output_sample_rate() {
    ensure_output();
    if (!output_) return std::nullopt;
    return mixer_->lock()->sample_rate;
}

void Audio::stop_game_sounds(zuv_ecs::World& world) {
    if (auto audio = world.get_resource_mut<Audio>()) {
        // One-shots and the preview are not in this map, which is why erasing by its ids leaves
        // them playing.
        auto voices = std::exchange(audio->source_voices, {});
        {
            auto mixer = audio->mixer().lock();
            for (const auto& [entity, id] : voices) mixer->voices.erase(id);
            // Ids that ended in this play must not reach the next one's refresh.
            mixer->ended.clear();
        }
        audio->started = false;
        if (audio->null_output_) audio->null_output_->run_free();
    }
    if (auto playing = world.get_resource_mut<zuv_gamesys::PlayingSounds>())
        playing->entities.clear();
    // Commands still queued would otherwise run in the first frame of the next play.
    if (auto commands = world.get_resource_mut<zuv_gamesys::SoundCommands>())
        commands->commands.clear();
}

void install(zuv_core::App& app, bool output_enabled) {
    app.world.insert_resource(Audio(output_enabled));
    app.stage_systems(zuv_core::Stage::Last).push_back({"update_audio", update_audio, true});
}

void add_audio_module(zuv_core::App& app, bool output_allowed) {
    // With the module already present, output_allowed is ignored and the existing Audio stays.
    if (app.has_module(AudioModule::name)) return;
    app.add_module<AudioModule>();
    // Comes after add_module so that this Audio replaces the one the module installs.
    if (!output_allowed) app.world.insert_resource(Audio(false));
}

}  // namespace zuv_audio
