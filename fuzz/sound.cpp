// The sound decoder: any bytes under any extension hint (the first byte
// picks it). A decoded sound holds at least one frame, at most the clip
// limit, at a rate above zero; a refusal is one of the decoder's sentences,
// every layer of it non-empty.
//
// The decoder's buffers are bounded while a file is read, whatever sizes it
// declares, so this target runs under a malloc limit far below the gigabyte
// a 33-byte WAV with a large LIST chunk once made the demuxer set aside. The
// largest allocation a valid clip needs is its frame list at the limit
// (2^25 frames of 8 bytes, 256 MiB, as the list grows by doubling).

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "check.hpp"
#include "zuv_audio/sound.hpp"

namespace {

constexpr std::array<std::string_view, 7> kHints{"wav", "mp3", "ogg", "flac", "aac", "m4a", ""};

constexpr std::array<std::string_view, 6> kRefusals{
    "unsupported or damaged sound file", "the file has no audio",
    "unsupported audio codec",           "reading the sound file",
    "decoding the sound file",           "the sound file is empty",
};

constexpr std::string_view kTooLong =
    "the sound is longer than the 28,800,000 frames (ten minutes at 48 kHz) a clip may hold";

// Appended last, so it wins over a limit the command line gives.
char kMallocLimit[] = "-malloc_limit_mb=300";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.push_back(kMallocLimit);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view hint = kHints[data[0] % kHints.size()];
    auto sound = zuv_audio::decode_sound_file({data + 1, data + size}, hint);
    if (sound) {
        ZUV_FUZZ_CHECK(!sound->frames.empty());
        ZUV_FUZZ_CHECK(sound->frames.size() <= zuv_audio::kMaxSoundFrames, "{} frames",
                       sound->frames.size());
        ZUV_FUZZ_CHECK(sound->sample_rate > 0);
        return 0;
    }
    const zuv_base::Error& e = sound.error();
    const auto contexts = e.contexts();
    const std::string top = contexts.empty() ? e.message() : contexts.front();
    const bool known =
        std::find(kRefusals.begin(), kRefusals.end(), top) != kRefusals.end() || top == kTooLong;
    ZUV_FUZZ_CHECK(known, "{}", e.text());
    ZUV_FUZZ_CHECK(!e.message().empty(), "{}", e.text());
    for (const std::string& context : contexts) ZUV_FUZZ_CHECK(!context.empty(), "{}", e.text());
    return 0;
}
