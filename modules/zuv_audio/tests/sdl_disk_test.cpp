// The real SDL output end to end: SDL's disk driver runs the data callback on
// its own thread and writes every device buffer to a file.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "audio_world.hpp"

namespace zuv_audio {
namespace {

TEST(SdlOutput, DiskDriverRoundTrip) {
    testing::ProjectFolder project;
    const std::filesystem::path out = project.root() / "device.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        Audio audio(true);
        const std::optional<std::uint32_t> rate = audio.output_sample_rate();
        ASSERT_EQ(rate, 48000u);
        ASSERT_TRUE(audio.play_preview(project.files(), "sounds/tone.wav", 1.0f, 1.0f));
        for (int i = 0; i < 400 && audio.is_previewing(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(audio.is_previewing());
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(out, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    ASSERT_GT(samples.size(), 2u * 4800u);
    // The preview is centred, at the pan law's gain. Rising zero crossings
    // of the left channel count the tone's cycles.
    auto tone = decode_sound_file(
        [&] {
            std::ifstream file(project.root() / "sounds/tone.wav", std::ios::binary);
            return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(file), {}};
        }(),
        "wav");
    ASSERT_TRUE(tone);
    float tone_peak = 0.0f;
    for (auto [l, r] : tone->frames) tone_peak = std::max(tone_peak, std::fabs(l));
    float peak = 0.0f;
    int crossings = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 2; i < samples.size(); i += 2) {
        EXPECT_EQ(samples[i], samples[i + 1]);
        peak = std::max(peak, std::fabs(samples[i]));
        if (samples[i - 2] < 0.0f && samples[i] >= 0.0f) {
            if (crossings == 0) first = i / 2;
            last = i / 2;
            ++crossings;
        }
    }
    EXPECT_NEAR(peak, tone_peak * 0.99999994f, 0.002f);
    ASSERT_GT(crossings, 10);
    const double hz = (crossings - 1) * 48000.0 / static_cast<double>(last - first);
    EXPECT_NEAR(hz, 440.0, 5.0);
}

}  // namespace
}  // namespace zuv_audio
