/*
 * Checks how an AudioSource is read from JSON, as an object or as an array in field order, which
 * errors malformed input gives, and how it is written back. Expected values start from a default
 * AudioSource, so a field the input leaves out must keep its default.
 */
#include "zuv_gamesys/audio.hpp"

#include <gtest/gtest.h>

#include "record_checks.hpp"

namespace zuv_gamesys::audio {
namespace {

using zuv_gamesys::testing::expect_errors;
using zuv_gamesys::testing::expect_round_trip;
using zuv_gamesys::testing::read_ok;

TEST(AudioSourceRecord, Reads) {
    EXPECT_EQ(read_ok<AudioSource>("{}"), AudioSource{});

    AudioSource smooth;
    smooth.rolloff = Rolloff::Smooth;
    smooth.spatial = true;
    smooth.max_distance = 5.0f;  // below min_distance's use is the audio module's business
    EXPECT_EQ(read_ok<AudioSource>(R"({"rolloff": "Smooth", "spatial": true, "max_distance": 5})"),
              smooth);

    // Array elements fill the fields in order, here clip and volume; the seven fields after them
    // keep their defaults.
    AudioSource positional;
    positional.clip = "sfx/door.ogg";
    positional.volume = 0.5f;
    EXPECT_EQ(read_ok<AudioSource>(R"(["sfx/door.ogg", 0.5])"), positional);
}

TEST(AudioSourceRecord, ReadErrors) {
    // Columns count from 1: the unknown variant is reported at its closing quote, column 20. There
    // are nine fields, so the ten-element array fails at column 50, where the tenth value stands.
    expect_errors<AudioSource>({
        {R"({"rolloff": "smooth"})",
         "unknown variant `smooth`, expected one of `Linear`, `Inverse`, `Smooth` at line 1 "
         "column 20"},
        {R"({"rolloff": [1]})", "expected value at line 1 column 13"},
        {R"({"clip": 3})", "invalid type: integer `3`, expected a string at line 1 column 10"},
        {R"({"looping": "yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 17"},
        {R"({"clip": "", "clip": ""})", "duplicate field `clip` at line 1 column 19"},
        {R"(["", 1, 1, false, true, false, 1, 20, "Inverse", 0])",
         "trailing characters at line 1 column 50"},
        {"1.5",
         "invalid type: floating point `1.5`, expected the `audio` component at line 1 column 3"},
    });
}

TEST(AudioSourceRecord, WritesEveryFieldInOrder) {
    EXPECT_EQ(zuv_json::to_text(AudioSource{}), R"({
  "clip": "",
  "volume": 1.0,
  "pitch": 1.0,
  "looping": false,
  "play_on_start": true,
  "spatial": false,
  "min_distance": 1.0,
  "max_distance": 20.0,
  "rolloff": "Inverse"
})");
    for (Rolloff rolloff : {Rolloff::Linear, Rolloff::Inverse, Rolloff::Smooth}) {
        // The volume of -1 and the non-ASCII clip name must come back as given, since the record
        // does no range check.
        AudioSource a{"music/théme.ogg", -1, 0.5f, true, false, true, 2, 10, rolloff};
        expect_round_trip(a);
    }
}

}  // namespace
}  // namespace zuv_gamesys::audio
