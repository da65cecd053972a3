/*
 * Runs script calls to the Physics and Collider modules against a fake physics world and checks
 * both the answer and what the call left behind. The table tests dispatch a function by name in a
 * fresh HostWorld: the setup inserts the component or resource a row needs, then the answer is
 * compared as text, and a verify step looks at the component, the recorded commands or the last
 * query. The two tests of values that are not finite run real script source in a ScriptWorld
 * instead, because they also check the line and column of the error. Setup has to come before the
 * call, since a missing component or resource changes the answer.
 */
#include "zuv_script/host_physics.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/script_world.hpp"
#include "fake_physics.hpp"
#include "host_test_support.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_script/host_collider.hpp"

namespace zuv_script {
namespace {

using namespace testing;
using zuv_collider::CommandKind;
using zuv_collider::PhysicsCommand;
using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::Collider;
using zuv_gamesys::physics::RigidBody;

// Inserts a default body and no physics resource, so the rows using it show which functions work
// from the component alone. They rely on its defaults: kind Dynamic and mass 1.
void body(HostWorld& w) {
    w.world.insert(w.self, RigidBody{});
}
// Returns a copy of the component as it stands after the call. The result is dereferenced
// unchecked, so the row's setup must have inserted a body.
RigidBody body_of(HostWorld& w) {
    return *w.world.get_cloned<RigidBody>(w.self);
}
// Reaches through the type-erased Physics resource to the fake inside it. This works only after
// install_fake_physics, and the reference lets a verify step read what the call recorded.
FakePhysics& physics_of(HostWorld& w) {
    return *w.world.resource_cell<zuv_collider::Physics>()->value.as<FakePhysics>();
}

// A physics world whose queries hit entity 5 (generation 0).
void physics(HostWorld& w) {
    // The returned reference points at the fake already held by the world, so its canned answer
    // can still be set after installation.
    FakePhysics& p = install_fake_physics(w.world);
    // The numbers fit a ray from the origin along -z that meets a face looking back at it 2.5
    // units away. The fake gives this hit whatever the direction: rows that cast along +x expect
    // it too.
    p.hit = RayHit{Entity{5, 0}, 2.5f, {0, 0, -2.5f}, {0, 0, 1}};
}

// The hit above as a script sees it. The entity prints as plain 5 because generation 0 adds
// nothing to the id.
const std::string kHit =
    "{\"Entity\": 5, \"Distance\": 2.5, \"Point\": (0.0, 0.0, -2.5), \"Normal\": (0.0, 0.0, 1.0)}";
// The short form of Raycast answers with this one text both for a missing direction and for an
// origin that is not a VECTOR.
const std::string kRaycastUsage = "error: Raycast(VECTOR origin, VECTOR direction[, FLOAT max])";

// Returns a copy of the newest query the fake recorded, for checking the arguments a call passed
// on.
Query last_query(HostWorld& w) {
    const auto& q = physics_of(w).queries;
    // back() on an empty vector is undefined behaviour, so a call that made no query yields a
    // placeholder whose kind matches no expected one.
    if (q.empty()) {
        Query none;
        none.kind = "<none>";
        return none;
    }
    return q.back();
}

// The rows also pin the order of the checks. Body functions look for the component, while the
// others answer that the module is not loaded before they judge the name or the arguments. Raycast
// with four arguments and SweepSphere are different: a bad argument is reported even when the
// resource is missing.
TEST(HostPhysics, CallsAndTheirAnswers) {
    // A kind matches in any capitals but must be complete, so "STATIC" is taken and "Stat" leaves
    // the body Dynamic. A mass of 0 is raised to 0.001, while a gravity scale of -2 is kept. The
    // physics setup inserts no body: Velocity then answers NULL, yet the setters of motion still
    // send their command.
    run_cases(
        "Physics",
        {
            // Body functions need only the component.
            {"kind of a fresh body", body, "Kind", {}, "\"Dynamic\""},
            {"kind in capitals",
             body,
             "SetKind",
             {str("STATIC")},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Physics", "Kind")), "\"Static\""); }},
            {"kind cut short",
             body,
             "SetKind",
             {str("Stat")},
             "error: Kind is \"Dynamic\", \"Kinematic\" or \"Static\"",
             [](HostWorld& w) { EXPECT_EQ(body_of(w).kind, BodyKind::Dynamic); }},
            {"kind of a number",
             body,
             "SetKind",
             {integer(1)},
             "error: Kind is \"Dynamic\", \"Kinematic\" or \"Static\""},
            {"no body", nullptr, "Mass", {}, "error: this object has no Physics body"},
            {"mass 0",
             body,
             "SetMass",
             {integer(0)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(body_of(w).mass, 0.001f); }},
            {"mass of a text", body, "SetMass", {str("1")}, "error: the mass must be a number"},
            {"negative gravity scale",
             body,
             "SetGravityScale",
             {integer(-2)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Physics", "GravityScale")), "-2.0"); }},
            {"gravity scale missing",
             body,
             "SetGravityScale",
             {},
             "error: the gravity scale must be a number"},
            // The world functions need the resource before anything else.
            {"no physics module", body, "Gravity", {}, "error: the physics module is not loaded"},
            {"no physics module, unknown name",
             nullptr,
             "Jump",
             {},
             "error: the physics module is not loaded"},
            {"no physics module, bad arguments",
             nullptr,
             "Raycast",
             {},
             "error: the physics module is not loaded"},
            {"unknown name", physics, "Jump", {}, "error: unknown member `Jump`"},
            {"gravity",
             physics,
             "Gravity",
             {},
             shown(XValue::vector(0, static_cast<double>(-9.81f), 0))},
            {"set gravity",
             physics,
             "SetGravity",
             {integer(0), integer(-1)},
             "NULL",
             [](HostWorld& w) {
                 // Two numbers leave z at 0, so (0, -1) becomes (0, -1, 0). The new gravity is in
                 // the physics world as soon as the call returns, with no frame run in between.
                 EXPECT_EQ(physics_of(w).world_gravity, (Vec3{0, -1, 0}));
             }},
            {"velocity without a body", physics, "Velocity", {}, "NULL"},
            {"set velocity from two numbers",
             physics,
             "SetVelocity",
             {integer(1), integer(2)},
             "NULL",
             [](HostWorld& w) {
                 // Comparing the whole list also catches a second, unwanted command. The missing z
                 // is filled with 0, and the command names the calling object.
                 EXPECT_EQ(physics_of(w).commands,
                           (std::vector{
                               PhysicsCommand{w.self, CommandKind::SetLinearVelocity, {1, 2, 0}}}));
             }},
            {"impulse is apply impulse",
             physics,
             "Impulse",
             {vec(0, 5, 0)},
             "NULL",
             [](HostWorld& w) {
                 // Impulse is another name for ApplyImpulse: both record the same command kind,
                 // with the vector passed on unchanged.
                 EXPECT_EQ(
                     physics_of(w).commands,
                     (std::vector{PhysicsCommand{w.self, CommandKind::ApplyImpulse, {0, 5, 0}}}));
             }},
            {"angular velocity without a body", physics, "AngularVelocity", {}, "NULL"},
            {"set angular velocity",
             physics,
             "SetAngularVelocity",
             {vec(0, 3, 0)},
             "NULL",
             [](HostWorld& w) {
                 // The kind is what tells this command from the one SetVelocity sends, as both
                 // carry just an entity and a vector.
                 EXPECT_EQ(physics_of(w).commands,
                           (std::vector{PhysicsCommand{
                               w.self, CommandKind::SetAngularVelocity, {0, 3, 0}}}));
             }},
            {"apply impulse from three numbers",
             physics,
             "ApplyImpulse",
             {integer(1), integer(0), integer(-1)},
             "NULL",
             [](HostWorld& w) {
                 // Three separate numbers build the same vector as one VECTOR argument would, with
                 // the sign of z kept.
                 EXPECT_EQ(
                     physics_of(w).commands,
                     (std::vector{PhysicsCommand{w.self, CommandKind::ApplyImpulse, {1, 0, -1}}}));
             }},
            {"force from a text",
             physics,
             "AddForce",
             {str("up")},
             "error: expected a VECTOR or (x, y, z)"},
            // The main table's Raycast: two or three arguments, every layer, the caller excluded.
            {"raycast",
             physics,
             "Raycast",
             {vec(0, 0, 0), vec(0, 0, -1)},
             kHit,
             [](HostWorld& w) {
                 // The canned hit would come back even if the wrong arguments were passed on, so
                 // the query itself has to be checked too.
                 const Query q = last_query(w);
                 // Two or three arguments lead to the plain query, without a layer mask. A fourth
                 // argument selects "raycast_layers" instead.
                 EXPECT_EQ(q.kind, "raycast");
                 // Excluding the caller keeps a ray that starts inside the object's own collider
                 // from reporting that object.
                 EXPECT_EQ(q.exclude, w.self);
                 // 1000 is the distance used when the script gives none; the next row passes 50
                 // and finds 50 in the query.
                 EXPECT_EQ(q.max_distance, 1000.0f);
             }},
            {"raycast with a distance",
             physics,
             "Raycast",
             {vec(0, 0, 0), vec(0, 0, -1), integer(50)},
             kHit,
             [](HostWorld& w) { EXPECT_EQ(last_query(w).max_distance, 50.0f); }},
            {"raycast missing",
             [](HostWorld& w) { install_fake_physics(w.world); },
             "Raycast",
             {vec(0, 0, 0), vec(1, 0, 0)},
             "NULL"},
            {"raycast from an origin only", physics, "Raycast", {vec(0, 0, 0)}, kRaycastUsage},
            {"raycast from numbers", physics, "Raycast", {integer(0), vec(0, 0, 0)}, kRaycastUsage},
            {"raycast with a text distance",
             physics,
             "Raycast",
             {vec(0, 0, 0), vec(1, 0, 0), str("far")},
             "error: maxDistance must be a number, got STRING"},
            // Four arguments take the layered form, which reads its arguments before the resource.
            {"layered raycast",
             physics,
             "Raycast",
             {vec(0, 0, 0), vec(1, 0, 0), integer(20), integer(2)},
             kHit,
             [](HostWorld& w) {
                 // It is the number of arguments that picks this form, not their types: the rows
                 // below pass NULL as the fourth one and still get the messages of the layered
                 // form.
                 const Query q = last_query(w);
                 EXPECT_EQ(q.kind, "raycast_layers");
                 // The script passes a layer number and the query takes a bit mask, so layer 2
                 // becomes 1 << 2 = 4. Passing the 2 straight through would select layer 1.
                 EXPECT_EQ(q.mask, 1u << 2);
                 EXPECT_EQ(q.exclude, w.self);
                 EXPECT_EQ(q.max_distance, 20.0f);
             }},
            {"layered raycast with a bad mask and no module",
             nullptr,
             "Raycast",
             {vec(0, 0, 0), vec(1, 0, 0), integer(20), str("x")},
             "error: layers are numbers 0-31"},
            {"layered raycast without the module",
             nullptr,
             "Raycast",
             {vec(0, 0, 0), vec(1, 0, 0), integer(20), XValue()},
             "error: the physics module is not loaded"},
            {"layered raycast from a number",
             physics,
             "Raycast",
             {integer(0), vec(1, 0, 0), integer(20), XValue()},
             "error: the origin must be a VECTOR"},
            {"layered raycast without a distance",
             physics,
             "Raycast",
             {vec(0, 0, 0), vec(1, 0, 0), str("x"), XValue()},
             "error: the max distance must be a number"},
            {"sweep with a text distance uses 1000",
             physics,
             "SweepSphere",
             {vec(0, 0, 0), vec(1, 0, 0), num(0.5), str("far")},
             kHit,
             [](HostWorld& w) {
                 // SweepSphere takes the radius as its third argument and the distance as its
                 // fourth, so the text "far" lands in the place of the distance.
                 const Query q = last_query(w);
                 EXPECT_EQ(q.kind, "sphere_cast");
                 // A distance that is not a number falls back to 1000 here, whereas the layered
                 // Raycast answers the same mistake with an error.
                 EXPECT_EQ(q.max_distance, 1000.0f);
                 // 0.5 has an exact float value, so the narrowing from the script's double can be
                 // checked with plain equality.
                 EXPECT_EQ(q.radius, 0.5f);
                 // With no layers given, all 32 bits are set and every layer can be hit.
                 EXPECT_EQ(q.mask, ~0u);
             }},
            {"sweep without a radius",
             physics,
             "SweepSphere",
             {vec(0, 0, 0), vec(1, 0, 0)},
             "error: the radius must be a number"},
            {"sweep from a number",
             nullptr,
             "SweepSphere",
             {integer(1)},
             "error: the start must be a VECTOR"},
            {"near",
             [](HostWorld& w) {
                 // The second entity has generation 1 to show how ids are packed: the generation
                 // goes above the low 32 bits, so {3, 1} becomes 4294967296 + 3 = 4294967299,
                 // while {2, 0} stays 2.
                 install_fake_physics(w.world).near = {Entity{2, 0}, Entity{3, 1}};
             },
             "FindNear",
             {vec(0, 0, 0), integer(3), list({integer(1), integer(40)})},
             "[2, 4294967299]",
             [](HostWorld& w) {
                 const Query q = last_query(w);
                 EXPECT_EQ(q.exclude, w.self);
                 // A list of layers is joined into one mask. Layer 40 is brought down to 31 before
                 // the shift, as shifting a 32-bit value by 40 is undefined; layers 1 and 40 thus
                 // give 2 + 2147483648 = 2147483650.
                 EXPECT_EQ(q.mask, (1u << 1) | (1u << 31));
                 EXPECT_EQ(q.radius, 3.0f);
             }},
            {"near without a centre",
             physics,
             "FindNear",
             {},
             "error: the center must be a VECTOR"},
            {"touching without an id", physics, "Touching", {}, "error: Touching(id)"},
            {"touching a dead id",
             physics,
             "Touching",
             {integer(77)},
             "error: entity 77 does not exist"},
        });
}

// Stands outside the table because the arguments of a row are built before its world exists, and
// here they must name entities spawned in that world.
TEST(HostPhysics, ContactsAndTouching) {
    HostWorld w;
    const Entity a = w.world.spawn();
    const Entity b = w.world.spawn();
    // Just a is listed as a contact. As b is alive too, the FALSE below means "not touching" and
    // not the error given for a dead id.
    install_fake_physics(w.world).contacts = {a};
    EXPECT_EQ(shown(w.call("Physics", "Contacts")), fmt::format("[{}]", entity_id(a)));
    EXPECT_EQ(shown(w.call("Physics", "Touching", {entity_value(a)})), "TRUE");
    EXPECT_EQ(shown(w.call("Physics", "Touching", {entity_value(b)})), "FALSE");
    // The body functions still answer from the component without the module.
    HostWorld bare;
    // This world has a body but no physics resource, so the two calls below differ only in what
    // they need: Mass reads the component, and Velocity fails before the body matters.
    body(bare);
    EXPECT_EQ(shown(bare.call("Physics", "Mass")), "1.0");
    EXPECT_EQ(shown(bare.call("Physics", "Velocity")), "error: the physics module is not loaded");
}

// A gravity that is not finite would make every body vanish at its next
// step: the script gets an error at its call, and the gravity stays.
TEST(HostPhysics, AGravityThatIsNotFiniteIsAnErrorAtItsLine) {
    // A local type that hides the table's Case from the support header inside this test. A case
    // counts as refused unless it sets taken.
    struct Case {
        const char* call;
        bool taken = false;
    };
    // The accepted call shows that the script runs at all, so the refusals can't come from a
    // broken setup. The others give a NaN (0 / 0), an infinity (1 / 0) and 1e60, which a double
    // holds but a float does not.
    const Case cases[] = {
        {.call = "Physics.SetGravity(0, -2, 0)", .taken = true},
        {.call = "Physics.SetGravity(0, Zero / Zero, 0)"},
        {.call = "Physics.SetGravity(VECTOR(1.0 / Zero, 0, 0))"},
        {.call = "Physics.SetGravity(0, 1e30 * 1e30, 0)"},
    };
    // Each call gets its own world, so neither an error nor a changed gravity carries over to the
    // next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ScriptWorld w;
        // The fake has to be installed before run_init makes the call; the reference is read again
        // afterwards for the gravity that resulted.
        FakePhysics& physics = install_fake_physics(w.world);
        w.run_init("Spinner", std::string("FLOAT Zero: 0.0\n") + c.call, "Physics");
        if (c.taken) {
            // The message after << is evaluated only when the check fails, so errors()[0] is not
            // read while the list is empty.
            EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
            EXPECT_EQ(physics.world_gravity, (Vec3{0, -2, 0}));
            continue;
        }
        // The whole list is compared, so the script must report exactly one error, with its
        // position and the name of the function.
        EXPECT_EQ(w.errors(),
                  std::vector<std::string>{
                      "scripts/Spinner.x:4:19: Physics.SetGravity: "
                      "the gravity must be a vector with each part between -1e10 and 1e10"});
        // The gravity the fake starts with must still be there: a refused call may not write some
        // of the parts before it fails.
        EXPECT_EQ(physics.world_gravity, (Vec3{0, -9.81f, 0}));
    }
}

// Any body setter handed a number or vector that is not finite would make
// the body vanish at its next step (the clamps let a NaN through, and take
// an infinity): the script gets an error at its call, and the body, its
// collider and the physics world keep what they had.
TEST(HostPhysics, BodySettersRefuseValuesThatAreNotFinite) {
    // Pairs a call with the end of its error text. The script path, position and function name in
    // front of it are worked out in the loop below.
    struct Setter {
        const char* call;  // {} stands for the value
        const char* message;
    };
    // The placeholder moves between x, y and z and between loose numbers and a VECTOR, so a check
    // that covered one part or one way of passing the value would let a row through.
    const Setter setters[] = {
        {"Physics.SetGravityScale({})",
         "the gravity scale must be a number between -1e10 and 1e10"},
        {"Physics.SetMass({})", "the mass must be a number between -1e10 and 1e10"},
        {"Physics.SetVelocity(0, {}, 0)",
         "the velocity must be a vector with each part between -1e10 and 1e10"},
        {"Physics.SetAngularVelocity(VECTOR({}, 0, 0))",
         "the angular velocity must be a vector with each part between -1e10 and 1e10"},
        {"Physics.AddForce(0, 0, {})",
         "the force must be a vector with each part between -1e10 and 1e10"},
        {"Physics.ApplyImpulse({}, 0)",
         "the impulse must be a vector with each part between -1e10 and 1e10"},
        {"Physics.Impulse(VECTOR(0, 1, {}))",
         "the impulse must be a vector with each part between -1e10 and 1e10"},
        {"Collider.SetFriction({})", "friction must be a number between -1e10 and 1e10"},
        {"Collider.SetBounciness({})", "bounciness must be a number between -1e10 and 1e10"},
    };
    // NaN, both infinities, products beyond a double and beyond a float,
    // and one a float holds that the physics engine's arithmetic overflows
    // with (a velocity of 1e20 into a neighbour turns both NaN).
    const char* const values[] = {"Zero / Zero",   "1.0 / Zero",  "-1.0 / Zero",
                                  "1e300 * 1e300", "1e30 * 1e30", "-1e10 * 1e10"};
    // Mass 2 differs from the default of 1, so a setter that put the default back would be noticed
    // as well as one that stored the bad value.
    const RigidBody body{.mass = 2.0f, .gravity_scale = 0.5f};
    Collider collider;
    collider.friction = 0.3f;
    collider.restitution = 0.4f;
    // Nine setters with six values make 54 separate scripts.
    for (const Setter& setter : setters) {
        for (const char* value : values) {
            // The pattern comes from the table at run time, which fmt accepts only through
            // fmt::runtime. "Physics.SetMass({})" with "Zero / Zero" becomes "Physics.SetMass(Zero
            // / Zero)".
            const std::string call = fmt::format(fmt::runtime(setter.call), value);
            SCOPED_TRACE(call);
            ScriptWorld w;
            FakePhysics& physics = install_fake_physics(w.world);
            w.write("scripts/Body.x",
                    "TAKE Physics, Collider\n" + init_script("FLOAT Zero: 0.0\n" + call));
            // The components must be in place before frame(). Without a collider, for example, the
            // Collider module would answer that the object has none before it looked at the value.
            const Entity self = w.scripted("Body", "scripts/Body.x");
            w.world.insert(self, body);
            w.world.insert(self, collider);
            w.frame();
            // find counts from 0 and script columns from 1. In "Physics.SetMass(" the bracket is
            // at index 15, hence column 16, and substr(0, 15) gives the name "Physics.SetMass" for
            // the message.
            const std::size_t column = call.find('(') + 1;
            EXPECT_EQ(w.errors(), std::vector<std::string>{
                                      fmt::format("scripts/Body.x:4:{}: {}: {}", column,
                                                  call.substr(0, column - 1), setter.message)});
            // Whole components are compared, so a change to a field other than the one being set
            // fails too.
            EXPECT_EQ(w.world.get_cloned<RigidBody>(self), body);
            EXPECT_EQ(w.world.get_cloned<Collider>(self), collider);
            // Velocities, forces and impulses go out as commands and leave the body component
            // alone, so the two comparisons above would miss a bad value sent this way.
            EXPECT_TRUE(physics.commands.empty());
        }
    }
}

// Gives the object a default collider; the Collider rows need no physics resource.
void with_collider(HostWorld& w) {
    w.world.insert(w.self, Collider{});
}
// Copies the collider after the call. As with body_of, the component must have been inserted
// first.
Collider collider_of(HostWorld& w) {
    return *w.world.get_cloned<Collider>(w.self);
}

// The collider is looked up before the name, so even the unknown Grip reports a missing collider.
// Numbers out of range are clamped, not refused: friction -1 becomes 0, bounciness 3 becomes 1,
// and layers -4 and 40 become 0 and 31. A layer may be a FLOAT if it is whole, so 40.0 is taken
// and 2.5 is an error.
TEST(HostCollider, CallsAndTheirAnswers) {
    // SetTrigger goes by truth, not type: a missing argument and an empty text count as false, and
    // "yes" counts as true.
    run_cases(
        "Collider",
        {
            {"no collider", nullptr, "Friction", {}, "error: this object has no Collider"},
            {"no collider, unknown name",
             nullptr,
             "Grip",
             {},
             "error: this object has no Collider"},
            {"unknown name", with_collider, "Grip", {}, "error: unknown member `Grip`"},
            {"friction below 0",
             with_collider,
             "SetFriction",
             {integer(-1)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(collider_of(w).friction, 0.0f); }},
            {"friction missing",
             with_collider,
             "SetFriction",
             {},
             "error: friction must be a number"},
            {"bounciness above 1",
             with_collider,
             "SetBounciness",
             {integer(3)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Collider", "Bounciness")), "1.0"); }},
            {"bounciness of a text",
             with_collider,
             "SetBounciness",
             {str("1")},
             "error: bounciness must be a number"},
            {"trigger without an argument",
             [](HostWorld& w) {
                 Collider c;
                 // The trigger starts switched on, so the false found afterwards must have been
                 // written by the call.
                 c.trigger = true;
                 w.world.insert(w.self, c);
             },
             "SetTrigger",
             {},
             "NULL",
             [](HostWorld& w) { EXPECT_FALSE(collider_of(w).trigger); }},
            {"trigger of an empty text",
             with_collider,
             "SetTrigger",
             {str("")},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Collider", "Trigger")), "FALSE"); }},
            {"trigger of a text",
             with_collider,
             "SetTrigger",
             {str("yes")},
             "NULL",
             [](HostWorld& w) { EXPECT_TRUE(collider_of(w).trigger); }},
            {"layer below 0",
             with_collider,
             "SetLayer",
             {integer(-4)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Collider", "Layer")), "0"); }},
            {"layer above 31",
             with_collider,
             "SetLayer",
             {num(40.0)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(collider_of(w).layer, 31); }},
            {"fractional layer", with_collider, "SetLayer", {num(2.5)}, "error: SetLayer(0-31)"},
            {"layer missing", with_collider, "SetLayer", {}, "error: SetLayer(0-31)"},
        });
}

}  // namespace
}  // namespace zuv_script
