#pragma once
// Sound source settings of an entity, as held in memory and as they stand
// under "audio" in a scene document. Playing voices belong to the audio
// module.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json

namespace zuv_gamesys::audio {

// How a spatial sound fades between min_distance and max_distance.
enum class Rolloff : std::uint8_t { Linear, Inverse, Smooth };
inline constexpr std::array<std::string_view, 3> kRolloffNames{"Linear", "Inverse", "Smooth"};
constexpr std::span<const std::string_view> enum_value_names(Rolloff) {
    return kRolloffNames;
}

struct AudioSource {
    std::string clip;     // project-relative path, empty for none
    float volume = 1.0f;  // gain; negative counts as 0
    float pitch = 1.0f;   // playback speed factor
    bool looping = false;
    bool play_on_start = true;
    bool spatial = false;  // attenuated and panned by the listener
    float min_distance = 1.0f;
    float max_distance = 20.0f;
    Rolloff rolloff = Rolloff::Inverse;

    bool operator==(const AudioSource&) const = default;
};
ZUV_TYPE_NAME(AudioSource, "zuv_gamesys::audio::AudioSource")
zuv_base::Result<void> read_json(zuv_json::Reader& in, AudioSource& out);
void write_json(zuv_json::Writer& out, const AudioSource& value);

}  // namespace zuv_gamesys::audio
