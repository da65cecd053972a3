/*
 * Checks how script values turn into save JSON and back, mostly from tables of cases. On the way
 * out a value passes through value_to_json and is compared as exact text, with a refusal turned
 * into an "error: ..." string so that both outcomes fit one comparison. On the way in, JSON text
 * is parsed, passed through json_to_value and checked by kind and text. The last test joins both
 * directions and pins down what a round trip changes.
 */
#include "zuv_script/save_value.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuv_script::save {
namespace {

using zuv_x::Kind;
using zuv_x::XValue;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

XValue list(std::vector<XValue> items) {
    return XValue::from_list(std::move(items));
}
// Hands the pairs on in the given order with repeats left in, so a test can feed the converter
// unsorted or doubled keys.
XValue object(std::vector<std::pair<std::string, XValue>> entries) {
    std::vector<std::pair<zuv_x::SharedText, XValue>> made;
    for (auto& [k, v] : entries) made.emplace_back(zuv_x::SharedText::from(k), std::move(v));
    return XValue::from_object(std::move(made));
}

std::string json_text(const XValue& v) {
    auto converted = value_to_json(v);
    if (!converted) return "error: " + converted.error();
    return converted->to_text();
}

TEST(SaveValueToJson, WritesEachKindInItsJsonForm) {
    struct Case {
        const char* what;
        XValue value;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"null", XValue(), "null"},
        {"bool", XValue::boolean(true), "true"},
        {"integer keeps no point", XValue::integer(3), "3"},
        {"negative integer", XValue::integer(-42), "-42"},
        {"integral float keeps its point", XValue::number(3.0), "3.0"},
        {"fraction", XValue::number(0.25), "0.25"},
        {"tiny float", XValue::number(1e-7), "1e-7"},
        {"string escapes", XValue::string("a\"b\\\n\x01\xc3\xa9"),
         "\"a\\\"b\\\\\\n\\u0001\xc3\xa9\""},
        {"vector", XValue::vector(1, 2.5, -3),
         "{\n  \"$vector\": [\n    1.0,\n    2.5,\n    -3.0\n  ]\n}"},
        {"vector with NaN and infinity", XValue::vector(NaN, 0, Inf),
         "{\n  \"$vector\": [\n    null,\n    0.0,\n    null\n  ]\n}"},
        {"empty list", list({}), "[]"},
        {"empty object", object({}), "{}"},
        {"object keys in byte order, later repeat wins",
         object({{"b", XValue::integer(1)}, {"a", XValue::integer(2)}, {"b", XValue::integer(3)}}),
         "{\n  \"a\": 2,\n  \"b\": 3\n}"},
        {"nested list", list({XValue::integer(1), list({XValue::string("x")})}),
         "[\n  1,\n  [\n    \"x\"\n  ]\n]"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_text(c.value), c.json) << c.what;
}

TEST(SaveValueToJson, RefusesWhatCannotBeReadBack) {
    struct Case {
        const char* what;
        XValue value;
        std::string error;
    };
    // One unsavable item refuses the whole value, however deep it sits, and the error text is the
    // same as for the item alone.
    const std::vector<Case> cases = {
        {"NaN", XValue::number(NaN), "can't save NaN or infinity"},
        {"infinity", XValue::number(-Inf), "can't save NaN or infinity"},
        {"NaN deep in an object",
         object({{"a", list({XValue::integer(1), object({{"b", XValue::number(NaN)}})})}}),
         "can't save NaN or infinity"},
        {"function", XValue::builtin(0),
         "a FUNCTION can't be saved; save numbers, text, vectors, lists or objects"},
        {"module", XValue::module("Math"),
         "a MODULE can't be saved; save numbers, text, vectors, lists or objects"},
        {"function inside a list", list({XValue::integer(1), XValue::builtin(2)}),
         "a FUNCTION can't be saved; save numbers, text, vectors, lists or objects"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_text(c.value), "error: " + c.error) << c.what;
}

// A file nested 128 levels deep does not load, so such values are refused
// before they can make the whole save file unreadable.
TEST(SaveValueToJson, RefusesNestingTheFileCouldNotHold) {
    // Wraps inner in the given number of lists: nested(2, 1) is [[1]]. The number at the centre
    // adds no level of its own.
    auto nested = [](int levels, XValue inner) {
        XValue v = std::move(inner);
        for (int i = 0; i < levels; ++i) v = list({std::move(v)});
        return v;
    };
    const std::string too_deep = "error: can't save values nested more than 126 levels deep";
    // At the allowed depth it is enough that the nesting error is absent, which spares spelling
    // out the long JSON. The two lines mark the exact edge: 126 lists pass and 127 do not.
    EXPECT_NE(json_text(nested(126, XValue::integer(1))), too_deep);
    EXPECT_EQ(json_text(nested(127, XValue::integer(1))), too_deep);
    // A vector is an object holding an array: two levels.
    EXPECT_NE(json_text(nested(124, XValue::vector(1, 2, 3))), too_deep);
    // The 125 lists and the vector's two levels make 127, one too many; the 124 above make 126 and
    // still pass.
    EXPECT_EQ(json_text(nested(125, XValue::vector(1, 2, 3))), too_deep);
}

TEST(SaveValueToJson, ListHoldingItselfIsRefusedNotRecursedForever) {
    XValue outer = list({XValue::integer(1)});
    // The copy pushed here shares its list with outer, so the list becomes its own second item.
    // The converter descends through it until the depth limit stops it, which is why the expected
    // error is the one about nesting.
    outer.as_list()->items.push_back(outer);
    EXPECT_EQ(json_text(outer), "error: can't save values nested more than 126 levels deep");
    outer.as_list()->items.clear();  // break the cycle so the list is freed
}

// Text that does not parse marks the test as failed but still yields a null value, so the
// remaining rows of a table run.
XValue from_json(const std::string& text) {
    auto parsed = zuv_json::Value::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? json_to_value(*parsed) : XValue();
}

TEST(SaveJsonToValue, ReadsEachJsonForm) {
    struct Case {
        const char* json;
        Kind kind;
        std::string text;  // XValue::to_text of the result
    };
    // Both ends of the signed 64-bit range stay Integer, while 18446744073709551615 is beyond it
    // and becomes a Float. 1e2 is a Float too, although it is whole. An object becomes a Vector
    // when $vector is its sole key and holds three items; items that are not numbers read as 0, so
    // [1, "a", null] gives (1, 0, 0). Two items, a plain 7 or a second key leave it an ordinary
    // Object.
    const std::vector<Case> cases = {
        {"null", Kind::Null, "NULL"},
        {"false", Kind::Bool, "FALSE"},
        {"3", Kind::Integer, "3"},
        {"3.0", Kind::Float, "3.0"},
        {"9223372036854775807", Kind::Integer, "9223372036854775807"},
        {"-9223372036854775808", Kind::Integer, "-9223372036854775808"},
        {"18446744073709551615", Kind::Float, XValue::number(18446744073709551615.0).to_text()},
        {"1e2", Kind::Float, "100.0"},
        {"\"hi\"", Kind::String, "hi"},
        {"[1, \"a\"]", Kind::Index,
         XValue::from_list({XValue::integer(1), XValue::string("a")}).to_text()},
        {"{\"$vector\": [1, \"a\", null]}", Kind::Vector, XValue::vector(1, 0, 0).to_text()},
        {"{\"$vector\": [1.5, -2, 3]}", Kind::Vector, XValue::vector(1.5, -2, 3).to_text()},
        {"{\"$vector\": [1, 2]}", Kind::Object, ""},
        {"{\"$vector\": 7}", Kind::Object, ""},
        {"{\"$vector\": [1, 2, 3], \"b\": 1}", Kind::Object, ""},
    };
    for (const Case& c : cases) {
        XValue v = from_json(c.json);
        EXPECT_EQ(v.kind(), c.kind) << c.json;
        // Rows without an expected text are checked by kind alone.
        if (!c.text.empty()) {
            EXPECT_EQ(v.to_text(), c.text) << c.json;
        }
    }
}

TEST(SaveJsonToValue, ObjectsComeBackInKeyOrderAndVectorsSurviveARoundTrip) {
    XValue built = object({{"b", XValue::integer(1)}, {"a", XValue::vector(NaN, 2, 3)}});
    auto json = value_to_json(built);
    ASSERT_TRUE(json);
    XValue back = json_to_value(*json);
    ASSERT_EQ(back.kind(), Kind::Object);
    const auto& entries = back.as_object()->entries;
    ASSERT_EQ(entries.size(), 2u);
    // The entry built second comes first after the round trip, because the JSON holds its keys in
    // byte order.
    EXPECT_EQ(entries[0].key.view(), "a");
    EXPECT_EQ(entries[1].key.view(), "b");
    ASSERT_EQ(entries[0].value.kind(), Kind::Vector);
    // The NaN went out as null, and null reads back as 0, so this part of the vector is changed by
    // saving.
    EXPECT_EQ(entries[0].value.as_vector().x, 0.0);
    EXPECT_EQ(entries[0].value.as_vector().y, 2.0);

    // A script-built object shaped like the marker reads back as a VECTOR.
    auto marker = value_to_json(
        object({{"$vector", list({XValue::integer(4), XValue::number(5.5), XValue::integer(6)})}}));
    ASSERT_TRUE(marker);
    XValue v = json_to_value(*marker);
    ASSERT_EQ(v.kind(), Kind::Vector);
    // The integer 6 has become a float part of the vector, so neither the object nor the kinds of
    // its numbers survive.
    EXPECT_EQ(v.as_vector().z, 6.0);
}

}  // namespace
}  // namespace zuv_script::save
