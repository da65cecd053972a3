// Titles, pins and templates of node kinds.

#include <gtest/gtest.h>

#include "zuv_diagram/document.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_diagram {
namespace {

using Tag = NodeKind::Tag;

// The fixture has one dataset with two typed fields and a single row, and one constant whose red
// differs from the white default of a color pin. The tests use the id "gone" for what it lacks.
GameData items_data() {
    GameData data;
    zuv_gamedata::Dataset items{"items", "Items", {}, {}};
    items.fields = {{"price", "Price", ValueKind::Int}, {"label", "Label", ValueKind::Text}};
    items.rows = {{"sword", "Sword", {}}};
    data.datasets.push_back(items);
    data.constants.push_back({"tint", "Tint", Value::color({1, 0, 0, 1})});
    return data;
}

// Keeps the order of the pins, so comparing against a list checks their order as well as their
// names.
std::vector<std::string> ids(const std::vector<PinInfo>& pins) {
    std::vector<std::string> out;
    for (const auto& p : pins) out.push_back(p.id);
    return out;
}

// A title depends on the kind's own fields and, for datasets and constants, on a lookup by id in
// the game data. An id that isn't found gives a fixed "Missing" text instead of the id.
TEST(NodeCatalogue, Titles) {
    const GameData data = items_data();
    struct Case {
        NodeKind kind;
        std::string title;
    };
    const Case cases[] = {
        {Tag::OnStart, "On Start"},
        {NodeKind::custom_event(""), "On Event: "},
        {NodeKind::custom_event("MyEvent"), "On Event: MyEvent"},
        {NodeKind::compare_of(CompareOp::LessOrEqual, NumberType::Int), "Compare \u2264"},
        {NodeKind::compare_of(CompareOp::NotEqual, NumberType::Int), "Compare \u2260"},
        {NodeKind::math_of(MathOp::Subtract, NumberType::Float), "Math \u2212"},
        {NodeKind::math_of(MathOp::Divide, NumberType::Float), "Math \u00f7"},
        {NodeKind::logic_of(LogicOp::Or), "Or"},
        {NodeKind::convert(Conversion::FloatToText), "Float \u2192 Text"},
        {NodeKind::get_variable("hp"), "Get hp"},
        {NodeKind::get_script_field("hp", ValueKind::Int), "Get hp"},
        {NodeKind::dataset_row("items", std::nullopt), "Items"},
        {NodeKind::dataset_row("gone", std::nullopt), "Missing dataset"},
        {NodeKind::constant("tint"), "Tint"},
        {NodeKind::constant("gone"), "Missing constant"},
        {NodeKind::run_script("Open", {}), "Run Script: Open"},
        {Tag::SetGravityScale, "Set Gravity Scale"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.kind.title(data), c.title) << c.kind.name();
    // Titles are UTF-8, so size() counts bytes: "Compare " takes 8 and the sign U+2264 takes 3,
    // which makes 11.
    EXPECT_EQ(NodeKind::compare_of(CompareOp::LessOrEqual, NumberType::Int).title(data).size(),
              11u);
}

TEST(NodeCatalogue, PinsFollowTheKindsFields) {
    const GameData data = items_data();
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(NodeKind(Tag::OnStart).pins(data).outputs), (Ids{"then"}));
    EXPECT_TRUE(NodeKind(Tag::OnStart).pins(data).inputs.empty());
    // A sequence has at least two outputs, so counts of 0 and 1 give the same pins as 2.
    for (std::uint8_t n : {0, 1, 2}) {
        EXPECT_EQ(ids(NodeKind::sequence(n).pins(data).outputs), (Ids{"then0", "then1"}));
        EXPECT_EQ(NodeKind::sequence(n).pins(data).outputs[1].label, "Then 1");
    }
    // Outputs count from 0, so the largest count a std::uint8_t holds ends at "then254".
    EXPECT_EQ(NodeKind::sequence(255).pins(data).outputs.back().id, "then254");
    EXPECT_EQ(ids(NodeKind::logic_of(LogicOp::Not).pins(data).inputs), (Ids{"a"}));
    EXPECT_EQ(ids(NodeKind::logic_of(LogicOp::And).pins(data).inputs), (Ids{"a", "b"}));

    // A comparison yields a Bool whatever it compares, while the result of Math below has the type
    // of its numbers. The second operand starts as a zero vector.
    const NodePins cmp = NodeKind::compare_of(CompareOp::Less, NumberType::Vector3).pins(data);
    EXPECT_EQ(cmp.inputs[1], PinInfo::with_default("b", "B", Value::vector3({})));
    EXPECT_EQ(cmp.outputs[0].value_type, ValueType(ValueKind::Bool));
    EXPECT_EQ(NodeKind::math_of(MathOp::Add, NumberType::Int).pins(data).outputs[0].value_type,
              ValueType(ValueKind::Int));

    // A payload type adds a third output; without one the listener has just "then" and "sender".
    const NodePins event = NodeKind::custom_event("e", ValueKind::Text).pins(data);
    EXPECT_EQ(ids(event.outputs), (Ids{"then", "sender", "payload"}));
    EXPECT_EQ(event.outputs[2].default_value, Value::text(""));
    EXPECT_EQ(ids(NodeKind::custom_event("e").pins(data).outputs), (Ids{"then", "sender"}));
    // A row payload starts with its dataset set but no row chosen. Index 1 is the payload, after
    // the exec pin.
    const NodePins emit = NodeKind::emit_event("e", ValueType::row("d")).pins(data);
    EXPECT_EQ(emit.inputs[1].default_value, Value::row("d", std::nullopt));

    // The outputs follow the dataset's fields in order, even though no row is chosen.
    const NodePins row = NodeKind::dataset_row("items", std::nullopt).pins(data);
    EXPECT_EQ(row.outputs,
              (std::vector<PinInfo>{PinInfo::value("price", "Price", ValueKind::Int),
                                    PinInfo::value("label", "Label", ValueKind::Text)}));
    // When the dataset is gone the row input stays, but the outputs can't be known and are left
    // out.
    EXPECT_EQ(ids(NodeKind::dataset_row("gone", std::nullopt).pins(data).inputs), (Ids{"row"}));
    EXPECT_TRUE(NodeKind::dataset_row("gone", std::nullopt).pins(data).outputs.empty());
    // The pin's default comes from the constant's type and not from its value: tint is red, yet
    // the default is white.
    EXPECT_EQ(NodeKind::constant("tint").pins(data).outputs[0].default_value,
              Value::color({1, 1, 1, 1}));
    // A constant that isn't found still has an output, typed Float.
    EXPECT_EQ(NodeKind::constant("gone").pins(data).outputs[0].value_type,
              ValueType(ValueKind::Float));

    // The argument pins follow the fixed ones and are numbered from 0, one for each listed type.
    const NodePins run = NodeKind::run_script("F", {ValueKind::Int, ValueKind::Text}).pins(data);
    EXPECT_EQ(ids(run.inputs), (Ids{"exec", "target", "arg0", "arg1"}));
    EXPECT_EQ(ids(run.outputs), (Ids{"then", "failed", "result", "error"}));
    // The target has no default value, which differs from a default that is an empty entity.
    EXPECT_EQ(run.inputs[1].default_value, std::nullopt);
    EXPECT_EQ(NodeKind(Tag::SetSceneGravity).pins(data).inputs[1].default_value,
              Value::vector3({0, -9.81f, 0}));
}

TEST(NodeCatalogue, VariablePinsTakeTheFirstDeclarationsType) {
    const GameData data;
    Graph g;
    g.variables = {{"hp", VariableScope::Object, Value::integer(5)},
                   {"hp", VariableScope::Scene, Value::text("x")}};
    // Only the graph knows the declarations, so the lookup goes through node_pins. Of the two
    // named "hp" the Int one comes first and wins, although the scopes differ.
    const NodePins get = g.node_pins(NodeKind::get_variable("hp"), data);
    EXPECT_EQ(get.outputs[0], PinInfo::value("value", "Value", ValueKind::Int));
    // Asked directly, the kind has no declarations to look at: it falls back to Float and offers
    // no default.
    const NodePins unresolved = NodeKind::get_variable("hp").pins(data);
    EXPECT_EQ(unresolved.outputs[0].value_type, ValueType(ValueKind::Float));
    EXPECT_EQ(unresolved.outputs[0].default_value, std::nullopt);
    // Here the graph was searched and has no such variable, so the pin is a Float with 0.0 as its
    // default.
    EXPECT_EQ(g.node_pins(NodeKind::set_variable("gone"), data).inputs[1].default_value,
              Value::floating(0.0));
}

TEST(NodeCatalogue, Templates) {
    const GameData none;
    // With no game data and no variables just the fixed templates remain, which sets the base
    // count used below.
    EXPECT_EQ(NodeKind::templates(none, {}).size(), 35u);
    GameData data = items_data();
    data.datasets.push_back({"empty", "Empty", {}, {}});
    const std::vector<Variable> vars = {{"a", VariableScope::Object, Value{}},
                                        {"b", VariableScope::Scene, Value{}}};
    const auto t = NodeKind::templates(data, vars);
    // Two datasets, one constant, and a get and a set for each of the two variables add 7 to the
    // 35. The indexes below rely on this size.
    ASSERT_EQ(t.size(), 35u + 2 + 1 + 4);
    // The templates that depend on data sit at 20 to 26, between the fixed ones, which go on at
    // 27. A dataset's template starts on its row "sword", or on no row when it is empty.
    EXPECT_EQ(t[20], NodeKind::dataset_row("items", "sword"));
    EXPECT_EQ(t[21], NodeKind::dataset_row("empty", std::nullopt));
    EXPECT_EQ(t[22], NodeKind::constant("tint"));
    EXPECT_EQ(t[23], NodeKind::get_variable("a"));
    EXPECT_EQ(t[26], NodeKind::set_variable("b"));
    EXPECT_EQ(t[27], NodeKind::compare_of(CompareOp::Greater, NumberType::Float));

    // "speed" gives a get and a set, while "aim", whose last number is 1 and not 2, gives a get
    // alone. "other" gives neither, because type names match by exact case and "Float" is not
    // "FLOAT".
    std::vector<zuv_script::ScriptFieldInfo> fields(3);
    fields[0] = {"speed", "FLOAT", "", std::nullopt, 2};
    fields[1] = {"aim", "VECTOR", "", std::nullopt, 1};
    fields[2] = {"other", "Float", "", std::nullopt, 2};
    EXPECT_EQ(NodeKind::script_field_templates(fields),
              (std::vector<NodeKind>{NodeKind::get_script_field("speed", ValueKind::Float),
                                     NodeKind::set_script_field("speed", ValueKind::Float),
                                     NodeKind::get_script_field("aim", ValueKind::Vector3)}));
}

}  // namespace
}  // namespace zuv_diagram
