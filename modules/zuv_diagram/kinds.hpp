#pragma once
// The node kinds as one table: for each kind, in tag order, what the
// catalogue, the checks and the runtime do with it. A new kind is one row
// here and the functions its row names; nothing else switches on the tag
// to learn what a kind does.
//
// A row's empty entries mean "nothing of that": no evaluation (not a value
// node), no action (not an execution node), no check beyond the generic
// ones of validate.cpp.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_diagram/node_kind.hpp"

namespace zuv_diagram {

struct Diagnostic;
struct Graph;
struct Node;
struct Variable;

namespace exec {
struct NodeCall;
}

struct KindRow {
    // Input and output pins from the kind alone (variable pins unresolved).
    using Pins = NodePins (*)(const NodeKind& kind, const GameData& data);
    // A title that depends on the kind's settings or the game data.
    using Title = std::string (*)(const NodeKind& kind, const GameData& data);
    // Appends the ready-made kinds the palette offers for this row.
    using Palette = void (*)(std::vector<NodeKind>& out, const GameData& data,
                             std::span<const Variable> variables);
    using Evaluate = std::expected<Value, std::string> (*)(exec::NodeCall& call,
                                                           std::string_view output);
    // The execution outputs to continue from, in order; they outlive the call.
    using Act = std::expected<std::span<const std::string>, std::string> (*)(exec::NodeCall& call);
    using Check = void (*)(const Node& node, const Graph& graph, const GameData& data,
                           std::vector<Diagnostic>& out);

    NodeKind::Tag tag = NodeKind::Tag::OnStart;
    std::string_view title = {};  // when title_of is null
    Title title_of = nullptr;     // null: `title` as it stands
    Pins pins = nullptr;
    Palette palette = nullptr;  // null: offered by another row, or not at all
    Evaluate evaluate = nullptr;
    Act act = nullptr;
    Check check = nullptr;
};

// The row of a kind.
const KindRow& kind_row(NodeKind::Tag tag);

}  // namespace zuv_diagram
