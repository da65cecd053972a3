/*
 * Checks mixing by filling Sounds with values whose output can be worked out by hand, placing
 * voices straight into a Mixer, then calling mix on an interleaved stereo buffer. Each mix
 * advances the voices, so the tests read state left behind in position, gain, voices, ended and
 * stream as well as the samples. Sample 2 * i is the left side of frame i and 2 * i + 1 the right.
 * The last test moves to SharedMixer, whose lock remembers that a holder failed.
 */
#include "zuv_audio/mixer.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "zuv_base/fatal.hpp"

namespace zuv_audio {
namespace {

std::shared_ptr<const Sound> constant(float value, std::size_t frames, std::uint32_t rate) {
    auto sound = std::make_shared<Sound>();
    sound->frames.assign(frames, {value, value});
    sound->sample_rate = rate;
    return sound;
}

// Frame i holds (i, -i).
std::shared_ptr<const Sound> ramp(std::size_t frames, std::uint32_t rate) {
    // Values climb by 0.1 a frame, so an interpolated sample reads back as position * 0.1:
    // position 2.5 gives 0.25 on the left and -0.25 on the right.
    auto sound = std::make_shared<Sound>();
    for (std::size_t i = 0; i < frames; ++i)
        sound->frames.push_back({static_cast<float>(i) * 0.1f, -static_cast<float>(i) * 0.1f});
    sound->sample_rate = rate;
    return sound;
}

TEST(PanLaw, Gains) {
    struct Case {
        float volume, pan, left, right;
    } cases[] = {
        {1.0f, 0.0f, 0.99999994f, 0.99999994f},
        {0.5f, -1.0f, 0.5f, 0.0f},
        {0.5f, 1.0f, 0.0f, 0.5f},
        {2.0f, -3.0f, 2.0f, 0.0f},  // clamped to full left
        {1.0f, 0.85f, 0.16622f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        const Gains g = pan_gains(c.volume, c.pan);
        // The looser tolerance on the left covers 0.16622, which is written to five decimals only.
        EXPECT_NEAR(g[0], c.left, 1e-4f);
        EXPECT_NEAR(g[1], c.right, 1e-6f);
        // Exact upper bounds, without tolerance: rounding in the pan law must not lift a gain
        // above the volume asked for.
        EXPECT_LE(g[0], c.volume);
        EXPECT_LE(g[1], c.volume);
    }
    EXPECT_EQ(pan_gains(1.0f, 0.0f)[0], 0.99999994f);
}

// A step is sound rate / mixer rate * pitch: 44100 / 48000 = 0.91875 at pitch 1. Pitches 0, -1 and
// NaN all give 0.0091875, a pitch of 0.01, so a voice keeps moving forward whatever it is given.
TEST(MixerMix, ResamplesByTheRateRatioAndPitch) {
    struct Case {
        float pitch;
        double step;
    } cases[] = {{1.0f, 0.91875},
                 {2.0f, 1.8375},
                 {0.0f, 0.0091875},
                 {-1.0f, 0.0091875},
                 {std::nanf(""), 0.0091875}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Mixer mixer;
        mixer.voices.emplace(1, Voice::start(ramp(1000, 44100), {0.5f, 0.5f}, c.pitch, false));
        std::vector<float> out(2 * 10);
        mixer.mix(out);
        // Ten frames reach at most position 18.375, far from the end of the 1000-frame ramp, so
        // the voice is still there to be read.
        EXPECT_NEAR(mixer.voices.at(1).position, c.step * 10, 1e-8);
        // Linear interpolation between frames, at gain 0.5.
        EXPECT_NEAR(out[2 * 3], static_cast<float>(c.step * 3 * 0.1 * 0.5), 1e-6f);
        EXPECT_NEAR(out[2 * 3 + 1], -static_cast<float>(c.step * 3 * 0.1 * 0.5), 1e-6f);
    }
}

TEST(MixerMix, FreshVoiceStartsAtItsGainsAndRampsAfterAnUpdate) {
    Mixer mixer;
    mixer.voices.emplace(4, Voice::start(constant(0.5f, 100000, 48000), {0.5f, 0.5f}, 1.0f, true));
    std::vector<float> out(2 * 4);
    mixer.mix(out);
    for (float s : out) EXPECT_FLOAT_EQ(s, 0.25f);
    mixer.update_voice(4, true, 1.0f, -1.0f, 1.0f);
    mixer.update_voice(99, true, 1.0f, 1.0f, 1.0f);  // no such voice: nothing
    // The buffer still holds 0.25 from the first mix. Frame 0 must come out as 0.5 * 0.625 =
    // 0.3125 on the left, which also shows that mix overwrites its buffer instead of adding to it.
    mixer.mix(out);
    // Left ramps 0.5 -> 1.0, right 0.5 -> 0, reaching the target on the last frame.
    for (int i = 0; i < 4; ++i) {
        const float t = static_cast<float>(i + 1) / 4.0f;
        EXPECT_FLOAT_EQ(out[2 * i], 0.5f * (0.5f + t * 0.5f));
        EXPECT_FLOAT_EQ(out[2 * i + 1], 0.5f * (0.5f - t * 0.5f));
    }
    EXPECT_EQ(mixer.voices.at(4).gain, (Gains{1.0f, 0.0f}));
    EXPECT_EQ(mixer.voices.size(), 1u);
}

TEST(MixerMix, EndsAndLoops) {
    Mixer mixer;
    // With the mixer at the sounds' own rate a step equals the pitch, so positions can be counted
    // by hand.
    mixer.sample_rate = 1000;
    mixer.voices.emplace(7, Voice::start(ramp(3, 1000), {1.0f, 1.0f}, 1.0f, false));
    mixer.voices.emplace(8, Voice::start(ramp(3, 1000), {1.0f, 1.0f}, 0.5f, true));
    std::vector<float> out(2 * 8);
    mixer.mix(out);
    // A voice that runs out is erased during the mix and its id goes to ended; the looping voice
    // wraps and stays.
    EXPECT_FALSE(mixer.voices.contains(7));
    EXPECT_EQ(mixer.ended, (std::vector<std::uint64_t>{7}));
    ASSERT_TRUE(mixer.voices.contains(8));
    // Frames of the looping voice at pitch 0.5: 0, 0.5, 1, 1.5, 2, 2.5 (between
    // the last frame and frame 0), 3 -> 0, 0.5.
    const float looped[] = {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.1f, 0.0f, 0.05f};
    // The ending voice plays frames 0, 1, 2, then nothing.
    const float ending[] = {0.0f, 0.1f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Both voices add up: frame 1 is 0.05 + 0.1 = 0.15. The sums stay at or below 0.3, where the
    // soft clip changes nothing.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[2 * i], looped[i] + ending[i], 1e-6f) << i;
}

TEST(MixerMix, SoftClipAndTinyBuffers) {
    Mixer mixer;
    auto sine = std::make_shared<Sound>();
    sine->sample_rate = 48000;
    for (int i = 0; i < 480; ++i) {
        // A period is 48 frames, so frame 12 lands on the 1.2 crest, 0.3 above the 0.9 where
        // limiting begins; it should come out near 0.9291.
        const float s = 1.2f * std::sin(static_cast<float>(i) * 6.2831855f / 48.0f);
        sine->frames.push_back({s, -s});
    }
    mixer.voices.emplace(1, Voice::start(sine, {1.0f, 1.0f}, 1.0f, true));
    std::vector<float> out(2 * 480);
    mixer.mix(out);
    float peak = 0.0f, low = 0.0f;
    for (std::size_t i = 0; i < out.size(); i += 2) {
        peak = std::max(peak, out[i]);
        low = std::min(low, out[i + 1]);
    }
    EXPECT_NEAR(peak, 0.9f + 0.1f * std::tanh(0.3f), 1e-4f);
    EXPECT_NEAR(low, -(0.9f + 0.1f * std::tanh(0.3f)), 1e-4f);

    const double before = mixer.voices.at(1).position;
    // One sample cannot hold a stereo frame. The stale 5.0 must still be cleared, and the voice
    // must not advance for a frame nobody hears.
    std::vector<float> one{5.0f};
    mixer.mix(one);
    EXPECT_EQ(one[0], 0.0f);
    EXPECT_EQ(mixer.voices.at(1).position, before);
}

TEST(MixerMix, StreamedPreview) {
    Mixer mixer;
    ChunkChannel channel = make_chunk_channel();
    mixer.stream.emplace(std::move(channel.receiver));
    channel.sender.send({0.1f, 0.2f, 0.3f});
    channel.sender.send({});
    channel.sender.send({0.4f});
    std::vector<float> out(6);
    // The result is three frames: (0.1, 0.2), (0.3, 0) and (0.4, 0). The 0.4 lands on a left side
    // and does not fill the gap beside 0.3, so an odd chunk cannot swap the sides of what follows.
    mixer.mix(out);
    // Samples go in unchanged; an empty chunk adds nothing; then the
    // underrun is silent and the stream stays.
    const std::vector<float> expect{0.1f, 0.2f, 0.3f, 0.0f, 0.4f, 0.0f};
    EXPECT_EQ(out, expect);
    EXPECT_TRUE(mixer.stream.has_value());
    { ChunkSender gone = std::move(channel.sender); }
    // The mix before this ran dry while the sender was alive and kept the stream; now the sender
    // is gone and nothing is queued, so the stream is dropped.
    mixer.mix(out);
    EXPECT_FALSE(mixer.stream.has_value());
}

// Unwinding destroys the guard while the exception is in flight, and that marks the mixer
// poisoned. Afterwards lock() throws Fatal, while lock_for_output() returns an empty optional,
// which lets an output callback carry on without an exception.
TEST(SharedMixer, AFailureInsideTheLockPoisonsIt) {
    SharedMixer shared;
    EXPECT_THROW(
        {
            auto mixer = shared.lock();
            mixer->sample_rate = 1;
            throw std::runtime_error("boom");
        },
        std::runtime_error);
    EXPECT_TRUE(shared.poisoned());
    EXPECT_FALSE(shared.lock_for_output().has_value());
    EXPECT_THROW(shared.lock(), zuv_base::Fatal);
}

}  // namespace
}  // namespace zuv_audio
