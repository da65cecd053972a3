/*
 * Pins the exact text that the JSON formatters, Writer and Value produce, and checks that such
 * text reads back. Number cases go straight to format_f32 and format_f64; layout cases write
 * records, a union and trees and compare them with literal text. Several tests build the same
 * output in two ways, such as a tree and single calls, and need both to agree. Each test makes its
 * own writers and values, so none depends on the order in which they run.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_records.hpp"
#include "zuv_json/json.hpp"

namespace {

using zuv_json::Value;

// Plain form still holds at 1e-6 and 1e12, while 1e-7 and 1e13 get an exponent. The digits are the
// fewest that name the float, not its exact value: 1e12f really holds 999999995904 and still
// prints as 1000000000000.0.
TEST(Format, F32ShortestTextWithPlainBoundsMinus6To12) {
    struct Case {
        float value;
        std::string_view text;
    };
    // Whole floats keep a trailing .0, so their text reads as a decimal and not as an integer. NaN
    // and the infinities have no JSON form and become null.
    const Case cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1.0f, "1.0"},
        {3.0f, "3.0"},
        {0.5f, "0.5"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {0.063f, "0.063"},
        {123.456f, "123.456"},
        {16777216.0f, "16777216.0"},
        {0.000001f, "0.000001"},
        {0.0000015f, "0.0000015"},
        {1e-7f, "1e-7"},
        {1.25e-7f, "1.25e-7"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e+13"},
        {1.5e13f, "1.5e+13"},
        {-1.5e13f, "-1.5e+13"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "null"},
        {-std::numeric_limits<float>::infinity(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(zuv_json::format_f32(c.value), c.text) << c.text;
}

// The plain range differs from the float's: 0.00001 is plain but 1e-6 is not, and 1e15 is written
// out where 1e16 gets an exponent. The bounds of one formatter must not be copied to the other.
TEST(Format, F64ShortestTextWithPlainBoundsMinus5To15) {
    struct Case {
        double value;
        std::string_view text;
    };
    // 0.30000000000000004 is the double next above 0.3 and needs all its digits, while 2^63 is
    // already told apart by 16 digits and so loses the tail of 9223372036854775808.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {2.0, "2.0"},
        {0.1, "0.1"},
        {0.00001, "0.00001"},
        {1e-6, "1e-6"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {9223372036854775808.0, "9.223372036854776e+18"},
        {0.30000000000000004, "0.30000000000000004"},
        {-1e-300, "-1e-300"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(zuv_json::format_f64(c.value), c.text) << c.text;
}

// Every printed f32 reads back as the same float.
TEST(Format, F32TextReadsBack) {
    // The samples sit at the edges of the format: a denormal, the smallest normal, the largest
    // float, the float next above 1.0, and values just below 1e-6 and 1e13, where the written form
    // changes.
    const float samples[] = {0.1f,          1.0f / 3.0f, 7.006492e-45f, 1.17549435e-38f,
                             3.4028235e38f, 123456.79f,  9.999999e-7f,  1.0000001f,
                             9.999999e12f};
    for (float f : samples) {
        auto back = zuv_json::from_text<float>(zuv_json::format_f32(f));
        // A failed read has no value, so the test must stop before *back.
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, f) << zuv_json::format_f32(f);
    }
}

TEST(Writer, LaysOutNestedDocuments) {
    testrec::Doc doc;
    doc.version = 1;
    testrec::Ent camera;
    camera.name = "Camera";
    camera.transform.translation = {0, 2, 5};
    doc.entities.push_back(camera);
    // Members left at their defaults are written too: id 0, the rotation and the scale were never
    // set here. The unset parent, enabled and tags leave no key at all.
    EXPECT_EQ(zuv_json::to_text(doc), R"({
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
})");

    // An empty entities list is still written, unlike an entity's empty tags, and stays on its
    // key's line as [].
    testrec::Doc empty;
    empty.version = 1;
    EXPECT_EQ(zuv_json::to_text(empty), "{\n  \"version\": 1,\n  \"entities\": []\n}");
}

// Optional keys only when set, omit_empty lists only when non-empty, kept
// unknown keys after all fields in key order.
TEST(Writer, RecordWritesFieldsInDeclaredOrder) {
    // The input keys are out of order, so the expected text can come only from the declared order.
    // zeta and alpha are not fields: they come last, sorted, and the empty alpha stays because
    // dropping empty lists concerns the tags field. The empty transform is filled with defaults.
    auto doc = zuv_json::from_text<testrec::Doc>(
        R"({"entities": [{"zeta": {"b": 1, "a": null}, "tags": ["x"], "enabled": false, "alpha": [],
            "parent": 3, "name": "n", "id": 2, "transform": {}}], "version": 0})");
    ASSERT_TRUE(doc) << doc.error().text();
    const std::string text = zuv_json::to_text(*doc);
    EXPECT_EQ(text, R"({
  "version": 0,
  "entities": [
    {
      "id": 2,
      "name": "n",
      "parent": 3,
      "enabled": false,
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
      },
      "tags": [
        "x"
      ],
      "alpha": [],
      "zeta": {
        "a": null,
        "b": 1
      }
    }
  ]
})");
    // Written text reads back to the same document and the same text.
    auto again = zuv_json::from_text<testrec::Doc>(text);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *doc);
    EXPECT_EQ(zuv_json::to_text(*again), text);
}

// The kind key goes into the same object as the member's own fields and ahead of them, so a reader
// can choose the type before it meets height.
TEST(Writer, TaggedUnionWritesTagFirst) {
    zuv_json::Writer w;
    testrec::shape_union().write(w, testrec::Shape(testrec::Pill{2.0f, 0.5f}));
    EXPECT_EQ(w.text(), "{\n  \"kind\": \"Pill\",\n  \"height\": 2.0,\n  \"radius\": 0.5\n}");
}

TEST(Writer, EscapesTexts) {
    zuv_json::Writer w;
    w.string("tab\there \"q\" back\\slash \x01\x1f\x7f \xc3\xa9\n\r\b\f/");
    EXPECT_EQ(w.text(),
              "\"tab\\there \\\"q\\\" back\\\\slash \\u0001\\u001f\x7f \xc3\xa9\\n\\r\\b\\f/\"");

    // Texts are tested a word at a time, short ones and tails in words that
    // overlap: a byte to escape must be found at every place of every length.
    for (std::size_t length = 0; length < 20; ++length) {
        // The round with at == length puts in no special byte and so checks the plain text of that
        // length. Length 0 has that round alone.
        for (std::size_t at = 0; at <= length; ++at) {
            for (const char special : {'"', '\\', '\n', '\x1f'}) {
                std::string text(length, 'a');
                if (at < length) text[at] = special;
                std::string expected;
                // This checks that append_quoted and Writer::string agree; the literal above fixes
                // what the escapes look like.
                zuv_json::append_quoted(expected, text);
                zuv_json::Writer one;
                one.string(text);
                EXPECT_EQ(one.text(), expected) << length << " " << at;
            }
        }
    }
}

// A non-finite float is written as null; the writer names where.
TEST(Writer, RecordsThePathOfTheFirstNonFiniteFloat) {
    testrec::Doc doc;
    doc.entities.resize(2);
    // translation is written before scale, so the path of y must be kept and the later infinity
    // must not replace it.
    doc.entities[1].transform.translation.y = std::numeric_limits<float>::quiet_NaN();
    doc.entities[1].transform.scale.x = std::numeric_limits<float>::infinity();
    zuv_json::Writer w;
    zuv_json::write(w, doc);
    ASSERT_TRUE(w.non_finite());
    EXPECT_EQ(w.non_finite()->text(), "entities[1].transform.translation[1]");
    // Ten spaces are the indent of five open levels: document, entities, entity, transform and
    // translation. With the four letters of null they make the column 14 of the read error below.
    EXPECT_NE(w.text().find("          null,\n"), std::string::npos);
    // Such a document does not read back.
    EXPECT_EQ(zuv_json::from_text<testrec::Doc>(w.text()).error().text(),
              "invalid type: null, expected f32 at line 32 column 14");

    zuv_json::Writer clean;
    zuv_json::write(clean, testrec::Doc{});
    EXPECT_FALSE(clean.non_finite());
}

// A tree handed to value() inside open levels is laid out, escaped and
// searched for NaNs exactly as the same values written call by call; reading
// text() half way leaves the writer able to go on.
// A long array makes room for its rest at the pace of its first elements;
// the text must come out whole however far that guess is off, either way.
TEST(Writer, LongArraysWriteWhole) {
    for (const std::size_t count : {64u, 65u, 66u, 500u}) {
        for (const bool long_first : {false, true}) {
            std::vector<std::string> texts;
            Value::Array tree;
            std::string expected = "[";
            for (std::size_t i = 0; i < count; ++i) {
                // With long_first, the first pace_sample texts have 200 letters and the rest one,
                // so a size guessed from them is far too big. Without it the guess is far too
                // small.
                const bool is_long = (i < zuv_json::Writer::pace_sample) == long_first;
                // The letter changes from one index to the next, so a lost, doubled or swapped
                // element changes the text.
                texts.push_back(std::string(is_long ? 200 : 1, static_cast<char>('a' + i % 26)));
                tree.emplace_back(texts.back());
                expected += (i == 0 ? "\n  \"" : ",\n  \"") + texts.back() + "\"";
            }
            expected += "\n]";
            EXPECT_EQ(zuv_json::to_text(texts), expected) << count << " " << long_first;
            EXPECT_EQ(Value(tree).to_text(), expected) << count << " " << long_first;
        }
    }
}

TEST(Writer, TreesWriteAsTheirCallsWould) {
    const std::string long_text = std::string(40, 'a') + "\"\\\n\x01" + std::string(300, 'b');
    auto tree = Value::parse(R"({"deep": [[[[[[{"k": 1.5, "e": [], "o": {}}]]]]]], "n": null})");
    ASSERT_TRUE(tree);
    tree->if_object()->insert("text", Value(long_text));
    // The 1.0 ahead of the NaN puts it at index 1, so the path below shows that elements are
    // counted.
    tree->if_object()->insert("nan", Value(Value::Array{Value(1.0), Value(std::nan(""))}));

    zuv_json::Writer by_tree;
    by_tree.begin_object();
    by_tree.key("outer");
    by_tree.begin_array();
    by_tree.integer(std::int64_t{-1});
    // Asks for the text with two levels still open. The writer must then go on as before, which
    // the final comparison shows.
    EXPECT_EQ(by_tree.text(), "{\n  \"outer\": [\n    -1");
    // The tree arrives two levels deep, so its lines must be indented from there and the path of
    // its NaN must start with outer[1].
    by_tree.value(*tree);
    by_tree.end_array();
    by_tree.end_object();

    zuv_json::Writer by_calls;
    by_calls.begin_object();
    by_calls.key("outer");
    by_calls.begin_array();
    by_calls.integer(std::int64_t{-1});
    // From here the calls repeat the tree by hand. A Value object keeps its keys sorted, so they
    // must follow that order: deep, n, nan, text, and inside the nested object e, k, o.
    by_calls.begin_object();
    by_calls.key("deep");
    for (int i = 0; i < 6; ++i) by_calls.begin_array();
    by_calls.begin_object();
    by_calls.key("e");
    by_calls.begin_array();
    by_calls.end_array();
    by_calls.key("k");
    by_calls.f64(1.5);
    by_calls.key("o");
    by_calls.begin_object();
    by_calls.end_object();
    by_calls.end_object();
    for (int i = 0; i < 6; ++i) by_calls.end_array();
    by_calls.key("n");
    by_calls.null();
    by_calls.key("nan");
    by_calls.begin_array();
    by_calls.f64(1.0);
    by_calls.f64(std::nan(""));
    by_calls.end_array();
    by_calls.key("text");
    by_calls.string(long_text);
    by_calls.end_object();
    by_calls.end_array();
    by_calls.end_object();

    EXPECT_EQ(by_tree.text(), by_calls.text());
    // Checked on its own, because two equally wrong texts would pass the comparison above.
    EXPECT_NE(by_tree.text().find("\\\"\\\\\\n\\u0001"), std::string::npos);
    ASSERT_TRUE(by_tree.non_finite());
    EXPECT_EQ(by_tree.non_finite()->text(), "outer[1].nan[1]");
    EXPECT_EQ(by_tree.non_finite(), by_calls.non_finite());
}

// The writer keeps the texts of recent decimals: a value written again, a
// value evicted by many others, and an f32 and an f64 of the same bits all
// keep their own shortest text.
TEST(Writer, RepeatedDecimalsKeepTheirOwnText) {
    // Read as a double these bits are about 5.26e-315, so a store of texts that looked at the bits
    // alone would answer 1.0 for it.
    std::uint64_t denormal_bits = 0x3f800000u;  // the bits of 1.0f, as a double
    double denormal;
    std::memcpy(&denormal, &denormal_bits, sizeof denormal);
    zuv_json::Writer w;
    std::string expected = "[";
    auto add = [&](std::string_view text) {
        expected += expected.size() > 1 ? ",\n  " : "\n  ";
        expected += text;
    };
    w.begin_array();
    // In the second round each value returns after more than a thousand other decimals, so a text
    // kept for one value must not come back for another.
    for (int round = 0; round < 2; ++round) {
        w.f32(1.0f);
        add("1.0");
        w.f64(denormal);
        add(zuv_json::format_f64(denormal));
        for (int i = 0; i < 600; ++i) {
            const float f = static_cast<float>(i) * 0.37f - 50.0f;
            w.f32(f);
            add(zuv_json::format_f32(f));
            // The same number needs other digits as a double: 0.1f is 0.1 as a float but
            // 0.10000000149011612 once widened.
            w.f64(static_cast<double>(f));
            add(zuv_json::format_f64(static_cast<double>(f)));
        }
    }
    w.end_array();
    EXPECT_EQ(w.text(), expected + "\n]");
}

TEST(Value, KeepsKeysOrderedAndNumbersByKind) {
    auto v = Value::parse(
        R"({"b": [1, -1, 1.0, -0, 1e300, 12345678901234567890], "a": {"z": null, "y": true},
                             "B": "x", "b2": "", "b": "later"})");
    ASSERT_TRUE(v) << v.error().text();
    // Keys sort by byte, so B (0x42) comes before a (0x61), and b before b2. The second b replaces
    // the first, whose list is gone from the output.
    EXPECT_EQ(v->to_text(), R"({
  "B": "x",
  "a": {
    "y": true,
    "z": null
  },
  "b": "later",
  "b2": ""
})");
    auto numbers = Value::parse("[1, -1, 1.0, -0, 1e300, 12345678901234567890, 0.5e-10]");
    ASSERT_TRUE(numbers);
    // -0 becomes the decimal -0.0, since an integer cannot hold the sign. 12345678901234567890 is
    // above the i64 range but fits u64, so no digit is lost.
    EXPECT_EQ(numbers->to_text(),
              "[\n  1,\n  -1,\n  1.0,\n  -0.0,\n  1e+300,\n  12345678901234567890,\n  5e-11\n]");
}

TEST(Value, RoundTripsThroughText) {
    // The last input holds the lowest i64 and the highest u64; a detour through a double would
    // round the latter up to 2^64.
    const std::string_view inputs[] = {
        "{}",
        "[]",
        "null",
        R"({"deep": [[[{"k": [1, {"x": "\u00e9\t"}]}]]], "e": [], "o": {}})",
        R"([0.1, 1e-7, 123456789012, -9223372036854775808, 18446744073709551615, "\"\\"])",
    };
    for (std::string_view input : inputs) {
        auto first = Value::parse(input);
        ASSERT_TRUE(first) << input;
        const std::string text = first->to_text();
        auto second = Value::parse(text);
        ASSERT_TRUE(second) << text;
        EXPECT_EQ(*second, *first) << input;
        EXPECT_EQ(second->to_text(), text);
    }
}

TEST(Value, FindsTheFirstNonFiniteDecimal) {
    zuv_json::Object inner;
    inner.insert("ok", Value(1.5));
    inner.insert("bad", Value(std::numeric_limits<double>::infinity()));
    zuv_json::Object root;
    // The integer 1 takes index 0, so the object is element 1 and its infinity is found at
    // list[1].bad.
    root.insert("list", Value(Value::Array{Value(1), Value(zuv_json::Object(inner))}));
    const Value tree{zuv_json::Object(root)};
    auto path = zuv_json::find_non_finite(tree);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->text(), "list[1].bad");
    EXPECT_FALSE(zuv_json::find_non_finite(Value(Value::Array{Value(1.0), Value("x")})));
}

}  // namespace
