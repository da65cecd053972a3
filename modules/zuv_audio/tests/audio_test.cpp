/*
 * Drives Audio directly, with no App around it: loading and caching sounds, previews, streams and
 * the opening of the output. Files come from a temporary ProjectFolder. Where a FakeDevice is
 * used, playback moves on only when the test pulls a buffer, so positions can be checked exactly.
 * Tests that need no device build Audio(false) and read the results from return values and the
 * locked mixer.
 */
#include "zuv_audio/audio.hpp"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "audio_world.hpp"
#include "fake_backend.hpp"
#include "zuv_base/log.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_audio {
namespace {

using testing::FakeBackend;
using testing::FakeDevice;

TEST(AudioPreview, DecodesOnceAndRestarts) {
    testing::ProjectFolder project;
    auto d = std::make_shared<FakeDevice>();
    Audio audio(true, std::make_shared<FakeBackend>(d));
    auto first = audio.load_sound(project.files(), "sounds/tone.wav");
    ASSERT_TRUE(first) << first.error().text();
    auto again = audio.load_sound(project.files(), "sounds/tone.wav");
    ASSERT_TRUE(again);
    // Both loads must give the same pointer, which shows that the second came from the cache and
    // was not decoded again.
    EXPECT_EQ(first->get(), again->get());

    ASSERT_TRUE(audio.play_preview(project.files(), "sounds/tone.wav", 0.5f, 1.0f));
    EXPECT_TRUE(d->started);
    // Pulling runs the device callback, which moves the voice off frame zero; without this the
    // restart check below would pass even if nothing restarted.
    d->pull(100);
    EXPECT_GT(audio.mixer().lock()->voices.at(kPreviewVoice).position, 0.0);
    ASSERT_TRUE(audio.play_preview(project.files(), "sounds/tone.wav", 0.5f, 1.0f));
    {
        auto mixer = audio.mixer().lock();
        const Voice& voice = mixer->voices.at(kPreviewVoice);
        EXPECT_EQ(voice.position, 0.0);
        // The comparison is exact, so the expected gain keeps the factor just under one: 0.5f *
        // 0.99999994f is one float step below 0.5f, and a plain 0.5f would not match.
        EXPECT_EQ(voice.gain, (Gains{0.5f * 0.99999994f, 0.5f * 0.99999994f}));
        EXPECT_FALSE(voice.looping);
    }
    EXPECT_TRUE(audio.is_previewing());
    // The second preview reuses the output the first one opened.
    EXPECT_EQ(d->opens, 1);
    audio.stop_preview();
    EXPECT_FALSE(audio.is_previewing());
}

TEST(AudioPreview, DurationFollowsPitch) {
    testing::ProjectFolder project;
    Audio audio(false);
    struct Case {
        // The duration is the tone's 0.1 s divided by the pitch, so pitch 2 gives 0.05 s. Zero,
        // negative and NaN pitches all give 10 s, the length at pitch 0.01, instead of an
        // infinite, negative or NaN duration.
        float pitch, seconds;
    } cases[] = {
        {1.0f, 0.1f}, {2.0f, 0.05f}, {0.0f, 10.0f}, {-3.0f, 10.0f}, {std::nanf(""), 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        auto duration = audio.play_preview(project.files(), "sounds/tone.wav", 1.0f, c.pitch);
        ASSERT_TRUE(duration);
        // The tolerance scales with the expected value, so 0.05 s and 10 s are held to the same
        // relative precision.
        EXPECT_NEAR(*duration, c.seconds, c.seconds * 1e-5f);
    }
    EXPECT_EQ(audio.output_sample_rate(), std::nullopt);
}

TEST(AudioPreview, FailuresAreRemembered) {
    testing::ProjectFolder project;
    project.write("sounds/bad.ogg", "not a sound at all");
    Audio audio(false);
    auto first = audio.play_preview(project.files(), "sounds/bad.ogg", 1.0f, 1.0f);
    ASSERT_FALSE(first);
    EXPECT_TRUE(
        first.error().text().starts_with("sounds/bad.ogg: unsupported or damaged sound file: "))
        << first.error().text();
    // Only the first attempt carries the decoder's reason. Two more rounds show that the short
    // message stays the same however often the clip is asked for.
    for (int i = 0; i < 2; ++i) {
        auto later = audio.play_preview(project.files(), "sounds/bad.ogg", 1.0f, 1.0f);
        ASSERT_FALSE(later);
        EXPECT_EQ(later.error().text(), "sounds/bad.ogg couldn't be played");
    }
    auto missing = audio.load_sound(project.files(), "sounds/none.wav");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().text().starts_with("sounds/none.wav: reading sounds/none.wav"))
        << missing.error().text();
    std::filesystem::copy_file(std::string(ZUV_TEST_DATA_DIR) + "/an_hour.flac",
                               project.root() / "sounds/quiet.flac");
    auto hour = audio.load_sound(project.files(), "sounds/quiet.flac");
    ASSERT_FALSE(hour);
    // Compared whole, unlike the errors above, because this one has no decoder message following
    // it.
    EXPECT_EQ(hour.error().text(),
              "sounds/quiet.flac: the sound is longer than the 28,800,000 frames (ten minutes at "
              "48 kHz) a clip may hold");
}

TEST(AudioPreview, StreamAndSoundPreviewReplaceEachOther) {
    testing::ProjectFolder project;
    Audio audio(false);
    ASSERT_TRUE(audio.play_preview(project.files(), "sounds/tone.wav", 1.0f, 1.0f));
    ChunkChannel channel = make_chunk_channel();
    // A sound preview and a stream exclude each other: starting either one must clear the other
    // from the mixer, and both directions are checked.
    audio.play_stream(std::move(channel.receiver));
    EXPECT_FALSE(audio.is_previewing());
    EXPECT_TRUE(audio.mixer().lock()->stream.has_value());
    ASSERT_TRUE(audio.play_preview(project.files(), "sounds/tone.wav", 1.0f, 1.0f));
    EXPECT_FALSE(audio.mixer().lock()->stream.has_value());
    EXPECT_TRUE(audio.is_previewing());
}

TEST(AudioOutput, OpensOnceAndFallsBackToTheNullOutput) {
    std::vector<std::string> warnings;
    // The sink captures a local vector by reference, so it has to be reset before this test
    // returns. The checks in between are EXPECT, not ASSERT, so a failed one still reaches the
    // reset.
    zuv_base::set_log_sink(
        [&](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
            if (level == zuv_base::LogLevel::Warn && target == "zuv_audio")
                warnings.emplace_back(text);
        });
    auto none = std::make_shared<FakeDevice>();
    none->config.reset();
    Audio silent(true, std::make_shared<FakeBackend>(none), {480, 20.0});
    EXPECT_EQ(silent.output_sample_rate(), std::nullopt);
    // Asking again must not retry the device: opens stays at 1 and the warning is logged once.
    EXPECT_EQ(silent.output_sample_rate(), std::nullopt);
    EXPECT_EQ(none->opens, 1);
    EXPECT_TRUE(silent.null_output_running());
    zuv_base::reset_log_sink();
    EXPECT_EQ(warnings, (std::vector<std::string>{"sound is off: no audio output device"}));

    auto d = std::make_shared<FakeDevice>();
    d->config->sample_rate = 44100;
    Audio heard(true, std::make_shared<FakeBackend>(d));
    EXPECT_EQ(heard.output_sample_rate(), 44100u);
    EXPECT_FALSE(heard.null_output_running());

    // With sound disabled nothing stands in for the device: there is no sample rate, and no null
    // output runs either.
    Audio disabled(false, std::make_shared<FakeBackend>(d));
    EXPECT_EQ(disabled.output_sample_rate(), std::nullopt);
    EXPECT_FALSE(disabled.null_output_running());
}

}  // namespace
}  // namespace zuv_audio
