// The Diagram runtime on small graphs built in code.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "diagram_world.hpp"
#include "zuv_collider/collision_events.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_input/input.hpp"

namespace zuv_diagram {
namespace {

using testing::DiagramWorld;
using Tag = NodeKind::Tag;
using testing::GraphBuilder;
using testing::probe_line;

// Each source of work is wired to a probe that writes an error line, so the console's order shows
// the order of the steps within one frame. Two objects are needed: the first carries work over
// from frame 1, while the second appears only in frame 2 and so still has its On Start to run.
TEST(RunDiagrams, EachFrameRunsItsStepsInOrder) {
    DiagramWorld w;
    // Frame 1 leaves a Delay and a RunScript waiting.
    GraphBuilder a;
    const auto start = a.add(Tag::OnStart);
    const auto delay = a.add_with(Tag::Delay, "seconds", Value::floating(0.0));
    const auto call = a.add(NodeKind::run_script("Open", {}));
    // Both wires leave the same output, and the one added later is followed first. The RunScript
    // therefore queues its task before the Delay does, which decides the order of "failed" and
    // "resume" in frame 2.
    a.wire(start, "then", delay, "exec");
    a.wire(start, "then", call, "exec");
    const auto resumed = a.probe("resume");
    a.wire(delay, "then", resumed, "exec");
    const auto failed = a.probe("failed");
    a.wire(call, "failed", failed, "exec");
    const Entity first = w.running("First", a.graph, "diagrams/a.zdiagram");
    // The script call is made on the object that runs the Diagram, so that object needs a Script
    // for a request to be queued.
    w.world.insert(first, zuv_gamesys::Script{"scripts/a.x", {}});
    w.frame();
    // One request is out and no probe has run: a Delay of zero seconds does not continue in the
    // frame that started it, and the call waits for its reply.
    ASSERT_EQ(w.world.resource<zuv_gamesys::ScriptCalls>()->requests.size(), 1u);
    EXPECT_TRUE(w.errors().empty());

    // Frame 2: every source has something to fire.
    GraphBuilder b;
    const auto on_start = b.add(Tag::OnStart);
    b.wire(on_start, "then", b.probe("start"), "exec");
    const auto on_event = b.add(NodeKind::custom_event("Ping"));
    b.wire(on_event, "then", b.probe("event"), "exec");
    const auto on_trigger = b.add(Tag::OnTriggerEnter);
    b.wire(on_trigger, "then", b.probe("trigger"), "exec");
    const auto on_interact = b.add(Tag::OnInteract);
    b.wire(on_interact, "then", b.probe("interact"), "exec");
    const auto on_timer = b.add_with(Tag::OnTimer, "interval", Value::floating(0.0));
    b.wire(on_timer, "then", b.probe("timer"), "exec");
    // A separate path keeps the two graphs apart, because objects on one path share the graph held
    // for it.
    const Entity second = w.running("Second", b.graph, "diagrams/b.zdiagram");
    w.world.resource_mut<zuv_gamesys::ScriptCalls>()->replies.push_back(
        {1, std::unexpected(std::string("no function Open"))});
    w.world.resource_mut<zuv_gamesys::EventQueue>()->push({"Ping", std::nullopt, std::nullopt});
    // The object with the On Trigger Enter node is one side of this pair and the first object is
    // the other.
    w.world.insert_resource(
        zuv_gamesys::physics::CollisionEvents{{{second, first, {}, {}, 0.0f, true, true}}});
    zuv_input::Input input;
    input.key_down("e");
    w.world.insert_resource(std::move(input));
    // The interaction step looks from a camera. This world has no ray hit to offer, so the second
    // object is found by being near: it and the camera both stand at the origin.
    const Entity camera = w.object("Camera");
    w.world.insert(camera, zuv_gamesys::Camera{});
    w.frame();

    // The failed call gives two lines: the runtime's own message, then the probe on the "failed"
    // output. Waiting tasks come before On Start, and the timer is absent because this is the
    // first frame that sees it.
    EXPECT_EQ(w.errors(), (std::vector<std::string>{
                              "the script failed: no function Open",
                              // Tasks stand in the order their nodes ran: the
                              // RunScript, reached by the later link, first.
                              probe_line("failed"),
                              probe_line("resume"),
                              probe_line("start"),
                              probe_line("event"),
                              probe_line("trigger"),
                              probe_line("interact"),
                          }));
    // The timer falls due one interval (at least 0.01 s) after it is first seen.
    w.clear_console();
    // The key and the collision would otherwise still be there in the next frame and fire their
    // nodes again, hiding the timer's single line.
    w.world.resource_mut<zuv_input::Input>()->pressed.clear();
    w.world.resource_mut<zuv_gamesys::physics::CollisionEvents>()->events.clear();
    w.frame();
    EXPECT_EQ(w.errors(), (std::vector<std::string>{probe_line("timer")}));
    // Index 1 is the second object. Its last error is replaced by each newer one, so it now holds
    // the timer's line and no longer the one from "interact".
    EXPECT_EQ(w.runtime()->instances[1].last_error, probe_line("timer"));
}

// Each timer keeps its own due time; a repeating one falls due a whole
// interval after the last, and a node id standing twice is one timer.
TEST(RunDiagrams, TimersFallDueOnTheirOwnIntervals) {
    DiagramWorld w;
    GraphBuilder g;
    const auto every = g.add_with(Tag::OnTimer, "interval", Value::floating(0.25));
    g.wire(every, "then", g.probe("every"), "exec");
    const auto once = g.add_with(Tag::OnTimer, "interval", Value::floating(0.375));
    // The node at the back is the "once" timer only until the next line adds its probe, so the
    // input has to be set first.
    g.graph.nodes.back().inputs.insert_or_assign("repeat", Value::boolean(false));
    g.wire(once, "then", g.probe("once"), "exec");
    // Node ids start at 1, so id n sits at index n - 1. The copy keeps its id, and with it the
    // same timer state.
    g.graph.nodes.push_back(g.graph.nodes[every - 1]);
    w.running("Clock", g.graph);
    std::vector<std::vector<std::string>> fired;
    for (int frame = 0; frame < 7; ++frame) {
        w.clear_console();
        // Steps of 0.125 and intervals of 0.25 and 0.375 are exact in binary, so no rounding can
        // move a due time into a neighbouring frame.
        w.frame(0.125);
        fired.push_back(w.errors());
    }
    const std::vector<std::string> none, a{probe_line("every")}, b{probe_line("once")};
    // Counting starts in frame 1, where the timers are first seen. The 0.25 timer is due two
    // frames later and then every second frame: 3, 5 and 7. The 0.375 timer is due three frames
    // later, in frame 4, and does not come back.
    EXPECT_EQ(fired, (std::vector<std::vector<std::string>>{none, none, a, b, a, none, a}));
    EXPECT_EQ(w.runtime()->instances[0].timers.size(), 2u);
}

// Emit Event nodes record the walk, since the queue keeps their names in the order they ran. The
// graph forks at the trigger, and one branch goes on into a Sequence, so the order among siblings
// and the order of their continuations can be told apart.
TEST(RunDiagrams, WalksDepthFirstInReverseLinkOrder) {
    DiagramWorld w;
    GraphBuilder g;
    const auto on = g.add(Tag::OnTriggerEnter);
    const auto a = g.add(NodeKind::emit_event("A"));
    const auto b = g.add(NodeKind::emit_event("B"));
    const auto a2 = g.add(NodeKind::emit_event("A2"));
    const auto b2 = g.add(NodeKind::emit_event("B2"));
    const auto seq = g.add(NodeKind::sequence(2));
    const auto s0 = g.add(NodeKind::emit_event("S0"));
    const auto s1 = g.add(NodeKind::emit_event("S1"));
    g.wire(on, "then", a, "exec");
    g.wire(on, "then", b, "exec");
    g.wire(a, "then", a2, "exec");
    g.wire(b, "then", b2, "exec");
    g.wire(a2, "then", seq, "exec");
    g.wire(seq, "then0", s0, "exec");
    g.wire(seq, "then1", s1, "exec");
    const Entity self = w.running("Self", g.graph);
    const Entity other = w.object("Other");
    // The walk below runs once for these two pairs: the first, whose last flag is false, does not
    // fire On Trigger Enter. In the second the Diagram's object stands on the other side, and
    // "other" must still name the object that is not itself.
    w.world.insert_resource(zuv_gamesys::physics::CollisionEvents{
        {{self, other, {}, {}, 0.0f, true, false}, {other, self, {}, {}, 0.0f, true, true}}});
    w.frame();
    std::vector<std::string> names;
    for (const auto& e : w.events()) {
        names.push_back(e.name);
        EXPECT_EQ(e.sender, self);
    }
    // Both targets of the trigger run before either continues, the later link first: B, then A.
    // The one run last continues first, so A's branch goes to its end through A2, S0 and S1 before
    // B2 gets its turn. The Sequence's own outputs run in output order.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "A2", "S0", "S1", "B2"}));
    const auto rt = w.runtime();
    EXPECT_EQ(rt->instances[0].outputs.at(PinRef(on, "other")), Value::entity(other));
    // Wire times hold the runtime's clock at the moment the wire was followed, here 0.1 after a
    // single default frame.
    EXPECT_EQ(rt->instances[0].wire_times.at(Link{PinRef(on, "then"), PinRef(a, "exec")}), 0.1);
}

// The budget is shared by every object in the frame. A loop in one Diagram uses it up, so a
// harmless Diagram that comes later is stopped too.
TEST(RunDiagrams, OneBudgetPerFrameStopsLoops) {
    DiagramWorld w;
    GraphBuilder loop;
    const auto start = loop.add(Tag::OnStart);
    const auto seq = loop.add(NodeKind::sequence(2));
    loop.wire(start, "then", seq, "exec");
    // The Sequence's second output leads back into the Sequence, so without a limit this walk
    // would never end.
    loop.wire(seq, "then1", seq, "exec");
    GraphBuilder later;
    const auto begin = later.add(Tag::OnStart);
    const auto emit = later.add(NodeKind::emit_event("never"));
    later.wire(begin, "then", emit, "exec");
    w.running("Loop", loop.graph, "diagrams/loop.zdiagram");
    w.running("Later", later.graph, "diagrams/later.zdiagram");
    w.frame();
    // Each object reports for itself and names the node at which it was stopped. For the second
    // one that is its first node after On Start, which therefore emits nothing.
    EXPECT_EQ(w.lines(), (std::vector<std::string>{
                             "diagrams/loop.zdiagram \u203a Sequence on \"Loop\": stopped: more "
                             "than 10000 nodes ran this frame (a loop?)",
                             "diagrams/later.zdiagram \u203a Emit Event: never on \"Later\": "
                             "stopped: more than 10000 nodes ran this frame (a loop?)",
                         }));
    EXPECT_EQ(w.world.resource<zuv_core::Console>()->lines()[0].level,
              zuv_core::ConsoleLevel::Error);
    EXPECT_TRUE(w.events().empty());
}

// Runs a frame so that the instance exists, then pulls one input.
exec::NodeResult<Value> pull(DiagramWorld& w, std::uint32_t node, const std::string& pin) {
    // The runtime is taken out of the world for the call, because the context hands the same world
    // to the evaluation. It has to go back in afterwards, or later frames and lookups would not
    // find its instances. The game data given here is empty, so graphs that read constants need a
    // context of their own.
    auto rt = w.world.remove_resource<DiagramRuntime>();
    exec::FrameContext ctx{w.world, {}};
    auto v = rt->evaluate_input(ctx, 0, node, pin, 0);
    w.world.insert_resource(std::move(*rt));
    return v;
}

// Loops among value nodes are caught by a limit on nesting, not by recognising a node already
// visited. A straight chain of 65 therefore gets the loop message although it has no loop.
TEST(PullEvaluation, SixtyFourValueNodesNestAndSixtyFiveDoNot) {
    for (int count : {64, 65}) {
        DiagramWorld w;
        GraphBuilder g;
        const auto set = g.add(NodeKind::set_variable("out"));
        std::uint32_t feeds = set;
        std::string pin = "value";
        // The chain grows away from the Set Variable node: the first Add feeds its "value", and
        // each later one feeds "a" of the Add before it. The last Add has nothing wired to "a",
        // which counts as 0, so 64 nodes adding 1 give 64.
        for (int i = 0; i < count; ++i) {
            const auto m = g.add_with(NodeKind::math_of(MathOp::Add, NumberType::Float), "b",
                                      Value::floating(1.0));
            g.wire(m, "result", feeds, pin);
            feeds = m;
            pin = "a";
        }
        w.running("Chain", g.graph);
        w.frame();
        const auto v = pull(w, set, "value");
        if (count == 64) {
            EXPECT_EQ(v, Value::floating(64.0));
        } else {
            EXPECT_EQ(v,
                      std::unexpected(std::string("value nodes feed into each other in a loop")));
        }
    }
}

// Each case computes one operator from two typed-in inputs and compares either the value or the
// error text, so a failing operation is checked in the same way as a working one.
TEST(PullEvaluation, OperatorRules) {
    constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();
    constexpr auto i64_max = std::numeric_limits<std::int64_t>::max();
    const double nan = std::nan("");
    struct Case {
        NodeKind kind;
        Value a;
        Value b;
        exec::NodeResult<Value> result;
    };
    // All failing divisions share this text, including the smallest integer divided by -1, where
    // the divisor is not zero but the quotient does not fit in 64 bits.
    const auto fails = std::unexpected(std::string("divided by zero"));
    const auto mi = [](MathOp op) { return NodeKind::math_of(op, NumberType::Int); };
    const auto mf = [](MathOp op) { return NodeKind::math_of(op, NumberType::Float); };
    const auto cf = [](CompareOp op) { return NodeKind::compare_of(op, NumberType::Float); };
    const auto cv = [](CompareOp op) { return NodeKind::compare_of(op, NumberType::Vector3); };
    const Value v123 = Value::vector3({1, 2, 3});
    const Value v123x = Value::vector3({1, 2, 3.000005f});
    // Integer division drops the fraction towards zero (7 / -2 is -3, not -4), and integer
    // addition wraps round at the limit. Negative zero counts as zero, and one zero component is
    // enough to fail a vector division. With NaN only NotEqual holds. Vectors compare with a small
    // tolerance: 3 and 3.000005 count as equal, so LessOrEqual is true and Less is false, while 3
    // and 3.1 differ.
    const Case cases[] = {
        {mi(MathOp::Divide), Value::integer(7), Value::integer(-2), Value::integer(-3)},
        {mi(MathOp::Divide), Value::integer(7), Value::integer(0), fails},
        {mi(MathOp::Divide), Value::integer(i64_min), Value::integer(-1), fails},
        {mi(MathOp::Add), Value::integer(i64_max), Value::integer(1), Value::integer(i64_min)},
        {mf(MathOp::Divide), Value::floating(1), Value::floating(-0.0), fails},
        {mf(MathOp::Subtract), Value::floating(1), Value::floating(3), Value::floating(-2)},
        {NodeKind::math_of(MathOp::Divide, NumberType::Vector3), v123, Value::vector3({1, 0, 1}),
         fails},
        {cf(CompareOp::NotEqual), Value::floating(nan), Value::floating(1), Value::boolean(true)},
        {cf(CompareOp::Equal), Value::floating(nan), Value::floating(nan), Value::boolean(false)},
        {cf(CompareOp::GreaterOrEqual), Value::floating(nan), Value::floating(1),
         Value::boolean(false)},
        {cv(CompareOp::LessOrEqual), v123, v123x, Value::boolean(true)},
        {cv(CompareOp::Less), v123, v123x, Value::boolean(false)},
        {cv(CompareOp::NotEqual), v123, Value::vector3({1, 2, 3.1f}), Value::boolean(true)},
    };
    for (const auto& c : cases) {
        DiagramWorld w;
        GraphBuilder g;
        const auto set = g.add(NodeKind::set_variable("out"));
        const auto op = g.add(c.kind);
        // The operator must still be the last node here. Its whole input map is replaced, so no
        // default remains beside "a" and "b".
        g.graph.nodes.back().inputs = {{"a", c.a}, {"b", c.b}};
        g.wire(op, "result", set, "value");
        w.running("Math", g.graph);
        w.frame();
        EXPECT_EQ(pull(w, set, "value"), c.result) << c.kind.title({});
    }
}

TEST(PullEvaluation, Conversions) {
    struct Case {
        Conversion conversion;
        Value in;  // wired in from a node giving this value
        Value out;
    };
    // FloatToInt rounds halves away from zero, stops at the largest integer for 1e300 and turns
    // NaN into 0. IntToText first makes its input an integer by dropping the fraction, so -2.9
    // gives -2 where rounding would give -3. Texts made from floats have two decimals, even for an
    // integer input, and a text that meets a number input counts as 0.
    const Case cases[] = {
        {Conversion::FloatToInt, Value::floating(2.5), Value::integer(3)},
        {Conversion::FloatToInt, Value::floating(-2.5), Value::integer(-3)},
        {Conversion::FloatToInt, Value::floating(1e300), Value::integer(INT64_MAX)},
        {Conversion::FloatToInt, Value::floating(std::nan("")), Value::integer(0)},
        {Conversion::IntToText, Value::floating(-2.9), Value::text("-2")},
        {Conversion::FloatToText, Value::integer(7), Value::text("7.00")},
        {Conversion::FloatToText, Value::floating(-0.5), Value::text("-0.50")},
        {Conversion::FloatToText, Value::floating(3.14159), Value::text("3.14")},
        {Conversion::IntToFloat, Value::text("x"), Value::floating(0.0)},
    };
    for (const auto& c : cases) {
        DiagramWorld w;
        GraphBuilder g;
        const auto set = g.add(NodeKind::set_variable("out"));
        const auto conv = g.add(NodeKind::convert(c.conversion));
        g.wire(conv, "result", set, "value");
        // A constant feeds the conversion whatever the value's type.
        const auto source = g.add(NodeKind::constant("in"));
        g.wire(source, "value", conv, "value");
        // The constant's id "in" is what the source node looks up, so the case's value reaches the
        // conversion through a wire.
        w.world.insert_resource(GameData{0, {}, {{"in", "In", c.in}}, 0});
        w.running("Convert", g.graph);
        w.frame();
        // The helper above passes empty game data, in which the constant would not be found, so
        // the runtime is taken out here by hand. It need not go back, as each case builds a new
        // world.
        auto rt = w.world.remove_resource<DiagramRuntime>();
        exec::FrameContext ctx{w.world, *w.world.resource<GameData>()};
        EXPECT_EQ(rt->evaluate_input(ctx, 0, set, "value", 0), c.out) << c.in.to_display_text();
    }
}

TEST(RunDiagrams, ADelayOfZeroFiresTheNextFrame) {
    DiagramWorld w;
    GraphBuilder g;
    const auto start = g.add(Tag::OnStart);
    // A negative time acts like zero: it neither fires at once nor fails, but continues in the
    // next frame.
    const auto delay = g.add_with(Tag::Delay, "seconds", Value::floating(-3.0));
    g.wire(start, "then", delay, "exec");
    g.wire(delay, "then", g.probe("late"), "exec");
    const Entity e = w.running("Waiter", g.graph);
    w.frame();
    EXPECT_TRUE(w.errors().empty());
    w.frame();
    EXPECT_EQ(w.errors(), (std::vector<std::string>{probe_line("late")}));

    // Removing the Diagram cancels a pending Delay.
    w.world.resource_mut<DiagramRuntime>()->tasks.push_back(
        exec::LatentTask{e, delay, exec::LatentTask::Delay{0.0}});
    // The task just added is already due, so the next frame must drop it because its object no
    // longer runs a Diagram, not because its time has yet to come.
    w.world.remove<zuv_gamesys::bridge::Diagram>(e);
    w.frame();
    EXPECT_TRUE(w.runtime()->tasks.empty());
    EXPECT_TRUE(w.runtime()->instances.empty());
}

// The ray hits a part that has no Diagram, so the search has to climb to the nearest parent that
// can be interacted with. The door is 50 units away and another interactable only 1 unit, which
// shows that a hit is preferred over mere nearness.
TEST(Interaction, PressingEOnAChildPartFiresItsParentsOnInteract) {
    DiagramWorld w;
    w.add_physics();
    GraphBuilder g;
    const auto on = g.add(Tag::OnInteract);
    g.wire(on, "then", g.add(NodeKind::emit_event("Used")), "exec");
    const Entity player = w.object("Player");
    const Entity camera = w.object("Eye", {0, 1, 0}, player);
    w.world.insert(camera, zuv_gamesys::Camera{});
    const Entity door = w.object("Door", {0, 0, -50});
    const Entity hinge = w.object("Hinge", {}, door);
    w.attach(door, g.graph);
    const Entity near = w.object("Near", {0, 1, -1});
    w.attach(near, g.graph);
    w.physics->hit = zuv_collider::RayHit{hinge, 1.0f, {}, {}};
    zuv_input::Input input;
    input.key_down("e");
    w.world.insert_resource(std::move(input));
    w.frame();
    ASSERT_EQ(w.events().size(), 1u);
    EXPECT_EQ(w.events()[0].sender, door);
    // The camera is a child of the player, so the player is left out of the ray; otherwise the ray
    // could hit the body it starts from. The player, not the camera, is also passed on as the
    // interactor.
    EXPECT_EQ(w.physics->last_excluded, player);
    EXPECT_EQ(w.runtime()->instances[0].outputs.at(PinRef(on, "interactor")),
              Value::entity(player));

    // Nothing hit: the nearest interactable within reach.
    w.world.resource_mut<zuv_gamesys::EventQueue>()->events.clear();
    // The key still counts as pressed, since nothing cleared it, so the next frame interacts
    // again. Without a hit the door is out of reach, and the object 1 unit from the camera is
    // chosen.
    w.physics->hit.reset();
    w.frame();
    ASSERT_EQ(w.events().size(), 1u);
    EXPECT_EQ(w.events()[0].sender, near);
}

TEST(Interaction, TheNearestInteractableWithinReach) {
    DiagramWorld w;
    GraphBuilder g;
    g.add(Tag::OnInteract);
    const Entity at3 = w.object("AtThree", {3, 0, 0});
    w.attach(at3, g.graph);
    const Entity beyond = w.object("Beyond", {-3.0001f, 0, 0});
    w.attach(beyond, g.graph);
    const Entity plain = w.object("Plain", {0.5f, 0, 0});
    // This object is the closest of the three, but its graph has no On Interact node, so it must
    // never be chosen. It needs its own path, or it would share the graph of the other two.
    w.attach(plain, Graph{}, "diagrams/plain.zdiagram");
    w.frame();
    const auto rt = w.runtime();
    // The reach is 3 units with the limit included: 3.0 is accepted and 3.0001 is not. Moving the
    // point by 0.001 towards the second object swaps them, as the distances become 3.001 and
    // 2.9991. From a height of 3.5 nothing is in reach.
    EXPECT_EQ(rt->nearest_interactable(w.world, {}), (std::pair{at3, 3.0f}));
    EXPECT_EQ(rt->nearest_interactable(w.world, {-0.001f, 0, 0}), (std::pair{beyond, 2.9991f}));
    EXPECT_EQ(rt->nearest_interactable(w.world, {0, 3.5f, 0}), std::nullopt);
}

TEST(DiagramLifecycle, InstancesFollowTheHierarchyAndBrokenFilesSayWhy) {
    DiagramWorld w;
    GraphBuilder g;
    g.graph.variables = {{"shared", VariableScope::Scene, Value::integer(1)},
                         {"own", VariableScope::Object, Value::integer(2)}};
    const Entity b = w.running("B", g.graph);
    const Entity a = w.running("A", g.graph);
    // B was spawned first, so only the root order can put A in front of it.
    w.world.insert(a, zuv_scene::RootOrder{0});
    w.world.insert(b, zuv_scene::RootOrder{1});
    const Entity broken = w.object("Broken");
    w.world.insert(broken, zuv_gamesys::bridge::Diagram{"diagrams/missing.zdiagram"});
    const Entity blank = w.object("Blank");
    // A path of blanks counts as no path: this object gets no instance and no message, which
    // leaves three instances for four objects.
    w.world.insert(blank, zuv_gamesys::bridge::Diagram{"  "});
    w.frame();
    {
        const auto rt = w.runtime();
        ASSERT_EQ(rt->instances.size(), 3u);
        EXPECT_EQ(rt->instances[0].entity, a);
        EXPECT_EQ(rt->instances[1].entity, b);
        EXPECT_EQ(rt->instances[0].variables.at("own"), Value::integer(2));
        EXPECT_EQ(rt->scene_variables.at("shared"), Value::integer(1));
        EXPECT_FALSE(rt->instances[0].variables.contains("shared"));
        // A file that cannot be read still gives its object an instance, with an empty graph, so
        // there is nothing to run. The reason is kept under the path, apart from the instance.
        EXPECT_TRUE(rt->instances[2].graph->nodes.empty());
        EXPECT_EQ(rt->diagnostics.at("diagrams/missing.zdiagram"),
                  (std::vector<Diagnostic>{Diagnostic::file_error("no project")}));
    }
    EXPECT_EQ(w.lines(), (std::vector<std::string>{
                             "diagrams/missing.zdiagram has errors and won't run: no project"}));
    // Deactivated and back: a fresh instance, and the message again.
    w.world.insert(broken, zuv_scene::Inactive{});
    w.frame();
    w.world.remove<zuv_scene::Inactive>(broken);
    w.frame();
    EXPECT_EQ(w.lines().size(), 2u);

    // A reset drops the cached graphs along with the instances, so no graph held before it is used
    // again.
    DiagramRuntime::reset(w.world);
    EXPECT_TRUE(w.runtime()->instances.empty());
    EXPECT_TRUE(w.runtime()->graphs.empty());
}

// An object runs its Diagram only while it and every parent are active and
// its "Diagram" feature is on, in whatever case the feature is named.
TEST(DiagramLifecycle, OnlyActiveObjectsWithTheFeatureOnRun) {
    DiagramWorld w;
    GraphBuilder g;
    g.add(Tag::OnStart);
    const Entity parent = w.object("Parent");
    const Entity child = w.running("Child", g.graph);
    ASSERT_TRUE(zuv_scene::set_parent(w.world, child, parent));
    // Each count follows a full frame, because changes to the hierarchy or to features reach the
    // instances only when a frame runs.
    const auto running = [&] {
        w.frame();
        return w.runtime()->instances.size();
    };
    EXPECT_EQ(running(), 1u);
    // Only the parent is marked; the child itself carries no mark and must stop all the same.
    w.world.insert(parent, zuv_scene::Inactive{});
    EXPECT_EQ(running(), 0u);
    w.world.remove<zuv_scene::Inactive>(parent);
    EXPECT_EQ(running(), 1u);
    zuv_gamesys::set_feature_disabled(w.world, child, "diagram", true);
    EXPECT_EQ(running(), 0u);
    zuv_gamesys::set_feature_disabled(w.world, child, "diagram", false);
    EXPECT_EQ(running(), 1u);
}

// Most frames the same objects run the same files in the same order and
// the instances are kept as they stand; a new order, another file and a
// task of an object that runs no Diagram must each still be seen.
TEST(DiagramLifecycle, ASteadyWorldKeepsItsInstancesAndStillSeesEachChange) {
    DiagramWorld w;
    GraphBuilder g;
    g.add(Tag::OnStart);
    const Entity a = w.running("A", g.graph);
    const Entity b = w.running("B", g.graph);
    w.world.insert(a, zuv_scene::RootOrder{0});
    w.world.insert(b, zuv_scene::RootOrder{1});
    const auto running = [&] {
        std::vector<std::pair<Entity, std::string>> out;
        for (const auto& inst : w.runtime()->instances) out.emplace_back(inst.entity, inst.path);
        return out;
    };
    const std::string test = "diagrams/test.zdiagram", other = "diagrams/other.zdiagram";
    w.frame();
    w.frame();
    EXPECT_EQ(running(), (std::vector<std::pair<Entity, std::string>>{{a, test}, {b, test}}));
    EXPECT_TRUE(w.runtime()->instances[0].started);

    // The same two objects with the same files merely trade places, so comparing the sets would
    // miss the change; the order has to be compared as well.
    w.world.insert(a, zuv_scene::RootOrder{1});
    w.world.insert(b, zuv_scene::RootOrder{0});
    w.frame();
    EXPECT_EQ(running(), (std::vector<std::pair<Entity, std::string>>{{b, test}, {a, test}}));

    // Here the objects and their order stay the same and only one path differs. The instance must
    // change its file but keep its place.
    w.attach(a, g.graph, other);
    w.frame();
    EXPECT_EQ(running(), (std::vector<std::pair<Entity, std::string>>{{b, test}, {a, other}}));

    // The object never had a Diagram, so the list of instances does not change in this frame. Its
    // task, far from due, must be removed even so, which means tasks are checked also when the
    // instances are kept.
    const Entity idle = w.object("Idle");
    w.world.resource_mut<DiagramRuntime>()->tasks.push_back(
        {idle, 1, exec::LatentTask::Delay{1e9}});
    w.frame();
    EXPECT_TRUE(w.runtime()->tasks.empty());
    EXPECT_EQ(running().size(), 2u);
}

}  // namespace
}  // namespace zuv_diagram
