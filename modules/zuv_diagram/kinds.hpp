#pragma once
// The node kinds as one table: for each kind, in tag order, what the
// catalogue, the checks and the runtime do with it. A new kind is one row
// here and the functions its row names; nothing else switches on the tag
// to learn what a kind does.
//
// A row's empty entries mean "nothing of that": no evaluation (not a value
// node), no action (not an execution node), no check beyond the generic
// ones of validate.cpp.

#include <cstdint>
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

// An input by its fixed place among the inputs its kind's row declares
// (`KindRow::pins`, in order), so evaluations and actions reach it by index;
// the id is there for checks and messages.
struct InputPin {
    std::uint32_t index = 0;
    std::string_view id = {};
};

// The places kind functions pull from. Actions on a target declare "exec",
// "target", then their own inputs; the kinds' tests hold each to its row.
namespace kind_input {
inline constexpr InputPin a{0, "a"};  // Compare, Math, Logic
inline constexpr InputPin b{1, "b"};
inline constexpr InputPin convert_value{0, "value"};
inline constexpr InputPin x{0, "x"};  // MakeVector3
inline constexpr InputPin y{1, "y"};
inline constexpr InputPin z{2, "z"};
inline constexpr InputPin vector{0, "vector"};  // BreakVector3
inline constexpr InputPin row{0, "row"};        // DatasetRow
inline constexpr InputPin position{2, "position"};
inline constexpr InputPin destination{2, "destination"};  // MoveOverTime
inline constexpr InputPin duration{3, "duration"};
inline constexpr InputPin rotation{2, "rotation"};
inline constexpr InputPin scale{2, "scale"};
inline constexpr InputPin transform{2, "transform"};
inline constexpr InputPin visible{2, "visible"};
inline constexpr InputPin color{2, "color"};
inline constexpr InputPin gravity_scale{2, "value"};
inline constexpr InputPin gravity{1, "gravity"};  // SetSceneGravity
inline constexpr InputPin impulse{2, "impulse"};
inline constexpr InputPin velocity{2, "velocity"};
inline constexpr InputPin variable_value{1, "value"};  // SetVariable
inline constexpr InputPin condition{1, "condition"};   // Branch
inline constexpr InputPin seconds{1, "seconds"};       // Delay
inline constexpr InputPin field_value{2, "value"};     // SetScriptField
inline constexpr InputPin clip{2, "clip"};             // PlaySound
inline constexpr InputPin volume{3, "volume"};
inline constexpr InputPin payload{1, "payload"};    // EmitEvent
inline constexpr InputPin interval{0, "interval"};  // OnTimer
inline constexpr InputPin repeat{1, "repeat"};
}  // namespace kind_input

}  // namespace zuv_diagram
