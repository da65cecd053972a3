/*
 * Covers reading and writing of the Model and Sprite records. Tables of inputs give either the
 * expected record or the expected error, then exact texts fix the key order and the number format.
 * Model differs from Sprite in two ways: some empty strings are left out when it is written, and
 * its playback clock belongs to the running program and is neither read nor written.
 */
#include "zuv_gamesys/model.hpp"

#include <gtest/gtest.h>

#include "record_cases.hpp"

namespace {

using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::Model;
using zuv_gamesys::Sprite;
using zuv_gamesys_test::check_record_cases;

Model model_of(BuiltinMesh mesh) {
    Model m;
    m.mesh = mesh;
    return m;
}

TEST(ModelRecord, Reading) {
    const std::string shapes =
        "one of `Cube`, `Sphere`, `Plane`, `Quad`, `Cylinder`, `Torus`, `Pyramid`";
    // Each field that can be stored gets a value other than its default, so a positional value
    // that lands in the wrong field or is ignored makes the comparison fail. The initial order
    // follows the array form below, which has eleven values; a twelfth is refused.
    Model full;
    full.mesh = BuiltinMesh::Pyramid;
    full.mesh_asset = "m.glb";
    full.animation = "walk";
    full.animation_speed = 2;
    full.animation_loop = false;
    full.animation_enabled = false;
    full.color = {0.5f, 0.25f, 0, 1};
    full.texture = "t.png";
    full.fragment_shader = "f.spv";
    full.unlit = true;
    full.visible = false;
    // Mesh names are case-sensitive. The object form needs exactly one name with null: an empty
    // object and one with two names both fail with "expected value", as do a number, null or an
    // array in place of the mesh.
    check_record_cases<Model>({
        {"{}", Model{}},
        {"[]", Model{}},
        {R"(["Sphere"])", model_of(BuiltinMesh::Sphere)},
        {R"({"mesh": {"Torus": null}})", model_of(BuiltinMesh::Torus)},
        {R"(["Pyramid", "m.glb", "walk", 2, false, false, [0.5, 0.25, 0, 1], "t.png", "f.spv", true, false])",
         full},
        // The playback clock is never part of the file.
        {R"({"animation_clock": 3.5})", Model{}},
        {R"(["Pyramid", "m.glb", "walk", 2, false, false, [0.5, 0.25, 0, 1], "t.png", "f.spv", true, false, 1])",
         "trailing characters"},
        {R"({"mesh": "cube"})", "unknown variant `cube`, expected " + shapes},
        {R"({"mesh": {"Disc": null}})", "unknown variant `Disc`, expected " + shapes},
        {R"({"mesh": {"Torus": true}})", "invalid type: boolean `true`, expected unit"},
        {R"({"mesh": {}})", "expected value"},
        {R"({"mesh": {"Torus": null, "Cube": null}})", "expected value"},
        {R"({"mesh": 1})", "expected value"},
        {R"({"mesh": null})", "expected value"},
        {R"({"mesh": ["Cube"]})", "expected value"},
        {R"({"animation_speed": "fast"})", "invalid type: string \"fast\", expected f32"},
        {R"({"unlit": 0})", "invalid type: integer `0`, expected a boolean"},
        {R"({"texture": []})", "invalid type: sequence, expected a string"},
        {R"({"color": [1, 0, 0]})", "invalid length 3, expected a sequence of 4 f32 values"},
        {R"({"visible": true, "visible": false})", "duplicate field `visible`"},
        {"false", "invalid type: boolean `false`, expected the `model` component"},
    });
}

TEST(ModelRecord, WritingLeavesOutOnlyTheEmptyPaths) {
    Model m;
    m.animation_clock = 12.0;  // run-time state, not written
    // The empty mesh_asset, animation and fragment_shader have no key at all, but the empty
    // texture is still written as "". The clock value 12.0 appears nowhere.
    EXPECT_EQ(zuv_json::to_text(m), R"({
  "mesh": "Cube",
  "animation_speed": 1.0,
  "animation_loop": true,
  "animation_enabled": true,
  "color": [
    0.76,
    0.66,
    1.0,
    1.0
  ],
  "texture": "",
  "unlit": false,
  "visible": true
})");
    m.fragment_shader = "glow.spv";
    m.mesh = BuiltinMesh::Cylinder;
    const std::string text = zuv_json::to_text(m);
    EXPECT_NE(text.find("\"mesh\": \"Cylinder\""), std::string::npos);
    // Once set, fragment_shader takes its place between texture and unlit, which is also its
    // position in array input.
    EXPECT_NE(text.find("\"texture\": \"\",\n  \"fragment_shader\": \"glow.spv\",\n  \"unlit\""),
              std::string::npos)
        << text;

    // The clock is not in the text, so a value left here could not come back from reading.
    m.animation_clock.reset();
    m.mesh_asset = "a.glb";
    m.animation = "run";
    zuv_gamesys_test::expect_round_trip(m);
}

TEST(SpriteRecord, ReadingAndWriting) {
    Sprite wide;
    wide.size = {2, 3};
    Sprite full{{4, 5}, {0, 0, 1, 0.5f}, "s.png", true, true, false};
    // The key `asset` is unknown to a sprite and skipped, so the first of these size rows leaves
    // texture at its default. A size of one number reports its length, while three numbers report
    // trailing characters.
    check_record_cases<Sprite>({
        {"{}", Sprite{}},
        {"[]", Sprite{}},
        {R"({"size": [2, 3], "asset": "ignored.png"})", wide},
        {R"([[4, 5], [0, 0, 1, 0.5], "s.png", true, true, false])", full},
        {R"([[4, 5], [0, 0, 1, 0.5], "s.png", true, true, false, 1])", "trailing characters"},
        {R"({"size": [2]})", "invalid length 1, expected a sequence of 2 f32 values"},
        {R"({"size": [2, 3, 4]})", "trailing characters"},
        {R"({"size": 2})", "invalid type: integer `2`, expected a sequence of 2 f32 values"},
        {R"({"flip_x": null})", "invalid type: null, expected a boolean"},
        {R"({"flip_y": false, "flip_y": false})", "duplicate field `flip_y`"},
        {"[[1, 1], [1, 1, 1]]", "invalid length 3, expected a sequence of 4 f32 values"},
        {R"("sprite")", "invalid type: string \"sprite\", expected the `sprite` component"},
    });
    EXPECT_EQ(zuv_json::to_text(Sprite{}), R"({
  "size": [
    1.0,
    1.0
  ],
  "color": [
    1.0,
    1.0,
    1.0,
    1.0
  ],
  "texture": "",
  "flip_x": false,
  "flip_y": false,
  "visible": true
})");
    zuv_gamesys_test::expect_round_trip(full);
}

}  // namespace
