// Action nodes acting on objects, bodies and the queues.

#include <gtest/gtest.h>

#include <limits>
#include <span>

#include "diagram_world.hpp"
#include "zuv_collider/collision_events.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/script.hpp"

namespace zuv_diagram {
namespace {

using testing::DiagramWorld;
using testing::FakePhysics;
using testing::GraphBuilder;
using Tag = NodeKind::Tag;
using zuv_base::Vec3;

// A graph whose OnStart runs `nodes` (already added) in the given order.
void run_on_start(GraphBuilder& g, std::initializer_list<std::uint32_t> nodes) {
    // OnStart is added after the nodes it runs, so from here on nodes.back() is OnStart. Typed-in
    // inputs set through nodes.back() must be in place before this call.
    const auto start = g.add(Tag::OnStart);
    // Later links run first: wire in reverse for the listed order.
    std::vector<std::uint32_t> list(nodes);
    // For {place, push} the links are stored as push, place, and place then runs first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) g.wire(start, "then", *it, "exec");
}

// One start chain covers a move in world space under a parent, two physics calls and a component
// write, so it also pins the order in which they reach the physics world.
TEST(ActionNodes, MoveObjectsAndBodies) {
    DiagramWorld w;
    w.add_physics();
    const Entity parent = w.object("Parent", {10, 0, 0});
    GraphBuilder g;
    // The target is given in world space while the child hangs under a parent at x = 10, so the
    // node has to convert it before it writes the local Transform.
    const auto place = g.add_with(NodeKind::with_space(Tag::SetPosition, Space::World), "position",
                                  Value::vector3({10, 5, 0}));
    const auto push = g.add_with(Tag::ApplyImpulse, "impulse", Value::vector3({0, 1, 0}));
    const auto weigh = g.add_with(Tag::SetGravityScale, "value", Value::floating(2.0));
    // A typed-in value of another type than its pin is ignored for the default.
    const auto ignored = g.add_with(Tag::SetGravityScale, "value", Value::integer(5));
    // Nothing is typed in or wired to the gravity pin, so the node runs with the pin's default of
    // (0, -9.81, 0).
    const auto gravity = g.add(Tag::SetSceneGravity);
    run_on_start(g, {place, push, ignored, weigh, gravity});
    const Entity child = w.object("Child", {}, parent);
    w.world.insert(child, zuv_gamesys::physics::RigidBody{});
    w.attach(child, g.graph);
    w.frame();
    // The streamed errors()[0] is evaluated only when the check fails, which means there is at
    // least one error, so the index is in range.
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
    // World (10, 5, 0) less the parent's (10, 0, 0) leaves (0, 5, 0) as the local translation.
    EXPECT_EQ(w.world.get<zuv_scene::Transform>(child)->translation, (Vec3{0, 5, 0}));
    // Index (3, 1) holds the world y. frame() does nothing after run_diagrams, so the global
    // matrix has to be up to date when that returns.
    EXPECT_EQ(w.world.get<zuv_scene::GlobalTransform>(child)->matrix.at(3, 1), 5.0f);
    EXPECT_EQ(w.world.get<zuv_gamesys::physics::RigidBody>(child)->gravity_scale, 2.0f);
    // The zero velocity comes from Set Position, which stops a dynamic body it moves. It must come
    // before the impulse, or it would cancel it. Both Set Gravity Scale nodes write the RigidBody
    // component and leave no call here, and the scene gravity names no entity.
    EXPECT_EQ(w.physics->calls, (std::vector<FakePhysics::Call>{
                                    {"velocity", child, {}},
                                    {"impulse", child, {0, 1, 0}},
                                    {"gravity", std::nullopt, {0, -9.81f, 0}},
                                }));
}

// A gravity that is not finite would make every body vanish at its next
// step: the node fails with its diagnostic and the gravity is not set.
TEST(ActionNodes, SetSceneGravityRefusesAVectorThatIsNotFinite) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // A case with taken left false expects the diagnostic and no call.
    struct Case {
        Vec3 a, b;  // the gravity is their product
        bool taken = false;
    };
    // The first row shows that the wiring works when the product is plain: (0, -2, 0) times (1, 1,
    // 1). The others give NaN, an infinity and 1e30 x 1e30 = 1e60, which is past the float range
    // of about 3.4e38 and so becomes infinity.
    const Case cases[] = {
        {.a = {0, -2, 0}, .b = {1, 1, 1}, .taken = true},
        {.a = {0, kNan, 0}, .b = {1, 1, 1}},
        {.a = {kInf, -2, 0}, .b = {1, 1, 1}},
        {.a = {1, 1e30f, 1}, .b = {1, 1e30f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.x << " " << c.a.y << " " << c.a.z);
        DiagramWorld w;
        w.add_physics();
        GraphBuilder g;
        const auto product = g.add_with(NodeKind::math_of(MathOp::Multiply, NumberType::Vector3),
                                        "a", Value::vector3(c.a));
        // The Multiply node is still the last one added, so back() is the node that already holds
        // "a".
        g.graph.nodes.back().inputs.insert_or_assign("b", Value::vector3(c.b));
        const auto gravity = g.add(Tag::SetSceneGravity);
        g.wire(product, "result", gravity, "gravity");
        run_on_start(g, {gravity});
        w.running("Lift", g.graph);
        w.frame();
        if (c.taken) {
            EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
            EXPECT_EQ(w.physics->calls,
                      (std::vector<FakePhysics::Call>{{"gravity", std::nullopt, {0, -2, 0}}}));
            continue;
        }
        // Comparing the whole list also shows that the failure is reported once.
        EXPECT_EQ(w.errors(), std::vector<std::string>{
                                  "needs a gravity with each part between -1e10 and 1e10"});
        EXPECT_TRUE(w.physics->calls.empty());
    }
}

// A body handed a number or vector that is not finite would vanish at its
// next step: each physics node fails with its diagnostic, and the body and
// the physics world keep what they had. The values come out of Multiply
// nodes, as a Diagram makes them: both infinities, a product finite in
// 64 bits but not in the body's 32, one a float holds but the physics
// engine's arithmetic would overflow with, and NaN (an infinity times 0).
TEST(ActionNodes, PhysicsNodesRefuseValuesThatAreNotFinite) {
    // The third factor is what makes a NaN possible: two large factors give infinity, and infinity
    // x 0 is NaN. Where it is 1, it passes the first product on unchanged.
    struct Product {
        double a, b, c;  // (a x b) x c
    };
    // In doubles 1e300 x 1e300 is infinity, while 1e20 x 1e20 = 1e40 still fits but is too large
    // for a float. 1e10 x 1e10 = 1e20 fits both and is refused for passing the limit of 1e10.
    const Product scalars[] = {
        {1e300, 1e300, 1}, {-1e300, 1e300, 1}, {1e20, 1e20, 1}, {1e10, 1e10, 1}, {1e300, 1e300, 0}};
    // Vector parts are floats, so 1e30 x 1e30 is already infinity, and 1e10 x -1e10 = -1e20 is
    // finite but below the limit of -1e10.
    const Product vectors[] = {
        {1e30, 1e30, 1}, {-1e30, 1e30, 1}, {1e10, -1e10, 1}, {1e30, 1e30, 0}};
    struct Action {
        Tag tag;
        const char* pin;
        NumberType type;
        const char* line;
    };
    // Each line is the full message after the file's path: the node's title, the object's name and
    // the reason. The name has to match the object spawned in the loop below.
    const Action actions[] = {
        {Tag::SetGravityScale, "value", NumberType::Float,
         "Set Gravity Scale on \"Ball\": needs a gravity scale between -1e10 and 1e10"},
        {Tag::ApplyImpulse, "impulse", NumberType::Vector3,
         "Apply Impulse on \"Ball\": needs an impulse with each part between -1e10 and 1e10"},
        {Tag::SetVelocity, "velocity", NumberType::Vector3,
         "Set Velocity on \"Ball\": needs a velocity with each part between -1e10 and 1e10"},
        {Tag::MoveOverTime, "destination", NumberType::Vector3,
         "Move Over Time on \"Ball\": needs a destination with each part between -1e10 and 1e10"},
        {Tag::SetSceneGravity, "gravity", NumberType::Vector3,
         "Set Scene Gravity on \"Ball\": needs a gravity with each part between -1e10 and 1e10"},
    };
    // In a vector only y takes the tested number. x and z stay 1 through both products, so one bad
    // part must be enough to refuse the whole vector.
    const auto value = [](NumberType type, double x) {
        return type == NumberType::Float ? Value::floating(x)
                                         : Value::vector3({1, static_cast<float>(x), 1});
    };
    // Every run starts from this same body and compares against it afterwards, so a write to any
    // compared field shows up.
    const zuv_gamesys::physics::RigidBody body{.mass = 2.0f, .gravity_scale = 0.5f};
    for (const Action& action : actions) {
        const bool scalar = action.type == NumberType::Float;
        // The two arrays differ in length and so in type; the spans give both branches of the
        // conditional one common type.
        for (const Product& p :
             scalar ? std::span<const Product>(scalars) : std::span<const Product>(vectors)) {
            SCOPED_TRACE(::testing::Message()
                         << action.line << " " << p.a << " " << p.b << " " << p.c);
            DiagramWorld w;
            w.add_physics();
            GraphBuilder g;
            const NodeKind multiply = NodeKind::math_of(MathOp::Multiply, action.type);
            const auto first = g.add_with(multiply, "a", value(action.type, p.a));
            g.graph.nodes.back().inputs.insert_or_assign("b", value(action.type, p.b));
            // The second Multiply has only "b" typed in. Its "a" is wired from the first, which
            // makes the result (a x b) x c.
            const auto second = g.add_with(multiply, "b", value(action.type, p.c));
            g.wire(first, "result", second, "a");
            const auto act = g.add(action.tag);
            g.wire(second, "result", act, action.pin);
            run_on_start(g, {act});
            const Entity ball = w.running("Ball", g.graph);
            w.world.insert(ball, body);
            w.frame();
            // lines() is used instead of errors() because the path, node title and object name are
            // part of what is checked.
            EXPECT_EQ(w.lines(), std::vector<std::string>{std::string("diagrams/test.zdiagram › ") +
                                                          action.line});
            EXPECT_EQ(w.world.get_cloned<zuv_gamesys::physics::RigidBody>(ball), body);
            EXPECT_TRUE(w.physics->calls.empty());
            // Move Over Time would leave a task behind if it had started; a refused move must not
            // linger into later frames.
            EXPECT_TRUE(w.runtime()->tasks.empty());
        }
    }
}

// Move Over Time drives a dynamic body by the velocity that reaches the
// next frame's point. A move too far for the physics world is refused at
// the node, and a move too fast for one frame hands on no more than the
// world can take, still toward the destination: the body never vanishes.
TEST(ActionNodes, MoveOverTimeHandsOnlyVelocitiesThePhysicsWorldCanUse) {
    struct Case {
        Vec3 at, to;
        const char* error;  // null: the move runs
    };
    // In the third case both ends are within 1e10, but they lie 1.2e10 apart, so the distance is
    // refused and not the destination. The fourth runs although its straight-line length is about
    // 1.27e10, as each part covers just 9e9.
    const Case cases[] = {
        {.at = {},
         .to = {3e38f, 0, 0},
         .error = "needs a destination with each part between -1e10 and 1e10"},
        {.at = {},
         .to = {0, 1e37f, 0},
         .error = "needs a destination with each part between -1e10 and 1e10"},
        {.at = {-6e9f, 0, 0},
         .to = {6e9f, 0, 0},
         .error = "needs a destination less than 1e10 away"},
        {.at = {}, .to = {9e9f, 0, -9e9f}, .error = nullptr},
        {.at = {}, .to = {0, 4, 0}, .error = nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to.x << " " << c.to.y << " " << c.to.z);
        DiagramWorld w;
        w.add_physics();
        GraphBuilder g;
        const auto move = g.add(Tag::MoveOverTime);
        // This replaces the whole input map of the move, which is the last node until run_on_start
        // adds OnStart.
        g.graph.nodes.back().inputs = {{"destination", Value::vector3(c.to)},
                                       {"duration", Value::floating(1.0)}};
        run_on_start(g, {move});
        // The object is spawned by hand because running() has no position argument and the third
        // case must start away from the origin.
        const Entity body = w.object("Ball", c.at);
        w.world.insert(body, zuv_gamesys::physics::RigidBody{});
        w.attach(body, g.graph);
        // Twelve frames of 0.1 s outlast the move's one second, so the closing calls are recorded
        // too.
        for (int i = 0; i < 12; ++i) w.frame();
        if (c.error) {
            EXPECT_EQ(w.errors(), std::vector<std::string>{c.error});
            EXPECT_TRUE(w.physics->calls.empty());
            continue;
        }
        EXPECT_TRUE(w.errors().empty());
        // The calls hold other kinds as well, such as the final "resume", so the velocities are
        // picked out before they are compared in sequence.
        std::vector<FakePhysics::Call> velocities;
        for (const auto& call : w.physics->calls)
            if (call.what == "velocity") velocities.push_back(call);
        // At least one driving velocity and the closing zero are needed. Stopping here also keeps
        // back() below from reading an empty list.
        ASSERT_GE(velocities.size(), 2u);
        // The last entry is left out because it is the zero that ends the move, which has no
        // direction to check.
        for (std::size_t i = 0; i + 1 < velocities.size(); ++i) {
            const Vec3 v = velocities[i].vector;
            EXPECT_TRUE(zuv_collider::finite_for_physics(v)) << v.x << " " << v.y << " " << v.z;
            // The object stays where it is in this world, so each velocity
            // heads from its start toward the destination.
            EXPECT_GT(v.x * c.to.x + v.y * c.to.y + v.z * c.to.z, 0.0f);
            // Equal cross products mean that x and z keep the destination's ratio, so a limited
            // velocity isn't bent aside. The tolerance is relative because the products are huge
            // for the fourth case; for the move along y both sides are 0 and match exactly.
            EXPECT_NEAR(v.x * c.to.z, v.z * c.to.x, std::abs(v.x * c.to.z) * 1e-6f);
        }
        // The body is stopped at the end and "resume" is the last call, so it neither drifts on
        // nor stays with its gravity suspended.
        EXPECT_EQ(velocities.back().vector, Vec3{});
        EXPECT_EQ(w.physics->calls.back().what, "resume");
    }
}

// A Set Position fed through a chain of values runs as a direct step: it
// stops a dynamic body as the action does.
TEST(ActionNodes, ASetPositionFedByAChainStopsItsBodyToo) {
    DiagramWorld w;
    w.add_physics();
    GraphBuilder g;
    const auto place = g.add(NodeKind::with_space(Tag::SetPosition, Space::World));
    const auto up = g.add_with(NodeKind::math_of(MathOp::Add, NumberType::Vector3), "b",
                               Value::vector3({0, 1, 0}));
    // The Get Position node is added inside the call, since its id is needed nowhere else.
    g.wire(g.add(NodeKind::with_space(Tag::GetPosition, Space::World)), "position", up, "a");
    g.wire(up, "result", place, "position");
    run_on_start(g, {place});
    const Entity body = w.object("Body", {1, 2, 3});
    w.world.insert(body, zuv_gamesys::physics::RigidBody{});
    w.attach(body, g.graph);
    w.frame();
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
    // A program on the input shows that the chain was folded into the step. Without this check the
    // test could pass through the ordinary action and prove nothing about the direct one.
    EXPECT_NE(w.runtime()->instances[0].form->input_of(place, "position")->program, nullptr);
    // The y of 2 plus the typed-in 1 gives 3; x and z come through the chain unchanged.
    EXPECT_EQ(w.world.get<zuv_scene::Transform>(body)->translation, (Vec3{1, 3, 3}));
    EXPECT_EQ(w.physics->calls, (std::vector<FakePhysics::Call>{{"velocity", body, {}}}));
}

// Even a duration of zero goes through a task: the first frame starts the move and leaves the
// object at the origin, the second puts it at the destination and removes the task. There is no
// physics here, so the Transform is written directly.
TEST(ActionNodes, MoveOverTimeOfZeroJumpsInTheNextFrame) {
    DiagramWorld w;
    GraphBuilder g;
    const auto move = g.add(Tag::MoveOverTime);
    g.graph.nodes.back().inputs = {{"destination", Value::vector3({1, 2, 3})},
                                   {"duration", Value::floating(0.0)}};
    run_on_start(g, {move});
    g.wire(move, "completed", g.add(NodeKind::emit_event("Arrived")), "exec");
    const Entity e = w.running("Mover", g.graph);
    w.frame();
    EXPECT_EQ(w.world.get<zuv_scene::Transform>(e)->translation, (Vec3{}));
    w.frame();
    EXPECT_EQ(w.world.get<zuv_scene::Transform>(e)->translation, (Vec3{1, 2, 3}));
    EXPECT_TRUE(w.runtime()->tasks.empty());
}

// One start chain feeds three queues, and the refused script call sits inside a sequence so that
// the test can show what still runs after a failure.
TEST(ActionNodes, QueueSoundsEventsAndScriptCalls) {
    DiagramWorld w;
    GraphBuilder g;
    // With no clip given, the node asks for the object's own source and becomes a Play command;
    // the next node names a clip and becomes a PlayClip.
    const auto own = g.add(Tag::PlaySound);
    const auto clip = g.add_with(Tag::PlaySound, "clip", Value::text(" sfx/door.wav "));
    const auto stop = g.add(Tag::StopSound);
    const auto emit = g.add(NodeKind::emit_event("Hit", ValueType(ValueKind::Entity)));
    const auto bad = g.add(NodeKind::run_script("F", {ValueKind::Vector2}));
    // The third output stays unwired. The failing script call hangs on the first and the probe on
    // the second, so the probe's line proves that a failure ends its own branch and not the
    // sequence.
    const auto seq = g.add(NodeKind::sequence(3));
    const auto after = g.probe("after");
    g.wire(seq, "then0", bad, "exec");
    g.wire(seq, "then1", after, "exec");
    run_on_start(g, {own, clip, stop, emit, seq});
    const Entity e = w.running("Speaker", g.graph);
    zuv_gamesys::audio::AudioSource source;
    // These two settings are not on the node, so finding them in the queued clip shows that they
    // were read from the object's AudioSource.
    source.spatial = true;
    source.min_distance = 2;
    w.world.insert(e, source);
    w.world.insert(e, zuv_gamesys::Script{"scripts/s.x", {}});
    w.frame();

    using R = zuv_gamesys::SoundCommand;
    // This copies the command list, so the resource is not held while the rest of the test goes
    // on.
    const auto requests = w.world.resource<zuv_gamesys::SoundCommands>()->commands;
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], (R{R::Play{e}}));
    const auto* sound = std::get_if<R::PlayClip>(&requests[1].value);
    ASSERT_TRUE(sound);
    // The spaces around the path must survive: the text is passed on as typed.
    EXPECT_EQ(sound->clip, " sfx/door.wav ");
    EXPECT_TRUE(sound->spatial);
    EXPECT_EQ(sound->min_distance, 2.0f);
    EXPECT_EQ(sound->volume, 1.0f);
    EXPECT_EQ(requests[2], (R{R::Stop{e}}));
    EXPECT_EQ(w.errors(),
              (std::vector<std::string>{"this argument type can't be passed to a script",
                                        testing::probe_line("after")}));
    // The argument type is checked before an id is taken, so a refused call uses up no id and
    // queues no request.
    EXPECT_EQ(w.runtime()->next_call_id, 0u);
    EXPECT_TRUE(w.world.resource<zuv_gamesys::ScriptCalls>()->requests.empty());
}

// An event takes two frames: the trigger emits it in the first, and the listener receives it in
// the second.
TEST(ActionNodes, EventsCarryTheirPayloadToListeners) {
    DiagramWorld w;
    GraphBuilder g;
    const auto on = g.add(Tag::OnTriggerEnter);
    const auto emit = g.add(NodeKind::emit_event("Hit", ValueType(ValueKind::Entity)));
    g.wire(on, "then", emit, "exec");
    const auto listen = g.add(NodeKind::custom_event("Hit", ValueType(ValueKind::Entity)));
    const auto keep = g.add(NodeKind::set_variable("from"));
    g.wire(listen, "then", keep, "exec");
    g.wire(listen, "payload", keep, "value");
    const Entity e = w.running("Box", g.graph);
    const Entity other = w.object("Other");
    // The collision has to be in place before the frame in which On Trigger Enter looks for it.
    w.world.insert_resource(
        zuv_gamesys::physics::CollisionEvents{{{e, other, {}, {}, 0.0f, true, true}}});
    w.frame();
    // Stops the test before events()[0] is read from an empty list.
    ASSERT_EQ(w.events().size(), 1u);
    // Nothing is wired to the payload pin of the emit node, so the event carries an object value
    // that names no object.
    EXPECT_EQ(w.events()[0].payload,
              (zuv_gamesys::ScriptValue{zuv_gamesys::ScriptValue::Object{std::nullopt}}));
    // Without this the same collision would still be there in the second frame and could set off
    // the trigger again.
    w.world.resource_mut<zuv_gamesys::physics::CollisionEvents>()->events.clear();
    w.frame();
    // at() throws for a missing name, so this also shows that the variable was written, although
    // the value it holds is an empty entity.
    EXPECT_EQ(w.runtime()->instances[0].variables.at("from"), Value::entity(std::nullopt));
    // The sender is filled in from the emitting object, apart from the payload, and is kept as an
    // output of the listening node.
    EXPECT_EQ(w.runtime()->instances[0].outputs.at(PinRef(listen, "sender")), Value::entity(e));
}

}  // namespace
}  // namespace zuv_diagram
