/*
 * Checks how the script, interface and diagram records are read from JSON and written back.
 * Reading is driven by tables that pair an input text with either the expected record or the exact
 * error message. Writing is compared as whole text, so key order, indentation and number spelling
 * are all part of the contract. A round trip ties both directions together.
 */
#include "zuv_gamesys/script.hpp"

#include <gtest/gtest.h>

#include "record_cases.hpp"
#include "zuv_gamesys/bridge.hpp"

namespace {

using zuv_gamesys::FieldValue;
using zuv_gamesys::InterfaceAttachment;
using zuv_gamesys::Script;
using zuv_gamesys::bridge::Diagram;
using zuv_gamesys_test::check_record_cases;

Script with_values(std::string path, std::map<std::string, FieldValue> values) {
    return Script{std::move(path), std::move(values)};
}

TEST(ScriptRecord, Reading) {
    // One message serves several cases below: a two-element array, an array holding a string, null
    // and an object all fit none of the value kinds.
    const std::string no_match = "data did not match any variant of untagged enum FieldValue";
    // Missing fields keep their defaults, and an array fills the fields in order, path first. A
    // number's spelling picks its kind: 2 is an integer, 2.0 and 1e2 are floating point.
    // 9223372036854775808 is one above the 64-bit maximum and so becomes floating point, while
    // -9223372036854775808 still fits as the minimum.
    check_record_cases<Script>({
        {"{}", Script{}},
        {"[]", Script{}},
        {R"({"path": "door.x"})", with_values("door.x", {})},
        {R"({"values": {"speed": 2, "gain": 2.0, "open": true, "target": [1, 2, 3], "label": "hi"}})",
         with_values("", {{"speed", {std::int64_t{2}}},
                          {"gain", {2.0}},
                          {"open", {true}},
                          {"target", {FieldValue::Vector{1.0, 2.0, 3.0}}},
                          {"label", {std::string("hi")}}})},
        {R"({"values": {"big": 9223372036854775808, "low": -9223372036854775808, "e": 1e2, "z": -0}})",
         with_values("", {{"big", {9223372036854775808.0}},
                          {"low", {std::numeric_limits<std::int64_t>::min()}},
                          {"e", {100.0}},
                          {"z", {-0.0}}})},
        // Inside "values" a repeated key is no error: the later value wins.
        {R"({"values": {"a": 1, "a": 2}})", with_values("", {{"a", {std::int64_t{2}}}})},
        {R"(["p.x", {"v": [0.5, -1, 2e3]}])",
         with_values("p.x", {{"v", {FieldValue::Vector{0.5, -1, 2000}}}})},
        {R"({"values": {"a": [1, 2]}})", no_match},
        {R"({"values": {"a": [1, 2, "3"]}})", no_match},
        {R"({"values": {"a": null}})", no_match},
        {R"({"values": {"a": {}}})", no_match},
        {R"({"values": []})", "invalid type: sequence, expected a map"},
        {R"({"path": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"path": "a", "path": "b"})", "duplicate field `path`"},
        {R"(["a", {}, 3])", "trailing characters"},
        {R"("door.x")", "invalid type: string \"door.x\", expected the `script` component"},
    });
}

// The input gives values before path and the keys unsorted, so the output order has to come from
// the writer. An integral floating-point value keeps its ".0", because a bare 2 would read back as
// an integer.
TEST(ScriptRecord, WritingSortsValuesAndSpellsNumbersByKind) {
    auto script = zuv_json::from_text<Script>(
        R"({"values": {"speed": 2, "gain": 2.0, "open": true, "target": [1, 2, 3], "label": "a\tb",
                       "tiny": 0.000001, "huge": 1e16, "neg": -0.0}, "path": "s.x"})");
    ASSERT_TRUE(script) << script.error().text();
    EXPECT_EQ(zuv_json::to_text(*script), R"({
  "path": "s.x",
  "values": {
    "gain": 2.0,
    "huge": 1e+16,
    "label": "a\tb",
    "neg": -0.0,
    "open": true,
    "speed": 2,
    "target": [
      1.0,
      2.0,
      3.0
    ],
    "tiny": 1e-6
  }
})");
    // An empty values map is left out, whereas an empty path is still written, as the next case
    // shows.
    EXPECT_EQ(zuv_json::to_text(Script{"only.x", {}}), "{\n  \"path\": \"only.x\"\n}");
    // Keys order as unsigned bytes: a non-ASCII name after every ASCII one,
    // a shorter key before a longer one it begins.
    auto order = zuv_json::from_text<Script>(R"({"values": {"\u00e9": 1, "zz": 2, "z": 3}})");
    ASSERT_TRUE(order);
    // In UTF-8 the accented letter starts with byte 195, above "z" at 122. Compared as signed
    // chars it would be negative and sort first.
    EXPECT_EQ(zuv_json::to_text(*order),
              "{\n  \"path\": \"\",\n  \"values\": {\n    \"z\": 3,\n    \"zz\": 2,\n    "
              "\"\u00e9\": 1\n  }\n}");
    zuv_gamesys_test::expect_round_trip(*script);
}

TEST(AttachmentRecords, ReadingAndWriting) {
    // An unknown key such as "size" is skipped, but a surplus array element is an error.
    check_record_cases<InterfaceAttachment>({
        {"{}", InterfaceAttachment{}},
        {R"(["hud.xui"])", InterfaceAttachment{"hud.xui"}},
        {R"({"asset": "hud.xui", "size": 3})", InterfaceAttachment{"hud.xui"}},
        {R"(["a", "b"])", "trailing characters"},
        {R"({"asset": null})", "invalid type: null, expected a string"},
        {"true", "invalid type: boolean `true`, expected the `interface` component"},
    });
    check_record_cases<Diagram>({
        {"{}", Diagram{}},
        {R"(["logic.zdiagram"])", Diagram{"logic.zdiagram"}},
        {R"({"graph": "a", "graph": "b"})", "duplicate field `graph`"},
        {"1.5", "invalid type: floating point `1.5`, expected the `diagram` component"},
    });
    // Defaults still write their field as an empty string.
    EXPECT_EQ(zuv_json::to_text(InterfaceAttachment{}), "{\n  \"asset\": \"\"\n}");
    EXPECT_EQ(zuv_json::to_text(Diagram{}), "{\n  \"graph\": \"\"\n}");
}

}  // namespace
