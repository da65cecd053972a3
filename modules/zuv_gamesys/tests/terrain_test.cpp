/*
 * Pins how Terrain values travel to and from JSON text and which of their fields feed
 * content_hash. The record tests read text and compare the result with a Terrain built in code, or
 * write one and check the exact characters, so key order, number format and error wording are all
 * held fixed. The hash tests start from a default Terrain and alter a single field.
 */
#include "zuv_gamesys/terrain.hpp"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "record_checks.hpp"

namespace zuv_gamesys::terrain {
namespace {

using zuv_gamesys::testing::expect_errors;
using zuv_gamesys::testing::expect_round_trip;
using zuv_gamesys::testing::read_ok;

TEST(TerrainRecord, MissingKeysTakeTheirOwnDefaults) {
    // The default grid holds one height per point at resolution 129: 129 * 129 = 16641.
    EXPECT_EQ(read_ok<Terrain>("{}").heights.size(), 16641u);

    // Only size is set here, so the row that also carries a nested lod object shows that an
    // unknown key is skipped without an error.
    Terrain small;
    small.size = 10.0f;
    // The default height list does not follow the resolution.
    Terrain coarse;
    coarse.resolution = 65;
    // The array form fills fields in order: [3, 2] sets size and resolution and leaves the full
    // default height list in place, although a 2 by 2 grid has four points.
    Terrain positional;
    positional.size = 3.0f;
    positional.resolution = 2;
    Terrain positional_heights = positional;
    positional_heights.heights = {0, 1, 2, 3};
    Terrain flat;
    flat.heights.clear();

    struct Row {
        std::string_view text;
        Terrain expected;
    };
    const Row rows[] = {
        {"{}", Terrain{}},
        {R"({"size": 10, "lod": {"far": [1, 2]}})", small},
        {R"({"resolution": 65})", coarse},
        {R"({"heights": []})", flat},
        {"[3, 2, [0, 1, 2, 3]]", positional_heights},
        {"[3, 2]", positional},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(read_ok<Terrain>(row.text), row.expected) << row.text;
        // A component starts without the default grid and gets it only when
        // the value leaves the heights out.
        EXPECT_EQ(read_ok<std::optional<Terrain>>(row.text), row.expected) << row.text;
    }
    EXPECT_EQ(read_ok<std::optional<Terrain>>("null"), std::nullopt);
}

TEST(TerrainRecord, ReadErrors) {
    // Columns count from 1 and name where the reader stopped. In the resolution -1 row the key and
    // colon end at column 14, a space follows, and the digit sits in column 17. The long array
    // fails on its eleventh value because the record has ten fields.
    expect_errors<Terrain>({
        {R"({"collide": false, "collide": true})", "duplicate field `collide` at line 1 column 28"},
        {R"({"sand": [1, 1, 1]})",
         "invalid length 3, expected a sequence of 4 f32 values at line 1 column 18"},
        {R"({"sand": [1, 1, 1, 1, 1]})", "trailing characters at line 1 column 23"},
        {R"({"resolution": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 17"},
        {R"({"resolution": 2.5})",
         "invalid type: floating point `2.5`, expected u32 at line 1 column 18"},
        {R"({"heights": 0})", "invalid type: integer `0`, expected a sequence at line 1 column 13"},
        {R"({"heights": [0, "1"]})",
         "invalid type: string \"1\", expected f32 at line 1 column 19"},
        {R"({"snow_height": null})", "invalid type: null, expected f32 at line 1 column 20"},
        {"[64, 129, [], [0, 0, 0, 1], [0, 0, 0, 1], [0, 0, 0, 1], [0, 0, 0, 1], 0, 7, true, 1]",
         "trailing characters at line 1 column 83"},
        {R"("flat")",
         "invalid type: string \"flat\", expected the `terrain` component at line 1 column 6"},
    });
}

TEST(TerrainRecord, WritesHeightsRoundedToThreeDecimals) {
    Terrain t;
    t.resolution = 2;
    // Halves go away from zero: 1.2345 becomes 1.235 and -0.0015 becomes -0.002. The other two
    // land on whole numbers, which still print with one decimal.
    t.heights = {1.2345f, -0.0015f, -2.0004f, 100.9996f};
    const std::string text = zuv_json::to_text(t);
    EXPECT_NE(text.find(R"("heights": [
    1.235,
    -0.002,
    -2.0,
    101.0
  ],)"),
              std::string::npos)
        << text;
    // Once rounded, the file reads and writes back unchanged.
    auto back = zuv_json::from_text<Terrain>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(zuv_json::to_text(*back), text);
    EXPECT_EQ(t.heights[0], 1.2345f);
}

TEST(TerrainRecord, HugeHeightsSurviveTheRounding) {
    // h * 1000 overflows f32 here; rounding must not turn it into infinity
    // (written null, so the saved scene would no longer load).
    Terrain t;
    t.resolution = 2;
    // The largest f32 is about 3.4e38, so 3e38 fits but a thousand times it does not.
    t.heights = {3e38f, -3e38f, 0, 0};
    expect_round_trip(t);
}

TEST(TerrainRecord, WritesAllTenKeysAlways) {
    Terrain t;
    t.heights.clear();
    EXPECT_EQ(zuv_json::to_text(t), R"({
  "size": 64.0,
  "resolution": 129,
  "heights": [],
  "sand": [
    0.86,
    0.8,
    0.62,
    1.0
  ],
  "grass": [
    0.42,
    0.62,
    0.36,
    1.0
  ],
  "rock": [
    0.5,
    0.46,
    0.52,
    1.0
  ],
  "snow": [
    0.96,
    0.96,
    1.0,
    1.0
  ],
  "sand_height": -0.6,
  "snow_height": 7.0,
  "collide": true
})");

    Terrain hill;
    hill.size = 12.5f;
    hill.resolution = 3;
    // Nine heights match the 3 by 3 grid, and none has more than three decimals, so rounding on
    // write does not alter them.
    hill.heights = {0, 0.5f, -1.25f, 2, 3, 4, 5, 6, 7};
    hill.snow = {1, 1, 1, 0.5f};
    hill.sand_height = 0;
    hill.collide = false;
    expect_round_trip(hill);
}

TEST(TerrainHash, DefaultTerrainFingerprint) {
    // A change to a hashed default, or to the hashing itself, shows up here as a different number.
    EXPECT_EQ(Terrain{}.content_hash(), 0x2016d34ed0c4b0bbull);
}

TEST(TerrainHash, CollideIsNotPartOfTheFingerprint) {
    Terrain t;
    t.collide = false;
    EXPECT_EQ(t.content_hash(), Terrain{}.content_hash());
}

TEST(TerrainHash, EveryBuiltFromFieldChangesIt) {
    // Each new value has to differ from the default, as rock.z does with 0.1 against 0.52, or its
    // row would fail under a correct hash.
    const std::vector<std::pair<const char*, std::function<void(Terrain&)>>> changes{
        {"size", [](Terrain& t) { t.size = 32.0f; }},
        {"resolution", [](Terrain& t) { t.resolution = 65; }},
        {"one height", [](Terrain& t) { t.heights[100] = 0.5f; }},
        {"negative zero height", [](Terrain& t) { t.heights[0] = -0.0f; }},
        {"fewer heights", [](Terrain& t) { t.heights.pop_back(); }},
        {"sand", [](Terrain& t) { t.sand.x = 0.5f; }},
        {"grass", [](Terrain& t) { t.grass.y = 0.5f; }},
        {"rock", [](Terrain& t) { t.rock.z = 0.1f; }},
        {"snow alpha", [](Terrain& t) { t.snow.w = 0.5f; }},
        {"sand height", [](Terrain& t) { t.sand_height = 0.0f; }},
        {"snow height", [](Terrain& t) { t.snow_height = 8.0f; }},
    };
    const std::uint64_t base = Terrain{}.content_hash();
    for (const auto& [what, change] : changes) {
        Terrain t;
        change(t);
        EXPECT_NE(t.content_hash(), base) << what;
    }
}

}  // namespace
}  // namespace zuv_gamesys::terrain
