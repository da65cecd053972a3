// Typed programs of value chains against the general pull: each chain runs
// once with its program and once through the general path, and the two
// must leave the same world, the same Console lines and the same trace.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "diagram_world.hpp"
#include "zuv_diagram/objects.hpp"

namespace zuv_diagram {
namespace {

using testing::DiagramWorld;
using testing::GraphBuilder;
using Tag = NodeKind::Tag;
using zuv_base::Vec3;

NodeKind math(MathOp op, NumberType type) {
    return NodeKind::math_of(op, type);
}
NodeKind compare(CompareOp op, NumberType type) {
    return NodeKind::compare_of(op, type);
}

// A chain feeding `pin` of `sink`, which OnStart runs; `typed` says whether
// that input has a program (false: the chain holds a node without one).
struct Chain {
    Graph graph;
    std::uint32_t sink = 0;
    std::string pin;
    bool typed = true;
    std::optional<Vec3> expect_at = std::nullopt;  // where the object must end, when known
};

// OnStart -> Set Position (world), its position fed by what `feed` builds.
Chain to_position(const std::function<std::uint32_t(GraphBuilder&)>& feed,
                  const char* output = "result", bool typed = true) {
    GraphBuilder b;
    const auto start = b.add(Tag::OnStart);
    const auto set = b.add(NodeKind::with_space(Tag::SetPosition, Space::World));
    b.wire(start, "then", set, "exec");
    // `feed` runs while the arguments are evaluated, so its nodes are added after OnStart and Set
    // Position but before this wire is made.
    b.wire(feed(b), output, set, "position");
    return {b.graph, set, "position", typed};
}

// OnStart -> Branch on what `feed` builds; true moves the object to (5, 5, 5).
Chain to_branch(const std::function<std::uint32_t(GraphBuilder&)>& feed, bool typed = true) {
    GraphBuilder b;
    const auto start = b.add(Tag::OnStart);
    const auto branch = b.add(Tag::Branch);
    // The object starts at (1, 2, 3) and moves only when the condition holds, so the outcome of
    // the comparison shows in its final position.
    const auto set = b.add_with(NodeKind::with_space(Tag::SetPosition, Space::World), "position",
                                Value::vector3({5, 5, 5}));
    b.wire(start, "then", branch, "exec");
    b.wire(branch, "true", set, "exec");
    b.wire(feed(b), "result", branch, "condition");
    // The sink is the Branch and not Set Position, because the chain under test ends in
    // `condition`.
    return {b.graph, branch, "condition", typed};
}

// Three numbers into a Make Vector3, fed to a position.
Chain numbers(const std::function<void(GraphBuilder&, std::uint32_t make)>& feed) {
    return to_position(
        [&](GraphBuilder& b) {
            // Make Vector3 is created first and handed to `feed`, which wires whichever of x, y
            // and z its case needs. The position input then depends on up to three separate
            // branches of one chain.
            const auto make = b.add(Tag::MakeVector3);
            feed(b, make);
            return make;
        },
        "vector");
}

std::uint32_t position(GraphBuilder& b, Space space = Space::World) {
    return b.add(NodeKind::with_space(Tag::GetPosition, space));
}

// a `op` b of Float math, both typed in.
std::uint32_t floats(GraphBuilder& b, MathOp op, double a, double x) {
    const auto n = b.add_with(math(op, NumberType::Float), "a", Value::floating(a));
    // Ids are given from 1 in the order of adding, so node n sits at index n - 1. add_with takes
    // one typed-in value, so the second one is stored directly.
    b.graph.nodes[n - 1].inputs.insert_or_assign("b", Value::floating(x));
    return n;
}

struct Case {
    // Shown in the trace of a failing check, and also the key by which the failure test looks a
    // case up, so a rename must be made in both places.
    const char* name;
    // A builder and not a finished graph, so that each chain is made inside the test that runs it.
    std::function<Chain()> chain;
};

const Case cases[] = {
    {"float, int and mixed arithmetic",
     [] {
         return numbers([](GraphBuilder& b, std::uint32_t make) {
             // x is 2 * 3 + 1.5 = 7.5.
             const auto add =
                 b.add_with(math(MathOp::Add, NumberType::Float), "b", Value::floating(1.5));
             b.wire(floats(b, MathOp::Multiply, 2.0, 3.0), "result", add, "a");
             b.wire(add, "result", make, "x");
             // y is 9 / 4 - 1 = 1.25, a quotient that would differ if the division were done on
             // integers.
             const auto sub =
                 b.add_with(math(MathOp::Subtract, NumberType::Float), "b", Value::floating(1.0));
             b.wire(floats(b, MathOp::Divide, 9.0, 4.0), "result", sub, "a");
             b.wire(sub, "result", make, "y");
             // Three times the largest 64-bit integer doesn't fit, so both paths must treat the
             // overflow alike. Dividing by -7 then carries that result through a negative divisor,
             // and the last wire takes an Int into a Float input.
             const auto ints = b.add_with(math(MathOp::Multiply, NumberType::Int), "a",
                                          Value::integer(std::numeric_limits<std::int64_t>::max()));
             b.graph.nodes[ints - 1].inputs.insert_or_assign("b", Value::integer(3));
             const auto quotient =
                 b.add_with(math(MathOp::Divide, NumberType::Int), "b", Value::integer(-7));
             b.wire(ints, "result", quotient, "a");
             b.wire(quotient, "result", make, "z");
         });
     }},
    {"vectors, world and local",
     [] {
         return to_position([](GraphBuilder& b) {
             // With the object at (1, 2, 3), scaled is (2, 4, 6). If it has no parent, its local
             // position is the same, parts is (1, 1, 0.75), the sum is (3, 5, 6.75), and taking
             // the world position off again leaves (2, 3, 3.75).
             const auto scaled = b.add_with(math(MathOp::Multiply, NumberType::Vector3), "b",
                                            Value::vector3({2, 2, 2}));
             b.wire(position(b), "position", scaled, "a");
             const auto parts = b.add_with(math(MathOp::Divide, NumberType::Vector3), "b",
                                           Value::vector3({1, 2, 4}));
             b.wire(position(b, Space::Local), "position", parts, "a");
             const auto sum = b.add(math(MathOp::Add, NumberType::Vector3));
             b.wire(scaled, "result", sum, "a");
             b.wire(parts, "result", sum, "b");
             const auto diff = b.add(math(MathOp::Subtract, NumberType::Vector3));
             b.wire(sum, "result", diff, "a");
             b.wire(position(b), "position", diff, "b");
             return diff;
         });
     }},
    {"one node pulled by several inputs",
     [] {
         return numbers([](GraphBuilder& b, std::uint32_t make) {
             // Break Vector3 is pulled four times, twice by the same Add, and the count of nodes
             // run must still agree between the paths. z and y are wired crosswise, so mixing up
             // two outputs would show: the object ends at (2, 3, 2).
             const auto at = position(b);
             const auto parts = b.add(Tag::BreakVector3);
             b.wire(at, "position", parts, "vector");
             const auto twice = b.add(math(MathOp::Add, NumberType::Float));
             b.wire(parts, "x", twice, "a");
             b.wire(parts, "x", twice, "b");
             b.wire(twice, "result", make, "x");
             b.wire(parts, "z", make, "y");
             b.wire(parts, "y", make, "z");
         });
     }},
    {"values of another type read as zero",
     [] {
         return numbers([](GraphBuilder& b, std::uint32_t make) {
             // The result is a Bool fed into a Float input. Read as zero, as the name of the case
             // has it, from_bool gives 0 + 0.5 = 0.5 whatever the comparison says.
             const auto truth =
                 b.add_with(compare(CompareOp::Less, NumberType::Float), "b", Value::floating(1.0));
             const auto from_bool =
                 b.add_with(math(MathOp::Add, NumberType::Float), "b", Value::floating(0.5));
             b.wire(truth, "result", from_bool, "a");
             b.wire(from_bool, "result", make, "x");
             // Here a Float 3 goes into an Int input; read as zero, the sum is 4 and not 7.
             const auto from_float =
                 b.add_with(math(MathOp::Add, NumberType::Int), "b", Value::integer(4));
             b.wire(floats(b, MathOp::Add, 1.0, 2.0), "result", from_float, "a");
             b.wire(from_float, "result", make, "y");
             // A plain number goes into a Vector3 input, and Break Vector3 then takes out x so
             // that the outcome reaches the position.
             const auto from_number = b.add(math(MathOp::Add, NumberType::Vector3));
             b.wire(floats(b, MathOp::Add, 3.0, 4.0), "result", from_number, "a");
             const auto parts = b.add(Tag::BreakVector3);
             b.wire(from_number, "result", parts, "vector");
             b.wire(parts, "x", make, "z");
         });
     }},
    {"number comparisons",
     [] {
         return to_branch([](GraphBuilder& b) {
             const auto parts = b.add(Tag::BreakVector3);
             b.wire(position(b), "position", parts, "vector");
             // y of the object is 2, exactly the limit, so GreaterOrEqual holds where Greater
             // would not.
             const auto near = b.add_with(compare(CompareOp::GreaterOrEqual, NumberType::Float),
                                          "b", Value::floating(2.0));
             b.wire(parts, "y", near, "a");
             // z is a Float wired into an Int comparison, so this also covers an operand of the
             // wrong type.
             const auto as_int =
                 b.add_with(compare(CompareOp::NotEqual, NumberType::Int), "a", Value::integer(3));
             b.wire(parts, "z", as_int, "b");
             // Both operands are Bools going into Float inputs.
             const auto both = b.add(compare(CompareOp::Equal, NumberType::Float));
             b.wire(near, "result", both, "a");
             b.wire(as_int, "result", both, "b");
             return both;
         });
     }},
    {"vector comparisons",
     [] {
         return to_branch([](GraphBuilder& b) {
             // 3.000001f is a different float from the object's z of 3, only a few representable
             // steps above it. If one path compared exactly and the other with a tolerance, this
             // is where they could part.
             const auto same = b.add_with(compare(CompareOp::LessOrEqual, NumberType::Vector3), "b",
                                          Value::vector3({1, 2, 3.000001f}));
             b.wire(position(b), "position", same, "a");
             const auto less = b.add_with(compare(CompareOp::Less, NumberType::Vector3), "b",
                                          Value::vector3({9, 9, 9}));
             b.wire(position(b), "position", less, "a");
             const auto differ = b.add(compare(CompareOp::NotEqual, NumberType::Vector3));
             b.wire(same, "result", differ, "a");
             b.wire(less, "result", differ, "b");
             // Turns the Bool of the vector comparisons into one more number comparison, so that
             // the chain mixes both kinds before it reaches the Branch.
             const auto truth = b.add_with(compare(CompareOp::Greater, NumberType::Float), "b",
                                           Value::floating(0.5));
             b.wire(differ, "result", truth, "a");
             return truth;
         });
     }},
    {"a float division by zero mid-chain",
     [] {
         return numbers([](GraphBuilder& b, std::uint32_t make) {
             // Sound sums feed x and z on either side of the failing y, so the comparison of
             // traced values also covers how much of the work around a failure is kept.
             b.wire(floats(b, MathOp::Add, 1.0, 2.0), "result", make, "x");
             const auto add =
                 b.add_with(math(MathOp::Add, NumberType::Float), "a", Value::floating(1.0));
             // 5 / 0 must stop the run with an error and not pass infinity on to the Add.
             b.wire(floats(b, MathOp::Divide, 5.0, 0.0), "result", add, "b");
             b.wire(add, "result", make, "y");
             b.wire(floats(b, MathOp::Add, 3.0, 4.0), "result", make, "z");
         });
     }},
    {"an int quotient that overflows",
     [] {
         return numbers([](GraphBuilder& b, std::uint32_t make) {
             // The lowest 64-bit integer divided by -1 would be 2^63, one more than the type can
             // hold, and C++ leaves that division undefined. The node has to fail instead, and the
             // failure test expects the same message as for a zero divisor.
             const auto lowest =
                 b.add_with(math(MathOp::Divide, NumberType::Int), "a",
                            Value::integer(std::numeric_limits<std::int64_t>::min()));
             b.graph.nodes[lowest - 1].inputs.insert_or_assign("b", Value::integer(-1));
             b.wire(lowest, "result", make, "z");
         });
     }},
    {"a vector division by zero",
     [] {
         return to_position([](GraphBuilder& b) {
             // Only the y divisor is zero: one bad component is enough to fail the whole division.
             const auto div = b.add_with(math(MathOp::Divide, NumberType::Vector3), "b",
                                         Value::vector3({1, 0, 1}));
             b.wire(position(b), "position", div, "a");
             const auto add = b.add(math(MathOp::Add, NumberType::Vector3));
             b.wire(position(b), "position", add, "a");
             b.wire(div, "result", add, "b");
             return add;
         });
     }},
    {"a node without a program between typed chains",
     [] {
         return to_branch(
             [](GraphBuilder& b) {
                 const auto less = b.add_with(compare(CompareOp::Less, NumberType::Float), "b",
                                              Value::floating(100.0));
                 const auto parts = b.add(Tag::BreakVector3);
                 b.wire(position(b), "position", parts, "vector");
                 b.wire(parts, "x", less, "a");
                 // Not is the node without a program, so `condition` as a whole has none. The
                 // comparison before it and the one after it are of kinds that do have programs in
                 // the other cases.
                 const auto no = b.add(NodeKind::logic_of(LogicOp::Not));
                 b.wire(less, "result", no, "a");
                 const auto again = b.add(compare(CompareOp::Equal, NumberType::Float));
                 b.wire(no, "result", again, "a");
                 // `typed` is false for the sink's input only; nothing is claimed here about the
                 // input of Not.
                 return again;
             },
             false);
     }},
    {"positions read again after each move",
     [] {
         // Branch on x -> move by a plain action -> Branch on y -> move by a
         // chain -> Branch on x -> move by a chain: every read must see the
         // move before it, whichever way the move was made.
         GraphBuilder b;
         const auto start = b.add(Tag::OnStart);
         // Each call builds its own Get Position, Break Vector3 and comparison, so the three
         // Branches share no value node and each has to read the object afresh.
         const auto test = [&](const char* axis, double below) {
             const auto branch = b.add(Tag::Branch);
             const auto less = b.add_with(compare(CompareOp::Less, NumberType::Float), "b",
                                          Value::floating(below));
             const auto parts = b.add(Tag::BreakVector3);
             b.wire(position(b), "position", parts, "vector");
             b.wire(parts, axis, less, "a");
             b.wire(less, "result", branch, "condition");
             return branch;
         };
         const auto first = test("x", 100.0);
         b.wire(start, "then", first, "exec");
         // The first move, from (1, 2, 3) to (7, 8, 9). Its position is typed in, so no chain is
         // involved.
         const auto plain = b.add_with(NodeKind::with_space(Tag::SetPosition, Space::World),
                                       "position", Value::vector3({7, 8, 9}));
         b.wire(first, "true", plain, "exec");
         const auto second = test("y", 100.0);
         b.wire(plain, "then", second, "exec");
         const auto nudge = b.add(NodeKind::with_space(Tag::SetPosition, Space::World));
         // Reads (7, 8, 9) and moves the object to (8, 8, 9).
         const auto plus =
             b.add_with(math(MathOp::Add, NumberType::Vector3), "b", Value::vector3({1, 0, 0}));
         b.wire(position(b), "position", plus, "a");
         b.wire(plus, "result", nudge, "position");
         b.wire(second, "true", nudge, "exec");
         // The limit lies between the old x of 7 and the new x of 8, so a stale read would give
         // true instead.
         const auto third = test("x", 7.5);  // false once the nudge is seen
         b.wire(nudge, "then", third, "exec");
         const auto last = b.add(NodeKind::with_space(Tag::SetPosition, Space::World));
         const auto doubled = b.add_with(math(MathOp::Multiply, NumberType::Vector3), "b",
                                         Value::vector3({2, 2, 2}));
         b.wire(position(b), "position", doubled, "a");
         b.wire(doubled, "result", last, "position");
         // Both outputs lead to the last move, so it runs even when the Branch goes the wrong way;
         // a wrong turn shows up in the traced values.
         b.wire(third, "true", last, "exec");
         b.wire(third, "false", last, "exec");
         // (8, 8, 9) doubled. A stale position of (7, 8, 9) would end at (14, 16, 18).
         return Chain{b.graph, last, "position", true, Vec3{16, 16, 18}};
     }},
    {"a chain deeper than value nodes may nest",
     [] {
         return to_position(
             [](GraphBuilder& b) {
                 auto prev = b.add_with(math(MathOp::Add, NumberType::Vector3), "a",
                                        Value::vector3({1, 1, 1}));
                 // With the first Add, the chain is max_value_depth + 5 nodes long. It holds only
                 // Vector3 Adds, which have programs elsewhere, so it is the depth alone that
                 // leaves the input without one. The failure test expects the loop message
                 // although nothing here loops.
                 for (int i = 0; i < static_cast<int>(max_value_depth) + 4; ++i) {
                     const auto next = b.add_with(math(MathOp::Add, NumberType::Vector3), "b",
                                                  Value::vector3({0, 1, 0}));
                     b.wire(prev, "result", next, "a");
                     prev = next;
                 }
                 return prev;
             },
             "result", false);
     }},
};

// What a run leaves that a reader can see.
struct Outcome {
    Vec3 at;
    std::vector<std::string> lines;
    std::uint32_t error_node = 0;
    std::optional<std::string> error;
    // One entry for each slot of the run form, in slot order, with nullopt where the pin got no
    // value. A value that was never computed therefore differs from a computed zero.
    std::vector<std::pair<PinRef, std::optional<Value>>> values;
    std::uint32_t nodes_run = 0;  // what the frame counted against the budget
};

// Builds a fresh world each time, so nothing left by the typed run can reach the general one.
Outcome run(const Chain& chain, bool typed) {
    DiagramWorld w;
    // Set before the graph is attached and run, so the whole run goes one way.
    w.world.resource_mut<DiagramRuntime>()->typed_chains = typed;
    // Three different coordinates, so an axis mixed up in a chain changes the result.
    const Entity e = w.object("Object", {1, 2, 3});
    w.attach(e, chain.graph);
    w.frame();
    Outcome out{world_position(w.world, e), w.lines(), 0, std::nullopt, {}};
    // Checked in both runs, because comparing them with each other would not notice if both read
    // the same stale position.
    if (chain.expect_at) {
        EXPECT_EQ(out.at, *chain.expect_at);
    }
    const auto rt = w.runtime();
    const auto& inst = rt->instances.at(0);
    out.error_node = inst.last_error_node;
    out.error = inst.last_error;
    out.nodes_run = rt->nodes_run;
    const exec::RunForm& form = *inst.form;
    const auto* in = form.input_of(chain.sink, chain.pin);
    // This must hold in the general run too: typed_chains decides whether a program is used, not
    // whether the form has one. Without the check, a chain that lost its program would take the
    // general path twice and agree with itself.
    EXPECT_TRUE(in && (in->program != nullptr) == chain.typed);
    for (std::uint32_t slot = 0; slot < form.slot_count(); ++slot) {
        const PinRef& pin = form.pin_of(slot);
        out.values.emplace_back(pin, inst.last_values.contains(pin)
                                         ? std::optional(inst.last_values.at(pin))
                                         : std::nullopt);
    }
    return out;
}

TEST(ValueProgram, ChainsRunAsThroughTheGeneralPull) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built once and given to both runs, so a difference between the outcomes comes from the
        // path taken and not from the graph.
        const Chain chain = c.chain();
        const Outcome typed = run(chain, true);
        const Outcome general = run(chain, false);
        EXPECT_EQ(typed.at, general.at);
        EXPECT_EQ(typed.lines, general.lines);
        EXPECT_EQ(typed.error_node, general.error_node);
        EXPECT_EQ(typed.error, general.error);
        // A program has to charge the frame's budget for its nodes just as pulling them one by one
        // does.
        EXPECT_EQ(typed.nodes_run, general.nodes_run);
        // ASSERT and not EXPECT, because the loop below indexes both lists by the same i. A
        // mismatch leaves the test, and the cases after it don't run.
        ASSERT_EQ(typed.values.size(), general.values.size());
        for (std::size_t i = 0; i < typed.values.size(); ++i) {
            const auto& [pin, value] = general.values[i];
            SCOPED_TRACE(fmt::format("node {} pin {}", pin.node, pin.pin));
            EXPECT_EQ(typed.values[i].second, value);
        }
    }
}

// The failures of the table are those of the general path, word for word.
TEST(ValueProgram, FailuresStopAtTheSameNodeWithTheSameMessage) {
    // Names must match the table letter for letter.
    const std::pair<const char*, const char*> failing[] = {
        {"a float division by zero mid-chain", "divided by zero"},
        {"an int quotient that overflows", "divided by zero"},
        {"a vector division by zero", "divided by zero"},
        {"a chain deeper than value nodes may nest", "value nodes feed into each other in a loop"},
    };
    for (const auto& [name, message] : failing) {
        SCOPED_TRACE(name);
        const Case* c = nullptr;
        for (const Case& each : cases)
            if (std::string(each.name) == name) c = &each;
        // Catches a name that is no longer in the table, before c is dereferenced.
        ASSERT_TRUE(c);
        const Chain chain = c->chain();
        // Only the typed run is needed, since the test above already holds the general one to the
        // same error and node. The deep chain has no program, so even this run takes the general
        // path for it.
        const Outcome typed = run(chain, true);
        EXPECT_EQ(typed.error, message);
        // The error is charged to the node that was being run, here Set Position, and not to the
        // value node that failed while feeding it.
        EXPECT_EQ(typed.error_node, chain.sink);
    }
}

}  // namespace
}  // namespace zuv_diagram
