// Diagram validation.

#include "zuv_diagram/validate.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zuv_base/text.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_diagram/kinds.hpp"

namespace zuv_diagram {

namespace {

using Tag = NodeKind::Tag;
using PinTable = std::unordered_map<std::uint32_t, NodePins>;

bool blank(std::string_view text) {
    return zuv_base::trim(text).empty();
}

// Looks at where a wire ends and not at its source, so a broken wire counts too; check_links
// reports that one.
bool link_into_row(const Graph& graph, std::uint32_t node) {
    return std::any_of(graph.links.begin(), graph.links.end(),
                       [&](const Link& l) { return l.to.node == node && l.to.pin == "row"; });
}

// The kind table holds a function pointer for each kind, and null there means the kind has no
// check of its own. A new kind's check is hooked up in that table, not here.
void check_kind(const Node& node, const Graph& graph, const GameData& data,
                std::vector<Diagnostic>& out) {
    if (const KindRow::Check check = kind_row(node.kind.tag).check) check(node, graph, data, out);
}

// Holds the typed-in values against the pins the node has now. `at` throws on an id the table
// lacks, so `pins` must have been built from the graph this node belongs to.
void check_inputs(const Node& node, const PinTable& pins, std::vector<Diagnostic>& out) {
    const NodePins& own = pins.at(node.id);
    for (const auto& [key, value] : node.inputs) {
        const PinInfo* pin = own.input(key);
        if (!pin) {
            // A typed-in value under a key the node has no input for is
            // never read: most likely a misspelt pin id.
            std::vector<std::string_view> ids;
            for (const PinInfo& input : own.inputs)
                if (!input.is_exec()) ids.push_back(input.id);
            // When no input name is near enough, the message lists the node's value inputs instead
            // of suggesting one.
            const auto meant = zuv_base::closest_name(key, ids);
            out.push_back(Diagnostic::pin_warning(
                node.id, key,
                meant ? fmt::format("This node has no input `{}`; did you mean `{}`?", key, *meant)
                      : fmt::format("This node has no input `{}`; its inputs are `{}`.", key,
                                    fmt::join(ids, "`, `"))));
            continue;
        }
        if (pin->is_exec()) continue;
        if (value.has_type(*pin->value_type)) continue;
        out.push_back(Diagnostic::pin_warning(
            node.id, key,
            fmt::format("Value is {} but {} expects {}; using a default.",
                        value.type().display_name(), key, pin->value_type->display_name())));
    }
}

// Tests a wire in steps: both nodes, the output, the input, then the types. A failed lookup ends
// the tests for that wire, as the later ones need the pin it would have found. A type mismatch
// doesn't end them, so a mismatched wire still takes up its input in `fed`.
void check_links(const Graph& graph, const GameData& data, const PinTable& pins,
                 std::vector<Diagnostic>& out) {
    std::unordered_set<PinRef, PinRefHash> fed;
    for (const auto& link : graph.links) {
        const auto from_node = pins.find(link.from.node);
        const auto to_node = pins.find(link.to.node);
        if (from_node == pins.end() || to_node == pins.end()) {
            out.push_back(Diagnostic::node_error(std::min(link.from.node, link.to.node),
                                                 "A wire points to a node that no longer exists."));
            continue;
        }
        // The pins were worked out from the current game data, so a dataset field deleted after
        // the wire was drawn shows up here as a missing output.
        const PinInfo* from = from_node->second.output(link.from.pin);
        if (!from) {
            const Node* source = graph.find_node(link.from.node);
            const Node* target = graph.find_node(link.to.node);
            const bool dataset = source && source->kind.tag == Tag::DatasetRow;
            out.push_back(Diagnostic::output_error(
                link.from.node, link.from.pin,
                fmt::format("{}; {} is no longer fed.",
                            dataset ? "That field was deleted from the dataset"
                                    : "This output no longer exists",
                            target ? target->kind.title(data) : std::string("?"))));
            continue;
        }
        const PinInfo* to = to_node->second.input(link.to.pin);
        if (!to) {
            out.push_back(
                Diagnostic::pin_error(link.to.node, link.to.pin, "This input no longer exists."));
            continue;
        }
        // Two exec pins carry no value to compare. The mixed case must be told apart before the
        // type comparison, which dereferences the value type of both ends.
        if (from->is_exec() && to->is_exec()) continue;
        if (from->is_exec() != to->is_exec()) {
            out.push_back(Diagnostic::pin_error(link.to.node, link.to.pin,
                                                "Execution and value pins can't be connected."));
        } else if (!(*from->value_type == *to->value_type)) {
            // The types must be equal, with no widening: an Int output wired to a Float input is
            // reported as well.
            out.push_back(Diagnostic::pin_error(
                link.to.node, link.to.pin,
                fmt::format("{} gives {} but {} needs {}. Add a conversion node.", from->label,
                            from->value_type->display_name(), to->label,
                            to->value_type->display_name())));
        }
        // `insert` gives false when the input is already in the set, so of three wires into one
        // value input the second and third are reported and the first isn't. Exec inputs are
        // exempt: several wires may trigger the same node.
        if (!to->is_exec() && !fed.insert(link.to).second) {
            out.push_back(Diagnostic::pin_error(link.to.node, link.to.pin,
                                                "An input can only take one wire."));
        }
    }
}

// Depth-first search from each value node to the nodes that feed it, on a stack of its own so that
// a long chain doesn't deepen the call stack. Meeting a node that is still in progress closes a
// loop. Say 1 is fed by 3, 3 by 2 and 2 by 1: the search from 1 visits 3, then 2, then meets 1
// again, and the error goes to node 1.
void check_loops(const Graph& graph, const GameData& data, std::vector<Diagnostic>& out) {
    std::unordered_set<std::uint32_t> value_nodes;
    for (const auto& n : graph.nodes)
        if (n.kind.pins(data).is_value_node()) value_nodes.insert(n.id);
    // A node points at the nodes that feed it, in link order.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> feeds;
    // A wire with an end that is gone, or that isn't a value node, is left out, so a loop running
    // through other nodes isn't reported.
    for (const auto& l : graph.links) {
        if (value_nodes.contains(l.from.node) && value_nodes.contains(l.to.node))
            feeds[l.to.node].push_back(l.from.node);
    }
    // The set has no order to rely on; sorting the ids makes the same graph report its loop at the
    // same node.
    std::vector<std::uint32_t> order(value_nodes.begin(), value_nodes.end());
    std::sort(order.begin(), order.end());

    enum class Mark : std::uint8_t { None, InProgress, Done };
    // `operator[]` adds an unseen node as None, the enumerator with value zero, so the map needs
    // no filling beforehand.
    std::unordered_map<std::uint32_t, Mark> marks;
    struct Frame {
        std::uint32_t node;
        std::size_t next_edge;
    };
    for (std::uint32_t start : order) {
        if (marks[start] == Mark::Done) continue;
        std::vector<Frame> stack{{start, 0}};
        marks[start] = Mark::InProgress;
        while (!stack.empty()) {
            Frame& top = stack.back();
            const auto it = feeds.find(top.node);
            const std::size_t edges = it == feeds.end() ? 0 : it->second.size();
            // With its feeders used up the node leaves the path as Done, and reaching it again
            // over another wire is sharing, not a loop. This test also guards `it->second` below:
            // a node without feeders has no entry in `feeds` and zero edges.
            if (top.next_edge == edges) {
                marks[top.node] = Mark::Done;
                stack.pop_back();
                continue;
            }
            // The edge is advanced before the push below, which may reallocate the stack and
            // invalidate `top`.
            const std::uint32_t next = it->second[top.next_edge++];
            const Mark m = marks[next];
            if (m == Mark::InProgress) {
                out.push_back(Diagnostic::node_error(
                    next, "These value nodes feed into each other in a loop; break the cycle."));
                // Stops at the first loop, so a second, separate one is reported once this one is
                // broken.
                return;
            }
            if (m == Mark::None) {
                marks[next] = Mark::InProgress;
                stack.push_back({next, 0});
            }
        }
    }
}

// Nodes without an `exec` input are passed over. Here too a wire counts by its end alone, so a
// node whose trigger wire is broken gets the error from check_links and not this warning on top.
void check_triggers(const Graph& graph, const PinTable& pins, std::vector<Diagnostic>& out) {
    for (const auto& n : graph.nodes) {
        if (!pins.at(n.id).input("exec")) continue;
        const bool wired = std::any_of(graph.links.begin(), graph.links.end(), [&](const Link& l) {
            return l.to.node == n.id && l.to.pin == "exec";
        });
        if (!wired) {
            out.push_back(Diagnostic::pin_warning(
                n.id, "exec", "Nothing triggers this node: connect an event's white wire."));
        }
    }
}

}  // namespace

// ---- The kinds' own checks (kinds.cpp names them) -----------------------------

void check_run_script(const Node& node, const Graph&, const GameData&,
                      std::vector<Diagnostic>& out) {
    if (blank(node.kind.text))
        out.push_back(Diagnostic::node_error(node.id, "Name the script function to run."));
}

void check_event_name(const Node& node, const Graph&, const GameData&,
                      std::vector<Diagnostic>& out) {
    if (blank(node.kind.text)) out.push_back(Diagnostic::node_error(node.id, "Name the event."));
}

void check_variable(const Node& node, const Graph& graph, const GameData&,
                    std::vector<Diagnostic>& out) {
    if (!graph.find_variable(node.kind.text)) {
        out.push_back(Diagnostic::node_error(
            node.id, fmt::format("No variable named \"{}\". Add it in the graph's Variables.",
                                 node.kind.text)));
    }
}

void check_constant(const Node& node, const Graph&, const GameData& data,
                    std::vector<Diagnostic>& out) {
    if (!data.find_constant(node.kind.text))
        out.push_back(Diagnostic::node_error(node.id, "This constant was deleted."));
}

void check_dataset_row(const Node& node, const Graph& graph, const GameData& data,
                       std::vector<Diagnostic>& out) {
    const NodeKind& k = node.kind;
    const auto* dataset = data.find_dataset(k.text);
    if (!dataset) {
        out.push_back(Diagnostic::node_error(
            node.id, "This dataset was deleted. Pick another or remove the node."));
        return;
    }
    // A wired row takes the place of the picked one, so with a wire the pick may be empty or name
    // a deleted row without a diagnostic.
    if (link_into_row(graph, node.id)) return;
    if (!k.row) {
        out.push_back(Diagnostic::pin_error(
            node.id, "row",
            fmt::format("Pick a row of {} or connect a Row input.", dataset->name)));
    } else if (std::none_of(dataset->rows.begin(), dataset->rows.end(),
                            [&](const auto& r) { return r.id == *k.row; })) {
        out.push_back(Diagnostic::pin_error(
            node.id, "row",
            fmt::format("The row picked here was deleted from {}.", dataset->name)));
    }
}

std::vector<Diagnostic> validate(const Graph& graph, const GameData& data) {
    const PinTable pins = graph.pins_by_node(data);
    std::vector<Diagnostic> out;
    for (const auto& node : graph.nodes) {
        check_kind(node, graph, data, out);
        check_inputs(node, pins, out);
    }
    check_links(graph, data, pins, out);
    check_loops(graph, data, out);
    check_triggers(graph, pins, out);
    return out;
}

}  // namespace zuv_diagram
