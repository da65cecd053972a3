/*
 * Pins the JSON text of the rig records: what they read from objects and from arrays, the exact
 * error with its position, and the layout they are written in. Reading goes through read_ok and
 * expect_errors, while expect_round_trip writes a record, reads it and writes it again. Each test
 * builds its own records, so none depends on another having run. The error columns are tied to the
 * literal spacing of the JSON, and changing a space in a case moves its expected column.
 */
#include "zuv_gamesys/rig.hpp"

#include <gtest/gtest.h>

#include "record_checks.hpp"

namespace zuv_gamesys::rig {
namespace {

using zuv_gamesys::testing::expect_errors;
using zuv_gamesys::testing::expect_round_trip;
using zuv_gamesys::testing::read_ok;

// A rig as the editor makes one: two clips, keys out of time order, a pose.
Rig walking_rig() {
    Rig rig;
    rig.preserve_volume = false;
    RigClip walk{"Walk", 1.5f, false, {}};
    // The key at 1.0 comes before the one at 0.25, and the second rotation has length 2. A reader
    // or writer that sorted keys or normalized rotations would change this track.
    walk.tracks.push_back({"L_Knee",
                           {{1.0f, {0, 1, 0}, {0, 0, 0.7071068f, 0.7071068f}, {1, 1, 1}},
                            {0.25f, {0, 0.5f, 0}, {0, 0, 0, 2}, {1, 2, 1}}}});
    // A track without keys must still be written with an empty list, because a track lacking
    // "keys" does not read.
    walk.tracks.push_back({"Ghost", {}});
    // The default clip goes first, so the walk is clips[1], the index the round trip test uses.
    rig.clips = {RigClip{}, walk};
    rig.autoplay = "Run";  // names no clip: read and kept, nothing plays
    rig.poses.push_back({"Rest",
                         {{"L_Elbow", {0, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
                          {"R_Elbow", {0.5f, -1, 0, 0.1f, 0.2f, 0.3f, 0.9f, 1, 1, 1}}}});
    // As with the track, the empty "volumes" list has to appear in the text for this pose to read
    // back.
    rig.poses.push_back({"Empty", {}});
    return rig;
}

TEST(RigRecord, DefaultsAndPositionalForm) {
    EXPECT_EQ(read_ok<Rig>("{}"), Rig{});
    Rig off;
    off.enabled = false;
    // The first array element is `enabled`; the fields not reached keep their defaults. The track,
    // key and pose records below do not allow such a short array.
    EXPECT_EQ(read_ok<Rig>("[false]"), off);

    // A clip's missing keys come from the default clip.
    const Rig clips = read_ok<Rig>(R"({"clips": [{}, {"name": "Walk", "length": 1}, ["Run"]]})");
    // Stops the test on a wrong count before the indexing below.
    ASSERT_EQ(clips.clips.size(), 3u);
    EXPECT_EQ(clips.clips[0], RigClip{});
    EXPECT_EQ(clips.clips[1], (RigClip{"Walk", 1.0f, true, {}}));
    // An array of one element sets the name alone, so the length of 2 and the looping flag come
    // from the default clip.
    EXPECT_EQ(clips.clips[2], (RigClip{"Run", 2.0f, true, {}}));

    EXPECT_EQ(read_ok<RigKey>("[0.5, [0, 1, 0], [0, 0, 0, 1], [1, 1, 1]]"),
              (RigKey{0.5f, {0, 1, 0}, {0, 0, 0, 1}, {1, 1, 1}}));
    // An entry is a pair of a name and ten numbers, and it reads from an array but not from an
    // object.
    EXPECT_EQ(read_ok<RigPoseEntry>(R"(["L_Elbow", [0, 1, 0, 0, 0, 0, 1, 1, 1, 1]])"),
              (RigPoseEntry{"L_Elbow", {0, 1, 0, 0, 0, 0, 1, 1, 1, 1}}));
}

TEST(RigRecord, ReadErrors) {
    // Columns count from 1. A wrong scalar is reported at its last character, a missing field at
    // the closing brace and a duplicate at the end of the second key. A map in the wrong place is
    // reported one column before its brace: in the third case the brace is at 11 and the error at
    // 10. The first case fails at its sixth element, since Rig takes five.
    expect_errors<Rig>({
        {"[true, true, [], \"\", [], 1]", "trailing characters at line 1 column 26"},
        {R"({"clips": [null]})", "invalid type: null, expected `rig.clips[]` at line 1 column 15"},
        {R"({"clips": {}})", "invalid type: map, expected a sequence at line 1 column 10"},
        {R"({"autoplay": null})", "invalid type: null, expected a string at line 1 column 17"},
        {R"({"enabled": true, "enabled": true})", "duplicate field `enabled` at line 1 column 27"},
        {R"({"clips": [{"tracks": [{"volume": "Hip"}]}]})",
         "missing field `keys` at line 1 column 40"},
        {R"({"poses": [{"volumes": []}]})", "missing field `name` at line 1 column 26"},
        {R"("rig")",
         "invalid type: string \"rig\", expected the `rig` component at line 1 column 5"},
    });
    // Both fields are required in either form. With both absent, the message names the first one,
    // `volume`.
    expect_errors<RigTrack>({
        {"{}", "missing field `volume` at line 1 column 2"},
        {R"(["Hip"])",
         "invalid length 1, expected `rig.clips[].tracks[]` with 2 elements at line 1 column 7"},
    });
    // No field of a key has a default. The second case lacks both time and scale and reports time,
    // while a wrong type, as in the case with "0", is reported before any missing field.
    expect_errors<RigKey>({
        {R"({"time": 0, "translation": [0, 0, 0], "scale": [1, 1, 1]})",
         "missing field `rotation` at line 1 column 57"},
        {R"({"translation": [0, 0, 0], "rotation": [0, 0, 0, 1]})",
         "missing field `time` at line 1 column 52"},
        {"[0.5, [0, 1, 0], [0, 0, 0, 1]]",
         "invalid length 3, expected `rig.clips[].tracks[].keys[]` with 4 elements at line 1 "
         "column 30"},
        {R"({"time": 0, "translation": [0, 0, 0], "rotation": [0, 0, 1], "scale": [1, 1, 1]})",
         "invalid length 3, expected a sequence of 4 f32 values at line 1 column 59"},
        {R"({"time": "0"})", "invalid type: string \"0\", expected f32 at line 1 column 12"},
        {"null", "invalid type: null, expected `rig.clips[].tracks[].keys[]` at line 1 column 4"},
    });
    expect_errors<RigPose>({
        {R"({"name": "A"})", "missing field `volumes` at line 1 column 13"},
        {R"(["A"])", "invalid length 1, expected `rig.poses[]` with 2 elements at line 1 column 5"},
    });
    // Too few and too many numbers fail differently. Nine are counted and reported at the closing
    // bracket, column 39; an eleventh stops the reader where it stands, at column 44. The object
    // case gives column 0 because its brace is the very first character.
    expect_errors<RigPoseEntry>({
        {R"(["L_Elbow"])", "invalid length 1, expected a tuple of size 2 at line 1 column 11"},
        {"[]", "invalid length 0, expected a tuple of size 2 at line 1 column 2"},
        {R"({"L_Elbow": []})", "invalid type: map, expected a tuple of size 2 at line 1 column 0"},
        {R"(["L_Elbow", [0, 1, 0, 0, 0, 0, 1, 1, 1]])",
         "invalid length 9, expected an array of length 10 at line 1 column 39"},
        {R"(["L_Elbow", [0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1]])",
         "trailing characters at line 1 column 44"},
        {R"(["L_Elbow", 5])",
         "invalid type: integer `5`, expected an array of length 10 at line 1 "
         "column 13"},
        {R"(["L_Elbow", [0, 1, 0, 0, 0, 0, 1, 1, 1, 1], "x"])",
         "trailing characters at line 1 column 45"},
    });
}

TEST(RigRecord, WritesSwitchesAlwaysAndListsOnlyWhenNonEmpty) {
    // Empty clips, autoplay and poses are left out, which reads back the same because their
    // defaults are empty.
    EXPECT_EQ(zuv_json::to_text(Rig{}), R"({
  "enabled": true,
  "preserve_volume": true
})");
    // Inside a clip the rule differs: its empty track list is written.
    Rig one_clip;
    one_clip.clips.push_back(RigClip{});
    EXPECT_EQ(zuv_json::to_text(one_clip), R"({
  "enabled": true,
  "preserve_volume": true,
  "clips": [
    {
      "name": "Idle",
      "length": 2.0,
      "looping": true,
      "tracks": []
    }
  ]
})");
    // A pose entry is written as the two-element array the reader demands, with its numbers one to
    // a line.
    RigPose pose{"Rest", {{"L_Elbow", {0, 1, 0, 0, 0, 0, 1, 1, 1, 1}}}};
    const std::string text = zuv_json::to_text(pose);
    EXPECT_EQ(text, R"({
  "name": "Rest",
  "volumes": [
    [
      "L_Elbow",
      [
        0.0,
        1.0,
        0.0,
        0.0,
        0.0,
        0.0,
        1.0,
        1.0,
        1.0,
        1.0
      ]
    ]
  ]
})");
}

TEST(RigRecord, RoundTripsKeepingOrderAndUnnormalizedRotations) {
    const Rig rig = walking_rig();
    expect_round_trip(rig);
    // Reads the text again because expect_round_trip does not hand back its record. The checks
    // below name the values most easily altered, so they hold even apart from the record's own
    // equality.
    const Rig back = read_ok<Rig>(zuv_json::to_text(rig));
    EXPECT_EQ(back.clips[1].tracks[0].keys[1].time, 0.25f);
    // Normalizing would have turned the 2 into 1.
    EXPECT_EQ(back.clips[1].tracks[0].keys[1].rotation, (Quat{0, 0, 0, 2}));
    EXPECT_EQ(back.autoplay, "Run");
}

TEST(RigVolumeRecord, Reads) {
    EXPECT_EQ(read_ok<RigVolume>("{}"), RigVolume{});
    // A null `rest` means no matrix. The error cases below show that `influence` does not accept
    // null.
    EXPECT_EQ(read_ok<RigVolume>(R"({"rest": null})"), RigVolume{});

    RigVolume sphere;
    sphere.shape = RigShape::Sphere{0.2f};
    // The inner "shape" key names the variant and may come after the variant's own fields.
    EXPECT_EQ(read_ok<RigVolume>(R"({"shape": {"radius": 0.2, "shape": "Sphere"}})"), sphere);

    RigVolume box;
    box.shape = RigShape::Box{{0.2f, 0.4f, 0.2f}};
    // In array form the variant name comes first and its fields follow. The unknown key beside the
    // shape is skipped.
    EXPECT_EQ(read_ok<RigVolume>(R"({"shape": ["Box", [0.2, 0.4, 0.2]], "unused": {}})"), box);

    RigVolume capsule;
    // "kind" names a valid variant in this JSON but is ignored as an unknown key; the variant
    // comes from "shape" alone. The initializer takes radius, then length, the reverse of the
    // JSON.
    capsule.shape = RigShape::Capsule{0.05f, 0.3f};
    EXPECT_EQ(
        read_ok<RigVolume>(
            R"({"shape": {"kind": "Box", "shape": "Capsule", "length": 0.3, "radius": 0.05}})"),
        capsule);

    RigVolume strong;
    strong.shape = RigShape::Sphere{0.3f};
    strong.influence = 2.0f;
    // As an array, a volume gives its shape first and its influence second; the integer 2 is
    // accepted for the float.
    EXPECT_EQ(read_ok<RigVolume>(R"([{"shape": "Sphere", "radius": 0.3}, 2])"), strong);

    RigVolume linked;
    // A repeated link is kept, not merged.
    linked.links = {"R_Elbow", "R_Elbow"};
    EXPECT_EQ(read_ok<RigVolume>(R"({"links": ["R_Elbow", "R_Elbow"]})"), linked);
}

TEST(RigVolumeRecord, ReadErrors) {
    // Lengths inside a shape leave out the variant name, so ["Capsule", 0.05] has length 1.
    // Surplus elements in a shape are counted to the end and reported as an invalid length at the
    // closing bracket. Elsewhere the reader stops at the first surplus element with "trailing
    // characters", as with the seventeenth number of `rest` at column 59.
    expect_errors<RigVolume>({
        {R"({"shape": {"shape": "Capsule", "length": 0.4}})",
         "missing field `radius` at line 1 column 45"},
        {R"({"shape": {"kind": "Box", "size": [1, 1, 1]}})",
         "missing field `shape` at line 1 column 44"},
        {R"({"shape": {"shape": "sphere", "radius": 1}})",
         "unknown variant `sphere`, expected one of `Sphere`, `Capsule`, `Box` at line 1 column "
         "28"},
        {R"({"shape": {"shape": 1}})",
         "invalid type: integer `1`, expected variant identifier at line 1 column 21"},
        {R"({"shape": {"shape": "Box", "shape": "Box"}})",
         "duplicate field `shape` at line 1 column 34"},
        {R"({"shape": "Sphere"})",
         "invalid type: string \"Sphere\", expected `rig_volume.shape` at line 1 "
         "column 18"},
        {R"({"shape": []})", "missing field `shape` at line 1 column 12"},
        {R"({"shape": ["Capsule", 0.05]})",
         "invalid length 1, expected `rig_volume.shape` of kind Capsule with 2 elements at line 1 "
         "column 27"},
        {R"({"shape": ["Sphere", 0.1, 0.2]})",
         "invalid length 2, expected 1 element in sequence at line 1 column 30"},
        {R"({"shape": {"shape": "Box", "size": [1, 1]}})",
         "invalid length 2, expected a sequence of 3 f32 values at line 1 column 42"},
        {R"({"shape": {"shape": "Box", "size": [1, 1, 1, 1]}})",
         "invalid length 4, expected 3 elements in sequence at line 1 column 48"},
        {R"({"shape": {"shape": "Sphere", "radius": "big"}})",
         "invalid type: string \"big\", expected f32 at line 1 column 46"},
        {R"({"rest": null, "rest": null})", "duplicate field `rest` at line 1 column 21"},
        {R"({"rest": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0]})",
         "invalid length 15, expected a sequence of 16 f32 values at line 1 column 54"},
        {R"({"rest": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0]})",
         "trailing characters at line 1 column 59"},
        {R"({"rest": "I"})",
         "invalid type: string \"I\", expected a sequence of 16 f32 values at line 1 column 12"},
        {R"({"links": "R_Elbow"})",
         "invalid type: string \"R_Elbow\", expected a sequence at line 1 column 19"},
        {R"({"links": [null]})", "invalid type: null, expected a string at line 1 column 15"},
        {R"({"influence": null})", "invalid type: null, expected f32 at line 1 column 18"},
        {R"([{"shape": "Sphere", "radius": 0.1}, 1, 0.15, null, [], 0])",
         "trailing characters at line 1 column 57"},
        {"true",
         "invalid type: boolean `true`, expected the `rig_volume` component at line 1 column 4"},
    });
}

TEST(RigVolumeRecord, Writes) {
    // Without a rest matrix or links, neither key is written, while influence and falloff appear
    // even at their defaults.
    EXPECT_EQ(zuv_json::to_text(RigVolume{}), R"({
  "shape": {
    "shape": "Sphere",
    "radius": 0.1
  },
  "influence": 1.0,
  "falloff": 0.15
})");
    RigVolume capsule;
    capsule.shape = RigShape::Capsule{0.05f, 0.3f};
    EXPECT_EQ(zuv_json::to_text(capsule), R"({
  "shape": {
    "shape": "Capsule",
    "radius": 0.05,
    "length": 0.3
  },
  "influence": 1.0,
  "falloff": 0.15
})");

    RigVolume bound;
    bound.shape = RigShape::Box{{0.2f, 0.4f, 0.2f}};
    zuv_base::Mat4 rest;
    // Gives the elements 0, 0.5, 1 and so on up to 7.5. All differ, so a transposed or shifted
    // matrix would show, and halves are exact in binary and print briefly.
    for (int i = 0; i < 16; ++i) rest.m[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.5f;
    bound.rest = rest;
    bound.links = {"R_Elbow", "Spine", "R_Elbow"};
    const std::string text = zuv_json::to_text(bound);
    EXPECT_NE(text.find("\"rest\": [\n    0.0,\n    0.5,\n    1.0,"), std::string::npos) << text;
    // The closing brace directly after the list pins links as the last key. The repeated "R_Elbow"
    // must survive, in its place.
    EXPECT_NE(text.find("\"links\": [\n    \"R_Elbow\",\n    \"Spine\",\n    \"R_Elbow\"\n  ]\n}"),
              std::string::npos)
        << text;
    expect_round_trip(bound);
}

}  // namespace
}  // namespace zuv_gamesys::rig
