#include "zuv_audio/sound.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fmt/format.h>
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
        {"stereo_opus.ogg", "ogg", 48000, 4400, 6400, false},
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

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// stereo.flac with a metadata block of `type` and `length` bytes after its
// STREAMINFO: a PICTURE (6) holds a PNG's worth of `length` in all, else
// the body is zeros.
std::vector<std::uint8_t> flac_with_block(std::uint8_t type, std::uint32_t length) {
    std::vector<std::uint8_t> flac = fixture("stereo.flac");
    constexpr std::size_t kAfterStreamInfo = 4 + 4 + 34;
    EXPECT_EQ(flac[4] & 0x80, 0) << "STREAMINFO is not the last block";
    std::vector<std::uint8_t> block{type, static_cast<std::uint8_t>(length >> 16),
                                    static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(length)};
    if (type == 6) {
        constexpr std::string_view kMime = "image/png";
        put_be32(block, 3);  // the front cover
        put_be32(block, kMime.size());
        put_text(block, kMime);
        put_be32(block, 0);  // no description
        for (std::uint32_t v : {4000u, 800u, 24u, 0u}) put_be32(block, v);
        // The picture's length, the last field, leaves it the rest.
        const auto fields = static_cast<std::uint32_t>(block.size() - 4) + 4;
        put_be32(block, length - fields);
    }
    block.resize(4 + length, 0);
    flac.insert(flac.begin() + kAfterStreamInfo, block.begin(), block.end());
    return flac;
}

std::vector<std::uint8_t> mp4_atom(std::string_view type, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    put_be32(out, static_cast<std::uint32_t>(8 + body.size()));
    put_text(out, type);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// stereo.m4a with a PNG cover of `size` bytes in an item list of its own,
// appended to the moov atom, which ends the file.
std::vector<std::uint8_t> m4a_with_cover(std::size_t size) {
    std::vector<std::uint8_t> m4a = fixture("stereo.m4a");
    std::size_t moov = 0;
    const auto size_at = [&](std::size_t at) {
        return std::size_t{m4a[at]} << 24 | std::size_t{m4a[at + 1]} << 16 |
               std::size_t{m4a[at + 2]} << 8 | m4a[at + 3];
    };
    while (std::string(m4a.begin() + moov + 4, m4a.begin() + moov + 8) != "moov")
        moov += size_at(moov);
    EXPECT_EQ(moov + size_at(moov), m4a.size()) << "moov is not the last atom";

    std::vector<std::uint8_t> data;
    put_be32(data, 14);  // PNG
    put_be32(data, 0);
    data.resize(data.size() + size, 0x5a);
    std::vector<std::uint8_t> handler(8, 0);
    put_text(handler, "mdirappl");
    handler.resize(handler.size() + 9, 0);
    std::vector<std::uint8_t> meta(4, 0);  // version and flags
    for (const auto& child :
         {mp4_atom("hdlr", handler), mp4_atom("ilst", mp4_atom("covr", mp4_atom("data", data)))})
        meta.insert(meta.end(), child.begin(), child.end());
    const std::vector<std::uint8_t> udta = mp4_atom("udta", mp4_atom("meta", meta));
    m4a.insert(m4a.end(), udta.begin(), udta.end());
    std::vector<std::uint8_t> moov_size;
    put_be32(moov_size, static_cast<std::uint32_t>(m4a.size() - moov));
    std::copy(moov_size.begin(), moov_size.end(), m4a.begin() + moov);
    return m4a;
}

// A cover picture is no part of the sound, however large its format lets it
// be; the file plays as it would without it.
TEST(DecodeSoundFile, CoverPicturesAreSkippedWhateverTheirSize) {
    constexpr std::uint32_t kLargestFlacBlock = 0xffffff;
    const struct {
        const char* name;
        const char* file;
        const char* hint;
        std::function<std::vector<std::uint8_t>()> make;
    } cases[] = {
        {"a FLAC with a 9.6 MB picture", "stereo.flac", "flac",
         [] { return flac_with_block(6, 9'600'000); }},
        {"a FLAC after an ID3v2 tag, with a 9.6 MB picture", "stereo.flac", "flac",
         [] {
             // A tag of 16 bytes of padding: its size is seven bits a byte.
             std::vector<std::uint8_t> tagged{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 16};
             tagged.resize(tagged.size() + 16, 0);
             const std::vector<std::uint8_t> flac = flac_with_block(6, 9'600'000);
             tagged.insert(tagged.end(), flac.begin(), flac.end());
             return tagged;
         }},
        {"a FLAC with the largest picture block", "stereo.flac", "flac",
         [] { return flac_with_block(6, kLargestFlacBlock); }},
        {"an M4A with a 9.6 MB cover", "stereo.m4a", "m4a",
         [] { return m4a_with_cover(9'600'000); }},
        {"an M4A with a 24 MB cover", "stereo.m4a", "m4a",
         [] { return m4a_with_cover(24'000'000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = decode_sound_file(fixture(c.file), c.hint);
        ASSERT_TRUE(plain) << plain.error().text();
        auto covered = decode_sound_file(c.make(), c.hint);
        ASSERT_TRUE(covered) << covered.error().text();
        EXPECT_EQ(covered->frames, plain->frames);
    }
}

// Three hours of silent AAC at 44.1 kHz (465,117 frames of 1,024 samples),
// copied into an M4A by ffmpeg, which the build's dependencies bring: 2.8 MB
// whose sample table alone is past the buffer limit once listed. Empty when
// ffmpeg fails.
std::vector<std::uint8_t> three_hours_of_aac() {
    // One stereo frame of silence as ffmpeg's own encoder writes it.
    const std::vector<std::uint8_t> silence{0xff, 0xf1, 0x50, 0x80, 0x01, 0xbf, 0xfc,
                                            0x21, 0x10, 0x04, 0x60, 0x8c, 0x1c};
    std::string folder = (std::filesystem::temp_directory_path() / "zuv_sound_XXXXXX").string();
    if (!mkdtemp(folder.data())) return {};
    {
        std::ofstream adts(folder + "/long.aac", std::ios::binary);
        for (int i = 0; i < 465'117; ++i)
            adts.write(reinterpret_cast<const char*>(silence.data()),
                       static_cast<std::streamsize>(silence.size()));
    }
    const std::string command = fmt::format(
        "ffmpeg -hide_banner -loglevel error -nostdin -y -i '{0}/long.aac' -c copy '{0}/long.m4a'",
        folder);
    std::vector<std::uint8_t> m4a;
    if (std::system(command.c_str()) == 0) {
        std::ifstream made(folder + "/long.m4a", std::ios::binary);
        m4a.assign(std::istreambuf_iterator<char>(made), {});
    }
    std::filesystem::remove_all(folder);
    return m4a;
}

// A refusal says what stands in the way, never the words of the allocation
// the buffer limit turned down, nor "empty" for a file that holds sound.
TEST(DecodeSoundFile, ARefusalNamesItsCause) {
    const std::string too_long =
        "the sound is longer than the 28,800,000 frames (ten minutes at 48 kHz) a clip may hold";
    const struct {
        const char* name;
        std::function<std::vector<std::uint8_t>()> make;
        const char* hint;
        std::string text;
    } cases[] = {
        {"a FLAC comment block of 9 MB", [] { return flac_with_block(4, 9'000'000); }, "flac",
         "unsupported or damaged sound file: a part of the file needs more than the 8 MiB a "
         "single buffer may hold"},
        {"three hours of AAC in an M4A", three_hours_of_aac, "m4a", too_long},
        // A length in the file that reaches past its bytes finds their end.
        {"a FLAC cut inside its cover picture",
         [] {
             std::vector<std::uint8_t> flac = fixture("covered.flac");
             flac.resize(flac.size() * 3 / 10);
             return flac;
         },
         "flac", "unsupported or damaged sound file: End of file"},
        {"a FLAC whose picture block is longer than the file",
         [] {
             std::vector<std::uint8_t> flac = fixture("covered.flac");
             constexpr std::size_t kPictureBlock = 4 + 4 + 34;  // after STREAMINFO
             EXPECT_EQ(flac.at(kPictureBlock), 6) << "not the PICTURE block";
             std::fill_n(flac.begin() + kPictureBlock + 1, 3, 0xff);
             return flac;
         },
         "flac", "unsupported or damaged sound file: End of file"},
    };
    ASSERT_TRUE(decode_sound_file(fixture("covered.flac"), "flac")) << "whole, the file plays";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = c.make();
        ASSERT_FALSE(bytes.empty()) << "ffmpeg made no file";
        auto sound = decode_sound_file(bytes, c.hint);
        ASSERT_FALSE(sound);
        EXPECT_EQ(sound.error().text(), c.text);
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
