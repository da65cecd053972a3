// Validation of Diagrams against the game data.

#include <gtest/gtest.h>

#include "zuv_diagram/validate.hpp"

namespace zuv_diagram {
namespace {

using Tag = NodeKind::Tag;

}  // namespace

// Googletest finds this by argument-dependent lookup in the namespace of Diagnostic, which doesn't
// look inside an unnamed namespace; that is why the unnamed one is closed above and reopened
// below. A diagnostic without a node prints as -1, one without a pin as "-".
void PrintTo(const Diagnostic& d, std::ostream* os) {
    *os << (d.is_error() ? "error" : "warning") << " node " << (d.node ? int(*d.node) : -1)
        << " pin " << d.pin.value_or("-") << ": " << d.message;
}

namespace {

// The tests count on what is absent here as much as on what is present: there is no row `axe`, no
// field `weight`, and no dataset or constant `gone`.
GameData items_data() {
    GameData data;
    zuv_gamedata::Dataset items{"items", "Items", {}, {}};
    items.fields = {{"price", "Price", ValueKind::Int}};
    items.rows = {{"sword", "Sword", {}}};
    data.datasets.push_back(items);
    data.constants.push_back({"speed", "Speed", Value::floating(2.0)});
    return data;
}

Node node(std::uint32_t id, NodeKind kind) {
    return {id, std::move(kind), {}, {}, {}};
}

TEST(DiagramValidation, ChecksOfKindsAndTypedInValues) {
    const GameData data = items_data();
    Graph g;
    // Ids run from 1 while indices run from 0, so g.nodes[9] below is node 10, the Delay. Node 3
    // is valid and must yield nothing.
    g.nodes = {node(1, Tag::OnStart),
               node(2, NodeKind::run_script("   ", {})),
               node(3, NodeKind::emit_event("MyEvent")),
               node(4, NodeKind::get_variable("hp")),
               node(5, NodeKind::constant("gone")),
               node(6, NodeKind::dataset_row("gone", std::nullopt)),
               node(7, NodeKind::dataset_row("items", std::nullopt)),
               node(8, NodeKind::dataset_row("items", "axe")),
               node(9, NodeKind::dataset_row("items", std::nullopt)),
               node(10, Tag::Delay)};
    // An Int typed into a Float input is only a warning, as is a value for an input the node
    // doesn't have.
    g.nodes[9].inputs.emplace("seconds", Value::integer(3));
    g.nodes[9].inputs.emplace("nope", Value::integer(3));
    // The wires from node 1 give nodes 2, 3 and 10 a trigger, which keeps the "Nothing triggers
    // this node" warning out of the expected list.
    g.links = {{{1, "then"}, {2, "exec"}},
               {{1, "then"}, {3, "exec"}},
               {{11, "x"}, {9, "row"}},
               {{1, "then"}, {10, "exec"}}};
    g.nodes.push_back(node(11, NodeKind(Tag::GetSelf)));
    // Replaces the placeholder source `x` of the third wire with a real output of node 11. The
    // wire is then intact and fails only on its type.
    g.links[2].from = {11, "object"};

    // The comparison is sensitive to order: findings on nodes come first, in the order of the
    // graph, then those on wires. A name of three blanks counts as no name. Node 9 has no row
    // picked, just like node 7, but its row input is wired, so only the wire is reported.
    const std::vector<Diagnostic> expected = {
        Diagnostic::node_error(2, "Name the script function to run."),
        Diagnostic::node_error(4, "No variable named \"hp\". Add it in the graph's Variables."),
        Diagnostic::node_error(5, "This constant was deleted."),
        Diagnostic::node_error(6, "This dataset was deleted. Pick another or remove the node."),
        Diagnostic::pin_error(7, "row", "Pick a row of Items or connect a Row input."),
        Diagnostic::pin_error(8, "row", "The row picked here was deleted from Items."),
        Diagnostic::pin_warning(10, "nope",
                                "This node has no input `nope`; its inputs are `seconds`."),
        Diagnostic::pin_warning(10, "seconds",
                                "Value is Int but seconds expects Float; using a default."),
        // The wire into the row input is an Object fed into a Row.
        Diagnostic::pin_error(9, "row",
                              "Self gives Object but Row needs Row. Add a conversion node."),
    };
    EXPECT_EQ(validate(g, data), expected);
}

TEST(DiagramValidation, Wires) {
    const GameData data = items_data();
    Graph g;
    g.nodes = {node(1, Tag::OnStart), node(2, NodeKind::with_space(Tag::SetPosition, Space::World)),
               node(3, NodeKind::dataset_row("items", "sword")),
               node(4, NodeKind::math_of(MathOp::Add, NumberType::Float))};
    // Node 7 doesn't exist, so the second wire is reported at its surviving end, node 3. The wires
    // into `a` and those from `result` are doubled on purpose.
    g.links = {
        {{1, "then"}, {2, "exec"}},       {{7, "x"}, {3, "row"}},
        {{3, "weight"}, {2, "position"}}, {{1, "then"}, {2, "nope"}},
        {{1, "then"}, {4, "a"}},          {{1, "then"}, {4, "a"}},
        {{4, "result"}, {2, "exec"}},     {{4, "result"}, {2, "exec"}},
    };
    // Findings follow the order of the wires. The second wire into `a` gets two errors, one for
    // its type and one for being a second wire. `exec` of node 2 receives three wires and gets
    // only the type errors, because execution inputs may take several.
    const std::vector<Diagnostic> expected = {
        Diagnostic::node_error(3, "A wire points to a node that no longer exists."),
        Diagnostic::output_error(3, "weight",
                                 "That field was deleted from the dataset; Set Position is no "
                                 "longer fed."),
        Diagnostic::pin_error(2, "nope", "This input no longer exists."),
        Diagnostic::pin_error(4, "a", "Execution and value pins can't be connected."),
        Diagnostic::pin_error(4, "a", "Execution and value pins can't be connected."),
        Diagnostic::pin_error(4, "a", "An input can only take one wire."),
        Diagnostic::pin_error(2, "exec", "Execution and value pins can't be connected."),
        Diagnostic::pin_error(2, "exec", "Execution and value pins can't be connected."),
    };
    EXPECT_EQ(validate(g, data), expected);
}

TEST(DiagramValidation, OneLoopAmongValueNodesAndUntriggeredNodes) {
    const GameData data;
    Graph g;
    // Node 5 stands before node 3 in the list, yet the loop between them is expected once, at node
    // 3.
    g.nodes = {node(5, NodeKind::math_of(MathOp::Add, NumberType::Float)),
               node(3, NodeKind::math_of(MathOp::Add, NumberType::Float)), node(8, Tag::Branch),
               node(9, Tag::Branch), node(2, NodeKind::with_space(Tag::SetPosition, Space::World))};
    // The first two wires close a loop of value nodes, which is an error. The last two close one
    // of execution wires between the Branches, which is allowed and also counts as a trigger for
    // both, so only node 2 is reported as untriggered.
    g.links = {{{3, "result"}, {5, "a"}},
               {{5, "result"}, {3, "a"}},
               {{8, "true"}, {9, "exec"}},
               {{9, "true"}, {8, "exec"}}};
    const std::vector<Diagnostic> expected = {
        Diagnostic::pin_error(
            8, "condition", "Result gives Float but Condition needs Bool. Add a conversion node."),
        Diagnostic::node_error(
            3, "These value nodes feed into each other in a loop; break the cycle."),
        Diagnostic::pin_warning(2, "exec",
                                "Nothing triggers this node: connect an event's white wire."),
    };
    // Adds a way out of the value loop into a Branch, Float into Bool. Its type error is expected
    // ahead of the loop, and the loop must still be reported only once.
    g.links.push_back({{5, "result"}, {8, "condition"}});
    EXPECT_EQ(validate(g, data), expected);
    EXPECT_TRUE(validate(Graph{}, data).empty());
}

}  // namespace
}  // namespace zuv_diagram
