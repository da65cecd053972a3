/*
 * Checks parsing, error texts and lookups of the game tables. Documents go through GameData::load,
 * so the file name added to errors is part of what is tested; load_ok and load_error wrap it for
 * expected success and expected failure. Two larger documents, shop and monsters, feed the
 * structure, lookup and cell tests. The table of error cases compares texts whole, with line and
 * column, so a change in the reader's wording or counting shows up here.
 */
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include <gtest/gtest.h>

#include "game_data.hpp"
#include "zuv_gamedata/tables.hpp"

namespace {

using gamedata_test::game_data_file;
using zuv_gamedata::GameData;
using zuv_gamedata::Value;
using zuv_gamedata::ValueKind;
using zuv_gamedata::ValueType;

GameData load_ok(std::string_view text) {
    auto data = GameData::load(game_data_file(text));
    // The streamed part runs only when the check fails, so error() is not called on a good result.
    EXPECT_TRUE(data) << text << ": " << data.error().text();
    // After a failure the empty tables let the caller go on; their version is 0, which a parsed
    // document never has.
    return data ? std::move(*data) : GameData{};
}

std::string load_error(std::string_view text) {
    auto data = GameData::load(game_data_file(text));
    // A load that succeeds against expectation gives "ok", which then shows up in the comparison.
    return data ? std::string("ok") : data.error().text();
}

// Holds the cases the reader has to bear: unknown members at three levels (comment, hint, unused),
// the largest u64 as next_id, a key repeated inside one row's values, a row and a dataset with
// their optional parts left out, and a second dataset with the id "items".
constexpr std::string_view shop = R"({
  "version": 2,
  "next_id": 18446744073709551615,
  "comment": {"anything": [1, null, {"deep": true}]},
  "datasets": [
    {
      "id": "items",
      "name": "Items",
      "fields": [
        {"id": "price", "name": "Price", "value_type": "Int"},
        {"id": "tint", "name": "Tint", "value_type": {"Color": null}},
        {"id": "next", "name": "Next", "value_type": {"Row": "items"}, "hint": 3}
      ],
      "rows": [
        {"id": "sword", "name": "Sword",
         "values": {"price": {"Int": 10}, "next": {"Row": {"dataset": "items", "row": "axe"}}}},
        {"id": "axe", "name": "Axe", "values": {"price": {"Int": 1}, "price": {"Int": 2}}},
        {"id": "bare", "name": "Bare"}
      ]
    },
    {"id": "empty", "name": "Empty"},
    {"id": "items", "name": "Items again"}
  ],
  "constants": [
    {"id": "gravity", "name": "Gravity", "value": {"Vector3": [0, -9.81, 0]}},
    {"id": "title", "name": "Title", "value": {"Text": "Shop"}, "unused": "x"}
  ]
}
)";

TEST(GameDataLoad, ReadsDatasetsAndConstantsInDocumentOrder) {
    const GameData data = load_ok(shop);
    EXPECT_EQ(data.version, 2u);
    // This is 2^64 - 1, which a reader going through double could not keep exactly.
    EXPECT_EQ(data.next_id, 18446744073709551615ull);
    // The second "items" is kept; a repeated id is no error.
    ASSERT_EQ(data.datasets.size(), 3u);

    const auto& items = data.datasets[0];
    EXPECT_EQ(items.id, "items");
    EXPECT_EQ(items.name, "Items");
    ASSERT_EQ(items.fields.size(), 3u);
    EXPECT_EQ(items.fields[0].value_type, ValueType(ValueKind::Int));
    // The document spells this type as an object with null, {"Color": null}, and it has to equal
    // the plain kind.
    EXPECT_EQ(items.fields[1].value_type, ValueType(ValueKind::Color));
    EXPECT_EQ(items.fields[2].value_type, ValueType::row("items"));
    ASSERT_EQ(items.rows.size(), 3u);
    EXPECT_EQ(items.rows[0].values.at("next"), Value::row("items", "axe"));
    // A repeated key in "values" keeps the later value.
    ASSERT_EQ(items.rows[1].values.size(), 1u);
    EXPECT_EQ(items.rows[1].values.at("price"), Value::integer(2));
    EXPECT_TRUE(items.rows[2].values.empty());

    // A dataset without fields and rows has both empty.
    EXPECT_TRUE(data.datasets[1].fields.empty());
    EXPECT_TRUE(data.datasets[1].rows.empty());

    ASSERT_EQ(data.constants.size(), 2u);
    // Whole numbers are accepted as float components, as in [0, -9.81, 0].
    EXPECT_EQ(data.constants[0].value, Value::vector3({0, -9.81f, 0}));
    EXPECT_EQ(data.constants[1].name, "Title");
}

TEST(GameDataLoad, RowValuesAreOrderedByKeyBytes) {
    const GameData data = load_ok(R"({"datasets": [{"id": "d", "name": "D", "rows": [
        {"id": "r", "name": "R", "values": {"b": {"Int": 1}, "\u00e9": {"Int": 2}, "B": {"Int": 3}, "a": {"Int": 4}}}]}]})");
    std::string keys;
    for (const auto& [key, value] : data.datasets.at(0).rows.at(0).values) keys += key + " ";
    // Byte order puts B (42) before a (61) and b (62), all in hex, and the accented letter last:
    // std::string compares bytes as unsigned, so C3 is the largest.
    EXPECT_EQ(keys, "B a b \xc3\xa9 ");
}

TEST(GameDataLoad, VersionsAndEmptyDocuments) {
    // Absent and zero versions both end as 1; 4294967295 is the largest u32, and one more is
    // refused in the error cases below.
    const std::pair<std::string_view, std::uint32_t> cases[] = {
        {"{}", 1},
        {" \t\r\n{}\n\n", 1},
        {R"({"version": 0})", 1},
        {R"({"version": 7})", 7},
        {R"({"version": 4294967295})", 4294967295u},
        // The array form of a record, members in table order.
        {"[3]", 3},
    };
    for (const auto& [text, version] : cases) {
        const GameData data = load_ok(text);
        EXPECT_EQ(data.version, version) << text;
        EXPECT_TRUE(data.datasets.empty()) << text;
        EXPECT_TRUE(data.constants.empty()) << text;
        EXPECT_EQ(data.next_id, 0u) << text;
    }
}

TEST(GameDataLoad, MissingFileOrFolderGivesEmptyTablesOfVersionOne) {
    const zuv_resource::ProjectResources without = gamedata_test::pack_of({{"main.zscene", "{}"}});
    auto data = GameData::load(without);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->version, 1u);
    EXPECT_TRUE(data->datasets.empty());
    EXPECT_TRUE(data->constants.empty());

    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("zuv_gamedata_folder_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // A folder takes the name of the file; load asks is_file, so it counts as no file.
    std::filesystem::create_directories(root / "game.zdata");
    auto folder = GameData::load(zuv_resource::ProjectResources(root));
    // Removed before the assertion, because a failing ASSERT returns from the test and would leave
    // the folder behind.
    std::filesystem::remove_all(root);
    ASSERT_TRUE(folder) << folder.error().text();
    EXPECT_EQ(folder->version, 1u);
    EXPECT_TRUE(folder->datasets.empty());
}

TEST(GameDataLoad, AReadFailureIsReturnedUnchanged) {
    // The byte FF never occurs in UTF-8, so reading the text fails before parse is reached.
    const auto resources = game_data_file("{\"version\": \xff}");
    auto expected = resources.read_text("game.zdata");
    ASSERT_FALSE(expected);
    auto data = GameData::load(resources);
    ASSERT_FALSE(data);
    // Whole errors are compared, so a "reading game.zdata" context added on this path would fail
    // the test.
    EXPECT_EQ(data.error(), expected.error());
}

struct ErrorCase {
    std::string_view text;
    std::string_view message;
};

TEST(GameDataLoad, DocumentErrorsNameTheFileAndThePlace) {
    // Columns count from 1, and a number out of range is reported at its last digit: in
    // {"version": -1} the number takes columns 13 and 14, so 14 is named. A repeated key is
    // reported at its closing quote, column 24 for the second "version", and the dataset without
    // an id at its closing brace, column 27. Empty text has no character to name and gives column
    // 0.
    const ErrorCase cases[] = {
        {R"({"version": -1})",
         "reading game.zdata: invalid value: integer `-1`, expected u32 at line 1 column 14"},
        {R"({"version": 1.0})",
         "reading game.zdata: invalid type: floating point `1.0`, expected u32 at line 1 column "
         "15"},
        {R"({"version": 4294967296})",
         "reading game.zdata: invalid value: integer `4294967296`, expected u32 at line 1 column "
         "22"},
        {R"({"next_id": -1})",
         "reading game.zdata: invalid value: integer `-1`, expected u64 at line 1 column 14"},
        {R"({"version": 1, "version": 2})",
         "reading game.zdata: duplicate field `version` at line 1 column 24"},
        {"null",
         "reading game.zdata: invalid type: null, expected struct GameData at line 1 column 4"},
        {"", "reading game.zdata: EOF while parsing a value at line 1 column 0"},
        {"{} x", "reading game.zdata: trailing characters at line 1 column 4"},
        {"{}{}", "reading game.zdata: trailing characters at line 1 column 3"},
        {R"({"version": 1,})", "reading game.zdata: trailing comma at line 1 column 15"},
        {R"({"datasets": {}})",
         "reading game.zdata: invalid type: map, expected a sequence at line 1 column 13"},
        {R"({"datasets": [5]})",
         "reading game.zdata: invalid type: integer `5`, expected struct Dataset at line 1 column "
         "15"},
        {R"({"datasets": [{"name": "D"}]})",
         "reading game.zdata: missing field `id` at line 1 column 27"},
        {R"({"datasets": [{"id": "d", "name": "D", "fields": [{"id": "f", "name": "F"}]}]})",
         "reading game.zdata: missing field `value_type` at line 1 column 74"},
        {R"({"datasets": [{"id": "d", "name": "D", "fields": [{"id": "f", "name": "F", "value_type": "Row"}]}]})",
         "reading game.zdata: invalid type: unit variant, expected newtype variant at line 1 "
         "column 94"},
        {R"({"datasets": [{"id": "d", "name": "D", "fields": [7]}]})",
         "reading game.zdata: invalid type: integer `7`, expected struct Field at line 1 column "
         "51"},
        {R"({"datasets": [{"id": "d", "name": "D", "rows": [{"id": "r", "name": "R", "values": []}]}]})",
         "reading game.zdata: invalid type: sequence, expected a map at line 1 column 83"},
        {R"({"datasets": [{"id": "d", "name": "D", "rows": [{"id": "r"}]}]})",
         "reading game.zdata: missing field `name` at line 1 column 59"},
        {R"({"datasets": [{"id": "d", "name": "D", "rows": ["r"]}]})",
         "reading game.zdata: invalid type: string \"r\", expected struct Row at line 1 column 51"},
        {R"({"datasets": [{"id": "d", "name": "D", "rows": [{"id": "r", "name": "R", "values": {"x": {"Int": 2.0}}}]}]})",
         "reading game.zdata: invalid type: floating point `2.0`, expected i64 at line 1 column "
         "100"},
        {R"({"constants": [{"id": "c", "name": "C"}]})",
         "reading game.zdata: missing field `value` at line 1 column 39"},
        {R"({"constants": [{"id": "c", "name": "C", "value": "Bool"}]})",
         "reading game.zdata: invalid type: unit variant, expected newtype variant at line 1 "
         "column 55"},
        {R"({"constants": [{"id": "c", "name": "C", "value": {"Bool": true, "Int": 1}}]})",
         "reading game.zdata: expected value at line 1 column 62"},
        {R"({"constants": [{"id": "c", "name": "C", "value": {"Color": [1, 1, 1]}}]})",
         "reading game.zdata: invalid length 3, expected an array of length 4 at line 1 column 68"},
        {R"({"constants": [{"id": "c", "name": "C", "value": {"Row": {}}}]})",
         "reading game.zdata: missing field `dataset` at line 1 column 59"},
        {R"({"constants": [{"id": 1, "name": "C", "value": {"Int": 1}}]})",
         "reading game.zdata: invalid type: integer `1`, expected a string at line 1 column 23"},
        {"{\n  \"constants\": [\n    {\"id\": \"c\", \"name\": \"C\", \"value\": {\"int\": 1}}\n  "
         "]\n}",
         "reading game.zdata: unknown variant `int`, expected one of `Bool`, `Int`, `Float`, "
         "`Text`, `Color`, "
         "`Vector2`, `Vector3`, `Transform`, `Entity`, `Row` at line 3 column 44"},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.text), c.message) << c.text;
}

TEST(GameDataLoad, NestingIsLimited) {
    // 127 levels below the document are the most the reader takes; the
    // unknown member holding them is skipped.
    const auto nested = [](int depth) {
        // The object itself is one level, so depth 126 makes 127 levels and passes while 127 makes
        // 128 and fails.
        return "{\"x\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    EXPECT_EQ(load_error(nested(126)), "ok");
    const std::string error = load_error(nested(127));
    // rfind with position 0 can match only at the start, so this is a prefix test; the column is
    // left open.
    EXPECT_EQ(error.rfind("reading game.zdata: recursion limit exceeded at line 1 column ", 0), 0u)
        << error;
}

TEST(GameDataLookups, FirstMatchByIdByteForByte) {
    const GameData data = load_ok(shop);
    ASSERT_NE(data.find_dataset("items"), nullptr);
    // Two datasets have the id "items"; the name tells that the first one was found.
    EXPECT_EQ(data.find_dataset("items")->name, "Items");
    // Comparing addresses shows that the lookup points into data and makes no copy.
    EXPECT_EQ(data.find_dataset("empty"), &data.datasets[1]);
    // "Items" is the name, not the id, and differs in case; the next line adds a trailing space.
    EXPECT_EQ(data.find_dataset("Items"), nullptr);
    EXPECT_EQ(data.find_dataset("items "), nullptr);
    EXPECT_EQ(data.find_dataset(""), nullptr);

    ASSERT_NE(data.find_constant("title"), nullptr);
    EXPECT_EQ(data.find_constant("title")->value, Value::text("Shop"));
    EXPECT_EQ(data.find_constant("Title"), nullptr);

    const auto& items = data.datasets[0];
    EXPECT_EQ(items.find_field("tint"), &items.fields[1]);
    EXPECT_EQ(items.find_field("Tint"), nullptr);
    EXPECT_EQ(GameData{}.find_dataset("items"), nullptr);
}

// Built so that a wrong choice among duplicates changes the result: the second "hp" field is Text,
// which the cell {"Int": 5} would not match, and the second "orc" row holds 99. Other cells
// disagree with their field in kind (level) or in the dataset of a Row (drop), and "unknown" has
// no field at all.
constexpr std::string_view monsters = R"({"datasets": [{
  "id": "monsters", "name": "Monsters",
  "fields": [
    {"id": "hp", "name": "Hit points", "value_type": "Int"},
    {"id": "level", "name": "Level", "value_type": "Int"},
    {"id": "tint", "name": "Tint", "value_type": "Color"},
    {"id": "speed", "name": "Speed", "value_type": "Float"},
    {"id": "drop", "name": "Drop", "value_type": {"Row": "items"}},
    {"id": "spawn", "name": "Spawn", "value_type": "Transform"},
    {"id": "hp", "name": "Shadowed", "value_type": "Text"}
  ],
  "rows": [
    {"id": "orc", "name": "Orc", "values": {
      "hp": {"Int": 5},
      "level": {"Float": 2.5},
      "speed": {"Float": 1.5},
      "drop": {"Row": {"dataset": "weapons", "row": "club"}},
      "unknown": {"Bool": true}}},
    {"id": "orc", "name": "Second orc", "values": {"hp": {"Int": 99}}},
    {"id": "imp", "name": "Imp", "values": {"drop": {"Row": {"dataset": "items", "row": "coin"}}}}
  ]}]})";

TEST(GameDataRowValue, CellsTypesAndDefaults) {
    const GameData data = load_ok(monsters);
    // Points into data, which therefore has to stay alive for the whole loop.
    const auto* set = data.find_dataset("monsters");
    ASSERT_NE(set, nullptr);
    struct Case {
        std::string_view row;
        std::string_view field;
        // None stands for a missing field or row; a missing cell is expected as a default value
        // instead.
        std::optional<Value> expected;
    };
    const Case cases[] = {
        // The first row and the first field of an id decide.
        {"orc", "hp", Value::integer(5)},
        {"orc", "speed", Value::floating(1.5)},
        // A Float under an Int field reads as the Int default, not converted.
        {"orc", "level", Value::integer(0)},
        // A missing cell reads as the type's default: opaque white here.
        {"orc", "tint", Value::color({1, 1, 1, 1})},
        {"orc", "spawn", Value::transform({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}})},
        // A Row cell of another dataset: a Row of the field's dataset, no row.
        {"orc", "drop", Value::row("items", std::nullopt)},
        {"imp", "drop", Value::row("items", "coin")},
        {"imp", "hp", Value::integer(0)},
        // No such field (a field's name is not its id), or no such row.
        {"orc", "Hit points", std::nullopt},
        {"orc", "unknown", std::nullopt},
        {"orc", "HP", std::nullopt},
        {"Orc", "hp", std::nullopt},
        {"goblin", "hp", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // An empty optional equals only another empty one, so a default such as Int 0 cannot pass
        // for none.
        EXPECT_EQ(set->row_value(c.row, c.field), c.expected) << c.row << "." << c.field;
    }
}

}  // namespace
