// The run form: a frame's work follows the nodes it runs, whatever the
// document's wire count, and values and the trace read as the Graph's own
// lookups give them.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagram_world.hpp"
#include "zuv_diagram/objects.hpp"

namespace zuv_diagram {
namespace {

using testing::DiagramWorld;
using testing::GraphBuilder;
using testing::probe_line;
using Tag = NodeKind::Tag;
using zuv_base::Vec3;

TEST(RunForm, AWideSequenceLoopingOnItselfStopsAtTheBudgetInOneFrame) {
    // The last of 255 outputs loops back; 4,000 value wires elsewhere in the
    // document must not be looked at while it runs.
    GraphBuilder b;
    const auto start = b.add(Tag::OnStart);
    const auto seq = b.add(NodeKind::sequence(255));
    b.wire(start, "then", seq, "exec");
    b.wire(seq, "then254", seq, "exec");
    std::uint32_t prev = b.add(Tag::GetSelf);
    for (int i = 0; i < 2000; ++i) {
        const auto add = b.add(NodeKind::math_of(MathOp::Add, NumberType::Float));
        b.wire(prev, i == 0 ? "object" : "result", add, "a");
        b.wire(prev, i == 0 ? "object" : "result", add, "b");
        prev = add;
    }
    ASSERT_EQ(b.graph.links.size(), 4002u);
    DiagramWorld w;
    w.running("Looper", b.graph);
    w.frame();

    EXPECT_EQ(w.errors(), (std::vector<std::string>{"stopped: more than 10000 nodes ran this frame "
                                                    "(a loop?)"}));
    const auto rt = w.runtime();
    EXPECT_EQ(rt->nodes_run, node_budget);
    EXPECT_EQ(rt->instances[0].last_error_node, seq);
    // Only the two wires that exist were followed.
    EXPECT_EQ(rt->instances[0].wire_times.size(), 2u);
}

// A Sequence continues from its wired outputs in output order; unwired ones
// run nothing and leave no trace.
struct SequenceCase {
    const char* rule;
    std::uint8_t outputs;
    std::vector<int> wired;  // output indices, in document order
    std::vector<std::string> ran;
};

TEST(RunForm, SequenceContinuesOnlyFromWiredOutputs) {
    std::vector<int> every_backwards;
    std::vector<std::string> every_ran;
    for (int i = 0; i < 255; ++i) {
        every_backwards.insert(every_backwards.begin(), i);
        every_ran.push_back("p" + std::to_string(i));
    }
    const SequenceCase cases[] = {
        {"gaps are skipped", 4, {2, 0}, {"p0", "p2"}},
        {"only the last output wired", 255, {254}, {"p254"}},
        {"every output wired, last first in the document", 255, every_backwards, every_ran},
        {"fewer than two outputs count as two", 0, {1}, {"p1"}},
        {"no wire at all", 6, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        GraphBuilder b;
        const auto start = b.add(Tag::OnStart);
        const auto seq = b.add(NodeKind::sequence(c.outputs));
        b.wire(start, "then", seq, "exec");
        for (int i : c.wired)
            b.wire(seq, "then" + std::to_string(i), b.probe("p" + std::to_string(i)), "exec");
        DiagramWorld w;
        w.running("Object", b.graph);
        w.frame();
        std::vector<std::string> expected;
        for (const auto& name : c.ran) expected.push_back(probe_line(name));
        EXPECT_EQ(w.errors(), expected);
        const auto rt = w.runtime();
        EXPECT_EQ(rt->nodes_run, 1 + c.ran.size());
        EXPECT_EQ(rt->instances[0].wire_times.size(), 1 + c.wired.size());
    }
}

TEST(RunForm, OutputsWiredTwiceRunTheirTargetsLastWireFirst) {
    // Documents as read may hold several wires out of one execution output.
    GraphBuilder b;
    const auto start = b.add(Tag::OnStart);
    b.wire(start, "then", b.probe("first"), "exec");
    b.wire(start, "then", b.probe("second"), "exec");
    DiagramWorld w;
    w.running("Object", b.graph);
    w.frame();
    EXPECT_EQ(w.errors(), (std::vector<std::string>{probe_line("second"), probe_line("first")}));
}

TEST(RunForm, AReplacedFileRunsItsOwnWiresWhileEarlierInstancesKeepTheirs) {
    const auto timed = [](const std::string& probe) {
        GraphBuilder b;
        const auto timer = b.add_with(Tag::OnTimer, "interval", Value::floating(0.0));
        b.wire(timer, "then", b.probe(probe), "exec");
        return b.graph;
    };
    DiagramWorld w;
    w.running("Old", timed("old"));
    w.frame();
    w.frame();  // the timer falls due
    ASSERT_EQ(w.errors(), (std::vector<std::string>{probe_line("old")}));
    w.clear_console();

    w.world.resource_mut<DiagramRuntime>()->graphs.insert_or_assign(
        "diagrams/test.zdiagram",
        exec::CachedGraph{std::make_shared<const Graph>(timed("new")), true});
    w.running("New", timed("unused"));
    w.frame();
    w.frame();
    // The new object's timer is first seen in the first of the two frames.
    EXPECT_EQ(w.errors(),
              (std::vector<std::string>{probe_line("old"), probe_line("old"), probe_line("new")}));
}

TEST(RunForm, AChainOfValuesReadsBackAsThroughTheGraph) {
    GraphBuilder b;
    const auto start = b.add(Tag::OnStart);
    const auto set = b.add(NodeKind::with_space(Tag::SetPosition, Space::World));
    const auto make = b.add_with(Tag::MakeVector3, "y", Value::floating(2.0));
    const auto add =
        b.add_with(NodeKind::math_of(MathOp::Add, NumberType::Float), "a", Value::floating(1.5));
    const auto mul = b.add_with(NodeKind::math_of(MathOp::Multiply, NumberType::Float), "a",
                                Value::floating(2.0));
    b.graph.nodes[mul - 1].inputs.insert_or_assign("b", Value::floating(3.0));
    const auto ignored =
        b.add_with(NodeKind::math_of(MathOp::Add, NumberType::Float), "a", Value::floating(100.0));
    b.wire(start, "then", set, "exec");
    b.wire(make, "vector", set, "position");
    b.wire(add, "result", make, "x");
    // Two wires into one input: the first in the document feeds it.
    b.wire(mul, "result", add, "b");
    b.wire(ignored, "result", add, "b");
    DiagramWorld w;
    const Entity e = w.running("Object", b.graph);
    w.frame();

    EXPECT_TRUE(w.errors().empty());
    EXPECT_EQ(world_position(w.world, e), (Vec3{7.5f, 2.0f, 0.0f}));
    const auto rt = w.runtime();
    const auto& inst = rt->instances[0];
    const std::pair<PinRef, Value> values[] = {
        {PinRef(mul, "a"), Value::floating(2.0)},
        {PinRef(mul, "b"), Value::floating(3.0)},
        {PinRef(mul, "result"), Value::floating(6.0)},
        {PinRef(add, "b"), Value::floating(6.0)},
        {PinRef(add, "result"), Value::floating(7.5)},
        {PinRef(make, "x"), Value::floating(7.5)},
        {PinRef(make, "y"), Value::floating(2.0)},
        {PinRef(make, "z"), Value::floating(0.0)},
        {PinRef(make, "vector"), Value::vector3({7.5f, 2.0f, 0.0f})},
        {PinRef(set, "position"), Value::vector3({7.5f, 2.0f, 0.0f})},
    };
    for (const auto& [pin, value] : values) {
        SCOPED_TRACE(pin.pin);
        ASSERT_TRUE(inst.last_values.contains(pin));
        EXPECT_EQ(inst.last_values.at(pin), value);
    }
    EXPECT_FALSE(inst.last_values.contains(PinRef(ignored, "result")));
    EXPECT_EQ(inst.wire_times.at(Link{PinRef(start, "then"), PinRef(set, "exec")}), 0.1);
    EXPECT_EQ(inst.node_times.at(set), 0.1);
    EXPECT_EQ(rt->nodes_run, 1u);
}

// The trace's last values read as one set keyed by pins, whichever form
// recorded them: a remade form takes over what the old one kept, and pins
// no form has a slot for are kept beside the slots.
TEST(RunForm, LastValuesReadTheSameAcrossARemadeForm) {
    using exec::RunForm;
    GraphBuilder b;
    const auto add =
        b.add_with(NodeKind::math_of(MathOp::Add, NumberType::Float), "a", Value::floating(1.0));
    const auto first = std::make_shared<const RunForm>(std::make_shared<const Graph>(b.graph));
    const auto mul = b.add(NodeKind::math_of(MathOp::Multiply, NumberType::Float));
    b.wire(mul, "result", add, "b");
    const auto second = std::make_shared<const RunForm>(std::make_shared<const Graph>(b.graph));
    ASSERT_NE(first->slot_of(PinRef(add, "a")), RunForm::no_slot);
    ASSERT_EQ(first->slot_of(PinRef(add, "nowhere")), RunForm::no_slot);

    exec::PinValues values;
    values.set(first, first->slot_of(PinRef(add, "a")), Value::floating(1.0));
    values.set(first, PinRef(add, "nowhere"), Value::integer(4));
    values.set(second, second->slot_of(PinRef(mul, "result")), Value::floating(6.0));
    values.set(second, second->slot_of(PinRef(add, "b")), Value::floating(6.0));
    values.set(second, second->slot_of(PinRef(add, "b")), Value::floating(7.0));

    const std::pair<PinRef, Value> kept[] = {
        {PinRef(add, "a"), Value::floating(1.0)},
        {PinRef(add, "nowhere"), Value::integer(4)},
        {PinRef(mul, "result"), Value::floating(6.0)},
        {PinRef(add, "b"), Value::floating(7.0)},
    };
    for (const auto& [pin, value] : kept) {
        SCOPED_TRACE(pin.pin);
        ASSERT_TRUE(values.contains(pin));
        EXPECT_EQ(values.at(pin), value);
    }
    EXPECT_EQ(values.size(), 4u);
    EXPECT_FALSE(values.contains(PinRef(mul, "a")));
    EXPECT_THROW((void)values.at(PinRef(mul, "a")), std::out_of_range);
}

// A slot keeps small values inline and large ones beside it; whichever a
// pin held before, it reads back as the value last recorded, under its own
// form and under a remade one.
TEST(RunForm, EveryKindOfValueReadsBackFromItsSlot) {
    using exec::RunForm;
    GraphBuilder b;
    const auto add = b.add(NodeKind::math_of(MathOp::Add, NumberType::Float));
    const auto first = std::make_shared<const RunForm>(std::make_shared<const Graph>(b.graph));
    const auto second = std::make_shared<const RunForm>(std::make_shared<const Graph>(b.graph));
    const PinRef a(add, "a"), other(add, "b");
    const std::uint32_t slot = first->slot_of(a);
    ASSERT_NE(slot, RunForm::no_slot);

    // In an order that takes a slot from small to large and back.
    const Value values[] = {
        Value::boolean(true),
        Value::text("a text longer than any inline slot could hold"),
        Value::integer(-42),
        Value::transform({{1, 2, 3}, {0, 90, 0}, {2, 2, 2}}),
        Value::transform({{4, 5, 6}, {0, 0, 0}, {1, 1, 1}}),
        Value::floating(0.25),
        Value::color({0.1f, 0.2f, 0.3f, 1.0f}),
        Value::vector2({1.5f, -2.5f}),
        Value::row("enemies", "boss"),
        Value::vector3({7, 8, 9}),
        Value::entity(zuv_ecs::Entity{3, 7}),
        Value::entity(std::nullopt),
        Value::row("enemies", std::nullopt),
        Value::text(""),
    };
    exec::PinValues kept;
    for (const Value& value : values) {
        SCOPED_TRACE(value.to_display_text());
        kept.set(first, slot, value);
        kept.set(first, first->slot_of(other), Value::integer(1));
        EXPECT_EQ(kept.at(a), value);
        EXPECT_EQ(kept.size(), 2u);
    }
    kept.set(second, second->slot_of(other), Value::integer(2));
    EXPECT_EQ(kept.at(a), values[std::size(values) - 1]);
    EXPECT_EQ(kept.at(other), Value::integer(2));
    EXPECT_EQ(kept.size(), 2u);
}

// Wire times read as a map keyed by wires: a wire the document repeats is
// one entry, and a remade form takes over the times kept under the old one.
TEST(RunForm, WireTimesReadTheSameAcrossARemadeForm) {
    using exec::RunForm;
    GraphBuilder b;
    const auto start = b.add(Tag::OnStart);
    const auto seq = b.add(NodeKind::sequence(2));
    b.wire(start, "then", seq, "exec");
    b.wire(start, "then", seq, "exec");
    const Link repeated = b.graph.links[0];
    const auto first = std::make_shared<const RunForm>(std::make_shared<const Graph>(b.graph));
    b.wire(seq, "then1", seq, "exec");
    const Link added = b.graph.links.back();
    const auto second = std::make_shared<const RunForm>(std::make_shared<const Graph>(b.graph));
    ASSERT_EQ(first->wires_from(start, "then").size(), 2u);
    ASSERT_EQ(first->wires_from(start, "then")[0].slot, first->wires_from(start, "then")[1].slot);

    exec::WireTimes times;
    times.set(first, first->wires_from(start, "then")[1].slot, 0.5);
    EXPECT_EQ(times.size(), 1u);
    EXPECT_EQ(times.at(repeated), 0.5);
    EXPECT_FALSE(times.contains(added));

    times.set(second, second->wire_slot_of(added), 0.75);
    EXPECT_EQ(times.size(), 2u);
    EXPECT_EQ(times.at(repeated), 0.5);
    EXPECT_EQ(times.at(added), 0.75);
    EXPECT_THROW((void)times.at(Link{PinRef(seq, "then0"), PinRef(seq, "exec")}),
                 std::out_of_range);
}

// Node times read as a map keyed by node ids: a remade form takes over the
// times kept under the old one, and a node the new form lacks keeps its time.
TEST(RunForm, NodeTimesReadTheSameAcrossARemadeForm) {
    using exec::RunForm;
    GraphBuilder b;
    const auto start = b.add(Tag::OnStart);
    const auto seq = b.add(NodeKind::sequence(2));
    b.wire(start, "then", seq, "exec");
    const auto first = std::make_shared<const RunForm>(std::make_shared<const Graph>(b.graph));
    const auto dropped = seq;
    b.graph.nodes.pop_back();
    b.graph.links.clear();
    const auto added = b.add(Tag::OnTimer);
    const auto second = std::make_shared<const RunForm>(std::make_shared<const Graph>(b.graph));

    exec::NodeTimes times;
    times.set(first, start, 0.25);
    times.set(first, dropped, 0.5);
    times.set(first, start, 0.3);
    EXPECT_EQ(times.size(), 2u);
    EXPECT_EQ(times.at(start), 0.3);

    times.set(second, added, 0.75);
    EXPECT_EQ(times.size(), 3u);
    EXPECT_EQ(times.at(start), 0.3);
    EXPECT_EQ(times.at(dropped), 0.5);
    EXPECT_EQ(times.at(added), 0.75);
    EXPECT_FALSE(times.contains(added + 1));
    EXPECT_THROW((void)times.at(added + 1), std::out_of_range);
}

}  // namespace
}  // namespace zuv_diagram
