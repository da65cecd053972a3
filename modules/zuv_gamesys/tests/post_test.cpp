/*
 * Pins the JSON form of PostVolume in both directions. Reading runs from a table: each row pairs a
 * text with the record it must give, built by changing a default one, or with the error message it
 * must fail with. Writing starts from the default record and looks at its keys in order, then at
 * two excerpts of the layout. A last record, with values set in all its effect groups, goes
 * through a full write and read back.
 */
#include "zuv_gamesys/post.hpp"

#include <gtest/gtest.h>

#include "record_cases.hpp"

namespace {

using namespace zuv_gamesys::post;
using zuv_gamesys_test::check_record_cases;

// Starting from the default record means a row states just the fields its JSON sets. The
// comparison covers the whole record, so a reader that also disturbed another field would fail the
// row.
PostVolume volume_with(auto change) {
    PostVolume v;
    change(v);
    return v;
}

TEST(PostVolumeRecord, Reading) {
    // Messages stand here without their " at line " ending, which check_record_cases cuts off. A
    // row that reads when it should fail, or the reverse, ends the table at that row, but the
    // checks below the call still run.
    check_record_cases<PostVolume>({
        {"{}", PostVolume{}},
        {"[]", PostVolume{}},
        {R"({"shape": "Global", "effects": {"exposure": {"mode": "On", "ev": 1}}})",
         volume_with([](PostVolume& v) {
             // Object form: groups and fields are found by key, and whatever is left out, such as
             // tonemap here, keeps its default. The integer 1 is accepted for the float ev.
             v.shape = VolumeShape::Global;
             v.effects.exposure.mode = Override::On;
             v.effects.exposure.ev = 1;
         })},
        {R"(["Sphere", "Objects", -3, 0, 0.5, [[{"On": null}, 0]]])",
         volume_with([](PostVolume& v) {
             // Array form: elements fill the fields in declared order, so -3 lands in priority, 0
             // in blend_distance and 0.5 in weight. The inner array does the same for effects,
             // whose first group is color. A short array leaves the remaining fields at their
             // defaults, and {"On": null} is a second spelling of "On".
             v.shape = VolumeShape::Sphere;
             v.affect = VolumeAffect::Objects;
             v.priority = -3;
             v.blend_distance = 0;
             v.weight = 0.5f;
             v.effects.color.mode = Override::On;
             v.effects.color.saturation = 0;
         })},
        {R"({"effects": {"fog": {"shadow_samples": 40, "tint": [1, 0.5, 0], "other": 1}}})",
         volume_with([](PostVolume& v) {
             // The unknown key "other" is skipped without an error, and 40 is kept as read.
             v.effects.fog.shadow_samples = 40;
             v.effects.fog.tint = {1, 0.5f, 0};
         })},
        {R"({"effects": {"image": ["Off", false, 0], "ambient": {"quality": "High"},
                         "exposure": {"tonemap": "None"}, "glow": {"threshold": 2}}})",
         volume_with([](PostVolume& v) {
             // One effects object may mix array groups with object groups, in an order other than
             // the declared one.
             v.effects.image = {Override::Off, false, 0};
             v.effects.ambient.quality = AoQuality::High;
             v.effects.exposure.tonemap = Tonemap::None;
             v.effects.glow.threshold = 2;
         })},
        {R"({"shape": "global"})",
         "unknown variant `global`, expected one of `Box`, `Sphere`, `Global`"},
        {R"({"affect": "camera"})", "unknown variant `camera`, expected `Camera` or `Objects`"},
        {R"({"effects": {"color": {"mode": "on"}}})",
         "unknown variant `on`, expected one of `Inherit`, `On`, `Off`"},
        {R"({"effects": {"exposure": {"tonemap": "filmic"}}})",
         "unknown variant `filmic`, expected `None` or `Filmic`"},
        {R"({"effects": {"ambient": {"quality": "Ultra"}}})",
         "unknown variant `Ultra`, expected one of `Low`, `Medium`, `High`"},
        {R"({"effects": {"color": {"mode": {"On": true}}}})",
         "invalid type: boolean `true`, expected unit"},
        {R"({"effects": {"color": {"mode": 1}}})", "expected value"},
        {R"({"priority": 1.5})", "invalid type: floating point `1.5`, expected i32"},
        {R"({"priority": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"priority": -2147483649})", "invalid value: integer `-2147483649`, expected i32"},
        {R"({"effects": {"fog": {"shadow_samples": -1}}})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"effects": {"fog": {"tint": [1, 1]}}})",
         "invalid length 2, expected a sequence of 3 f32 values"},
        {R"({"effects": {"image": {"fxaa": "yes"}}})",
         "invalid type: string \"yes\", expected a boolean"},
        {R"({"effects": null})", "invalid type: null, expected `post_volume.effects`"},
        {R"({"effects": {"glow": null}})",
         "invalid type: null, expected `post_volume.effects.glow`"},
        {R"({"effects": {"focus": 3}})",
         "invalid type: integer `3`, expected `post_volume.effects.focus`"},
        {R"({"effects": {"fog": "thick"}})",
         "invalid type: string \"thick\", expected `post_volume.effects.fog`"},
        {R"({"effects": {"glow": {"mode": "On", "mode": "Off"}}})", "duplicate field `mode`"},
        {R"({"effects": [{}, {}, {}, {}, {}, {}, {}, {}]})", "trailing characters"},
        {R"({"weight": true})", "invalid type: boolean `true`, expected f32"},
        {"[1]", "expected value"},
    });
    // The lowest 32-bit value still reads, while the table above refuses the number one below it,
    // -2147483649.
    EXPECT_EQ(zuv_json::from_text<PostVolume>(R"({"priority": -2147483648})")->priority,
              std::numeric_limits<std::int32_t>::min());
    // The same {"On": null} spelling as in the table, this time reached through named keys instead
    // of positions.
    auto pinned =
        zuv_json::from_text<PostVolume>(R"({"effects": {"color": {"mode": {"On": null}}}})");
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->effects.color.mode, Override::On);
}

TEST(PostVolumeRecord, WritingEveryGroup) {
    const std::string text = zuv_json::to_text(PostVolume{});
    // Top-level keys and group names in declared order, every group written
    // although it inherits.
    std::vector<std::string> keys;
    // `at` stands on an opening quote at the start of each pass and is moved to the closing one at
    // its end, so the next search finds the following opening quote. Without that move, closing
    // quotes would be taken for opening ones. This relies on the text holding no escaped quotes.
    for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
        const auto end = text.find('"', at + 1);
        // A colon right after the closing quote marks a key. In `"shape": "Box",` the first string
        // is kept and "Box", followed by a comma, is passed over.
        if (text.compare(end + 1, 1, ":") == 0) keys.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    // The list is flat: a group's name is followed by its fields, so "mode" appears seven times,
    // once for each group. A renamed, moved or omitted field changes the sequence.
    const std::vector<std::string> expected = {"shape",
                                               "affect",
                                               "priority",
                                               "blend_distance",
                                               "weight",
                                               "effects",
                                               "color",
                                               "mode",
                                               "saturation",
                                               "contrast",
                                               "temperature",
                                               "exposure",
                                               "mode",
                                               "ev",
                                               "tonemap",
                                               "glow",
                                               "mode",
                                               "threshold",
                                               "intensity",
                                               "radius",
                                               "focus",
                                               "mode",
                                               "distance",
                                               "range",
                                               "strength",
                                               "ambient",
                                               "mode",
                                               "radius",
                                               "strength",
                                               "quality",
                                               "image",
                                               "mode",
                                               "fxaa",
                                               "sharpen",
                                               "fog",
                                               "mode",
                                               "density",
                                               "tint",
                                               "scattering",
                                               "max_distance",
                                               "shadow_samples",
                                               "shadow_strength",
                                               "shadow_density"};
    EXPECT_EQ(keys, expected);
    // Indentation is part of the raw string, so its continuation lines must not be re-indented
    // with the code. Whole floats are written with a decimal, 2.0, but the integer priority as a
    // plain 0.
    EXPECT_TRUE(text.starts_with(R"({
  "shape": "Box",
  "affect": "Camera",
  "priority": 0,
  "blend_distance": 2.0,
  "weight": 1.0,
  "effects": {)"))
        << text;
    EXPECT_NE(text.find(R"("exposure": {
      "mode": "Inherit",
      "ev": 0.0,
      "tonemap": "Filmic"
    },)"),
              std::string::npos)
        << text;

    // blend_distance and weight stay at their defaults; each effect group gets a mode of On or Off
    // in place of Inherit.
    PostVolume v;
    v.shape = VolumeShape::Global;
    v.affect = VolumeAffect::Objects;
    v.priority = -7;
    // These brace lists go by position, in the order of the keys above: saturation 0.5, contrast
    // 1.5, temperature -2. Reordering the struct's fields would shift the values.
    v.effects.color = {Override::Off, 0.5f, 1.5f, -2};
    v.effects.exposure = {Override::On, 1, Tonemap::None};
    v.effects.glow = {Override::On, 0.5f, 2, 1};
    v.effects.focus = {Override::Off, 3, 2, 0.5f};
    v.effects.ambient = {Override::On, 1, 2, AoQuality::Low};
    v.effects.image = {Override::Off, false, 1};
    // Values such as 0.1f and 0.6f have no exact binary form, so equality after reading needs
    // enough digits in the written text.
    v.effects.fog = {Override::On, 0.1f, {0.5f, 0.6f, 0.7f}, 0.2f, 50, 32, 0.5f, 2};
    zuv_gamesys_test::expect_round_trip(v);
}

}  // namespace
