#pragma once
// The audio module ("audio"): the Audio resource, which owns all sound of a
// world, and its installation. Audio holds the decoded-sound cache, the
// voices of game entities, the output stream and the Mixer shared with the
// output thread; only the Mixer is shared.
//
// The editor calls the preview operations directly on the main thread;
// games reach sound only through the SoundCommands queue (game_sounds.hpp).
// Every main-thread lock of the Mixer is short: files are read and decoded
// before it is taken.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zuv_audio/mixer.hpp"
#include "zuv_audio/output.hpp"
#include "zuv_audio/sound.hpp"
#include "zuv_base/error.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/requests.hpp"

namespace zuv_core {
class App;
}
namespace zuv_resource {
class ProjectResources;
}

namespace zuv_audio {

using SoundRef = std::shared_ptr<const Sound>;

class Audio {
  public:
    // No device is touched until a sound needs it. `backend` is the
    // platform's output (SDL by default); `null_pace` paces the null output
    // that runs when no device opens.
    explicit Audio(bool output_enabled, std::shared_ptr<OutputBackend> backend = sdl_backend(),
                   NullOutputPace null_pace = {});
    Audio(Audio&&) noexcept = default;
    Audio& operator=(Audio&&) noexcept = default;

    // Opens the device on the first call that needs it; never retried. When
    // it cannot open, "sound is off: {}" is logged once and the null output
    // runs instead, so sounds still end: by the game's clock once a game has
    // started (see advance_clock), else by the wall clock.
    void ensure_output();

    // A frame of the game took `seconds`: without a device, the null output
    // mixes that much of every sound, so a sound lasts its length by the
    // game's clock as it does with a device. Nothing happens with a device.
    void advance_clock(double seconds);

    // The decoded sound of a clip, decoded once per clip path; a failure is
    // remembered and answered "{} couldn't be played" from then on. The
    // first failure says why: the reader's error (a missing file), the
    // decoder's, and "not a known sound format" for a file that neither
    // decodes nor has a sound file's extension.
    zuv_base::Result<SoundRef> load_sound(const zuv_resource::ProjectResources& resources,
                                          std::string_view clip);

    // Plays a clip as the preview (voice 0), ending any streamed preview;
    // returns its duration in seconds at that pitch.
    zuv_base::Result<float> play_preview(const zuv_resource::ProjectResources& resources,
                                         std::string_view clip, float volume, float pitch);
    void stop_preview();
    // Plays streamed chunks (interleaved stereo at the output rate) as the
    // preview, ending any sound preview.
    void play_stream(ChunkReceiver chunks);
    bool is_previewing();
    // The device's rate; none while no device is open (null output included).
    std::optional<std::uint32_t> output_sample_rate();

    // Ends play mode: drops the game's entity voices and pending commands,
    // empties PlayingSounds; one-shots and the preview run out on their own,
    // without a device by the wall clock again.
    static void stop_game_sounds(zuv_ecs::World& world);

    // A new game voice id: the counter is raised first, so none is 0.
    std::uint64_t take_voice_id() { return ++next_voice_id_; }

    SharedMixer& mixer() { return *mixer_; }
    bool output_open() const { return output_.has_value(); }
    bool null_output_running() const { return null_output_ != nullptr; }

    std::unordered_map<zuv_ecs::Entity, std::uint64_t, zuv_gamesys::EntityHash> source_voices;
    bool started = false;  // set by update_audio's first run of a play

  private:
    std::unordered_map<std::string, std::optional<SoundRef>> sounds_;
    std::optional<OutputStream> output_;
    std::unique_ptr<NullOutput> null_output_;
    std::uint64_t next_voice_id_ = 1;
    std::shared_ptr<SharedMixer> mixer_;
    std::shared_ptr<OutputBackend> backend_;
    NullOutputPace null_pace_;
    bool output_enabled_ = false;
    bool output_tried_ = false;
};
ZUV_TYPE_NAME(Audio, "zuv_audio::Audio")

// Inserts a new Audio (replacing any) and registers update_audio in stage
// Last, pausable.
void install(zuv_core::App& app, bool output_enabled);

struct AudioModule {
    static constexpr std::string_view name = "audio";
    static constexpr std::array<std::string_view, 1> prerequisites{"gamesys"};
    static void install(zuv_core::App& app) { zuv_audio::install(app, true); }
};

// Adds "audio"; with output not allowed its Audio never opens a device.
void add_audio_module(zuv_core::App& app, bool output_allowed);

}  // namespace zuv_audio
