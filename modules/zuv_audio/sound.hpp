#pragma once
// Decoded sounds: a whole sound file held in memory as stereo f32 frames at
// the file's own rate. Decoding never resamples and never mixes channels
// down; the mixer converts rates while it plays.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_audio {

// Immutable once made; shared by the sound cache and every voice playing it.
struct Sound {
    // (left, right) per frame, in file order.
    std::vector<std::array<float, 2>> frames;
    std::uint32_t sample_rate = 0;  // frames per second
};

// The containers a sound file may be probed as. Sound files come from third
// parties, so no other demuxer ever sees their bytes.
inline constexpr const char* kSoundContainers = "wav,mp3,ogg,flac,aac,mov";

// The most frames a decoded sound may hold: ten minutes at 48 kHz, about
// 230 MB as stereo f32 (docs/audio.md). A small compressed file can stand
// for hours of sound, so the decoded length, not the file's size, is bounded.
inline constexpr std::size_t kMaxSoundFrames = 28'800'000;

// The largest single allocation the demuxers and decoders may make, so that
// a few bytes declaring a huge chunk cannot take the machine's memory. Cover
// pictures (FLAC's PICTURE blocks, an MP4's cover atoms) are skipped, so
// they may be as large as their format allows.
inline constexpr std::size_t kMaxDecoderAllocation = 8u << 20;

// Decodes a whole sound file. `extension_hint` (lower-case, possibly empty)
// only helps the probe. The first audio track is taken; a mono track gives
// equal left and right, channels past the second are dropped. Errors, each
// the top sentence of the returned value: "unsupported or damaged sound
// file", "the file has no audio", "unsupported audio codec", "reading the
// sound file", "decoding the sound file" (those four carrying the
// decoders' message as their cause, or "a part of the file needs more than
// the 8 MiB a single buffer may hold"), "the sound file is empty" and, for
// a sound of more than kMaxSoundFrames, "the sound is longer than the
// 28,800,000 frames (ten minutes at 48 kHz) a clip may hold"; decoding stops
// there. The caller names the file.
zuv_base::Result<Sound> decode_sound_file(std::vector<std::uint8_t> bytes,
                                          std::string_view extension_hint);

}  // namespace zuv_audio
