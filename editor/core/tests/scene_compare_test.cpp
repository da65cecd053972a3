/*
 * Pins down when two scene documents count as equal. Most tests parse short JSON entity lists into
 * SceneFile values and compare those, so the rules apply to the parsed data and not to the text.
 * The rest change parsed or built values directly to reach what JSON text cannot easily give, such
 * as NaN, or to build a large scene.
 */
#include "zuv_editor_core/scene_compare.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace zuv_editor;
using zuv_gamesys::EntityData;
using zuv_gamesys::SceneFile;

// Wraps the list in a version 1 document; the doubled braces are fmt's escape for single ones. An
// empty string gives an empty entities array. On a parse error the test is marked failed and an
// empty document returned, so the remaining cases still run.
SceneFile parse_entities(std::string_view entities) {
    auto doc = SceneFile::parse(fmt::format(R"({{"version": 1, "entities": [{}]}})", entities));
    if (!doc) ADD_FAILURE() << entities << ": " << doc.error().text();
    return doc.value_or(SceneFile{});
}

TEST(SceneDocumentsEqual, EveryRuleOfTheComparison) {
    struct Case {
        const char* rule;
        const char* a;
        const char* b;
        bool equal;
    };
    // Three distinctions run through the table. An absent optional differs from one present with
    // its default value. Order counts in arrays but not among the keys of an object. Numbers in
    // extra keys compare by kind as well as value: 1 is an integer and 1.0 a float, so they
    // differ, while 0.5 and 5e-1 parse to the same double.
    const std::vector<Case> cases = {
        {"empty documents", "", "", true},
        {"entity order counts", R"({"id": 0, "name": "a"}, {"id": 1, "name": "b"})",
         R"({"id": 1, "name": "b"}, {"id": 0, "name": "a"})", false},
        {"entity count counts", R"({"id": 0})", R"({"id": 0}, {"id": 1})", false},
        {"names compare with case", R"({"name": "Door"})", R"({"name": "door"})", false},
        {"parent absent is not parent 0", R"({"id": 1})", R"({"id": 1, "parent": 0})", false},
        {"enabled absent is not true", R"({"name": "a"})", R"({"name": "a", "enabled": true})",
         false},
        {"enabled false against true", R"({"enabled": false})", R"({"enabled": true})", false},
        {"disabled features compare with case", R"({"disabled": ["Physics"]})",
         R"({"disabled": ["physics"]})", false},
        {"tag order counts", R"({"tags": ["a", "b"]})", R"({"tags": ["b", "a"]})", false},
        {"-0 equals 0", R"({"transform": {"translation": [-0.0, 0, -0.0]}})",
         R"({"transform": {"translation": [0, -0.0, 0]}})", true},
        {"a default component is not an absent one", R"({"audio": {}})", "{}", false},
        {"component field", R"({"light": {"range": 12}})", R"({"light": {"range": 12.5}})", false},
        {"same collider fields, other shape",
         R"({"collider": {"shape": {"kind": "Capsule", "height": 2, "radius": 0.5}}})",
         R"({"collider": {"shape": {"kind": "Cylinder", "height": 2, "radius": 0.5}}})", false},
        {"script values in any order",
         R"({"script": {"path": "s.x", "values": {"speed": 2.5, "name": "x"}}})",
         R"({"script": {"path": "s.x", "values": {"name": "x", "speed": 2.5}}})", true},
        {"extra keys in any order", R"({"zeta": 1, "alpha": [true, null], "mid": "t"})",
         R"({"mid": "t", "alpha": [true, null], "zeta": 1})", true},
        {"nested extra objects in any order", R"({"cinematic": {"b": {"y": 2, "x": 1}, "a": 0}})",
         R"({"cinematic": {"a": 0, "b": {"x": 1, "y": 2}}})", true},
        {"extra 1 is not 1.0", R"({"count": 1})", R"({"count": 1.0})", false},
        {"extra -1 is not -1.0", R"({"count": -1})", R"({"count": -1.0})", false},
        {"extra 0.5 equals 5e-1", R"({"count": 0.5})", R"({"count": 5e-1})", true},
        {"extra array order counts", R"({"list": [1, 2]})", R"({"list": [2, 1]})", false},
        {"an extra key more", R"({"a": 1})", R"({"a": 1, "b": null})", false},
        {"extra text compares with case", R"({"a": "X"})", R"({"a": "x"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const SceneFile a = parse_entities(c.a);
        const SceneFile b = parse_entities(c.b);
        EXPECT_EQ(scene_documents_equal(a, b), c.equal);
        // Also compared the other way round, which catches a comparison that walks only the first
        // document's keys: in one order {"a": 1} would then seem equal to {"a": 1, "b": null}.
        EXPECT_EQ(scene_documents_equal(b, a), c.equal);
    }
}

TEST(SceneDocumentsEqual, VersionsDiffer) {
    SceneFile a = parse_entities(R"({"id": 0, "name": "a"})");
    SceneFile b = a;
    EXPECT_TRUE(scene_documents_equal(a, b));
    // Only the version changes, so the document comparison must notice it while the entity
    // comparison, which is not given the version, still says equal.
    b.version = 0;
    EXPECT_FALSE(scene_documents_equal(a, b));
    EXPECT_TRUE(scene_entities_equal(a.entities, b.entities));
}

TEST(SceneDocumentsEqual, NanNeverEqualsItself) {
    SceneFile a = parse_entities(R"({"id": 0, "model": {}}, {"id": 1})");
    // Set after parsing, because JSON has no way to write NaN.
    a.entities[0].model->color.y = std::nanf("");
    const SceneFile copy = a;
    EXPECT_FALSE(scene_documents_equal(a, copy));
    // Comparing a document with itself rules out a shortcut that answers equal when both addresses
    // are the same. A copy holding the same bits must differ too.
    EXPECT_FALSE(scene_documents_equal(a, a));

    // Also inside extra values, which hold doubles.
    SceneFile b = parse_entities(R"({"id": 0})");
    b.entities[0].extra.values.insert("x", zuv_json::Value(std::nan("")));
    EXPECT_FALSE(scene_documents_equal(b, b));
}

TEST(SceneDocumentsEqual, ADocumentEqualsItsTextReadBack) {
    // Covers components, a parent link, tagged shapes, script values and unknown keys together, so
    // that a field lost or altered by the writer or the parser shows up as a difference. The
    // terrain has resolution 2 and therefore 2 x 2 = 4 heights.
    const SceneFile doc = parse_entities(
        R"({"id": 0, "name": "Root", "tags": ["t"], "disabled": ["physics"], "enabled": false,
            "transform": {"translation": [1, 2, 3], "rotation": [0, 0.7071068, 0, 0.7071068]},
            "camera": {"projection": {"kind": "Orthographic", "height": 10, "near": -1, "far": 1}},
            "terrain": {"size": 8, "resolution": 2, "heights": [0, 1, 2, 3]},
            "script": {"path": "a.x", "values": {"b": [1, 2, 3], "a": true}},
            "zeta": {"n": [1, 2.5, -3]}, "alpha": "kept"},
           {"id": 1, "parent": 0, "model": {"mesh": "Torus"}, "audio": {"clip": "a.wav"}})");
    auto text = doc.to_text();
    ASSERT_TRUE(text) << text.error().text();
    auto again = SceneFile::parse(*text);
    // Stops the test here on failure, since the next line dereferences the result.
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_TRUE(scene_documents_equal(doc, *again));
}

TEST(SceneEntitiesEqual, LengthsAndLargeScenes) {
    // With 5000 entities the only difference made below sits in the last one, at index 4999, so a
    // comparison that ends early would miss it.
    std::vector<EntityData> many(5000);
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i].id = static_cast<std::uint32_t>(i);
        many[i].name = fmt::format("Object {}", i);
        // Every entity gets its own id, name and x position, so no two in the list are alike.
        many[i].transform.translation = {static_cast<float>(i), 0.0f, 1.0f};
    }
    std::vector<EntityData> copy = many;
    EXPECT_TRUE(scene_entities_equal(many, copy));
    // A length mismatch reads as different even though one list is a prefix.
    EXPECT_FALSE(scene_entities_equal(many, std::span(copy).first(4999)));
    // Touches one float of the last entity; the lengths still match, so only the values can tell
    // the lists apart.
    copy.back().transform.scale.z = 2.0f;
    EXPECT_FALSE(scene_entities_equal(many, copy));
}

}  // namespace
