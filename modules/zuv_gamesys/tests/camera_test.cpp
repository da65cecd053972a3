/*
 * Checks the JSON form of Camera, above all its projection, a choice between two kinds that is
 * told apart by a kind tag. Reading runs as one table in which each row pairs an input with either
 * the camera it gives or the error it raises. Writing is compared with the exact text, then a
 * camera away from the defaults goes through a round trip. Two small builders keep the expected
 * cameras short.
 */
#include "zuv_gamesys/camera.hpp"

#include <gtest/gtest.h>

#include "record_cases.hpp"

namespace {

using zuv_gamesys::Camera;
using zuv_gamesys::Projection;
using zuv_gamesys_test::check_record_cases;
using zuv_gamesys_test::RecordCase;

// The default clear colour and active flag repeat those of a default Camera, so ortho(10, 0.1f,
// 100) equals a camera read from input that gives only the projection. If Camera's defaults
// change, these must change with them.
Camera ortho(float height, float near, float far,
             zuv_base::Vec4 clear = {0.063f, 0.063f, 0.09f, 1.0f}, bool active = true) {
    return Camera{Projection{Projection::Orthographic{height, near, far}}, clear, active};
}
// Leaves out the clear colour and the active flag, so both take Camera's own defaults.
Camera perspective(float fov_y, float near, float far) {
    return Camera{Projection{Projection::Perspective{fov_y, near, far}}};
}

TEST(CameraRecord, Reading) {
    const std::string kinds = "`Perspective` or `Orthographic`";
    // Unknown keys are ignored, both at the top level and inside the projection, where Perspective
    // skips a height. In the array form the tag comes first and is not counted: three elements
    // after Orthographic are required, so a list with only 10 and 0.1 reports length 2. When
    // several fields are missing, the first one is named: an Orthographic with only a height lacks
    // near and far, and the error names near.
    check_record_cases<Camera>({
        {"{}", Camera{}},
        {"[]", Camera{}},
        {R"({"fov": 3, "active": false})",
         Camera{Projection{}, {0.063f, 0.063f, 0.09f, 1.0f}, false}},
        // The tag may stand anywhere; integers read as floats.
        {R"({"projection": {"near": 0.1, "far": 100, "kind": "Orthographic", "height": 10}})",
         ortho(10, 0.1f, 100)},
        {R"({"projection": {"kind": "Perspective", "height": 3, "fov_y": 60, "near": 1, "far": 2}})",
         perspective(60, 1, 2)},
        {R"({"projection": ["Orthographic", 10, 0.1, 100]})", ortho(10, 0.1f, 100)},
        {R"([{"kind": "Orthographic", "height": 4, "near": 0, "far": 50}, [0, 0, 0, 1]])",
         ortho(4, 0, 50, {0, 0, 0, 1})},
        {R"({"projection": {"kind": "Perspective", "near": 0.1, "far": 100}})",
         "missing field `fov_y`"},
        {R"({"projection": {"kind": "Orthographic", "height": 1}})", "missing field `near`"},
        {R"({"projection": {"near": 0.1, "far": 100}})", "missing field `kind`"},
        {R"({"projection": []})", "missing field `kind`"},
        {R"({"projection": {"kind": "Perspective", "kind": "Perspective"}})",
         "duplicate field `kind`"},
        {R"({"projection": {"kind": "Perspective", "fov_y": 1, "fov_y": 2, "near": 1, "far": 2}})",
         "duplicate field `fov_y`"},
        {R"({"projection": ["Orthographic", 10, 0.1]})",
         "invalid length 2, expected `camera.projection` of kind Orthographic with 3 elements"},
        {R"({"projection": ["Orthographic", 10, 0.1, 100, 5]})",
         "invalid length 4, expected 3 elements in sequence"},
        {R"({"projection": {"kind": "perspective"}})",
         "unknown variant `perspective`, expected " + kinds},
        {R"({"projection": ["Fisheye"]})", "unknown variant `Fisheye`, expected " + kinds},
        {R"({"projection": {"kind": 1}})",
         "invalid type: integer `1`, expected variant identifier"},
        {R"({"projection": [true]})", "invalid type: boolean `true`, expected variant identifier"},
        {R"({"projection": {"kind": "Perspective", "fov_y": "wide", "near": 1, "far": 2}})",
         "invalid type: string \"wide\", expected f32"},
        {R"({"projection": "Perspective"})",
         "invalid type: string \"Perspective\", expected `camera.projection`"},
        {R"({"projection": null})", "invalid type: null, expected `camera.projection`"},
        {R"({"clear_color": [1, 0, 0]})", "invalid length 3, expected a sequence of 4 f32 values"},
        {R"({"clear_color": [1, 0, 0, 1, 0]})", "trailing characters"},
        {R"({"clear_color": "red"})",
         "invalid type: string \"red\", expected a sequence of 4 f32 values"},
        {R"({"active": 1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"active": true, "active": true})", "duplicate field `active`"},
        {R"([{"kind": "Perspective", "fov_y": 1, "near": 1, "far": 2}, [0, 0, 0, 1], true, 4])",
         "trailing characters"},
        {"5", "invalid type: integer `5`, expected the `camera` component"},
    });
}

TEST(CameraRecord, WritingTheDefault) {
    // Floats are written in their short form, 0.063 rather than the longer digits of the nearest
    // float, and whole numbers keep a decimal, as in 50.0.
    EXPECT_EQ(zuv_json::to_text(Camera{}), R"({
  "projection": {
    "kind": "Perspective",
    "fov_y": 50.0,
    "near": 0.05,
    "far": 500.0
  },
  "clear_color": [
    0.063,
    0.063,
    0.09,
    1.0
  ],
  "active": true
})");
    // A projection can be written on its own, with its tag first and then only the fields of its
    // kind.
    EXPECT_EQ(zuv_json::to_text(ortho(4, 0, 50).projection), R"({
  "kind": "Orthographic",
  "height": 4.0,
  "near": 0.0,
  "far": 50.0
})");
    // A negative near plane, a very large far plane and an inactive camera must survive unchanged;
    // the record does not judge whether the values make sense.
    zuv_gamesys_test::expect_round_trip(ortho(2.5f, -1, 1e9f, {0.1f, 0.2f, 0.3f, 0.4f}, false));
}

}  // namespace
