/*
 * Calls the script-facing Transform members by name on small worlds and checks two things: the
 * answer as a script would see it, and the Transform component left behind. A table covers answers
 * and refusal texts; the later tests cover parent chains, propagation, limited turning, forwarding
 * through Scene, and Euler angles. Two groups of members show up: a main list that demands a
 * Transform before anything else and is also reachable through Scene with an entity id, and a
 * world list that partly works without one. Within a test the calls build on the state left by the
 * earlier ones, so their order matters.
 */
#include "zuv_script/host_transform.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "host_test_support.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_script {
namespace {

using namespace testing;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

// Setup for table rows and later tests. The three coordinates differ, so a swapped or dropped axis
// shows up in the expected text. Rotation and scale keep their defaults, which the rows for
// Forward and Right rely on.
void with_transform(HostWorld& w) {
    Transform t;
    t.translation = {1, 2, 3};
    w.world.insert(w.self, t);
}

// The entity must have a Transform, because the optional is dereferenced without a check. The
// result is a copy, so it keeps the values of that moment while later calls change the world.
Transform transform_of(HostWorld& w, Entity e) {
    return *w.world.get_cloned<Transform>(e);
}

// Each row gives a label, a setup function, the member, its arguments, the expected answer and,
// where the world matters, a check to run on it. A null setup leaves the entity without a
// Transform, which is how the rows tell the two lists apart. Refusals are compared as whole texts,
// so rewording an error message means changing the row too.
TEST(HostTransform, CallsAndTheirAnswers) {
    run_cases(
        "Transform",
        {
            // The main list needs a Transform before it looks at the name or the arguments.
            {"no transform", nullptr, "Position", {}, "error: entity has no transform"},
            {"no transform, unknown name", nullptr, "Bogus", {}, "error: entity has no transform"},
            {"no transform, bad arguments",
             nullptr,
             "SetPosition",
             {str("a")},
             "error: entity has no transform"},
            {"no transform, one-argument LookAt",
             nullptr,
             "LookAt",
             {vec(1, 0, 0)},
             "error: entity has no transform"},
            {"unknown name", with_transform, "position", {}, "error: unknown member `position`"},
            {"position", with_transform, "Position", {}, "(1.0, 2.0, 3.0)"},
            {"position takes no arguments",
             with_transform,
             "Position",
             {integer(1)},
             "error: Position takes no arguments"},
            {"scale takes no arguments",
             with_transform,
             "Scale",
             {integer(1)},
             "error: Scale takes no arguments"},
            {"forward of an unrotated object", with_transform, "Forward", {}, "(0.0, 0.0, -1.0)"},
            {"right", with_transform, "Right", {integer(7)}, "(1.0, 0.0, 0.0)"},
            {"set position from two numbers",
             with_transform,
             "SetPosition",
             {integer(1), num(2)},
             "NULL",
             [](HostWorld& w) {
                 // The missing third number counts as 0, so the old z of 3 is overwritten and not
                 // kept.
                 EXPECT_EQ(transform_of(w, w.self).translation, (Vec3{1, 2, 0}));
             }},
            {"set position from nothing",
             with_transform,
             "SetPosition",
             {},
             "error: expected a VECTOR or (x, y, z)"},
            {"set position from a text",
             with_transform,
             "SetPosition",
             {str("a"), integer(1)},
             "error: x must be a number, got STRING",
             [](HostWorld& w) {
                 // A refused call must leave the component alone, even though the second argument
                 // was a valid number.
                 EXPECT_EQ(transform_of(w, w.self).translation, (Vec3{1, 2, 3}));
             }},
            {"move adds",
             with_transform,
             "Move",
             {vec(1, 0, -1)},
             "NULL",
             [](HostWorld& w) {
                 // Added to the old position axis by axis: (1, 2, 3) + (1, 0, -1) = (2, 2, 2).
                 EXPECT_EQ(transform_of(w, w.self).translation, (Vec3{2, 2, 2}));
             }},
            {"uniform scale",
             with_transform,
             "SetScale",
             {integer(2)},
             "NULL",
             [](HostWorld& w) {
                 // A single number fills all three axes, a form that SetPosition has no
                 // counterpart for here.
                 EXPECT_EQ(transform_of(w, w.self).scale, (Vec3{2, 2, 2}));
             }},
            {"vector scale",
             with_transform,
             "SetScale",
             {vec(1, 2, 3)},
             "NULL",
             [](HostWorld& w) {
                 EXPECT_EQ(transform_of(w, w.self).scale, (Vec3{1, 2, 3}));
             }},
            {"two-number scale",
             with_transform,
             "SetScale",
             {integer(1), integer(2)},
             "NULL",
             [](HostWorld& w) {
                 // Two numbers are read as x and y, not as a uniform scale, so z becomes 0 just as
                 // it does for SetPosition.
                 EXPECT_EQ(transform_of(w, w.self).scale, (Vec3{1, 2, 0}));
             }},
            // The world list works without a Transform, except LookAt with two arguments and
            // TurnToward.
            {"to world without any transform",
             nullptr,
             "ToWorld",
             {vec(1, 0, 0)},
             "(1.0, 0.0, 0.0)"},
            {"to world without a point",
             nullptr,
             "ToWorld",
             {},
             "error: the point must be a VECTOR"},
            {"to local direction without a vector",
             nullptr,
             "ToLocalDirection",
             {integer(1)},
             "error: the direction must be a VECTOR"},
            {"set world position without a transform",
             nullptr,
             "SetWorldPosition",
             {vec(1, 2, 3)},
             "NULL"},
            {"look at with up, no transform",
             nullptr,
             "LookAt",
             {vec(1, 0, 0), vec(0, 1, 0)},
             "error: no transform"},
            {"look at with a number as up",
             with_transform,
             "LookAt",
             {vec(1, 0, 0), integer(1)},
             "error: up must be a VECTOR"},
            {"turn toward, no transform",
             nullptr,
             "TurnToward",
             {vec(1, 0, 0), integer(5)},
             "error: no transform"},
            {"turn toward a number",
             nullptr,
             "TurnToward",
             {integer(1), integer(5)},
             "error: the target must be a VECTOR"},
            {"turn toward without a limit",
             with_transform,
             "TurnToward",
             {vec(1, 0, 0)},
             "error: the most degrees to turn must be a number"},
            {"turn toward its own position",
             with_transform,
             "TurnToward",
             {vec(1, 2, 3), integer(90)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(transform_of(w, w.self).rotation, (Quat{})); }},
        });
}

// The parent is turned a quarter about Y, so its axes differ from the world's. A Move along world
// X would have to store (0, 0, 1) in the child; the stored (1, 0, 0) shows that the step is taken
// along the parent's axes.
TEST(HostTransform, MoveIsInTheParentsSpaceAndRotateInTheObjectsOwn) {
    HostWorld w;
    const Entity parent = zuv_scene::spawn_named(w.world, "parent", Transform{});
    w.world.get_mut<Transform>(parent)->rotation = zuv_scene::rotation_from_degrees(0, 90, 0);
    w.world.insert(w.self, Transform{});
    // The expectations below start from an identity local Transform, so attaching the child must
    // leave its local values as they were.
    ASSERT_TRUE(zuv_scene::set_parent(w.world, w.self, parent));
    ASSERT_TRUE(w.call("Transform", "Move", {vec(1, 0, 0)}));
    EXPECT_EQ(transform_of(w, w.self).translation, (Vec3{1, 0, 0}));

    // Two quarter turns must add up to a half turn; if Rotate replaced the rotation, the object
    // would stay at 90 degrees.
    ASSERT_TRUE(w.call("Transform", "Rotate", {vec(0, 90, 0)}));
    ASSERT_TRUE(w.call("Transform", "Rotate", {vec(0, 90, 0)}));
    const Quat turned = transform_of(w, w.self).rotation;
    const Quat half = zuv_scene::rotation_from_degrees(0, 180, 0);
    // A quaternion and its negative describe the same turn, so the components can't be compared
    // one by one. The absolute dot product is 1 for equal turns, while being 90 degrees off would
    // give about 0.707.
    const float d = turned.x * half.x + turned.y * half.y + turned.z * half.z + turned.w * half.w;
    EXPECT_NEAR(std::fabs(d), 1.0f, 1e-5f);
}

TEST(HostTransform, WorldPositionIsTheLastPropagationUnlessSetInTheWorld) {
    HostWorld w;
    const Entity parent = zuv_scene::spawn_named(w.world, "parent", Transform{});
    Transform scaled;
    scaled.translation = {10, 0, 0};
    scaled.scale = {2, 2, 2};
    *w.world.get_mut<Transform>(parent) = scaled;
    w.world.insert(w.self, Transform{});
    w.world.insert(w.self, GlobalTransform{});
    ASSERT_TRUE(zuv_scene::set_parent(w.world, w.self, parent));
    // Stores the child's world placement. Its own translation is still 0, so it lands on the
    // parent at (10, 0, 0).
    zuv_scene::propagate_transforms(w.world);
    expect_near(as_vec3(w.call("Transform", "WorldPosition")), {10, 0, 0});

    // With the parent's scale of 2 this means 10 + 2 * 1 = 12 in the world, but WorldPosition
    // keeps answering 10 until something refreshes the stored placement.
    ASSERT_TRUE(w.call("Transform", "SetPosition", {vec(1, 0, 0)}));
    expect_near(as_vec3(w.call("Transform", "WorldPosition")), {10, 0, 0});  // not propagated yet

    // The world value is converted back through the parent: (14 - 10) / 2 = 2 becomes the local x.
    // Unlike SetPosition, this call also makes WorldPosition answer the new place at once, with no
    // propagation in between.
    ASSERT_TRUE(w.call("Transform", "SetWorldPosition", {vec(14, 0, 0)}));
    expect_near(transform_of(w, w.self).translation, {2, 0, 0});
    expect_near(as_vec3(w.call("Transform", "WorldPosition")), {14, 0, 0});
}

TEST(HostTransform, WorldRotationAndConversionsFollowTheParentChain) {
    HostWorld w;
    Transform parent_transform;
    parent_transform.translation = {0, 5, 0};
    parent_transform.rotation = zuv_scene::rotation_from_degrees(0, 90, 0);
    const Entity parent = zuv_scene::spawn_named(w.world, "parent", parent_transform);
    Transform own;
    own.translation = {1, 2, 3};
    own.scale = {2, 1, 1};
    w.world.insert(w.self, own);
    w.world.insert(w.self, GlobalTransform{});
    ASSERT_TRUE(zuv_scene::set_parent(w.world, w.self, parent));

    // The parent already contributes 90 degrees about Y, so a world angle of 30 needs a local
    // angle of 30 - 90 = -60. Both the world reading and the stored local rotation are checked.
    ASSERT_TRUE(w.call("Transform", "SetWorldRotation", {vec(0, 30, 0)}));
    expect_near(as_vec3(w.call("Transform", "WorldRotation")), {0, 30, 0}, 1e-3f);
    expect_near(zuv_scene::rotation_to_degrees(transform_of(w, w.self).rotation), {0, -60, 0},
                1e-3f);

    // A round trip: ToLocal must undo ToWorld, including the parent's turn and shift and the
    // object's own x scale, which doubles 0.5 to 1 on the way out and must halve it on the way
    // back.
    const XValue point = vec(0.5, -1, 4);
    const Vec3 world_point = as_vec3(w.call("Transform", "ToWorld", {point}));
    expect_near(
        as_vec3(w.call("Transform", "ToLocal", {vec(world_point.x, world_point.y, world_point.z)})),
        {0.5f, -1, 4}, 1e-4f);
    // Directions take scale but no translation.
    const Vec3 dir = as_vec3(w.call("Transform", "ToWorldDirection", {vec(1, 0, 0)}));
    // The object's x scale of 2 stretches the unit vector, and turning it keeps its length. Adding
    // either translation would give another length.
    EXPECT_NEAR(zuv_base::length(dir), 2.0f, 1e-4f);
}

TEST(HostTransform, TurnTowardTurnsAtMostTheGivenAngle) {
    struct Case {
        // Limit in degrees for one call. The target is 180 degrees away: 90 stops halfway, 360
        // stops on the target without overshooting, and -5 leaves the object facing as before.
        double most;
        Vec3 forward;  // after one call, object at the origin facing -Z, target straight behind
    };
    for (const Case& c : std::vector<Case>{{90, {-1, 0, 0}}, {360, {0, 0, 1}}, {-5, {0, 0, -1}}}) {
        HostWorld w;
        w.world.insert(w.self, Transform{});
        ASSERT_TRUE(w.call("Transform", "TurnToward", {vec(0, 0, 5), num(c.most)}));
        const Vec3 forward = as_vec3(w.call("Transform", "Forward"));
        // A half turn may go either way round; only the angle is fixed.
        if (c.most == 90) {
            // The row's forward vector is not compared here, since its sign depends on the way
            // round. Requiring x to be 1 or -1 also rules out a turn over the top, which would
            // leave the object facing along Y.
            EXPECT_NEAR(std::fabs(forward.x), 1.0f, 1e-4f) << c.most;
            EXPECT_NEAR(forward.z, 0.0f, 1e-4f) << c.most;
        } else {
            expect_near(forward, c.forward);
        }
    }
}

// Scene takes the entity id as its first argument and hands the rest to the named member, so one
// object's script can read and change another's Transform.
TEST(HostTransform, SceneForwardsToTheMainListOfTheNamedObject) {
    HostWorld w;
    Transform t;
    t.translation = {4, 5, 6};
    const Entity other = zuv_scene::spawn_named(w.world, "other", t);
    const XValue id = entity_value(other);
    EXPECT_EQ(shown(w.call("Scene", "Position", {id})), "(4.0, 5.0, 6.0)");
    EXPECT_EQ(shown(w.call("Scene", "Position")), "error: Scene.Position(id, ...)");
    EXPECT_EQ(shown(w.call("Scene", "SetPosition", {id, integer(1), integer(2)})), "NULL");
    // The id is not counted as a coordinate: 1 and 2 are x and y, and the missing z turns the old
    // 6 into 0.
    EXPECT_EQ(w.world.get_cloned<Transform>(other)->translation, (Vec3{1, 2, 0}));
    // Only the main list: world-list names are not forwarded.
    EXPECT_EQ(shown(w.call("Scene", "ToWorld", {id, vec(0, 0, 0)})),
              "error: unknown member `ToWorld`");
    // The id is valid here, but the object it names never got a Transform, so the main list's own
    // refusal comes through.
    EXPECT_EQ(shown(w.call("Scene", "Position", {entity_value(w.self)})),
              "error: entity has no transform");
    EXPECT_EQ(shown(w.call("Scene", "Position", {str("x")})),
              "error: expected an entity id (INTEGER)");
}

// Rotation and SetRotation speak Euler degrees, turned about X, then the new
// Y, then the new Z: the order shows in where the object then faces.
TEST(HostTransform, RotationsAreEulerDegreesInXYZOrder) {
    struct Case {
        const char* what;
        Vec3 degrees;
        Vec3 forward;  // where local -Z points afterwards
        Vec3 up;       // where local +Y points afterwards
    };
    // The combined row fixes the order. Pitching by 90 takes forward to +Y and up to +Z; turning
    // by 90 about the new Y, which now lies along +Z, takes forward to -X and leaves up alone.
    // Turning about the world's Y instead would keep forward at +Y. The -270 row must match the 90
    // row.
    const Case cases[] = {
        {"none", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"pitch up", {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"turn left", {0, 90, 0}, {-1, 0, 0}, {0, 1, 0}},
        {"roll", {0, 0, 90}, {0, 0, -1}, {-1, 0, 0}},
        {"X first, then the turned Y", {90, 90, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"negative and past a half turn", {0, -270, 0}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostWorld w;
        with_transform(w);
        ASSERT_EQ(
            shown(w.call("Transform", "SetRotation", {vec(c.degrees.x, c.degrees.y, c.degrees.z)})),
            "NULL");
        expect_near(as_vec3(w.call("Transform", "Forward")), c.forward, 1e-5f);
        expect_near(as_vec3(w.call("Transform", "Up")), c.up, 1e-5f);
        EXPECT_EQ(transform_of(w, w.self).translation, (Vec3{1, 2, 3})) << "only the rotation";

        // What Rotation reads sets the same orientation again, also where
        // two angles describe one turn (Y at 90).
        const Vec3 read = as_vec3(w.call("Transform", "Rotation"));
        // The angles read may differ from those given, as -270 and 90 mean the same turn, so the
        // resulting directions are compared and not the numbers.
        ASSERT_EQ(shown(w.call("Transform", "SetRotation", {vec(read.x, read.y, read.z)})), "NULL");
        expect_near(as_vec3(w.call("Transform", "Forward")), c.forward, 1e-4f);
        expect_near(as_vec3(w.call("Transform", "Up")), c.up, 1e-4f);
    }
}

// Here the numbers themselves must come back. That works because each Y lies strictly between -90
// and 90 and each X and Z within a half turn, where an orientation has just one such set of
// angles.
TEST(HostTransform, RotationReadsBackTheAnglesItWasGiven) {
    for (Vec3 degrees : {Vec3{30, 45, 60}, Vec3{-20, 10, 170}, Vec3{0, 0, -45}, Vec3{89, 0, 0}}) {
        HostWorld w;
        with_transform(w);
        ASSERT_EQ(shown(w.call("Transform", "SetRotation", {integer(0), num(degrees.y)})), "NULL")
            << "two numbers: z is 0";
        expect_near(as_vec3(w.call("Transform", "Rotation")), {0, degrees.y, 0}, 1e-3f);
        // Replaces the rotation set just before; if the two were combined, the reading would no
        // longer match the given angles.
        ASSERT_EQ(shown(w.call("Transform", "SetRotation", {vec(degrees.x, degrees.y, degrees.z)})),
                  "NULL");
        expect_near(as_vec3(w.call("Transform", "Rotation")), degrees, 1e-3f);
    }
    HostWorld w;
    with_transform(w);
    EXPECT_EQ(shown(w.call("Transform", "Rotation", {integer(1)})),
              "error: Rotation takes no arguments");
    EXPECT_EQ(shown(w.call("Transform", "SetRotation", {str("a")})),
              "error: expected a VECTOR or (x, y, z)");
    EXPECT_EQ(shown(w.call("Transform", "SetRotation", {integer(1), str("a")})),
              "error: y must be a number, got STRING");
    // Covers both refused SetRotation calls, including the one whose x was valid before y failed.
    EXPECT_EQ(transform_of(w, w.self).rotation, (zuv_base::Quat{}))
        << "a refused call changes nothing";

    // Another object's rotation, through Scene with its id first.
    Transform t;
    const Entity other = zuv_scene::spawn_named(w.world, "other", t);
    const XValue id = entity_value(other);
    EXPECT_EQ(shown(w.call("Scene", "SetRotation", {id, vec(0, 90, 0)})), "NULL");
    expect_near(as_vec3(w.call("Scene", "Rotation", {id})), {0, 90, 0}, 1e-3f);
    // The call was made from this entity but named the other one, so its own rotation must still
    // be the identity.
    EXPECT_EQ(transform_of(w, w.self).rotation, (zuv_base::Quat{}));
}

}  // namespace
}  // namespace zuv_script
