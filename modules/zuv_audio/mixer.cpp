/*
 * Produces the stereo mix and guards the state it reads. For each buffer, Mixer::mix clears the
 * output, has mix_voice add the voices and mix_stream the streamed chunks, then soft-clips the
 * sum. Voices keep their position and gains between buffers, so update_voice can set new target
 * gains and the next mix ramps to them without a jump. SharedMixer lends the Mixer through a Guard
 * that holds the mutex; an exception that destroys a Guard poisons the mixer for later lockers.
 */
#include "zuv_audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <variant>

#include "zuv_base/fatal.hpp"

namespace zuv_audio {

namespace {

constexpr float kQuarterPi = 0.7853982f;
constexpr float kSqrt2 = 1.4142135f;
constexpr float kMinPitch = 0.01f;

// `max` with NaN counting as the floor.
float floored_pitch(float pitch) {
    return pitch >= kMinPitch ? pitch : kMinPitch;
}

float soft_clip(float x) {
    const float magnitude = std::fabs(x);
    if (!(magnitude > 0.9f)) return x;
    const float shaped = 0.9f + 0.1f * std::tanh(magnitude - 0.9f);
    return x < 0.0f ? -shaped : shaped;
}

// Adds one voice into the buffer; true when its non-looping sound ended.
bool mix_voice(Voice& voice, std::span<float> out, std::size_t frames, double out_rate,
               float master_volume) {
    const double step = static_cast<double>(floored_pitch(voice.pitch)) *
                        static_cast<double>(voice.sound->sample_rate) / out_rate;
    // A fresh voice has no earlier buffer to ramp from, so it starts flat at its target, even when
    // update_voice changed that before the first mix.
    const Gains start = voice.fresh ? voice.target_gain : voice.gain;
    voice.fresh = false;
    const auto& data = voice.sound->frames;
    const double count = static_cast<double>(data.size());
    const Gains target = voice.target_gain;
    // Kept in locals so the loop does not reload them after every store.
    double position = voice.position;
    const std::array<float, 2>* samples = data.data();
    const bool looping = voice.looping;
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i + 1) / static_cast<float>(frames);
        if (position >= count) {
            if (!looping) {
                voice.position = position;
                voice.gain = voice.target_gain;
                return true;
            }
            // Keeps the overshoot: position 100.4 in a 100-frame loop continues at 0.4, so the
            // loop does not drift.
            position = std::fmod(position, count);
        }
        const auto n = static_cast<std::size_t>(position);
        std::size_t m = n + 1;
        // After the last frame a loop blends towards frame 0, while a one-shot sound holds its
        // last frame.
        if (static_cast<double>(m) >= count) m = looping ? 0 : n;
        const float frac = static_cast<float>(position - static_cast<double>(n));
        for (std::size_t c = 0; c < 2; ++c) {
            const float a = samples[n][c];
            const float b = samples[m][c];
            const float gain = start[c] + t * (target[c] - start[c]);
            out[2 * i + c] += (a + (b - a) * frac) * gain * master_volume;
        }
        position += step;
    }
    voice.position = position;
    voice.gain = voice.target_gain;
    return false;
}

// Adds the streamed source from the first sample on; false once the sender
// is gone.
bool mix_stream(StreamSource& stream, std::span<float> out, float master_volume) {
    for (float& sample : out) {
        if (stream.read < stream.chunk.size()) {
            sample += master_volume * stream.chunk[stream.read++];
            continue;
        }
        // Reached once the held chunk is used up, so its samples are all played before a gone
        // sender ends the stream.
        Received received = stream.receiver.try_receive();
        if (std::holds_alternative<SenderGone>(received)) return false;
        // An underrun is silent: nothing is held back or repeated.
        if (std::holds_alternative<NothingWaiting>(received)) return true;
        stream.chunk = std::move(std::get<SampleChunk>(received));
        stream.read = 0;
        if (!stream.chunk.empty()) sample += master_volume * stream.chunk[stream.read++];
    }
    return true;
}

}  // namespace

// Volume 0.8 at pan 0.5 gives an angle of 1.178: the left side is 0.8 x 0.541, about 0.433, and
// the right side's factor 1.307 is capped to 1, giving 0.8.
Gains pan_gains(float volume, float pan) {
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const float angle = (p + 1.0f) * kQuarterPi;
    return {volume * std::min(std::cos(angle) * kSqrt2, 1.0f),
            volume * std::min(std::sin(angle) * kSqrt2, 1.0f)};
}

Voice Voice::start(std::shared_ptr<const Sound> sound, Gains gains, float pitch, bool looping) {
    Voice voice;
    voice.target_gain = gains;
    voice.gain = gains;
    voice.sound = std::move(sound);
    voice.pitch = pitch;
    voice.looping = looping;
    return voice;
}

void Mixer::mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = out.size() / 2;
    if (frames == 0) return;
    const double out_rate = static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
    // Ids are collected first because erasing inside the loop would invalidate its iterator.
    std::vector<std::uint64_t> finished;
    for (auto& [id, voice] : voices) {
        if (mix_voice(voice, out, frames, out_rate, master_volume)) finished.push_back(id);
    }
    for (std::uint64_t id : finished) {
        voices.erase(id);
        ended.push_back(id);
    }
    if (stream && !mix_stream(*stream, out, master_volume)) stream.reset();
    for (float& sample : out) sample = soft_clip(sample);
}

void Mixer::update_voice(std::uint64_t id, bool looping, float volume, float pan, float pitch) {
    auto it = voices.find(id);
    if (it == voices.end()) return;
    it->second.looping = looping;
    it->second.pitch = pitch;
    it->second.target_gain = pan_gains(volume, pan);
}

// A moved-from Guard no longer owns the lock and so poisons nothing. Comparing with the count
// taken at construction keeps a Guard made during an unwinding from mistaking that older exception
// for its own. The flag is written before lock_ is destroyed, hence still under the mutex.
SharedMixer::Guard::~Guard() {
    if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_)
        owner_->poisoned_ = true;
}

SharedMixer::Guard SharedMixer::lock() {
    std::unique_lock lock(mutex_);
    if (poisoned_) {
        lock.unlock();
        zuv_base::fatal("the audio mixer is poisoned: a failure happened while it was held");
    }
    return Guard(*this, std::move(lock));
}

std::optional<SharedMixer::Guard> SharedMixer::lock_for_output() {
    std::unique_lock lock(mutex_);
    if (poisoned_) return std::nullopt;
    return Guard(*this, std::move(lock));
}

// Takes the mutex itself, so a thread that holds a Guard must not call this.
bool SharedMixer::poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
}

}  // namespace zuv_audio
