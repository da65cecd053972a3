#include "zuv_audio/sound.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace zuv_audio {
namespace {

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(ZUV_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The top sentence of an error: its outermost context, else its message.
std::string top(const zuv_base::Error& e) {
    const auto contexts = e.contexts();
    return contexts.empty() ? e.message() : contexts.front();
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A RIFF WAVE file with the given format tag and data bytes.
std::vector<std::uint8_t> wav(std::uint16_t tag, std::uint16_t bits,
                              const std::vector<std::uint8_t>& data, std::uint16_t block = 2) {
    std::vector<std::uint8_t> out;
    for (char c : std::string("RIFF")) out.push_back(static_cast<std::uint8_t>(c));
    put_u32(out, static_cast<std::uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
    put_u32(out, 16);
    put_u16(out, tag);
    put_u16(out, 1);  // mono
    put_u32(out, 8000);
    put_u32(out, 8000u * block);
    put_u16(out, block);
    put_u16(out, bits);
    for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

struct DecodeCase {
    const char* file;
    const char* hint;
    std::uint32_t rate;
    // Rough frame count: 0.1 s at 44.1 kHz, give or take codec padding.
    std::size_t min_frames, max_frames;
    bool mono;  // left equals right on every frame
};

TEST(DecodeSoundFile, EveryContainerAndCodec) {
    const DecodeCase cases[] = {
        {"stereo_pcm16.wav", "wav", 44100, 4410, 4410, false},
        {"mono_pcm16.wav", "wav", 44100, 4410, 4410, true},
        {"stereo_ima_adpcm.wav", "wav", 44100, 4400, 6200, false},
        {"mono_ms_adpcm.wav", "wav", 44100, 4400, 6200, true},
        {"stereo.mp3", "mp3", 44100, 4000, 6400, false},
        {"cover.mp3", "mp3", 44100, 4000, 6400, false},
        {"stereo.ogg", "ogg", 44100, 4000, 6400, false},
        {"stereo.flac", "flac", 44100, 4410, 4410, false},
        {"stereo.m4a", "m4a", 44100, 4000, 6400, false},
        {"stereo.aac", "aac", 44100, 4000, 6400, false},
        // The hint only helps the probe: content decides.
        {"stereo_pcm16.wav", "mp3", 44100, 4410, 4410, false},
        {"stereo.ogg", "", 44100, 4000, 6400, false},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as ." + c.hint);
        auto sound = decode_sound_file(fixture(c.file), c.hint);
        ASSERT_TRUE(sound) << sound.error().text();
        EXPECT_EQ(sound->sample_rate, c.rate);
        EXPECT_GE(sound->frames.size(), c.min_frames);
        EXPECT_LE(sound->frames.size(), c.max_frames);
        float peak = 0.0f;
        bool equal_sides = true;
        for (auto [l, r] : sound->frames) {
            peak = std::max(peak, std::fabs(l));
            equal_sides = equal_sides && l == r;
        }
        EXPECT_GT(peak, 0.05f);  // the tone is there
        if (c.mono) {
            EXPECT_TRUE(equal_sides);
        }
    }
}

TEST(DecodeSoundFile, SurroundKeepsTheFirstTwoChannels) {
    auto sound = decode_sound_file(fixture("surround_5_1.wav"), "wav");
    ASSERT_TRUE(sound) << sound.error().text();
    EXPECT_EQ(sound->sample_rate, 48000u);
    ASSERT_EQ(sound->frames.size(), 2400u);
    for (auto [l, r] : sound->frames) {
        EXPECT_FLOAT_EQ(l, 0.1f);
        EXPECT_FLOAT_EQ(r, 0.2f);
    }
}

TEST(DecodeSoundFile, Failures) {
    std::vector<std::uint8_t> noise(3000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* hint;
        const char* message;
        bool cause;
    } cases[] = {
        {"no bytes", {}, "wav", "unsupported or damaged sound file", true},
        {"noise", noise, "mp3", "unsupported or damaged sound file", true},
        {"video only", fixture("video_only.mp4"), "mp4", "the file has no audio", false},
        {"unknown codec tag", wav(0x7777, 16, {1, 2, 3, 4}), "wav", "the file has no audio", false},
        {"no samples", wav(1, 16, {}), "wav", "the sound file is empty", false},
        {"codec that cannot open", wav(0x11, 9, std::vector<std::uint8_t>(512, 0), 256), "wav",
         "unsupported audio codec", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sound = decode_sound_file(c.bytes, c.hint);
        ASSERT_FALSE(sound);
        EXPECT_EQ(top(sound.error()), c.message) << sound.error().text();
        EXPECT_EQ(!sound.error().contexts().empty(), c.cause) << sound.error().text();
    }
}

// A line of /proc/self/status such as "VmHWM:", in kB.
long status_kb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field)) return std::atol(line.c_str() + field.size());
    return -1;
}

// How far the process's peak resident memory rises above its resident memory
// while `work` runs, in MiB. Writing 5 to clear_refs restarts the peak.
long peak_growth_mib(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kb("VmRSS:");
    work();
    return (status_kb("VmHWM:") - before) / 1024;
}

TEST(DecodeSoundFile, DeclaredSizesDoNotReserveMemory) {
    // The LIST chunk of these 33 bytes declares more than a gigabyte.
    const std::vector<std::uint8_t> bytes = fixture("declared_gigabyte.wav");
    ASSERT_EQ(bytes.size(), 33u);
    zuv_base::Result<Sound> sound;
    const long growth = peak_growth_mib([&] { sound = decode_sound_file(bytes, "wav"); });
    ASSERT_FALSE(sound);
    EXPECT_EQ(top(sound.error()), "unsupported or damaged sound file") << sound.error().text();
    EXPECT_LT(growth, 16);
}

TEST(DecodeSoundFile, ClipLengthIsBounded) {
    const char* too_long =
        "the sound is longer than the 28,800,000 frames (ten minutes at 48 kHz) a clip may hold";
    const struct {
        const char* file;
        const char* refusal;  // null: decodes
    } cases[] = {
        {"ten_minutes.flac", nullptr},
        {"ten_minutes_and_a_frame.flac", too_long},
        {"an_hour.flac", too_long},  // 53 kB of silence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto sound = decode_sound_file(fixture(c.file), "flac");
        if (!c.refusal) {
            ASSERT_TRUE(sound) << sound.error().text();
            EXPECT_EQ(sound->frames.size(), kMaxSoundFrames);
            EXPECT_EQ(sound->sample_rate, 48000u);
            continue;
        }
        ASSERT_FALSE(sound);
        EXPECT_EQ(sound.error().text(), c.refusal);
    }
}

// Containers outside the list are never demuxed, even when recognised.
TEST(DecodeSoundFile, OnlyListedContainersAreProbed) {
    // A playlist would make its demuxer open the files it names.
    const std::string playlist =
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile:///etc/passwd\n";
    auto sound = decode_sound_file({playlist.begin(), playlist.end()}, "m3u8");
    ASSERT_FALSE(sound);
    EXPECT_EQ(top(sound.error()), "unsupported or damaged sound file");
}

}  // namespace
}  // namespace zuv_audio
