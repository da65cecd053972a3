#pragma once
// The mixing state shared between the main thread and the audio output
// thread, and the two operations on it: Mixer::mix (one device buffer, on the
// output thread) and Mixer::update_voice (the per-frame steering of a game
// voice, on the main thread). Both run with the SharedMixer's mutex held.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "zuv_audio/channel.hpp"
#include "zuv_audio/sound.hpp"

namespace zuv_audio {

using Gains = std::array<float, 2>;  // left, right

// Voice id 0 is the editor's preview; game voices count up from 1.
inline constexpr std::uint64_t kPreviewVoice = 0;

// Volume and pan (-1 full left, +1 full right) to the two side gains: a
// constant-power law capped so that neither side exceeds the volume. Pan 0
// gives volume x 0.99999994 on both sides.
Gains pan_gains(float volume, float pan);

struct Voice {
    double position = 0.0;  // in frames of the sound, fractional
    Gains target_gain{};    // reached over the next mixed buffer
    Gains gain{};           // reached at the end of the last mixed buffer
    std::shared_ptr<const Sound> sound;
    float pitch = 1.0f;  // stored unchanged; mixing floors it at 0.01
    bool looping = false;
    bool fresh = true;  // not mixed yet: its first buffer starts at target_gain

    // A voice at the start of `sound`, already at `gains`.
    static Voice start(std::shared_ptr<const Sound> sound, Gains gains, float pitch, bool looping);
};

// The streamed preview: the channel's receiving end and the chunk being read.
struct StreamSource {
    explicit StreamSource(ChunkReceiver r) : receiver(std::move(r)) {}
    ChunkReceiver receiver;
    SampleChunk chunk;
    std::size_t read = 0;
};

struct Mixer {
    std::optional<StreamSource> stream;
    // Voice ids whose non-looping sound ended while mixing, in the order
    // found; update_audio takes the list each frame.
    std::vector<std::uint64_t> ended;
    std::unordered_map<std::uint64_t, Voice> voices;
    std::uint32_t sample_rate = 48000;  // the device's once it opens
    float master_volume = 1.0f;

    // Fills `out` (interleaved stereo, len / 2 frames) with every voice,
    // resampled linearly to sample_rate with its gains ramped across the
    // buffer, plus the stream, soft-clipped above 0.9. A one-sample buffer
    // is zeroed and nothing else happens.
    void mix(std::span<float> out);

    // Steers a playing voice: looping, pitch and the target gains from
    // volume and pan. Heard as a ramp over the next buffer. No-op for an
    // id without a voice.
    void update_voice(std::uint64_t id, bool looping, float volume, float pan, float pitch);
};

// The Mixer behind its mutex, shared by Audio and the output callback.
//
// Poisoning: when an exception leaves a locked section, the mixer counts as
// broken. From then on the output thread plays silence (try_lock_for_output
// gives nothing) and main-thread lockers stop with a fatal error.
class SharedMixer {
  public:
    class Guard {
      public:
        Guard(SharedMixer& owner, std::unique_lock<std::mutex> lock)
            : owner_(&owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
        Guard(Guard&&) = default;
        ~Guard();
        Mixer* operator->() const { return &owner_->mixer_; }
        Mixer& operator*() const { return owner_->mixer_; }
        // Marks the mixer broken, for a failure caught inside the section.
        void poison() const { owner_->poisoned_ = true; }

      private:
        SharedMixer* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };

    // Main thread: the locked mixer; the fatal stop "the audio mixer is
    // poisoned" once a locked section failed.
    Guard lock();
    // Output thread: the locked mixer, or none when poisoned.
    std::optional<Guard> lock_for_output();
    bool poisoned() const;

  private:
    friend class Guard;
    mutable std::mutex mutex_;
    bool poisoned_ = false;  // written and read under mutex_
    Mixer mixer_;
};

}  // namespace zuv_audio
