// Reading, writing and editing Diagram documents.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "zuv_diagram/document.hpp"

namespace zuv_diagram {
namespace {

using Tag = NodeKind::Tag;

// Turns both outcomes into one string, `read` for success and the error's text otherwise, so a
// table of expected strings can cover them and a document accepted by mistake shows up as a plain
// mismatch.
std::string read_error(std::string_view text) {
    auto g = Graph::read_json(text);
    if (g) return "read";
    return g.error().text();
}

// A document holding one node whose kind is `kind`.
std::string with_kind(std::string_view kind) {
    // The text before `kind` is 29 characters long, so the kind starts at column 30 and the
    // columns expected below follow from that: `{}` ends at column 31. Changing this prefix shifts
    // each of them.
    return "{\"nodes\": [{\"id\": 1, \"kind\": " + std::string(kind) + "}]}";
}
// A document holding one node with one typed-in input.
std::string with_input(std::string_view value) {
    // Here the value starts at column 67. For `{"Int": 1.5}` the number takes columns 75 to 77,
    // and the expected error names 77, the last character read.
    return "{\"nodes\": [{\"id\": 1, \"kind\": {\"type\": \"OnStart\"}, \"inputs\": {\"a\": " +
           std::string(value) + "}}]}";
}

// The messages are compared whole, wording and position included, so a change to the reader's
// phrasing has to be made here too.
TEST(DiagramDocument, RefusalsCarryTheReadersMessageAndPosition) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Columns count the characters read on the current line, so an empty text fails at column 0
    // and a repeated `nodes` at column 21, where the second key ends. A document may also be an
    // array with its fields in order, which is why five elements are taken and a sixth counts as
    // trailing. The last two positions lie beyond the largest finite `float`, about 3.4e38, though
    // a `double` holds them easily.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"null", "invalid type: null, expected struct Graph at line 1 column 4"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"[1, [], [], [], 0, 5]", "trailing characters at line 1 column 20"},
        {"{\"nodes\": [], \"nodes\": []}", "duplicate field `nodes` at line 1 column 21"},
        {"{\"version\": -1}", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
        {"{\"nodes\": {}}", "invalid type: map, expected a sequence at line 1 column 10"},
        {"{\"nodes\": [{\"kind\": {\"type\": \"OnStart\"}}]}",
         "missing field `id` at line 1 column 40"},
        {"{\"nodes\": [{\"id\": 1}]}", "missing field `kind` at line 1 column 20"},
        {"{\"nodes\": [[7]]}",
         "invalid length 1, expected struct Node with 5 elements at line 1 column 14"},
        {"{\"nodes\": [{\"id\": 4294967296, \"kind\": {\"type\": \"OnStart\"}}]}",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
        {"{\"nodes\": [{\"id\": 3.0, \"kind\": {\"type\": \"OnStart\"}}]}",
         "invalid type: floating point `3.0`, expected u32 at line 1 column 21"},
        // Node kinds.
        {with_kind("\"OnStart\""),
         "invalid type: string \"OnStart\", expected internally tagged enum NodeKind at line 1 "
         "column 38"},
        {with_kind("{}"), "missing field `type` at line 1 column 31"},
        {with_kind("[]"), "missing field `type` at line 1 column 31"},
        {with_kind("{\"type\": \"OnStart\", \"type\": \"OnStart\"}"),
         "duplicate field `type` at line 1 column 55"},
        {with_kind("{\"type\": 3}"),
         "invalid type: integer `3`, expected variant identifier at line 1 column 39"},
        {with_kind("{\"type\": \"GetVariable\", \"Name\": \"hp\"}"),
         "missing field `name` at line 1 column 66"},
        {with_kind("[\"SetPosition\"]"),
         "invalid length 0, expected struct variant NodeKind::SetPosition with 1 element at "
         "line 1 column 44"},
        {with_kind("[\"SetPosition\", \"World\", \"Local\"]"),
         "invalid length 2, expected 1 element in sequence at line 1 column 62"},
        {with_kind("[\"OnStart\", 1]"),
         "invalid length 1, expected 0 elements in sequence at line 1 column 43"},
        {with_kind("[\"OnCustomEvent\", \"door\"]"),
         "invalid length 1, expected struct variant NodeKind::OnCustomEvent with 2 elements at "
         "line 1 column 54"},
        {with_kind("{\"type\": \"Sequence\", \"outputs\": 256}"),
         "invalid value: integer `256`, expected u8 at line 1 column 65"},
        {with_kind("{\"type\": \"Sequence\", \"outputs\": 2.0}"),
         "invalid type: floating point `2.0`, expected u8 at line 1 column 65"},
        {with_kind("{\"type\": \"RunScript\", \"function\": \"Open\"}"),
         "missing field `args` at line 1 column 70"},
        {with_kind("{\"type\": \"RunScript\", \"function\": \"Open\", \"args\": \"Int\"}"),
         "invalid type: string \"Int\", expected a sequence at line 1 column 85"},
        {with_kind("{\"type\": \"Compare\", \"op\": \"Less\", \"number\": \"Int\", \"op\": "
                   "\"Greater\"}"),
         "duplicate field `op` at line 1 column 96"},
        {with_kind("{\"type\": \"Compare\", \"op\": \"equal\", \"number\": \"Int\"}"),
         "unknown variant `equal`, expected one of `Equal`, `NotEqual`, `Less`, `LessOrEqual`, "
         "`Greater`, `GreaterOrEqual` at line 1 column 80"},
        {with_kind("{\"type\": \"Compare\", \"op\": 1, \"number\": \"Int\"}"),
         "invalid type: integer `1`, expected string or map at line 1 column 74"},
        {with_kind("{\"type\": \"Compare\", \"op\": {\"Less\": 1}, \"number\": \"Int\"}"),
         "invalid type: integer `1`, expected unit at line 1 column 84"},
        {with_kind("{\"type\": \"Compare\", \"op\": {\"Less\": null, \"Equal\": null}, "
                   "\"number\": \"Int\"}"),
         "invalid value: map, expected map with a single key at line 1 column 102"},
        {with_kind("{\"type\": \"GetPosition\", \"space\": \"world\"}"),
         "unknown variant `world`, expected `World` or `Local` at line 1 column 70"},
        {with_kind("{\"type\": \"GetScriptField\", \"field\": \"hp\", \"value_type\": \"Row\"}"),
         "invalid type: unit variant, expected newtype variant at line 1 column 91"},
        {with_kind("{\"type\": \"onstart\"}"),
         "unknown variant `onstart`, expected one of `OnStart`, `OnInteract`, `OnTriggerEnter`, "
         "`OnTriggerExit`, `OnTimer`, `OnCustomEvent`, `GetSelf`, `GetPosition`, "
         "`SetPosition`, `MoveOverTime`, `SetRotation`, `SetScale`, `SetTransform`, "
         "`SetVisible`, `SetTint`, `SetGravityScale`, `SetSceneGravity`, `ApplyImpulse`, "
         "`SetVelocity`, `GetVelocity`, `DatasetRow`, `Constant`, `GetVariable`, "
         "`SetVariable`, `Compare`, `Branch`, `Sequence`, `Delay`, `Math`, `Logic`, `Convert`, "
         "`MakeVector3`, `BreakVector3`, `GetScriptField`, `SetScriptField`, `PlaySound`, "
         "`StopSound`, `EmitEvent`, `RunScript` at line 1 column 47"},
        // Typed-in values and targets.
        {with_input("{\"Int\": 1.5}"),
         "invalid type: floating point `1.5`, expected i64 at line 1 column 77"},
        {with_input("{\"Color\": [1, 1, 1]}"),
         "invalid length 3, expected an array of length 4 at line 1 column 85"},
        {with_input("{\"Entity\": -1}"),
         "invalid value: integer `-1`, expected u64 at line 1 column 79"},
        {with_input("{\"Row\": {\"row\": \"sword\"}}"),
         "missing field `dataset` at line 1 column 90"},
        {with_input("{\"Row\": [\"items\"]}"),
         "invalid length 1, expected struct variant Value::Row with 2 elements at line 1 column "
         "83"},
        {"{\"nodes\": [{\"id\": 1, \"kind\": {\"type\": \"OnStart\"}, \"target\": \"Picked\"}]}",
         "invalid type: unit variant, expected newtype variant at line 1 column 68"},
        {"{\"nodes\": [{\"id\": 1, \"kind\": {\"type\": \"OnStart\"}, \"target\": \"Self\"}]}",
         "unknown variant `Self`, expected `SelfObject` or `Picked` at line 1 column 66"},
        // A position that would read as an infinity could never be saved.
        {"{\"nodes\": [{\"id\": 1, \"kind\": {\"type\": \"OnStart\"}, \"pos\": [1e39, 0]}]}",
         "invalid value: floating point `1e+39`, expected a finite f32 at line 1 column 62"},
        {"{\"nodes\": [{\"id\": 1, \"kind\": {\"type\": \"OnStart\"}, \"pos\": [0, -3.5e38]}]}",
         "invalid value: floating point `-3.5e+38`, expected a finite f32 at line 1 column 68"},
    };
    // Uses EXPECT so that one wrong message doesn't hide the others, and prints the document
    // because the loop's line number is the same for each case.
    for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

TEST(DiagramDocument, NestingStopsAtTheReadersLimitAlsoInsideSkippedValues) {
    // The document object is level 1; a skipped member nests 126 more levels.
    const auto nested = [](int levels) {
        // The arrays sit under a key the document doesn't know, so the depth has to be counted
        // while a value is being skipped, not only while one is being read.
        return "{\"comment\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
    };
    // 126 arrays inside the document object make 127 levels, the deepest that reads; one more
    // makes 128 and is refused.
    EXPECT_EQ(read_error(nested(126)), "read");
    // Only the first 24 characters, the length of the phrase itself, are compared, which leaves
    // the position out.
    EXPECT_EQ(read_error(nested(127)).substr(0, 24), "recursion limit exceeded");
}

TEST(DiagramDocument, ReadsWhatTheFormAllows) {
    auto empty = Graph::read_json("{}");
    ASSERT_TRUE(empty);
    // Each field of a document may be left out: the version then becomes 1, the lists are empty
    // and `next_id` is 0.
    EXPECT_EQ(*empty, (Graph{1, {}, {}, {}, 0}));
    EXPECT_EQ(*Graph::read_json("[]"), *empty);
    // In the array form the fields go by place with the version first, and those not given take
    // the same defaults as in `{}`.
    EXPECT_EQ(Graph::read_json("[3]")->version, 3u);
    // The largest u32 still fits, and line breaks after the document don't count as trailing
    // characters.
    EXPECT_EQ(Graph::read_json("{\"version\": 4294967295}\n\n")->version, 4294967295u);

    // Gathers the looser spellings: unknown members at several levels, a node or a kind given as
    // an array, `type` placed after other members, and a name without data written as a map with
    // one key holding null or an empty object.
    auto g = Graph::read_json(R"({
      "comment": {"any": [1, 2, {"x": null}]},
      "nodes": [
        [7, {"type": "OnStart"}],
        {"id": 8, "kind": {"event": "door", "type": "OnCustomEvent"}, "note": 1,
         "inputs": {"b": {"Int": 1}, "b": {"Float": 2}, "e": {"Entity": 4294967301},
                    "r": {"Row": {"dataset": "items"}}},
         "target": {"Picked": "Door/Hinge"}},
        {"id": 9, "kind": ["GetVariable", "hp"], "target": {"SelfObject": null}},
        {"id": 10, "kind": {"type": "Compare", "op": {"Less": {}}, "number": "Int",
                             "note": [1, 2]}}
      ]
    })");
    ASSERT_TRUE(g) << g.error().text();
    ASSERT_EQ(g->nodes.size(), 4u);
    // The node was written as `[7, {...}]`. Id and kind are enough; position, inputs and target
    // fall back to their defaults, while `[7]` alone is refused in the test above.
    EXPECT_EQ(g->nodes[0].id, 7u);
    EXPECT_EQ(g->nodes[0].kind, NodeKind(Tag::OnStart));
    EXPECT_EQ(g->nodes[0].target, NodeTarget::self_object());
    const Node& event = g->nodes[1];
    EXPECT_EQ(event.kind, NodeKind::custom_event("door"));
    // A repeated key among the inputs is allowed and the last one wins, so `b` is the Float 2 and
    // not the Int 1. Repeated fields of the document itself are refused instead.
    EXPECT_EQ(event.inputs.at("b"), Value::floating(2.0));
    // The entity is stored as one 64-bit number: 4294967301 is 1 * 4294967296 + 5, so the low half
    // gives 5 and the high half gives 1.
    EXPECT_EQ(event.inputs.at("e"), Value::entity(zuv_ecs::Entity{5, 1}));
    // A missing `row` reads as no row, whereas a missing `dataset` is an error.
    EXPECT_EQ(event.inputs.at("r"), Value::row("items", std::nullopt));
    EXPECT_EQ(event.target, NodeTarget::picked_path("Door/Hinge"));
    EXPECT_EQ(g->nodes[2].kind, NodeKind::get_variable("hp"));
    // The empty object after `Less` counts as no data, just as null does; a number in that place
    // is refused.
    EXPECT_EQ(g->nodes[3].kind, NodeKind::compare_of(CompareOp::Less, NumberType::Int));
}

TEST(DiagramDocument, WritesTheFixedLayout) {
    // Version 0 isn't the default of 1, so this also shows that the writer keeps the version it is
    // given.
    Graph g{0, {}, {}, {}, 1};
    g.nodes.push_back({1, NodeKind(Tag::OnStart), {80, 320}, {}, {}});
    g.variables.push_back({"score", VariableScope::Object, Value::integer(0)});
    // The layout is fixed down to the byte: two spaces per level, members in declared order, empty
    // lists and maps on one line, whole floats with `.0`, and a line break at the end. Integers
    // such as the variable's 0 get no decimal point.
    EXPECT_EQ(g.write_json(), R"({
  "version": 0,
  "nodes": [
    {
      "id": 1,
      "kind": {
        "type": "OnStart"
      },
      "pos": [
        80.0,
        320.0
      ],
      "inputs": {},
      "target": "SelfObject"
    }
  ],
  "links": [],
  "variables": [
    {
      "name": "score",
      "scope": "Object",
      "default": {
        "Int": 0
      }
    }
  ],
  "next_id": 1
}
)");
}

TEST(DiagramDocument, WritingKeepsInputsInByteOrderAndOptionalFieldsAsNull) {
    Graph g;
    Node n{2, NodeKind::dataset_row("items", std::nullopt), {}, {}, NodeTarget::picked_path("P")};
    // Inserted as b, a, B, so neither insertion order nor an order that ignores case would pass:
    // in byte order the capital comes first.
    n.inputs.emplace("b", Value::boolean(true));
    n.inputs.emplace("a", Value::text("x"));
    n.inputs.emplace("B", Value::integer(-3));
    g.nodes.push_back(n);
    const std::string text = g.write_json();
    const auto at = [&](std::string_view s) { return text.find(s); };
    EXPECT_LT(at("\"B\""), at("\"a\""));
    EXPECT_LT(at("\"a\""), at("\"b\""));
    // An absent row is written as null instead of being dropped, so the member is there whether or
    // not it is set.
    EXPECT_NE(at("\"row\": null"), std::string::npos);
    EXPECT_NE(at("\"Picked\": \"P\""), std::string::npos);
    // The first 17 characters end with the comma after the version. A version read as 7 is written
    // as 7 again, and a missing one is written as the default 1.
    EXPECT_EQ(Graph::read_json("{\"version\": 7}")->write_json().substr(0, 17),
              "{\n  \"version\": 7,");
    EXPECT_EQ(Graph::read_json("{}")->write_json().substr(0, 17), "{\n  \"version\": 1,");
}

TEST(DiagramDocument, EveryKindWrittenReadsBackTheSame) {
    Graph g;
    // These carry settings picked by hand, such as a payload with a dataset, a script's argument
    // list, and 255 as the largest output count a u8 holds.
    std::vector<NodeKind> kinds = {
        NodeKind::custom_event("e", ValueType::row("items")),
        NodeKind::emit_event("e"),
        NodeKind::with_space(Tag::SetPosition, Space::Local),
        NodeKind::dataset_row("d", "r"),
        NodeKind::constant("c"),
        NodeKind::set_variable("v"),
        NodeKind::compare_of(CompareOp::GreaterOrEqual, NumberType::Vector3),
        NodeKind::math_of(MathOp::Divide, NumberType::Float),
        NodeKind::logic_of(LogicOp::Not),
        NodeKind::convert(Conversion::IntToText),
        NodeKind::sequence(255),
        NodeKind::set_script_field("f", ValueKind::Vector3),
        NodeKind::run_script("Open", {ValueKind::Int, ValueType::row("items")}),
    };
    // Adds each kind once more with its default settings. The cast relies on the tags running from
    // 0 to `count` - 1 without gaps.
    for (std::size_t i = 0; i < NodeKind::count; ++i) kinds.push_back(static_cast<Tag>(i));
    // Ids come straight from `next_id`, so they are unique. The position pairs a simple fraction
    // with a very large negative number to show that a `float` survives the trip through text.
    for (auto& k : kinds) g.nodes.push_back({g.next_id++, k, {0.25f, -1e20f}, {}, {}});
    g.nodes.back().inputs.emplace("t", Value::transform({{1, 2, 3}, {0, 90, 0}, {1, 1, 1}}));
    g.links.push_back({{1, "then"}, {2, "exec"}});
    auto back = Graph::read_json(g.write_json());
    ASSERT_TRUE(back) << back.error().text();
    // Compares the whole graph, so the link, the transform input and `next_id` have to survive as
    // well as the kinds.
    EXPECT_EQ(*back, g);
}

TEST(DiagramDocument, SavingRefusesNumbersThatAreNotFinite) {
    Graph g;
    g.nodes.push_back({3, NodeKind(Tag::OnStart), {}, {}, {}});
    // The same graph saves while its numbers are finite, so the refusal below can only come from
    // the infinity added next.
    EXPECT_TRUE(g.save_text());
    // JSON has no way to write an infinity or NaN, so saving has to refuse it; the result names
    // the node and the input that hold it.
    g.nodes[0].inputs.emplace("speed", Value::floating(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(find_non_finite(g), (NonFinite{3, "inputs.speed"}));
    ASSERT_FALSE(g.save_text());
    EXPECT_EQ(g.save_text().error().text(),
              "the Diagram can't be saved: node 3 holds a number that is not finite in "
              "inputs.speed");
    // With the input cleared, the variable is the only place left to find. NaN sits in the middle
    // component, so the search has to look inside the vector, and the node id is empty because a
    // variable belongs to no node.
    g.nodes[0].inputs.clear();
    g.variables.push_back({"hp", VariableScope::Scene, Value::vector3({0, NAN, 0})});
    EXPECT_EQ(find_non_finite(g), (NonFinite{std::nullopt, "variables.hp"}));
}

TEST(DiagramEditing, WireRulesAndRemoval) {
    Graph g;
    // With `true` the wire carries execution and an output keeps a single wire, so connecting
    // `then` to `b` drops the one to `a`.
    const PinRef then{1, "then"}, a{2, "exec"}, b{3, "exec"};
    g.connect(then, a, true);
    g.connect(then, b, true);
    EXPECT_EQ(g.links, (std::vector<Link>{{then, b}}));

    const PinRef x{4, "result"}, y{5, "result"}, in{6, "a"}, in2{6, "b"};
    // With `false` the wire carries a value and the rule turns round: an input keeps a single
    // wire, so `y` replaces `x` at `in`, while one output may feed several inputs, as `y` does.
    g.connect(x, in, false);
    g.connect(y, in, false);
    g.connect(y, in2, false);
    // Making a wire that already exists doesn't double it; the old one goes and the new one lands
    // at the end, which is why it comes last in the expected list.
    g.connect(then, b, true);
    EXPECT_EQ(g.links, (std::vector<Link>{{y, in}, {y, in2}, {then, b}}));
    EXPECT_EQ(g.link_into(in)->from, y);

    // The graph holds no nodes here, only links, so both calls have to cope with an id that has no
    // node. After them the two wires into 6 are gone and the other is untouched.
    g.remove_node(6);
    g.disconnect_node(6);
    EXPECT_EQ(g.links, (std::vector<Link>{{then, b}}));
    g.disconnect_pin(b);
    EXPECT_TRUE(g.links.empty());
    // Without a wire into the pin the result is a null pointer, so callers have to check it before
    // reading `from`.
    EXPECT_EQ(g.link_into(in), nullptr);
}

TEST(DiagramEditing, NodeIdsAreFreshAndNeverWrap) {
    Graph g;
    EXPECT_EQ(g.add_node({}), 1u);
    // `next_id` lags behind the ids in use, as in a file edited by hand. The new id is 10, one
    // past the highest id 9, and not 5, and `next_id` moves up to the id just given out.
    g.nodes = {{3, {}, {}, {}, {}}, {9, {}, {}, {}, {}}};
    g.next_id = 4;
    EXPECT_EQ(g.add_node({}), 10u);
    EXPECT_EQ(g.next_id, 10u);

    // The highest u32 is taken, so one past it would wrap round to 0. The lowest free id is used
    // instead: 1 and 2 are taken, which gives 3 and then 4, and `next_id` stays at 7.
    g.nodes = {{1, {}, {}, {}, {}}, {2, {}, {}, {}, {}}, {4294967295u, {}, {}, {}, {}}};
    g.next_id = 7;
    EXPECT_EQ(g.add_node({}), 3u);
    EXPECT_EQ(g.add_node({}), 4u);
    EXPECT_EQ(g.next_id, 7u);
}

TEST(DiagramEditing, ObjectVariablesAreSeededFromTheLastDeclaration) {
    Graph g;
    g.variables = {{"score", VariableScope::Object, Value::integer(0)},
                   {"lives", VariableScope::Scene, Value::integer(3)},
                   {"hp", VariableScope::Object, Value::integer(1)},
                   {"hp", VariableScope::Object, Value::integer(2)}};
    // The table already holds values. A declared Object variable overwrites its entry, so `score`
    // goes from 7 to 0, while `keep`, which the graph doesn't declare, is left alone.
    std::unordered_map<std::string, Value> table{{"score", Value::integer(7)},
                                                 {"keep", Value::boolean(true)}};
    g.seed_object_variables(table);
    EXPECT_EQ(table.at("score"), Value::integer(0));
    // `hp` is declared twice and the later declaration wins.
    EXPECT_EQ(table.at("hp"), Value::integer(2));
    EXPECT_EQ(table.at("keep"), Value::boolean(true));
    // A Scene variable has no place in an object's table, so it must not be added.
    EXPECT_FALSE(table.contains("lives"));
}

}  // namespace
}  // namespace zuv_diagram
