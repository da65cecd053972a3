#include "zuv_gamesys/audio.hpp"

#include "zuv_json/record.hpp"

namespace zuv_gamesys::audio {

namespace {

const zuv_json::Record<AudioSource>& audio_source_record() {
    using A = AudioSource;
    static const auto record = zuv_json::Record<A>("the `audio` component")
                                   .field("clip", &A::clip)
                                   .field("volume", &A::volume)
                                   .field("pitch", &A::pitch)
                                   .field("looping", &A::looping)
                                   .field("play_on_start", &A::play_on_start)
                                   .field("spatial", &A::spatial)
                                   .field("min_distance", &A::min_distance)
                                   .field("max_distance", &A::max_distance)
                                   .field("rolloff", &A::rolloff);
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, AudioSource& out) {
    return audio_source_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const AudioSource& value) {
    audio_source_record().write(out, value);
}

}  // namespace zuv_gamesys::audio
