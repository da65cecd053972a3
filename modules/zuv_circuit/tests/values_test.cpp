/*
 * Checks the conversions between parsed TOML, JsonValue and TomlValue, with their number limits
 * and error texts. The helpers toml and json turn short texts into inputs, and compact writes a
 * TomlValue as JSON text for comparing. Two readers take a parsed document value, read_json_value
 * and read_toml_value, and they differ in range and in how they treat date-times. The later tests
 * convert JSON to TOML values and back, to show that kinds and nesting survive.
 */
#include "zuv_circuit/values.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "zuv_toml/parser.hpp"

namespace zuv_circuit {
namespace {

// The value `v` of a one-line TOML document.
zuv_toml::Value toml(std::string_view value) {
    auto doc = zuv_toml::parse("v = " + std::string(value));
    // A function that returns a value can't use ASSERT, so a bad text is recorded as a failure and
    // the test goes on with an empty value.
    if (!doc) ADD_FAILURE() << doc.error().text();
    return doc && doc->find("v") ? *doc->find("v") : zuv_toml::Value();
}

JsonValue json(std::string_view text) {
    auto value = JsonValue::parse(text);
    if (!value) ADD_FAILURE() << value.error().text();
    if (!value) return JsonValue();
    return std::move(*value);
}

// write_json appends to the string it is given, so it starts from an empty one.
std::string compact(const TomlValue& value) {
    std::string out;
    write_json(value, out);
    return out;
}

TEST(CircuitValues, TomlDocumentValuesAsJson) {
    struct Case {
        std::string_view toml;
        std::string_view json;  // empty: fails with `message`
        std::string_view message;
    };
    // Integers may run from -2^63 to 2^64 - 1; one step beyond either end is out of range. The
    // 40-digit number fails earlier, with a message of its own. JSON has no nan or infinity, so
    // they become null, and a date-time becomes an object with one marker key.
    const Case cases[] = {
        {"5", "5", ""},
        {"-5", "-5", ""},
        {"5.0", "5.0", ""},
        {"18446744073709551615", "18446744073709551615", ""},
        {"18446744073709551616", "", "JSON number out of range"},
        {"-9223372036854775809", "", "JSON number out of range"},
        {"1234567890123456789012345678901234567890", "", "integer number overflowed"},
        {"nan", "null", ""},
        {"-inf", "null", ""},
        {"2024-01-02T03:04:05Z", R"({"$__toml_private_datetime":"2024-01-02T03:04:05Z"})", ""},
        {"{ b = 1, a = [true, \"x\"], B = {} }", R"({"B":{},"a":[true,"x"],"b":1})", ""},
    };
    for (const Case& c : cases) {
        auto read = read_json_value(toml(c.toml));
        if (c.json.empty()) {
            ASSERT_FALSE(read) << c.toml;
            EXPECT_EQ(read.error().message, c.message) << c.toml;
        } else {
            ASSERT_TRUE(read) << c.toml << ": " << read.error().text();
            EXPECT_EQ(*read, json(c.json)) << c.toml;
        }
    }
}

TEST(CircuitValues, TomlDocumentValuesAsTomlValues) {
    struct Case {
        std::string_view toml;
        std::string_view json;  // the value written as JSON; empty: fails
        std::string_view message;
    };
    // The upper limit is 2^63 - 1 here, half the range of the JSON reader. The message depends on
    // the size: 2^63 still fits u64, while larger values are named as i128 or u128. A table with
    // the marker key is read as a date-time, so its value must be a string that parses as one.
    const Case cases[] = {
        {"-9223372036854775808", "-9223372036854775808", ""},
        {"0x10", "16", ""},
        {"9223372036854775808", "", "u64 value was too large"},
        {"99999999999999999999", "",
         "invalid type: integer `99999999999999999999` as i128, expected any valid TOML value"},
        {"340282366920938463463374607431768211455", "",
         "invalid type: integer `340282366920938463463374607431768211455` as u128, expected any "
         "valid TOML value"},
        {"inf", "null", ""},
        {"{ \"$__toml_private_datetime\" = \"2024-01-02\" }",
         R"({"$__toml_private_datetime":"2024-01-02"})", ""},
        {"{ \"$__toml_private_datetime\" = 5 }", "",
         "invalid type: integer `5`, expected string containing a datetime"},
        {"{ \"$__toml_private_datetime\" = \"soon\" }", "", "invalid datetime"},
        {"{ a = { b = [9223372036854775808] } }", "", "u64 value was too large"},
        {"{ b = 1.5, a = \"x\\\"\" }", R"({"a":"x\"","b":1.5})", ""},
    };
    for (const Case& c : cases) {
        auto read = read_toml_value(toml(c.toml));
        if (c.json.empty()) {
            ASSERT_FALSE(read) << c.toml;
            EXPECT_EQ(read.error().message, c.message) << c.toml;
        } else {
            ASSERT_TRUE(read) << c.toml << ": " << read.error().text();
            // Compares text, so key order shows: b, a in the document comes out as a, b.
            EXPECT_EQ(compact(*read), c.json) << c.toml;
        }
    }
    // A plain table with the marker key would give the same JSON text, so the kind has to be
    // checked on the value itself.
    auto date = read_toml_value(toml("{ \"$__toml_private_datetime\" = \"2024-01-02\" }"));
    ASSERT_TRUE(date && date->is_datetime());
    EXPECT_EQ(date->datetime_if()->to_string(), "2024-01-02");

    auto nested = read_toml_value(toml("{ a = { b = [9223372036854775808] } }"));
    ASSERT_FALSE(nested);
    // The path runs from the outer key to the inner one, and the array index adds no part.
    EXPECT_EQ(nested.error().key_path, (std::vector<std::string>{"a", "b"}));
}

TEST(CircuitValues, JsonToToml) {
    struct Case {
        std::string_view json;
        std::string_view message;  // empty: converts
    };
    // TOML has no null, so one at any depth fails the whole conversion. 2^64 - 1 is a valid JSON
    // number but too large for TOML's signed 64 bits.
    const Case cases[] = {
        {"null", "unsupported unit type"},
        {"[1, null]", "unsupported unit type"},
        {R"({"a": null})", "unsupported unit type"},
        {"18446744073709551615", "u64 value was too large"},
        {"9223372036854775807", ""},
        {R"({"b":1,"a":2,"B":[3.5, -1, "x", false]})", ""},
    };
    for (const Case& c : cases) {
        auto converted = to_toml_value(json(c.json));
        if (c.message.empty()) {
            ASSERT_TRUE(converted) << c.json;
            // And back: every kind survives.
            EXPECT_EQ(toml_value_to_json(*converted), json(c.json)) << c.json;
        } else {
            ASSERT_FALSE(converted) << c.json;
            EXPECT_EQ(converted.error().text(), c.message) << c.json;
        }
    }
    auto ordered = to_toml_value(json(R"({"b":1,"a":2,"B":3})"));
    ASSERT_TRUE(ordered);
    std::vector<std::string> keys;
    for (const auto& entry : ordered->table_if()->entries()) keys.push_back(entry.key.text);
    // Keys come out in byte order, so the capital B is before a, whatever the order in the JSON
    // text.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b"}));

    // The marker is not a date-time here: it stays a table with that key.
    auto marker = to_toml_value(json(R"({"$__toml_private_datetime":"2024-01-02"})"));
    ASSERT_TRUE(marker);
    // Unlike read_toml_value, which makes a date-time of the same table.
    EXPECT_TRUE(marker->is_table());
}

TEST(CircuitValues, KindsSurviveBothWays) {
    auto integer = read_toml_value(toml("5"));
    auto real = read_toml_value(toml("5.0"));
    ASSERT_TRUE(integer && real);
    EXPECT_EQ(toml_value_to_json(*integer), JsonValue(5));
    EXPECT_EQ(toml_value_to_json(*real), JsonValue(5.0));
    // 5.0 must come back as a float; if JSON dropped the kind, it would return as the integer 5.
    auto back = to_toml_value(toml_value_to_json(*real));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->is_float());
    // An empty table has no member to show its kind, yet it must not turn into another empty value
    // on the way.
    auto empty = to_toml_value(toml_value_to_json(*read_toml_value(toml("{}"))));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->is_table() && empty->table_if()->empty());
}

}  // namespace
}  // namespace zuv_circuit
