/*
 * Pins the JSON form of FogEmitter from both sides: which inputs are read and to what value, the
 * exact error for those refused, and the exact text that writing yields. A record may come as an
 * object or as an array whose values follow the written field order, and fields left out keep
 * their defaults. The last test also sends records with changed fields through expect_round_trip.
 */
#include "zuv_gamesys/fog.hpp"

#include <gtest/gtest.h>

#include "record_checks.hpp"

namespace zuv_gamesys::fog {
namespace {

using zuv_gamesys::testing::expect_errors;
using zuv_gamesys::testing::expect_round_trip;
using zuv_gamesys::testing::read_ok;

TEST(FogEmitterRecord, Reads) {
    // Equality with FogEmitter{} would still hold if a default changed, so two defaults are
    // checked as literals too.
    const FogEmitter empty = read_ok<FogEmitter>("{}");
    EXPECT_EQ(empty, FogEmitter{});
    EXPECT_EQ(empty.kind, FogKind::Mist);
    EXPECT_EQ(empty.drift, (Vec3{0.15f, 0.05f, 0.0f}));

    FogEmitter smog;
    smog.kind = FogKind::Smog;
    EXPECT_EQ(read_ok<FogEmitter>(R"({"kind": {"Smog": null}})"), smog);

    FogEmitter radiance;
    radiance.kind = FogKind::Radiance;
    radiance.enabled = false;
    // Array values fill fields by position, here enabled and then kind.
    EXPECT_EQ(read_ok<FogEmitter>(R"([false, "Radiance"])"), radiance);
}

TEST(FogEmitterRecord, ReadErrors) {
    // The column tells where reading stopped: the closing quote of `mist` at 15, the digit 2
    // itself at 10, the closing quote of the second `kind` at 23.
    expect_errors<FogEmitter>({
        {R"({"kind": "mist"})",
         "unknown variant `mist`, expected one of `Mist`, `Dust`, `Smog`, `Ghost`, `Radiance` at "
         "line 1 column 15"},
        {R"({"kind": {"Haze": null}})",
         "unknown variant `Haze`, expected one of `Mist`, `Dust`, `Smog`, `Ghost`, `Radiance` at "
         "line 1 column 16"},
        {R"({"kind": 2})", "expected value at line 1 column 10"},
        {R"({"shadow_samples": -8})",
         "invalid value: integer `-8`, expected u32 at line 1 column 21"},
        {R"({"drift": [1, 1]})",
         "invalid length 2, expected a sequence of 3 f32 values at line 1 column 16"},
        {R"({"kind": "Dust", "kind": "Dust"})", "duplicate field `kind` at line 1 column 23"},
        {"null", "invalid type: null, expected the `fog_emitter` component at line 1 column 4"},
    });
}

TEST(FogEmitterRecord, WritesEveryFieldInOrder) {
    EXPECT_EQ(zuv_json::to_text(FogEmitter{}), R"({
  "enabled": true,
  "kind": "Mist",
  "rate": 10.0,
  "burst": 8,
  "lifetime": 8.0,
  "size": 2.8,
  "size_variation": 0.35,
  "drift": [
    0.15,
    0.05,
    0.0
  ],
  "turbulence": 0.25,
  "density": 0.35,
  "shadow_samples": 8,
  "shadow_softness": 1.0,
  "color": [
    0.68,
    0.75,
    0.9,
    1.0
  ],
  "texture": ""
})");
    for (FogKind kind :
         {FogKind::Mist, FogKind::Dust, FogKind::Smog, FogKind::Ghost, FogKind::Radiance}) {
        FogEmitter f;
        f.kind = kind;
        f.rate = 2048;
        f.drift = {-1, 0, 0.5f};
        f.texture = "fx/cloud.png";
        expect_round_trip(f);
    }
}

}  // namespace
}  // namespace zuv_gamesys::fog
