#pragma once
// NodeKind: what a Diagram node does, with the few settings chosen when the
// node is placed (an event name, a variable name, an operator, a value
// type, a number of outputs). Everything else about a node comes from its
// kind: its pins and title (catalogue.hpp), its checks (validate.hpp) and
// what the runtime does with it, each named by the kind's row of the kind
// table (kinds.hpp).
//
// In memory a kind is its tag plus the union of all fields; only the fields
// of the tag's row below mean anything, the rest stay at their defaults
// (which is what makes `==` compare kinds by their meaningful fields).
//
//   tag                 fields (JSON keys, in order)
//   OnCustomEvent       "event" text, "payload" optional ValueType
//   GetPosition, SetPosition, SetRotation, SetTransform
//                       "space" Space
//   DatasetRow          "dataset" text, "row" optional text
//   Constant            "constant" text
//   GetVariable, SetVariable
//                       "name" text
//   Compare             "op" CompareOp, "number" NumberType
//   Sequence            "outputs" u8
//   Math                "op" MathOp, "number" NumberType
//   Logic               "op" LogicOp
//   Convert             "conversion" Conversion
//   GetScriptField, SetScriptField
//                       "field" text, "value_type" ValueType
//   EmitEvent           "event" text, "payload" optional ValueType
//   RunScript           "function" text, "args" list of ValueType
//   the other 21        none
//
// JSON form: an object whose "type" member names the tag, then the fields
// under their keys, absent optional ones as null. The reader takes "type"
// anywhere, skips keys the kind does not have, lets "payload" and "row" be
// missing, and also accepts an array of the name followed by every field in
// order. Its errors are the JSON reader's standard messages.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_diagram/enums.hpp"
#include "zuv_gamedata/tables.hpp"
#include "zuv_gamedata/value.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json

namespace zuv_script {
struct ScriptFieldInfo;
}

namespace zuv_diagram {

using zuv_gamedata::GameData;
using zuv_gamedata::Value;
using zuv_gamedata::ValueKind;
using zuv_gamedata::ValueType;

struct NodePins;
struct Variable;

struct NodeKind {
    // The 39 kinds; the number is the kind's index.
    enum class Tag : std::uint8_t {
        OnStart,
        OnInteract,
        OnTriggerEnter,
        OnTriggerExit,
        OnTimer,
        OnCustomEvent,
        GetSelf,
        GetPosition,
        SetPosition,
        MoveOverTime,
        SetRotation,
        SetScale,
        SetTransform,
        SetVisible,
        SetTint,
        SetGravityScale,
        SetSceneGravity,
        ApplyImpulse,
        SetVelocity,
        GetVelocity,
        DatasetRow,
        Constant,
        GetVariable,
        SetVariable,
        Compare,
        Branch,
        Sequence,
        Delay,
        Math,
        Logic,
        Convert,
        MakeVector3,
        BreakVector3,
        GetScriptField,
        SetScriptField,
        PlaySound,
        StopSound,
        EmitEvent,
        RunScript,
    };
    static constexpr std::size_t count = 39;

    Tag tag = Tag::OnStart;
    // "event", "dataset", "constant", "name", "field" or "function".
    std::string text;
    std::optional<ValueType> payload;  // OnCustomEvent, EmitEvent
    std::optional<std::string> row;    // DatasetRow
    Space space = Space::World;
    CompareOp compare = CompareOp::Equal;
    MathOp math = MathOp::Add;
    LogicOp logic = LogicOp::And;
    NumberType number = NumberType::Int;
    Conversion conversion = Conversion::IntToFloat;
    std::uint8_t outputs = 0;     // Sequence
    ValueType value_type;         // GetScriptField, SetScriptField
    std::vector<ValueType> args;  // RunScript

    NodeKind() = default;
    NodeKind(Tag t) : tag(t) {}

    // ---- Building kinds -----------------------------------------------------
    static NodeKind custom_event(std::string event, std::optional<ValueType> payload = {});
    static NodeKind emit_event(std::string event, std::optional<ValueType> payload = {});
    static NodeKind with_space(Tag tag, Space space);
    static NodeKind dataset_row(std::string dataset, std::optional<std::string> row);
    static NodeKind constant(std::string id);
    static NodeKind get_variable(std::string name);
    static NodeKind set_variable(std::string name);
    static NodeKind compare_of(CompareOp op, NumberType number);
    static NodeKind math_of(MathOp op, NumberType number);
    static NodeKind logic_of(LogicOp op);
    static NodeKind convert(Conversion conversion);
    static NodeKind sequence(std::uint8_t outputs);
    static NodeKind get_script_field(std::string field, ValueType type);
    static NodeKind set_script_field(std::string field, ValueType type);
    static NodeKind run_script(std::string function, std::vector<ValueType> args);

    std::size_t index() const { return static_cast<std::size_t>(tag); }
    // The kind's name as documents spell it ("OnStart").
    std::string_view name() const;
    // The JSON keys of a kind's settings beside "type", in order (the
    // table above, read off the reader's own records).
    static std::vector<std::string_view> setting_keys(Tag tag);

    // ---- JSON -----------------------------------------------------------------
    static zuv_base::Result<NodeKind> read_json(zuv_json::Reader& in);
    void write_json(zuv_json::Writer& out) const;

    // ---- Catalogue (catalogue.cpp) ------------------------------------------------
    // The title shown on the node's card and in messages.
    std::string title(const GameData& data) const;
    // Input and output pins from the kind alone (variable pins unresolved).
    NodePins pins(const GameData& data) const;
    // Appends one Constant kind per constant of the tables, in order.
    static void append_constant_kinds(std::vector<NodeKind>& kinds,
                                      std::span<const zuv_gamedata::Constant> constants);
    // The ready-made kinds offered for adding a node to `graph`.
    static std::vector<NodeKind> templates(const GameData& data,
                                           std::span<const Variable> variables);
    // Get / Set templates for the declared fields of one script.
    static std::vector<NodeKind> script_field_templates(
        std::span<const zuv_script::ScriptFieldInfo> fields);

    bool operator==(const NodeKind&) const = default;
};

// The Markdown reference of every kind: its name in files, its settings,
// and its pins with their types and defaults as a file writes them, from
// the catalogue (for the settings' default values). docs/diagrams.md shows
// it; a test compares the two.
std::string node_kind_reference();

// What one setting of a kind may hold, as docs/diagrams.md lists it: the
// names an enumeration reads (from its own name table), or a description
// of a text, number or value type; and whether a kind written without it
// is refused.
struct SettingReference {
    NodeKind::Tag tag = NodeKind::Tag::OnStart;
    std::string_view key;
    bool required = true;
    std::span<const std::string_view> choices;  // empty: `allowed` describes the values
    std::string_view allowed;
};

// One entry per setting of every kind, in tag order and then in the order
// of NodeKind::setting_keys. A setting the reader has but this list does
// not describe is a broken invariant (it throws), so a new setting cannot
// go undocumented.
std::vector<SettingReference> node_setting_references();
// The Markdown table of node_setting_references(), as the page shows it.
std::string node_setting_reference();

// The 39 names in index order.
extern const std::array<std::string_view, NodeKind::count> node_kind_names;

}  // namespace zuv_diagram
