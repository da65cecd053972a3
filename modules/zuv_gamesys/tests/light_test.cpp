/*
 * Checks how lights and the two shadow records are read from JSON and written back. Most cases are
 * rows in a table handed to check_record_cases: an input paired either with the record it must
 * give or with the error it must cause. Expected lights are built by changing a default Light, so
 * a row names just the fields its input touches. Literal defaults and full written texts are
 * compared separately, because rows built on the defaults would not notice a changed default.
 */
#include "zuv_gamesys/light.hpp"

#include <gtest/gtest.h>

#include "record_cases.hpp"
#include "zuv_gamesys/shadow.hpp"

namespace {

using zuv_gamesys::Light;
using zuv_gamesys::LightKind;
using zuv_gamesys::LightShadow;
using zuv_gamesys::ShadowDebug;
using zuv_gamesys::ShadowQuality;
using zuv_gamesys::ShadowTechnique;
using zuv_gamesys::SoftShadow;
using zuv_gamesys::shadow::SceneShadowTechnique;
using zuv_gamesys::shadow::ShadowCaster;
using zuv_gamesys::shadow::ShadowSettings;
using zuv_gamesys_test::check_record_cases;

// The callable must take its Light by reference; with a by-value parameter the change would be
// lost and the default returned.
Light light_with(auto change) {
    Light l;
    change(l);
    return l;
}

TEST(LightRecord, DefaultsAreTheDocumentedOnes) {
    auto light = zuv_json::from_text<Light>("{}");
    // The result is tested with ASSERT_TRUE first, because the lines below dereference it and must
    // not run after a failed read.
    ASSERT_TRUE(light);
    EXPECT_EQ(light->kind, LightKind::Directional);
    EXPECT_EQ(light->range, 12.0f);
    EXPECT_EQ(light->cone_angle, 45.0f);
    EXPECT_TRUE(light->cast_shadows);
    EXPECT_FALSE(light->cast_rays);
    EXPECT_FALSE(light->cast_volumetric_shadows);
    EXPECT_EQ(light->shadow_bias, 0.02f);
    EXPECT_EQ(light->color, (zuv_base::Vec3{1.0f, 0.97f, 0.94f}));
    EXPECT_EQ(light->intensity, 1.0f);
    const LightShadow& s = light->shadow;
    EXPECT_EQ(s.technique, ShadowTechnique::Inherit);
    EXPECT_EQ(s.quality, ShadowQuality::High);
    EXPECT_EQ(s.caster_layers, 65535u);
    EXPECT_EQ(s.receiver_layers, 65535u);
    EXPECT_EQ(s.volume_bias, 0.01f);
    EXPECT_EQ(s.debug, ShadowDebug::Off);
    EXPECT_EQ(s.soft, (SoftShadow{false, 0.25f, 4}));
}

TEST(LightRecord, Reading) {
    // These are std::string rather than literals so that the rows below can append them to an
    // error prefix with +.
    const std::string kinds = "one of `directional`, `point`, `spot`";
    const std::string techniques =
        "one of `inherit`, `disabled`, `shadow_map`, `volume`, `ray_traced`";
    // Unknown keys are skipped but a repeated known key is an error. Names are case-sensitive, and
    // an enum may also be an object with the name as its key and null as its value, so {"spot":
    // null} reads and {"point": 1} does not. An array with too few numbers for a colour reports
    // its length, while one too many reports trailing characters.
    check_record_cases<Light>({
        {"[]", Light{}},
        {R"({"kind": "point"})", light_with([](Light& l) { l.kind = LightKind::Point; })},
        {R"({"kind": {"spot": null}})", light_with([](Light& l) { l.kind = LightKind::Spot; })},
        {R"({"range": 5, "unknown": [1]})", light_with([](Light& l) { l.range = 5; })},
        {R"(["spot", 3, 30, false, true, true, 0.1, 2, 3, [1, 0, 0], 4, {"technique": "ray_traced"}])",
         light_with([](Light& l) {
             // All twelve fields are given by position, and the nested shadow may still be an
             // object inside the array. A thirteenth value is refused further down.
             l = Light{LightKind::Spot, 3, 30, false, true, true, 0.1f, 2, 3, {1, 0, 0}, 4, {}};
             l.shadow.technique = ShadowTechnique::RayTraced;
         })},
        {R"({"shadow": {"soft": {"enabled": true}, "debug": "front_faces", "quality": "low"}})",
         light_with([](Light& l) {
             l.shadow.soft.enabled = true;
             l.shadow.debug = ShadowDebug::FrontFaces;
             l.shadow.quality = ShadowQuality::Low;
         })},
        {R"({"shadow": {"caster_layers": 4294967295, "receiver_layers": 0, "soft": [true, 1, 8]}})",
         light_with([](Light& l) {
             // This is the largest value a u32 holds; 4294967296, one more, is refused below, as
             // are -1 and 1.5.
             l.shadow.caster_layers = 4294967295u;
             l.shadow.receiver_layers = 0;
             // The nested soft record can be given by position too: enabled, light_size, samples.
             l.shadow.soft = {true, 1, 8};
         })},
        {R"({"kind": "Point"})", "unknown variant `Point`, expected " + kinds},
        {R"({"kind": 2})", "expected value"},
        {R"({"kind": {"point": 1}})", "invalid type: integer `1`, expected unit"},
        {R"({"shadow": {"technique": "per_light"}})",
         "unknown variant `per_light`, expected " + techniques},
        {R"({"shadow": {"debug": "all"}})",
         "unknown variant `all`, expected one of `off`, `volumes`, `wireframe`, `silhouettes`, "
         "`front_faces`, `back_faces`, `extrusion`, `stencil`, `bounds`, `influence`"},
        {R"({"shadow": {"quality": "ultra"}})",
         "unknown variant `ultra`, expected one of `low`, `medium`, `high`"},
        {R"({"shadow": null})", "invalid type: null, expected `light.shadow`"},
        {R"({"shadow": {"soft": 1}})", "invalid type: integer `1`, expected `light.shadow.soft`"},
        {R"({"shadow": {"caster_layers": -1}})", "invalid value: integer `-1`, expected u32"},
        {R"({"shadow": {"caster_layers": 4294967296}})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"shadow": {"caster_layers": 1.5}})",
         "invalid type: floating point `1.5`, expected u32"},
        {R"({"color": [1, 1, 1, 1]})", "trailing characters"},
        {R"({"color": [1, 1]})", "invalid length 2, expected a sequence of 3 f32 values"},
        {R"({"range": 3, "range": 4})", "duplicate field `range`"},
        {R"(["point", 1, 1, true, true, true, 1, 1, 1, [1, 1, 1], 1, {}, 0])",
         "trailing characters"},
        {"0", "invalid type: integer `0`, expected the `light` component"},
    });
}

TEST(LightRecord, WritingEveryFieldInOrder) {
    // Whole floats keep a decimal point (12.0), while integers such as caster_layers have none.
    // Floats are written in short form: 0.97f gives 0.97, not the longer digits of its value as a
    // double. Reordering the keys would also change what array input means, since that is read by
    // position.
    EXPECT_EQ(zuv_json::to_text(Light{}), R"({
  "kind": "directional",
  "range": 12.0,
  "cone_angle": 45.0,
  "cast_shadows": true,
  "cast_rays": false,
  "cast_volumetric_shadows": false,
  "shadow_bias": 0.02,
  "shadow_strength": 1.0,
  "volumetric_shadow_strength": 1.0,
  "color": [
    1.0,
    0.97,
    0.94
  ],
  "intensity": 1.0,
  "shadow": {
    "technique": "inherit",
    "intensity": 1.0,
    "max_distance": 0.0,
    "extrusion_distance": 0.0,
    "quality": "high",
    "dynamic_updates": true,
    "static_caching": true,
    "caster_layers": 65535,
    "receiver_layers": 65535,
    "volume_bias": 0.01,
    "debug": "off",
    "soft": {
      "enabled": false,
      "light_size": 0.25,
      "samples": 4
    }
  }
})");
    Light l;
    l.kind = LightKind::Spot;
    l.shadow.technique = ShadowTechnique::ShadowMap;
    l.shadow.debug = ShadowDebug::Influence;
    // The enum fields are set to non-default names and the nested soft record is changed as well,
    // so a value lost on the way cannot be hidden by a default.
    l.shadow.soft = {true, 0.5f, 7};
    zuv_gamesys_test::expect_round_trip(l);
}

TEST(ShadowRecords, ReadingAndWriting) {
    // Even a short array is enough: [false] sets cast and leaves receive and layers at their
    // defaults, true and 1.
    check_record_cases<ShadowCaster>({
        {"{}", ShadowCaster{true, true, 1}},
        {"[false]", ShadowCaster{false, true, 1}},
        {R"({"layers": 6, "receive": false})", ShadowCaster{true, false, 6}},
        {"[true, true, 1, 0]", "trailing characters"},
        {R"({"cast": "yes"})", "invalid type: string \"yes\", expected a boolean"},
        {"null", "invalid type: null, expected the `shadow_caster` component"},
    });
    // The scene-wide technique is a separate enum from the one on a light. It accepts `per_light`
    // and refuses `inherit`, while a light does the reverse, so the two name lists cannot be
    // shared. A caster_budget of 0 is kept as 0 and not replaced by the default 2048.
    check_record_cases<ShadowSettings>({
        {"{}", ShadowSettings{SceneShadowTechnique::PerLight, 4, 4194304, 2048}},
        {R"(["volume", 2])", ShadowSettings{SceneShadowTechnique::Volume, 2, 4194304, 2048}},
        {R"({"technique": {"ray_traced": null}, "caster_budget": 0})",
         ShadowSettings{SceneShadowTechnique::RayTraced, 4, 4194304, 0}},
        {R"({"technique": "inherit"})",
         "unknown variant `inherit`, expected one of `per_light`, `disabled`, `shadow_map`, "
         "`volume`, "
         "`ray_traced`"},
        {R"({"vertex_budget": -5})", "invalid value: integer `-5`, expected u32"},
        {R"({"max_volume_lights": 1, "max_volume_lights": 1})",
         "duplicate field `max_volume_lights`"},
        {"[]", ShadowSettings{}},
    });
    EXPECT_EQ(zuv_json::to_text(ShadowCaster{}),
              "{\n  \"cast\": true,\n  \"receive\": true,\n  \"layers\": 1\n}");
    EXPECT_EQ(zuv_json::to_text(ShadowSettings{}),
              "{\n  \"technique\": \"per_light\",\n  \"max_volume_lights\": 4,\n"
              "  \"vertex_budget\": 4194304,\n  \"caster_budget\": 2048\n}");
    // The three numbers differ from each other and from the defaults, so swapped or skipped fields
    // would show.
    zuv_gamesys_test::expect_round_trip(ShadowSettings{SceneShadowTechnique::ShadowMap, 1, 2, 3});
}

}  // namespace
