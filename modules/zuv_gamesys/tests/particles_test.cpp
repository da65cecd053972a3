/*
 * Pins the JSON form of ParticleEmitter: objects and positional arrays that are accepted, the
 * error text and column for those refused, and the exact output for the defaults. The final round
 * trip uses values that are awkward to carry through text.
 */
#include "zuv_gamesys/particles.hpp"

#include <gtest/gtest.h>

#include "record_checks.hpp"

namespace zuv_gamesys::particles {
namespace {

using zuv_gamesys::testing::expect_errors;
using zuv_gamesys::testing::expect_round_trip;
using zuv_gamesys::testing::read_ok;

TEST(ParticleEmitterRecord, Reads) {
    const ParticleEmitter empty = read_ok<ParticleEmitter>("{}");
    EXPECT_EQ(empty, ParticleEmitter{});
    EXPECT_EQ(empty.color, (Vec4{1.0f, 0.65f, 0.25f, 1.0f}));

    ParticleEmitter custom;
    custom.rate = 5.0f;
    custom.texture = "fx/spark.png";
    // The default gravity is {0, -2, 0}, so this shows that an explicit zero vector is kept. The
    // unknown key `glow` in the input is skipped.
    custom.gravity = {0, 0, 0};
    EXPECT_EQ(read_ok<ParticleEmitter>(
                  R"({"texture": "fx/spark.png", "rate": 5, "gravity": [0, 0, 0], "glow": true})"),
              custom);

    ParticleEmitter positional;
    positional.enabled = false;
    positional.rate = 0;
    positional.burst = 12;
    EXPECT_EQ(read_ok<ParticleEmitter>("[false, 0, 12]"), positional);
}

TEST(ParticleEmitterRecord, ReadErrors) {
    // A vector that is too short is reported at its closing bracket (column 20 for direction), one
    // that is too long at the first extra value (column 24 for gravity). For burst even 3.0 is
    // refused, since a number with a decimal point is not taken as an integer. The long array has
    // eleven valid values and fails at the twelfth.
    expect_errors<ParticleEmitter>({
        {R"({"direction": [0, 1]})",
         "invalid length 2, expected a sequence of 3 f32 values at line 1 column 20"},
        {R"({"color": [1, 1, 1]})",
         "invalid length 3, expected a sequence of 4 f32 values at line 1 column 19"},
        {R"({"gravity": [0, -2, 0, 0]})", "trailing characters at line 1 column 24"},
        {R"({"burst": 3.0})",
         "invalid type: floating point `3.0`, expected u32 at line 1 column 13"},
        {R"({"texture": null})", "invalid type: null, expected a string at line 1 column 16"},
        {R"({"rate": 1, "rate": 2})", "duplicate field `rate` at line 1 column 18"},
        {"[true, 24, 0, 1.25, 2, [0, 1, 0], 25, [0, -2, 0], 0.15, [1, 1, 1, 1], \"\", 0]",
         "trailing characters at line 1 column 75"},
        {"7",
         "invalid type: integer `7`, expected the `particle_emitter` component at line 1 column 1"},
    });
}

TEST(ParticleEmitterRecord, WritesEveryFieldInOrder) {
    EXPECT_EQ(zuv_json::to_text(ParticleEmitter{}), R"({
  "enabled": true,
  "rate": 24.0,
  "burst": 0,
  "lifetime": 1.25,
  "speed": 2.0,
  "direction": [
    0.0,
    1.0,
    0.0
  ],
  "spread_degrees": 25.0,
  "gravity": [
    0.0,
    -2.0,
    0.0
  ],
  "size": 0.15,
  "color": [
    1.0,
    0.65,
    0.25,
    1.0
  ],
  "texture": ""
})");
    // The burst is the largest u32, which a pass through float would round up to 4294967296. The
    // tab in the texture path has to be escaped in JSON and restored on reading.
    ParticleEmitter p{false,
                      1e4f,
                      4294967295u,
                      0.01f,
                      1000,
                      {1, 0, 0},
                      180,
                      {0, -9.81f, 0},
                      0.5f,
                      {0.1f, 0.2f, 0.3f, 0.4f},
                      "fx/smoke\tpuff.png"};
    expect_round_trip(p);
}

}  // namespace
}  // namespace zuv_gamesys::particles
