/*
 * Pins down how scene text becomes a SceneFile and how it is written back. Tests wrap entity
 * records with entity_doc, read them with parse_ok and write them with text_of; rewrite_entity
 * joins both directions, and without_transform shortens the result for comparison. Those helpers
 * record a failure but still return a value, so tests that expect an error call parse or to_text
 * directly. Expected texts are compared exactly, so a change in indentation, key order, number
 * form, message wording or reported column fails here.
 */
#include "zuv_gamesys/scene_file.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_json/json.hpp"

namespace {

using zuv_gamesys::EntityData;
using zuv_gamesys::SceneFile;

const char* const kMinimal = R"({
  "version": 1,
  "entities": [
    {
      "id": 0,
      "name": "Camera",
      "transform": {
        "translation": [
          0.0,
          2.0,
          5.0
        ],
        "rotation": [
          0.0,
          0.0,
          0.0,
          1.0
        ],
        "scale": [
          1.0,
          1.0,
          1.0
        ]
      }
    }
  ]
})";

// A failed parse marks the test as failed but does not stop it: the caller goes on with a default
// document. Callers that index entities directly therefore rely on the text being valid.
SceneFile parse_ok(std::string_view text) {
    auto doc = SceneFile::parse(text);
    EXPECT_TRUE(doc) << (doc ? "" : doc.error().text()) << "\n" << text;
    return doc ? *doc : SceneFile{};
}

std::string text_of(const SceneFile& doc) {
    auto text = doc.to_text();
    EXPECT_TRUE(text) << (text ? "" : text.error().text());
    return text ? *text : std::string{};
}

// The text of a one-entity document written back, for the entity `record`.
std::string rewrite_entity(std::string_view record) {
    return text_of(
        parse_ok(std::string(R"({"version": 1, "entities": [)") + std::string(record) + "]}"));
}

// The record is pasted between the array brackets unchanged, so it may also hold several records
// separated by commas, as the id bounds test does, or a deliberately broken one.
std::string entity_doc(std::string_view record) {
    return std::string(R"({"version": 1, "entities": [)") + std::string(record) + "]}";
}

TEST(SceneFileWriting, MinimalDocumentByteForByte) {
    SceneFile doc;
    EntityData camera;
    // Only the name and translation are set; the id 0, the rotation ending in 1.0 and the unit
    // scale in the expected text all come from the defaults.
    camera.name = "Camera";
    camera.transform.translation = {0.0f, 2.0f, 5.0f};
    doc.entities.push_back(camera);
    EXPECT_EQ(text_of(doc), kMinimal);

    const SceneFile back = parse_ok(kMinimal);
    EXPECT_EQ(back, doc);
    EXPECT_EQ(text_of(back), kMinimal);
}

TEST(SceneFileWriting, EmptySceneAndEmptyEntity) {
    // Key order and surrounding blanks do not matter on reading, while writing puts version first
    // and keeps an empty list on one line.
    EXPECT_EQ(text_of(parse_ok(R"(  {"entities": [], "version": 1}  )")),
              "{\n  \"version\": 1,\n  \"entities\": []\n}");

    const SceneFile doc = parse_ok(entity_doc("{}"));
    ASSERT_EQ(doc.entities.size(), 1u);
    EXPECT_EQ(doc.entities[0], EntityData{});
    EXPECT_EQ(text_of(doc),
              R"({
  "version": 1,
  "entities": [
    {
      "id": 0,
      "name": "",
      "transform": {
        "translation": [
          0.0,
          0.0,
          0.0
        ],
        "rotation": [
          0.0,
          0.0,
          0.0,
          1.0
        ],
        "scale": [
          1.0,
          1.0,
          1.0
        ]
      }
    }
  ]
})");
}

// Only the entity record's own keys, with the transform dropped, to keep
// the expected texts short.
std::string without_transform(const std::string& text) {
    // The cut starts at the comma before the key, so the remaining text keeps valid separators.
    // The end is found by the brace at six spaces of indent, which the deeper lines of the
    // transform cannot match, and 8 is the length of that match: one newline, six spaces and the
    // brace.
    const auto from = text.find(",\n      \"transform\": {");
    if (from == std::string::npos) return text;
    const auto to = text.find("\n      }", from);
    return text.substr(0, from) + text.substr(to + 8);
}

TEST(SceneFileWriting, EntityKeysInTheirOrderAndOnlyWhenSet) {
    // The input is shuffled on purpose: the output order is fixed by the writer. Tags keep their
    // order and their repeated "b", "Model" and "model" stay separate entries, and a component
    // given as null is not written at all.
    const std::string written = without_transform(rewrite_entity(
        R"({"tags": ["b", "a", "b"], "enabled": false, "disabled": ["Model", "model"],
            "parent": 7, "name": "Lamp", "id": 3, "camera": null, "script": null,
            "interface": null, "diagram": null, "model": null, "sprite": null,
            "light": null, "post_volume": null, "shadow_caster": null, "shadow_settings": null})"));
    EXPECT_EQ(written, R"({
  "version": 1,
  "entities": [
    {
      "id": 3,
      "name": "Lamp",
      "parent": 7,
      "enabled": false,
      "disabled": [
        "Model",
        "model"
      ],
      "tags": [
        "b",
        "a",
        "b"
      ]
    }
  ]
})");
    // Empty lists and null optionals leave nothing behind.
    EXPECT_EQ(without_transform(rewrite_entity(
                  R"({"parent": null, "enabled": true, "disabled": [], "tags": []})")),
              R"({
  "version": 1,
  "entities": [
    {
      "id": 0,
      "name": "",
      "enabled": true
    }
  ]
})");
}

TEST(SceneFileWriting, ExtraKeysSurviveSortedAfterTheFormatsKeys) {
    // A repeated key the format does not know is no error: the later value wins, so alpha ends up
    // as the object and three extras remain. Extras are sorted by byte, which puts "Name" before
    // "alpha", and the keys inside them are sorted too, while arrays keep their order. The two
    // large integers are the 64-bit limits and must come back exact, not rounded through a double.
    const SceneFile doc = parse_ok(entity_doc(
        R"({"zeta": {"y": [1, -2, 2.5, null, true], "x": "s"}, "Name": "kept", "name": "n",
            "alpha": 1, "alpha": {"b": 18446744073709551615, "a": -9223372036854775808}})"));
    const auto& extra = doc.entities[0].extra.values;
    ASSERT_EQ(extra.size(), 3u);
    EXPECT_EQ(doc.entities[0].name, "n");  // keys match case-sensitively
    EXPECT_EQ(without_transform(text_of(doc)), R"({
  "version": 1,
  "entities": [
    {
      "id": 0,
      "name": "n",
      "Name": "kept",
      "alpha": {
        "a": -9223372036854775808,
        "b": 18446744073709551615
      },
      "zeta": {
        "x": "s",
        "y": [
          1,
          -2,
          2.5,
          null,
          true
        ]
      }
    }
  ]
})");
}

TEST(SceneFileReading, EscapedKeysCountAsTheirText) {
    const SceneFile doc = parse_ok(entity_doc(R"({"\u0069d": 5, "n\u0061me": "x"})"));
    EXPECT_EQ(doc.entities[0].id, 5u);
    EXPECT_EQ(doc.entities[0].name, "x");
    EXPECT_TRUE(doc.entities[0].extra.values.empty());
}

TEST(SceneFileReading, VersionsAndTheArrayForm) {
    // An older version number is accepted and written back as it was read, not raised to 1.
    EXPECT_EQ(text_of(parse_ok(R"({"version": 0, "entities": []})")),
              "{\n  \"version\": 0,\n  \"entities\": []\n}");
    // The array form is positional: version first, then the entities.
    EXPECT_EQ(parse_ok(R"([1, [{"id": 2}]])").entities.at(0).id, 2u);
    // Unlike an unknown key in an entity, one at the top level is dropped, so the result equals a
    // default document.
    EXPECT_EQ(parse_ok(R"({"entities": [], "version": 1, "other": {"x": [1]}})"), SceneFile{});

    // A version that is too new gets its own message, without the "invalid scene file" context,
    // because the document itself was well formed.
    for (const char* newer : {R"({"version": 2, "entities": []})", R"([2, []])"}) {
        auto doc = SceneFile::parse(newer);
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error().text(), "scene file version 2 is newer than this Zuv (1)");
        EXPECT_TRUE(doc.error().contexts().empty());
    }
    auto huge = SceneFile::parse(R"({"version": 4294967295, "entities": []})");
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().text(), "scene file version 4294967295 is newer than this Zuv (1)");
}

TEST(SceneFileReading, IdBoundsAndParentsAnywhere) {
    // Reading does not resolve parents: the first record names an id that appears only later, and
    // the two even name each other. The larger id is the highest value a u32 holds.
    const SceneFile doc =
        parse_ok(entity_doc(R"({"id": 4294967295, "parent": 9}, {"id": 9, "parent": 4294967295})"));
    EXPECT_EQ(doc.entities[0].id, 4294967295u);
    EXPECT_EQ(doc.entities[0].parent, 9u);
    EXPECT_EQ(doc.entities[1].parent, 4294967295u);
}

struct BadDocument {
    std::string text;
    std::string cause;
};

// Every reading failure is "invalid scene file" with the reader's message
// and position as its cause.
TEST(SceneFileReading, InvalidDocumentsNameTheProblemAndItsPosition) {
    // This prefix is 28 characters long, so a record starts at column 29. A scalar of the wrong
    // type is reported at its last character: in {"id": -1} the number fills columns 36 and 37,
    // giving 37. A list or object of the wrong type is reported one column before its opening
    // bracket, hence 28 for [] in place of a record. Too few numbers in a vector give a length
    // error at the closing bracket, too many give "trailing characters" at the first surplus one.
    const std::string h = R"({"version": 1, "entities": [)";
    const std::vector<BadDocument> cases = {
        {"", "EOF while parsing a value at line 1 column 0 (the file is empty)"},
        {"   ", "EOF while parsing a value at line 1 column 3 (the file is empty)"},
        {R"({"version": 1})", "missing field `entities` at line 1 column 14"},
        {"{}", "missing field `version` at line 1 column 2"},
        {R"({"version": 1, "version": 1, "entities": []})",
         "duplicate field `version` at line 1 column 24"},
        {R"({"version": 1, "entities": [], "version": 1})",
         "duplicate field `version` at line 1 column 40"},
        {"[1]", "invalid length 1, expected a scene document with 2 elements at line 1 column 3"},
        {"[]", "invalid length 0, expected a scene document with 2 elements at line 1 column 2"},
        {"[1, [], 3]", "trailing characters at line 1 column 9"},
        {R"("scene")",
         "invalid type: string \"scene\", expected a scene document at line 1 column 7"},
        {"null", "invalid type: null, expected a scene document at line 1 column 4"},
        {"scene", "expected value at line 1 column 1"},
        {R"({"version": 1, "entities": {}})",
         "invalid type: map, expected a sequence at line 1 column 27"},
        {h + "1]}", "invalid type: integer `1`, expected an entity record at line 1 column 29"},
        {h + "[]]}", "invalid type: sequence, expected an entity record at line 1 column 28"},
        {R"({"version": 1.0, "entities": []})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 15"},
        {R"({"version": -1, "entities": []})",
         "invalid value: integer `-1`, expected u32 at line 1 column 14"},
        {h + R"({"id": -1}]})", "invalid value: integer `-1`, expected u32 at line 1 column 37"},
        {h + R"({"id": 4294967296}]})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 45"},
        {h + R"({"name": null}]})", "invalid type: null, expected a string at line 1 column 41"},
        {h + R"({"disabled": null}]})",
         "invalid type: null, expected a sequence at line 1 column 45"},
        {h + R"({"tags": ["a", 1]}]})",
         "invalid type: integer `1`, expected a string at line 1 column 44"},
        {h + R"({"light": null, "light": {}}]})", "duplicate field `light` at line 1 column 51"},
        {h + R"({"camera": 5}]})",
         "invalid type: integer `5`, expected the `camera` component at line 1 column 40"},
        {h + R"({"transform": null}]})",
         "invalid type: null, expected `transform` at line 1 column 46"},
        {h + R"({"transform": {"translation": [1, 2]}}]})",
         "invalid length 2, expected a sequence of 3 f32 values at line 1 column 64"},
        {h + R"({"transform": {"translation": [1, 2, 3, 4]}}]})",
         "trailing characters at line 1 column 69"},
        {h + R"({"transform": [[0, 0, 0], [0, 0, 0, 1], [1, 1, 1], 5]}]})",
         "trailing characters at line 1 column 80"},
        {h + R"({"foo": bar}]})", "expected value at line 1 column 37"},
        {R"({"version": 1, "entities": []} x)", "trailing characters at line 1 column 32"},
        {h + "{}]", "EOF while parsing an object at line 1 column 31"},
        // The version is judged only after the whole document was read.
        {R"({"version": 2, "entities": [1]})",
         "invalid type: integer `1`, expected an entity record at line 1 column 29"},
        {"{\n  \"version\": 1,\n  \"entities\": [\n    {\"id\": true}\n  ]\n}",
         "invalid type: boolean `true`, expected u32 at line 4 column 15"},
    };
    for (const auto& c : cases) {
        auto doc = SceneFile::parse(c.text);
        ASSERT_FALSE(doc) << c.text;
        // text() joins the context and the cause, while message() gives the cause alone, so both
        // are checked against the same expected string.
        EXPECT_EQ(doc.error().text(), "invalid scene file: " + c.cause) << c.text;
        EXPECT_EQ(doc.error().message(), c.cause) << c.text;
    }
}

std::string nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Entities are read into blocks and then moved into the document: however
// many there are, they keep their order, and a key skipped inside one names
// that entity's place.
TEST(SceneFileReading, ManyEntitiesKeepTheirOrderAndPlaces) {
    std::string text = R"({"version": 1, "entities": [)";
    for (int i = 0; i < 100; ++i) {
        if (i > 0) text += ", ";
        text += R"({"id": )" + std::to_string(i) + R"(, "name": "e)" + std::to_string(i) + "\"";
        // One misspelled key inside a component, far from either end of the list. The light is
        // still created, and the key is reported through the second argument of parse with the
        // place of its entity.
        if (i == 57) text += R"(, "light": {"rnge": 1})";
        text += "}";
    }
    text += "]}";
    std::vector<zuv_gamesys::scene_file::SkippedKey> skipped;
    auto doc = SceneFile::parse(text, skipped);
    ASSERT_TRUE(doc) << doc.error().text();
    ASSERT_EQ(doc->entities.size(), 100u);
    for (std::uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(doc->entities[i].id, i);
        EXPECT_EQ(doc->entities[i].name, "e" + std::to_string(i));
    }
    EXPECT_TRUE(doc->entities[57].light);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].entity_index, 57u);
    EXPECT_EQ(skipped[0].key, "rnge");
}

TEST(SceneFileReading, NestingLimitCountsTheDocumentAsLevelOne) {
    // document (1), entities array (2), entity record (3), then the value.
    EXPECT_TRUE(SceneFile::parse(entity_doc(R"({"deep": )" + nested(124) + "}")));
    // Three levels are used before the value, so 124 brackets reach level 127 and pass, while the
    // 125th would be level 128. It stands at column 162: 28 characters of document prefix, 9 for
    // {"deep": and then 125 brackets.
    auto too_deep = SceneFile::parse(entity_doc(R"({"deep": )" + nested(125) + "}"));
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error().message(), "recursion limit exceeded at line 1 column 162");
}

TEST(SceneFileTransform, FormsAndDefaults) {
    struct Case {
        std::string transform;
        zuv_scene::Transform expected;
    };
    const zuv_scene::Transform identity{};
    zuv_scene::Transform rotated;
    rotated.rotation = {0.0f, 1.0f, 0.0f, 0.0f};
    zuv_scene::Transform moved;
    moved.translation = {1.0f, 2.0f, 3.0f};
    zuv_scene::Transform all{{1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f}, {2, 2, 2}};
    // A transform may be an object or a positional list of translation, rotation and scale.
    // Whatever is left out keeps its identity value, so {} and [] both give identity and a list of
    // one element sets only the translation. An unknown key in the object form does not disturb
    // the others.
    const std::vector<Case> cases = {
        {"{}", identity},
        {"[]", identity},
        {R"({"rotation": [0, 1, 0, 0]})", rotated},
        {R"({"scale": [1, 1, 1], "extra": {"x": 1}, "translation": [1, 2, 3]})", moved},
        {"[[1, 2, 3]]", moved},
        {"[[1, 2, 3], [0.5, 0.5, 0.5, 0.5], [2, 2, 2]]", all},
        // Stored as read, never normalized.
        {R"({"rotation": [0, 0, 0, 2]})", {{}, {0, 0, 0, 2}, {1, 1, 1}}},
    };
    for (const auto& c : cases) {
        const SceneFile doc = parse_ok(entity_doc(R"({"transform": )" + c.transform + "}"));
        EXPECT_EQ(doc.entities.at(0).transform, c.expected) << c.transform;
    }
}

TEST(SceneFileWriting, NumbersAndTexts) {
    // The values sit on both sides of the switch to exponent form: 0.000001 and 1e12 are written
    // out in full, 1e-7 and 1e13 are not. Whole numbers gain .0, negative zero keeps its sign, and
    // the control character stays escaped while é is written as itself.
    const SceneFile doc = parse_ok(entity_doc(
        R"({"name": "a\tb é\u0001\"\\", "transform": {"translation": [3, 1e-7, 1e13],
            "rotation": [0.000001, 1e12, -0.0, 0.1000], "scale": [1.25e-7, 1.5e13, -2.5]}})"));
    const std::string text = text_of(doc);
    EXPECT_NE(text.find(R"("name": "a\tb é\u0001\"\\")"), std::string::npos) << text;
    EXPECT_NE(text.find("\"translation\": [\n          3.0,\n          1e-7,\n          1e+13\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"rotation\": [\n          0.000001,\n          1000000000000.0,\n"
                        "          -0.0,\n          0.1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"scale\": [\n          1.25e-7,\n          1.5e+13,\n          -2.5\n"),
              std::string::npos)
        << text;
    // Text that was written once must come back unchanged when read and written again.
    EXPECT_EQ(text_of(parse_ok(text)), text);
}

TEST(SceneFileWriting, RefusesNonFiniteNumbersNamingEntityAndField) {
    SceneFile doc;
    doc.entities.resize(3);
    doc.entities[1].id = 4;
    doc.entities[1].name = "Lamp";
    doc.entities[1].light = zuv_gamesys::Light{};
    // Two entities hold bad values at once, infinity here and NaN in the next one. The search goes
    // in entity order, so this one is reported first, with its place 1 as well as its id 4; the
    // written message uses the id.
    doc.entities[1].light->shadow.soft.light_size = std::numeric_limits<float>::infinity();
    doc.entities[2].transform.scale.y = std::nanf("");

    const auto found = doc.find_non_finite();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (zuv_gamesys::scene_file::NonFiniteField{1, 4, "Lamp",
                                                               "light.shadow.soft.light_size"}));
    auto text = doc.to_text();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(),
              "cannot write scene file: entity 4 `Lamp`: light.shadow.soft.light_size is not a "
              "finite number");

    // With the light gone the search reaches the NaN in entity 2. Vector parts are named by index,
    // so y is [1].
    doc.entities[1].light.reset();
    EXPECT_EQ(doc.find_non_finite()->field, "transform.scale[1]");
    doc.entities[2].transform.scale.y = 1.0f;
    EXPECT_FALSE(doc.find_non_finite());
    EXPECT_TRUE(doc.to_text());
}

// An unknown key is kept; one a couple of edits from a key the format or an
// installed module reads is most likely a typo of it.
TEST(SceneFileKeys, AnUnknownKeyNearAKnownOneNamesIt) {
    zuv_ecs::World world;
    using zuv_gamesys::scene_file::likely_entity_key;
    // A swapped pair of letters, as in "modle", and a missing character, as in "rigidbody", are
    // both close enough. A key that is itself known gives no suggestion, and "ix" gives none
    // although it is one letter away from "id".
    EXPECT_EQ(likely_entity_key(world, "modle"), "model");
    EXPECT_EQ(likely_entity_key(world, "camra"), "camera");
    EXPECT_EQ(likely_entity_key(world, "rigidbody"), "rigid_body");
    EXPECT_EQ(likely_entity_key(world, "model"), std::nullopt);
    EXPECT_EQ(likely_entity_key(world, "my_game_data"), std::nullopt);
    EXPECT_EQ(likely_entity_key(world, "ix"), std::nullopt) << "no typo of a two-letter key";
    EXPECT_EQ(likely_entity_key(world, "skye"), std::nullopt) << "no module reads sky yet";
    // Registering a key in this world makes it both a possible suggestion and a known key, so
    // "skye" now leads to "sky" while "sky" itself gives nothing.
    zuv_gamesys::scene_file::reads_extra_key(world, "sky");
    EXPECT_EQ(likely_entity_key(world, "skye"), "sky");
    EXPECT_EQ(likely_entity_key(world, "sky"), std::nullopt);
}

}  // namespace
