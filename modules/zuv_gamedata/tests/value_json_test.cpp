/*
 * Checks the JSON readers and writers of Value and ValueType through zuv_json::from_text and
 * to_text. Tables pair a JSON text with the value it must read as, or with the exact error text
 * including its position, and a loop prints the offending JSON when a case fails. Round-trip tests
 * send values through to_text and back, while WrittenForm pins the output text itself, since a
 * round trip alone would accept a changed layout. The last test reads a ValueType from an already
 * parsed tree, where wording and positions differ. The tests share only the case structs and
 * error_of; no state passes between them.
 */
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "game_data.hpp"

#include "zuv_gamedata/value.hpp"
#include "zuv_json/json.hpp"

namespace {

using zuv_gamedata::Value;
using zuv_gamedata::ValueKind;
using zuv_gamedata::ValueType;

// Turns a read into one comparable string: the error text, or "ok" when the read succeeds. An
// input that is accepted by mistake therefore shows up as a plain mismatch against the expected
// message, and error() is not touched on a successful result.
template <typename T>
std::string error_of(std::string_view text) {
    auto r = zuv_json::from_text<T>(text);
    return r ? std::string("ok") : r.error().text();
}

// The view points at a string literal, which lives for the whole program, so a case can keep it
// without owning a copy.
struct ReadCase {
    std::string_view json;
    Value expected;
};

TEST(ValueJson, ReadsEveryKind) {
    // The rows cover both ends of the i64 range, a whole number read as a float, and components
    // such as 0.1 that must come out equal to the 32-bit 0.1f. Entity numbers pack the generation
    // above the index: 12884901895 is 3 × 4294967296 + 7, so it reads as index 7, generation 3. A
    // missing "row", a null "row" and a null second array element must all give the same absent
    // row.
    const ReadCase cases[] = {
        {R"({"Bool": true})", Value::boolean(true)},
        {R"({"Int": -3})", Value::integer(-3)},
        {R"({"Int": 9223372036854775807})",
         Value::integer(std::numeric_limits<std::int64_t>::max())},
        {R"({"Int": -9223372036854775808})",
         Value::integer(std::numeric_limits<std::int64_t>::min())},
        {R"({"Float": 0.5})", Value::floating(0.5)},
        {R"({"Float": 2})", Value::floating(2.0)},
        {R"({"Text": "Hello \u00e9"})", Value::text("Hello \xc3\xa9")},
        {R"({"Color": [1, 0.5, 0, 1]})", Value::color({1, 0.5f, 0, 1})},
        {R"({"Vector2": [0.1, 2]})", Value::vector2({0.1f, 2})},
        {R"({"Vector3": [0, 1.5, 0]})", Value::vector3({0, 1.5f, 0})},
        {R"({"Transform": {"position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]}})",
         Value::transform({{0, 0, 0}, {0, 90, 0}, {1, 1, 1}})},
        // The order of the members does not matter; unknown ones are skipped.
        {R"({"Transform": {"scale": [2, 2, 2], "note": {"x": [1]}, "rotation": [0, 0, 0], "position": [1, 2, 3]}})",
         Value::transform({{1, 2, 3}, {0, 0, 0}, {2, 2, 2}})},
        {R"({"Transform": [[1, 2, 3], [4, 5, 6], [7, 8, 9]]})",
         Value::transform({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})},
        {R"({"Entity": null})", Value::entity(std::nullopt)},
        {R"({"Entity": 12884901895})", Value::entity(zuv_ecs::Entity{7, 3})},
        {R"({"Entity": 18446744073709551615})",
         Value::entity(zuv_ecs::Entity{0xffffffffu, 0xffffffffu})},
        {R"({"Row": {"dataset": "items", "row": "sword"}})", Value::row("items", "sword")},
        {R"({"Row": {"dataset": "items", "row": null}})", Value::row("items", std::nullopt)},
        {R"({"Row": {"dataset": "items"}})", Value::row("items", std::nullopt)},
        {R"({"Row": ["items", null]})", Value::row("items", std::nullopt)},
        {R"({"Row": ["items", "axe"]})", Value::row("items", "axe")},
    };
    for (const auto& c : cases) {
        auto v = zuv_json::from_text<Value>(c.json);
        // The assertion must come before the dereference below, because a failed read has no value
        // to look at. It also ends the test at the first unreadable case, while a wrong value only
        // marks a failure and lets the loop go on. The error text is built only when the assertion
        // fails.
        ASSERT_TRUE(v) << c.json << ": " << v.error().text();
        EXPECT_EQ(*v, c.expected) << c.json;
    }
}

// Serves the Value and the ValueType refusal tests alike. The message is the complete error text,
// so a change in wording, line or column fails the case.
struct ErrorCase {
    std::string_view json;
    std::string_view message;
};

TEST(ValueJson, RefusesMalformedValuesWithTheirPlace) {
    // Columns count from 1 and mostly name the last character consumed. In {"Int": 2.0} the number
    // fills columns 9 to 11, so the error is at 11. An array that is too short is reported at its
    // closing bracket, one that is too long at the first extra element: the 3 in {"Vector2": [1,
    // 2, 3]} stands at column 20. A missing field is noticed at the closing brace, a duplicate one
    // at the end of its second name, before its value is read.
    const ErrorCase cases[] = {
        {R"({"Int": 2.0})", "invalid type: floating point `2.0`, expected i64 at line 1 column 11"},
        {R"({"Int": 9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 27"},
        {R"({"Bool": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 10"},
        {R"({"Text": 1})", "invalid type: integer `1`, expected a string at line 1 column 10"},
        {R"({"Float": "1"})", "invalid type: string \"1\", expected f64 at line 1 column 13"},
        {R"({"Color": [1, 1, 1]})",
         "invalid length 3, expected an array of length 4 at line 1 column 19"},
        {R"({"Vector3": [1, 2]})",
         "invalid length 2, expected an array of length 3 at line 1 column 18"},
        {R"({"Vector2": [1]})",
         "invalid length 1, expected an array of length 2 at line 1 column 15"},
        {R"({"Vector2": [1, 2, 3]})", "trailing characters at line 1 column 20"},
        {R"({"Vector3": 1})",
         "invalid type: integer `1`, expected an array of length 3 at line 1 column 13"},
        {R"({"Entity": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 13"},
        {R"({"Entity": 1.5})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 14"},
        // The object closes after its one member.
        {R"({"Bool": true, "Int": 1})", "expected value at line 1 column 13"},
        {R"({"Bool": true)", "EOF while parsing an object at line 1 column 13"},
        // A bare name where a payload is needed.
        {R"("Bool")", "invalid type: unit variant, expected newtype variant at line 1 column 6"},
        {R"("Entity")", "invalid type: unit variant, expected newtype variant at line 1 column 8"},
        {R"("Row")", "invalid type: unit variant, expected struct variant at line 1 column 5"},
        {R"({"bool": true})",
         "unknown variant `bool`, expected one of `Bool`, `Int`, `Float`, `Text`, `Color`, "
         "`Vector2`, "
         "`Vector3`, `Transform`, `Entity`, `Row` at line 1 column 7"},
        {R"("Object")",
         "unknown variant `Object`, expected one of `Bool`, `Int`, `Float`, `Text`, `Color`, "
         "`Vector2`, "
         "`Vector3`, `Transform`, `Entity`, `Row` at line 1 column 8"},
        {R"({})", "expected value at line 1 column 2"},
        {R"(5)", "expected value at line 1 column 1"},
        {R"([])", "expected value at line 1 column 1"},
        {R"({1: true})",
         "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
        {R"({"Row": {"row": "a"}})", "missing field `dataset` at line 1 column 20"},
        {R"({"Row": {"dataset": "a", "dataset": "b"}})",
         "duplicate field `dataset` at line 1 column 34"},
        {R"({"Row": 5})",
         "invalid type: integer `5`, expected struct variant Value::Row at line 1 column 9"},
        {R"({"Row": ["items"]})",
         "invalid length 1, expected struct variant Value::Row with 2 elements at line 1 column "
         "17"},
        {R"({"Row": {"dataset": "a", "row": 3}})",
         "invalid type: integer `3`, expected a string at line 1 column 33"},
        {R"({"Transform": {"position": [0, 0, 0]}})",
         "missing field `rotation` at line 1 column 37"},
        {R"({"Transform": [[0, 0, 0]]})",
         "invalid length 1, expected struct TransformValue with 3 elements at line 1 column 25"},
        {R"({"Transform": "x"})",
         "invalid type: string \"x\", expected struct TransformValue at line 1 column 17"},
        {R"({"Transform": {"position": [0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1]}})",
         "invalid length 2, expected an array of length 3 at line 1 column 33"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<Value>(c.json), c.message) << c.json;
}

// Writing every kind and reading the text back gives the same value.
TEST(ValueJson, EveryKindRoundTrips) {
    // Picked for what could get lost on the way: both i64 limits, 1e300, which fits a double but
    // not a 32-bit float, fractions that need enough digits to read back equal, and a text whose
    // quote, backslash, tab and control character must be escaped. The last row has an empty row
    // id, which must stay distinct from the absent row just above it.
    const Value values[] = {
        Value::boolean(true),
        Value::boolean(false),
        Value::integer(std::numeric_limits<std::int64_t>::min()),
        Value::integer(std::numeric_limits<std::int64_t>::max()),
        Value::floating(0.1),
        Value::floating(1e300),
        Value::floating(-80.0),
        Value::text("quote \" backslash \\ tab \t nul \x01 \xc3\xa9"),
        Value::color({0.1f, 0.2f, 0.3f, 0.4f}),
        Value::vector2({1e-7f, -3.5f}),
        Value::vector3({0.3f, 1e20f, -0.0f}),
        Value::transform({{1.5f, 2, 3}, {0, 90, 0.25f}, {1, 1, 1}}),
        Value::entity(zuv_ecs::Entity{123, 456}),
        Value::entity(std::nullopt),
        Value::row("items", "sword"),
        Value::row("items", std::nullopt),
        Value::row("", ""),
    };
    for (const auto& v : values) {
        // Kept in a variable so that both checks below can print the text that was written, which
        // tells a writer fault from a reader fault.
        const std::string text = zuv_json::to_text(v);
        auto back = zuv_json::from_text<Value>(text);
        ASSERT_TRUE(back) << text << ": " << back.error().text();
        EXPECT_EQ(*back, v) << text;
    }
}

// Pins the exact layout: two spaces per level, one array element per line and no newline at the
// end. Whole floats keep a decimal part, so 2 is written as 2.0. Changing any of this changes the
// documents that are saved, even though they would still read back equal.
TEST(ValueJson, WrittenForm) {
    EXPECT_EQ(zuv_json::to_text(Value::floating(2)), "{\n  \"Float\": 2.0\n}");
    EXPECT_EQ(zuv_json::to_text(Value::entity(std::nullopt)), "{\n  \"Entity\": null\n}");
    EXPECT_EQ(zuv_json::to_text(Value::entity(zuv_ecs::Entity{7, 3})),
              "{\n  \"Entity\": 12884901895\n}");
    // An absent row is written, as null.
    EXPECT_EQ(zuv_json::to_text(Value::row("items", std::nullopt)),
              "{\n  \"Row\": {\n    \"dataset\": \"items\",\n    \"row\": null\n  }\n}");
    EXPECT_EQ(zuv_json::to_text(Value::vector2({0, 2})),
              "{\n  \"Vector2\": [\n    0.0,\n    2.0\n  ]\n}");
    // A type without a payload is written as a bare string, although the reader also accepts
    // {"Entity": null}. Only Row needs the object form, because it has a dataset id to carry.
    EXPECT_EQ(zuv_json::to_text(ValueType(ValueKind::Entity)), "\"Entity\"");
    EXPECT_EQ(zuv_json::to_text(ValueType::row("items")), "{\n  \"Row\": \"items\"\n}");
}

TEST(ValueTypeJson, ReadsNamesAndOneMemberObjects) {
    // Plain kinds turn into a ValueType through its implicit constructor, while Row goes through
    // ValueType::row to carry its dataset. An empty dataset id is accepted as a real id; it is not
    // treated as missing.
    const std::pair<std::string_view, ValueType> cases[] = {
        {R"("Vector3")", ValueKind::Vector3},
        {R"({"Vector3": null})", ValueKind::Vector3},
        {R"("Entity")", ValueKind::Entity},
        {R"("Bool")", ValueKind::Bool},
        {R"({"Row": "enemies"})", ValueType::row("enemies")},
        {R"({"Row": ""})", ValueType::row("")},
    };
    for (const auto& [json, type] : cases) {
        auto t = zuv_json::from_text<ValueType>(json);
        ASSERT_TRUE(t) << json << ": " << t.error().text();
        EXPECT_EQ(*t, type) << json;
    }
}

TEST(ValueTypeJson, RefusesWithTheReadersMessages) {
    // Names are matched by case, so "vector3" is unknown. A scalar of the wrong type is reported
    // at its last character, but a map is refused before its brace is consumed: in {"Vector3": {}}
    // the brace stands at column 13 and the error names column 12. A second member is refused
    // right after the first payload, at the final letter of null.
    const ErrorCase cases[] = {
        {R"("Row")", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
        {R"("Object")",
         "unknown variant `Object`, expected one of `Bool`, `Int`, `Float`, `Text`, `Color`, "
         "`Vector2`, "
         "`Vector3`, `Transform`, `Entity`, `Row` at line 1 column 8"},
        {R"({"vector3": null})",
         "unknown variant `vector3`, expected one of `Bool`, `Int`, `Float`, `Text`, `Color`, "
         "`Vector2`, "
         "`Vector3`, `Transform`, `Entity`, `Row` at line 1 column 10"},
        {R"({"Vector3": 1})", "invalid type: integer `1`, expected unit at line 1 column 13"},
        {R"({"Vector3": {}})", "invalid type: map, expected unit at line 1 column 12"},
        {R"({"Row": null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"Int": null, "Float": null})", "expected value at line 1 column 12"},
        {R"(3)", "expected value at line 1 column 1"},
        {R"({})", "expected value at line 1 column 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<ValueType>(c.json), c.message) << c.json;
}

TEST(ValueTypeJson, EveryTypeRoundTrips) {
    // With ten names, i runs from 0 to 8 and stops before Row, the last kind, which needs a
    // dataset and is checked separately below. This relies on Row staying last and on the names
    // keeping the order of the enum numbers.
    for (std::size_t i = 0; i + 1 < zuv_gamedata::value_kind_names.size(); ++i) {
        const ValueType type(static_cast<ValueKind>(i));
        auto back = zuv_json::from_text<ValueType>(zuv_json::to_text(type));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, type);
    }
    auto row = zuv_json::from_text<ValueType>(zuv_json::to_text(ValueType::row("loot")));
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, ValueType::row("loot"));
}

// Buffered content (a Diagram node kind held in a tree while its tag is
// found) has its own wording, and a payload-free type also takes {}.
TEST(ValueTypeJson, BufferedContentUsesTheBufferedWording) {
    // Gives one string for either outcome: the error text, or the type written back as JSON. A
    // single table can then hold accepted and refused inputs side by side. Text that does not
    // parse at all returns its own marker, so a typo in a case is not mistaken for a reader error.
    const auto read_tree = [](std::string_view json) -> std::string {
        auto tree = zuv_json::Value::parse(json);
        if (!tree) return "bad test json";
        zuv_json::TreeReader in(*tree, zuv_json::Position{2, 4});
        ValueType t;
        auto r = zuv_json::read(in, t);
        if (!r) return r.error().text();
        return zuv_json::to_text(t);
    };
    // Unlike the text reader, buffered content accepts {} as the payload of a plain kind, but only
    // when it is empty: {"Int": {"a": 1}} is still refused. Objects with no key or with two keys
    // get the same message, since exactly one key is required.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"("Int")", "\"Int\""},
        {R"({"Int": null})", "\"Int\""},
        {R"({"Int": {}})", "\"Int\""},
        {R"({"Row": "items"})", "{\n  \"Row\": \"items\"\n}"},
        {R"(5)", "invalid type: integer `5`, expected string or map at line 2 column 4"},
        {R"([])", "invalid type: sequence, expected string or map at line 2 column 4"},
        {R"({"Int": null, "Float": null})",
         "invalid value: map, expected map with a single key at line 2 column 4"},
        {R"({})", "invalid value: map, expected map with a single key at line 2 column 4"},
        {R"({"Int": 3})", "invalid type: integer `3`, expected unit at line 2 column 4"},
        {R"({"Int": {"a": 1}})", "invalid type: map, expected unit at line 2 column 4"},
        {R"("Row")", "invalid type: unit variant, expected newtype variant at line 2 column 4"},
        {R"({"Row": 1})", "invalid type: integer `1`, expected a string at line 2 column 4"},
        {R"({"Equal": null})",
         "unknown variant `Equal`, expected one of `Bool`, `Int`, `Float`, `Text`, `Color`, "
         "`Vector2`, "
         "`Vector3`, `Transform`, `Entity`, `Row` at line 2 column 4"},
    };
    for (const auto& [json, outcome] : cases) EXPECT_EQ(read_tree(json), outcome) << json;
}

}  // namespace
