/*
 * Covers the JSON forms of colliders, rigid bodies and paths, then the sampling that turns path
 * points into a denser curve. The record tests check accepted input, exact errors, exact output
 * and round trips. The sampling tests build a PathFollow with path() and call sampled_points(),
 * checking the number of samples, selected positions, and when a loop counts as closed. Unlike the
 * other fields, a shape has no defaults to fall back on once it is given.
 */
#include "zuv_gamesys/physics.hpp"

#include <gtest/gtest.h>

#include "record_checks.hpp"

namespace zuv_gamesys::physics {
namespace {

using zuv_gamesys::testing::expect_errors;
using zuv_gamesys::testing::expect_round_trip;
using zuv_gamesys::testing::read_ok;

using Shape = ColliderShape;

TEST(ColliderRecord, Reads) {
    Collider sphere;
    sphere.shape = Shape::Sphere{0.5f};
    Collider capsule;
    capsule.shape = Shape::Capsule{2.0f, 0.5f};
    Collider cylinder;
    cylinder.shape = Shape::Cylinder{2.0f, 0.25f};
    Collider top_layer;
    top_layer.layer = 255;
    Collider positional;
    positional.shape = Shape::Box{{1, 2, 3}};
    positional.offset = {0, 1, 0};
    positional.trigger = true;

    // A shape may be an object with `kind` anywhere among its keys, or an array with the kind
    // first and its sizes after it, so ["Cylinder", 2.0, 0.25] means height 2 and radius 0.25.
    // Unknown keys are skipped inside the shape as well.
    const std::vector<std::pair<std::string_view, Collider>> cases{
        {"{}", Collider{}},
        {R"({"shape": {"radius": 0.5, "kind": "Sphere"}})", sphere},
        {R"({"shape": {"kind": "Capsule", "height": 2, "radius": 0.5, "color": "red"}})", capsule},
        {R"({"shape": ["Cylinder", 2.0, 0.25]})", cylinder},
        {R"({"layer": 255, "other": [1, {"b": null}]})", top_layer},
        {R"([{"kind": "Box", "size": [1, 2, 3]}, [0, 1, 0], true])", positional},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(read_ok<Collider>(json), expected) << json;
    }
}

TEST(ColliderRecord, ReadErrors) {
    // A missing shape field is reported at the shape's closing brace, and height comes first when
    // both capsule fields are absent. In the array form the counted length excludes the kind:
    // ["Capsule", 2.0] has length 1 where 2 are needed. Layer is a u8, so 255 reads and 256 does
    // not. A whole collider takes six positional values; the seventh is refused.
    expect_errors<Collider>({
        {R"({"shape": {"kind": "Capsule", "radius": 0.5}})",
         "missing field `height` at line 1 column 44"},
        {R"({"shape": {"kind": "Capsule"}})", "missing field `height` at line 1 column 29"},
        {R"({"shape": {"kind": "box", "size": [1, 1, 1]}})",
         "unknown variant `box`, expected one of `Box`, `Sphere`, `Capsule`, `Cylinder` at line 1 "
         "column 24"},
        {R"({"shape": {"size": [1, 1, 1]}})", "missing field `kind` at line 1 column 29"},
        {R"({"shape": {"kind": "Box", "kind": "Box"}})",
         "duplicate field `kind` at line 1 column 32"},
        {R"({"shape": {"kind": "Sphere", "radius": 1, "radius": 2}})",
         "duplicate field `radius` at line 1 column 54"},
        {R"({"shape": {"kind": 3}})",
         "invalid type: integer `3`, expected variant identifier at "
         "line 1 column 20"},
        {R"({"shape": []})", "missing field `kind` at line 1 column 12"},
        {R"({"shape": ["Capsule", 2.0]})",
         "invalid length 1, expected `collider.shape` of kind Capsule with 2 elements at line "
         "1 column 26"},
        {R"({"shape": ["Sphere", 1, 2]})",
         "invalid length 2, expected 1 element in sequence at line 1 column 26"},
        {R"({"shape": ["Box", [1, 1]]})",
         "invalid length 2, expected a sequence of 3 f32 values at line 1 column 25"},
        {R"({"shape": "Box"})",
         "invalid type: string \"Box\", expected `collider.shape` at line 1 "
         "column 15"},
        {R"({"layer": 256})", "invalid value: integer `256`, expected u8 at line 1 column 13"},
        {R"({"layer": -1})", "invalid value: integer `-1`, expected u8 at line 1 column 12"},
        {R"({"layer": 1.5})",
         "invalid type: floating point `1.5`, expected u8 at line 1 column 13"},
        {R"({"trigger": false, "trigger": true})", "duplicate field `trigger` at line 1 column 28"},
        {R"({"friction": null})", "invalid type: null, expected f32 at line 1 column 17"},
        {"5", "invalid type: integer `5`, expected the `collider` component at line 1 column 1"},
        {R"([{"kind": "Box", "size": [1, 1, 1]}, [0, 0, 0], false, 0.6, 0.1, 0, 7])",
         "trailing characters at line 1 column 69"},
    });
}

TEST(ColliderRecord, WritesEveryKeyWithTheShapeTaggedFirst) {
    EXPECT_EQ(zuv_json::to_text(Collider{}), R"({
  "shape": {
    "kind": "Box",
    "size": [
      1.0,
      1.0,
      1.0
    ]
  },
  "offset": [
    0.0,
    0.0,
    0.0
  ],
  "trigger": false,
  "friction": 0.6,
  "restitution": 0.1,
  "layer": 0
})");

    Collider capsule;
    capsule.shape = Shape::Capsule{1.8f, 0.25f};
    capsule.layer = 255;
    const std::string text = zuv_json::to_text(capsule);
    // The match includes the closing brace and comma, so an extra key after radius would make the
    // search fail.
    EXPECT_NE(text.find(R"("shape": {
    "kind": "Capsule",
    "height": 1.8,
    "radius": 0.25
  },)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("layer": 255)"), std::string::npos) << text;
}

TEST(ColliderRecord, RoundTrips) {
    for (Shape shape : {Shape{Shape::Box{{0.5f, 2, 3}}}, Shape{Shape::Sphere{0.75f}},
                        Shape{Shape::Capsule{1.8f, 0.3f}}, Shape{Shape::Cylinder{4, 1}}}) {
        Collider c;
        c.shape = shape;
        c.offset = {0.1f, -2, 3.5f};
        c.trigger = true;
        // A negative friction is stored as it is, not clamped. The tiny restitution below would
        // come back as 0 if the writer used a fixed small number of decimals.
        c.friction = -1;
        c.restitution = 1e-7f;
        c.layer = 31;
        expect_round_trip(c);
    }
}

TEST(RigidBodyRecord, ReadsKindAsNameOrUnitObject) {
    RigidBody kinematic;
    kinematic.kind = BodyKind::Kinematic;
    EXPECT_EQ(read_ok<RigidBody>(R"({"kind": {"Kinematic": null}})"), kinematic);

    RigidBody heavy;
    heavy.kind = BodyKind::Static;
    heavy.mass = 5;
    EXPECT_EQ(read_ok<RigidBody>(R"(["Static", 5])"), heavy);
    EXPECT_EQ(read_ok<RigidBody>("{}"), RigidBody{});

    // A number as a body kind gives "expected value", whereas a number as a shape kind gives an
    // invalid type error, because the two are read in different ways.
    expect_errors<RigidBody>({
        {R"({"kind": "static"})",
         "unknown variant `static`, expected one of `Dynamic`, `Kinematic`, `Static` at line 1 "
         "column 17"},
        {R"({"kind": 5})", "expected value at line 1 column 10"},
        {R"({"ccd": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 9"},
        {R"({"mass": 1, "mass": 2})", "duplicate field `mass` at line 1 column 18"},
        {"true",
         "invalid type: boolean `true`, expected the `rigid_body` component at line 1 column 4"},
    });
}

TEST(RigidBodyRecord, WritesEveryKeyAndRoundTrips) {
    const std::string text = zuv_json::to_text(RigidBody{});
    EXPECT_EQ(text, R"({
  "kind": "Dynamic",
  "mass": 1.0,
  "gravity_scale": 1.0,
  "linear_damping": 0.0,
  "angular_damping": 0.05,
  "lock_rotation": false,
  "lock_2d": false,
  "ccd": false
})");
    // Each field differs from its default, so one left out when writing would come back changed.
    RigidBody b{BodyKind::Static, 80, -0.5f, 0.25f, 2, true, true, true};
    expect_round_trip(b);
}

TEST(PathFollowRecord, ReadsAndRoundTrips) {
    PathFollow expected;
    expected.points = {{0, 0, 0}, {1, 2, 3}};
    expected.mode = PathLoop::PingPong;
    expected.smooth = false;
    EXPECT_EQ(read_ok<PathFollow>(
                  R"({"smooth": false, "mode": "PingPong", "points": [[0, 0, 0], [1, 2, 3]]})"),
              expected);
    // At the top level an empty array is a record with no positional values, not an empty list of
    // points, so this gives the defaults.
    EXPECT_EQ(read_ok<PathFollow>("[]"), PathFollow{});
    expect_round_trip(expected);
    expect_round_trip(PathFollow{});

    expect_errors<PathFollow>({
        {R"({"mode": "Bounce"})",
         "unknown variant `Bounce`, expected one of `Once`, `Loop`, `PingPong` at line 1 column "
         "17"},
        {R"({"points": [[0, 0]]})",
         "invalid length 2, expected a sequence of 3 f32 values at line 1 column 18"},
        {R"({"points": {}})", "invalid type: map, expected a sequence at line 1 column 11"},
        {R"("x")", "invalid type: string \"x\", expected the `path` component at line 1 column 3"},
    });
}

TEST(PathFollowRecord, WritesPointsAsArraysAndModeByName) {
    PathFollow p;
    p.points = {{1, 2, 3}};
    p.mode = PathLoop::Loop;
    EXPECT_EQ(zuv_json::to_text(p), R"({
  "points": [
    [
      1.0,
      2.0,
      3.0
    ]
  ],
  "speed": 3.0,
  "mode": "Loop",
  "playing": true,
  "face_direction": true,
  "smooth": true
})");
}

// Takes the points by value, so callers can pass the same const vector several times and still
// compare against it.
PathFollow path(std::vector<Vec3> points, PathLoop mode = PathLoop::Once, bool smooth = true) {
    PathFollow p;
    p.points = std::move(points);
    p.mode = mode;
    p.smooth = smooth;
    return p;
}

// With fewer than three points there is nothing to curve, so even a smooth path returns its input.
// With smoothing off, the mode makes no difference and a repeated end point is kept.
TEST(PathSampling, FewPointsOrUnsmoothedAreCopied) {
    const std::vector<Vec3> two{{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(path(two).sampled_points(), two);
    EXPECT_TRUE(path({}).sampled_points().empty());

    const std::vector<Vec3> loop{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    for (PathLoop mode : {PathLoop::Once, PathLoop::Loop, PathLoop::PingPong}) {
        EXPECT_EQ(path(loop, mode, false).sampled_points(), loop);
    }
}

TEST(PathSampling, CollinearPointsEndEachSegmentOnItsPoint) {
    const auto out = path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}).sampled_points();
    // The first point is stored once and each segment adds its samples after its start. Both
    // segments are 1 long, giving ceil(1 * 4) = 4 samples each, so the given points sit at indices
    // 0, 4 and 8.
    ASSERT_EQ(out.size(), 9u);  // 1 + 4 + 4
    EXPECT_EQ(out[0], (Vec3{0, 0, 0}));
    EXPECT_EQ(out[4], (Vec3{1, 0, 0}));
    EXPECT_EQ(out[8], (Vec3{2, 0, 0}));
}

TEST(PathSampling, SampleCountFollowsSegmentLength) {
    // 0.2 long: ceil(0.8) = 1, raised to 2; 10 long: ceil(40) capped at 32.
    const auto out = path({{0, 0, 0}, {0.2f, 0, 0}, {10.2f, 0, 0}}).sampled_points();
    // The limits apply to each segment separately, so the long one does not affect the short one:
    // 35 samples in total.
    EXPECT_EQ(out.size(), 1u + 2u + 32u);
}

TEST(PathSampling, CurveThroughCornerMatchesCatmullRom) {
    // Middle segment of a square's three sides, halfway: worked out by hand
    // from the uniform Catmull-Rom polynomial.
    const auto out = path({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).sampled_points();
    ASSERT_EQ(out.size(), 13u);
    // Samples 5 to 8 belong to the middle segment, so index 6 is t = 2/4. There the polynomial is
    // (-P0 + 9*P1 + 9*P2 - P3) / 16, giving x = (9 + 9) / 16 = 1.125 and y = (9 - 1) / 16 = 0.5.
    EXPECT_EQ(out[6], (Vec3{1.125f, 0.5f, 0}));
    EXPECT_EQ(out[12], (Vec3{0, 1, 0}));
}

TEST(PathSampling, LoopClosesOnlyWhenEndsNearlyMeet) {
    // Within 0.001: closed, the last segment ends on point 0 and the stored
    // last point is never visited.
    const auto closed =
        path({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0.0005f, 0, 0}}, PathLoop::Loop)
            .sampled_points();
    // Five points are stored but four are used, joined by four sides of length 1 with 4 samples
    // each, which makes 17. A fifth segment to the stored end point would add more.
    ASSERT_EQ(closed.size(), 1u + 4u * 4u);
    EXPECT_EQ(closed[12], (Vec3{0, 0, 1}));
    EXPECT_EQ(closed.back(), (Vec3{0, 0, 0}));

    // Exactly 0.001 apart: open, the same curve as a one-way path.
    const std::vector<Vec3> near{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0.001f, 0, 0}};
    const auto open = path(near, PathLoop::Loop).sampled_points();
    // Closing the loop would end at x = 0, so an end near 0.001 shows that the stored last point
    // was used. The limit itself therefore does not count as meeting.
    EXPECT_NEAR(open.back().x, 0.001f, 1e-6f);
    EXPECT_EQ(open, path(near, PathLoop::Once).sampled_points());
}

TEST(PathSampling, PingPongIsOpenEvenWhenEndsMeet) {
    const std::vector<Vec3> ring{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}};
    // The ends are identical here, so closing depends on the mode alone, and the one-way path
    // serves as the open reference.
    const auto once = path(ring, PathLoop::Once).sampled_points();
    EXPECT_EQ(path(ring, PathLoop::PingPong).sampled_points(), once);
    // The closed loop bends its first segment towards the wrapped neighbour.
    EXPECT_NE(path(ring, PathLoop::Loop).sampled_points(), once);
}

}  // namespace
}  // namespace zuv_gamesys::physics
