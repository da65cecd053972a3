/*
 * Pins down what the JSON readers accept and the exact words and position of what they refuse.
 * Most tests walk a table of inputs, and `outcome` turns a whole read into one string, so success
 * and failure go through the same comparison. Records, enumerations and unions come from the test
 * records header; where one of them must be read directly, a test builds its own text or tree
 * reader in a small lambda. Columns count bytes, so any change to the spacing of an input moves
 * the expected column too.
 */
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "test_records.hpp"
#include "zuv_json/json.hpp"

namespace {

using zuv_json::Reader;
using zuv_json::TextReader;
using zuv_json::Value;

// Reads the whole text with `body`, as a document: the error text, or "ok".
template <typename T>
std::string outcome(std::string_view text) {
    // `from_text` also refuses whatever follows the value, which is why `{} x` fails here although
    // `{}` alone is complete.
    auto r = zuv_json::from_text<T>(text);
    return r ? "ok" : r.error().text();
}

// Both views are made from string literals, which outlive the table. A NUL byte inside a literal
// would end its view early.
struct Case {
    std::string_view input;
    std::string_view message;
};

// Syntax: every message of the text reader, with the position where it is
// found (an offending character at its own column, an end of input after
// the last byte).
TEST(TextReader, SyntaxErrorsNameTheirPlace) {
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {"[,1]", "expected value at line 1 column 2"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"a\nb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"a\tb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},
        {"[\n  1,\n  x\n]", "expected value at line 3 column 3"},
        {"{\n  \"a\": 1\n}\n\n  z", "trailing characters at line 5 column 3"},
        {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
    };
    for (const Case& c : cases) {
        // Reading into a Value takes any kind of JSON, so no type error can hide the syntax error
        // under test.
        EXPECT_EQ(outcome<Value>(c.input), c.message) << "input: " << c.input;
    }
}

TEST(TextReader, StringEscapesAndSurrogatePairsDecode) {
    // The raw literal passes the backslashes on untouched, so the JSON reader decodes them and not
    // the C++ compiler.
    auto v = Value::parse(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u4e2d", "\ud83d\ude00", "é"])");
    ASSERT_TRUE(v) << v.error().text();
    const auto& a = *v->if_array();
    EXPECT_EQ(*a[0].if_string(), "a\"\\/\b\f\n\r\t");
    EXPECT_EQ(*a[1].if_string(), "\xc3\xa9\xe4\xb8\xad");
    // The halves of the pair combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four
    // bytes in UTF-8.
    EXPECT_EQ(*a[2].if_string(), "\xf0\x9f\x98\x80");
    EXPECT_EQ(*a[3].if_string(), "\xc3\xa9");
}

// A key with an escape is unescaped into the reader's storage of its level;
// reading the member's value goes deeper and must not move it.
TEST(TextReader, EscapedKeysOutliveTheirDeeperValues) {
    using Inner = std::map<std::string, std::map<std::string, std::map<std::string, int>>>;
    // Four escaped keys, `a` to `d`, are open at once when the 1 is read. The last key, `e\n`, is
    // then unescaped at the outermost level after the deeper ones have finished.
    auto read = zuv_json::from_text<std::map<std::string, Inner>>(
        R"({"\u0061": {"\u0062": {"\u0063": {"\u0064": 1}}}, "e\n": {}})");
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ(read->at("a").at("b").at("c").at("d"), 1);
    EXPECT_TRUE(read->at("e\n").empty());
}

// Integer literals that fit stay integers; -0, fractions, exponents and
// larger literals are decimals.
TEST(TextReader, NumbersKeepTheirKind) {
    struct NumberCase {
        std::string_view input;
        Value expected;
    };
    // The rows sit on the edges of the integer types: 18446744073709551615 is 2^64 - 1 and stays
    // an integer, while one more becomes the double 2^64. On the negative side the edge is -2^63.
    // A decimal too small for a double, such as 1e-400, reads as zero, whereas one too large is an
    // error.
    const NumberCase cases[] = {
        {"0", Value(std::uint64_t{0})},
        {"18446744073709551615", Value(std::uint64_t{18446744073709551615u})},
        {"18446744073709551616", Value(18446744073709551616.0)},
        {"-1", Value(std::int64_t{-1})},
        {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
        {"-9223372036854775809", Value(-9223372036854775809.0)},
        {"1.0", Value(1.0)},
        {"1e2", Value(100.0)},
        {"1E-2", Value(0.01)},
        {"0.1", Value(0.1)},
        {"1e-400", Value(0.0)},
    };
    for (const auto& c : cases) {
        auto v = Value::parse(c.input);
        ASSERT_TRUE(v) << c.input << ": " << v.error().text();
        EXPECT_EQ(*v, c.expected) << c.input;
    }
    // Zero and negative zero compare equal, so a row in the table would not notice a lost sign.
    // `if_f64` checks the kind and `signbit` the sign.
    auto negative_zero = Value::parse("-0");
    ASSERT_TRUE(negative_zero && negative_zero->if_f64());
    EXPECT_TRUE(std::signbit(*negative_zero->if_f64()));
    // Underflow must keep the sign as well.
    auto tiny = Value::parse("-1e-400");
    ASSERT_TRUE(tiny && tiny->if_f64());
    EXPECT_TRUE(std::signbit(*tiny->if_f64()));
}

// Strings are scanned eight bytes at a time: whatever ends a plain run (a
// quote, an escape, a control character, a byte past ASCII) must be found at
// every place within a word, long strings and lines included.
TEST(TextReader, StringsEndWhereverTheirRunEnds) {
    // Leads of 0 to 19 put the ending byte at every offset within an eight-byte word at least
    // twice, with up to two full plain words before it.
    for (std::size_t lead = 0; lead < 20; ++lead) {
        const std::string plain(lead, 'a');
        // The same run follows the escape, so scanning must also resume properly from an offset
        // that is not the start of a word.
        auto escaped = Value::parse("\"" + plain + "\\n" + plain + "\"");
        ASSERT_TRUE(escaped) << lead << ": " << escaped.error().text();
        EXPECT_EQ(*escaped->if_string(), plain + "\n" + plain) << lead;
        auto accented = Value::parse("[\"" + plain + "\xc3\xa9\", \"" + plain + "\"]");
        ASSERT_TRUE(accented) << lead << ": " << accented.error().text();
        EXPECT_EQ(*accented->if_array()->at(0).if_string(), plain + "\xc3\xa9") << lead;
        // The opening quote is byte 1 and the run takes `lead` bytes, so the control character is
        // byte `lead + 2`: column 2 for an empty run, 21 for the longest.
        const std::string column = std::to_string(lead + 2);
        // The literal is split after `\x01` because `b` is a hex digit and would otherwise be
        // taken into the escape. The same holds for `\xff` below.
        EXPECT_EQ(outcome<Value>("\"" + plain +
                                 "\x01"
                                 "bbbbbbbbbb\""),
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                  "column " +
                      column)
            << lead;
        // The bad byte is at `lead + 2`, ten letters follow up to `lead + 12`, and the error is
        // reported at the closing quote, `lead + 13`.
        EXPECT_EQ(outcome<Value>("\"" + plain +
                                 "\xff"
                                 "bbbbbbbbbb\""),
                  "invalid unicode code point at line 1 column " + std::to_string(lead + 13))
            << lead;
        // Lines of every length before the error.
        std::string lines = "[";
        for (std::size_t k = 0; k < lead; ++k) lines += "\n  \"" + std::string(k, 'b') + "\",";
        EXPECT_EQ(outcome<Value>(lines + "\n  x]"),
                  "expected value at line " + std::to_string(lead + 2) + " column 3")
            << lead;
    }
    // Lines are counted a word at a time, in runs of words: far past one run,
    // and with nothing but line feeds in every byte of it.
    std::string many = "[";
    for (int k = 0; k < 3000; ++k) many += "\n  " + std::to_string(k) + ",";
    EXPECT_EQ(outcome<Value>(many + "\n  x]"), "expected value at line 3002 column 3");
    EXPECT_EQ(outcome<Value>("[" + std::string(5000, '\n') + "x]"),
              "expected value at line 5001 column 1");
}

// A decimal is the double nearest to its literal, whichever way it is found:
// short literals are scaled exactly, the rest go through the full conversion.
TEST(TextReader, DecimalsAreTheNearestDouble) {
    // The list straddles the limits of exact scaling. 1e22 is the largest power of ten a double
    // holds exactly and 1e23 is not exact; 9007199254740993 is 2^53 + 1, which lies halfway
    // between two doubles. The largest finite double and the smallest subnormal are here too.
    const std::string_view literals[] = {
        "0.7071068",
        "-0.0",
        "1.5",
        "-100.25",
        "3.14159e5",
        "1e22",
        "1e23",
        "2.5e-22",
        "0.1e-21",
        "9007199254740.992",
        "900719925474099.3",
        "9007199254740993.0",
        "0.30000000000000004",
        "123456789012345678e-40",
        "1.7976931348623157e308",
        "4.9e-324",
        "0.000001",
        "12345678.9e+3",
    };
    for (std::string_view literal : literals) {
        double expected = 0.0;
        // `from_chars` is the reference, as the standard has it round to the nearest double. Each
        // literal must be within range, since its error code is not looked at.
        std::from_chars(literal.data(), literal.data() + literal.size(), expected);
        auto v = Value::parse(literal);
        ASSERT_TRUE(v && v->if_f64()) << literal;
        // Bits are compared because `==` would accept 0.0 for the literal `-0.0`.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*v->if_f64()),
                  std::bit_cast<std::uint64_t>(expected))
            << literal;
    }
}

// Arrays and objects alternating, `levels` deep.
std::string nested(int levels) {
    // Even levels, counted from 0, are arrays and odd ones objects. `nested(1)` gives `[]`,
    // `nested(2)` gives `[{"k":0}]` and `nested(3)` gives `[{"k":[]}]`: an innermost array may
    // stay empty, but an innermost object has a key that needs a value.
    std::string s;
    for (int i = 0; i < levels; ++i) s += i % 2 ? "{\"k\":" : "[";
    if (levels % 2 == 0) s += "0";  // the innermost object's value
    // Closes from the inside out, so each bracket matches the one opened with the same index.
    for (int i = levels - 1; i >= 0; --i) s += i % 2 ? "}" : "]";
    return s;
}

// 127 levels read; the 128th bracket fails at its own column, also inside
// a value a record skips or keeps.
TEST(TextReader, NestingLimitIs127Levels) {
    EXPECT_EQ(outcome<Value>(nested(127)), "ok");
    // The brackets are balanced, so depth is the only thing wrong with this text.
    const std::string too_deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(outcome<Value>(too_deep), "recursion limit exceeded at line 1 column 128");

    // The transform object is level 1; the value of its unknown key, which
    // is skipped, adds 126 more.
    const auto brackets = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_EQ(outcome<testrec::Xform>("{\"junk\":" + nested(126) + "}"), "ok");
    // Plain brackets take one byte a level, which makes the column easy to find: `{"junk":` is 8
    // bytes, so the 127th bracket, at level 128, is byte 135. `nested` would spread the levels
    // over more bytes.
    EXPECT_EQ(outcome<testrec::Xform>("{\"junk\":" + brackets(127) + "}"),
              "recursion limit exceeded at line 1 column 135");
    // Document 1, entities 2, entity 3; the kept value starts at level 4.
    const std::string head = "{\"version\":1,\"entities\":[{\"x\":";
    EXPECT_EQ(outcome<testrec::Doc>(head + nested(124) + "}]}"), "ok");
    // The head is 30 bytes and opens three levels. The 125th bracket after it is therefore level
    // 128 and byte 155.
    EXPECT_EQ(outcome<testrec::Doc>(head + brackets(125) + "}]}"),
              "recursion limit exceeded at line 1 column 155");
}

// The count made before another library recurses over a text: the
// reader's levels, with brackets inside strings (past an escaped quote
// too) not counted.
TEST(NestsPastMaxDepth, CountsTheLevelsTheReaderAllows) {
    const auto arrays = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    // The text is an owning string because the rows are put together at run time.
    struct Row {
        const char* what;
        std::string text;
        bool past;
    };
    // The side-by-side row has 253 opening brackets but is only 127 deep at any point, so it
    // catches a count that does not go down again on closing. In the string row, taking the
    // escaped quote for the end of the string would count the 200 braces after it.
    const Row rows[] = {
        {"127 levels", nested(127), false},
        {"128 levels", nested(128), true},
        {"20,000 levels", arrays(20000), true},
        {"two of 127 levels side by side", "[" + arrays(126) + "," + arrays(126) + "]", false},
        {"brackets in a string",
         "[\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"]", false},
    };
    for (const Row& c : rows) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zuv_json::nests_past_max_depth(c.text), c.past);
        // Holds the count against the real reader. Rows that are not past the limit must also be
        // valid JSON, because any other error would look like too much depth here.
        EXPECT_EQ(outcome<Value>(c.text) != "ok", c.past);
    }
}

// The typed readers and the record helper: messages and positions.
TEST(Record, DocumentReadingRules) {
    // The column tells when a rule is applied. A repeated key fails as soon as it is read (column
    // 22 is its closing quote), before its value. A scalar of the wrong kind is reported at its
    // last byte, but a list or object before its bracket: `[1]` starts at byte 12 and the error
    // says 11. A missing field shows only at the closing brace. An integer outside u32, such as
    // 4294967296 (2^32), is an invalid value, not an invalid type. A null `parent` still counts as
    // given, so a second one is a duplicate.
    const Case cases[] = {
        {"{}", "missing field `version` at line 1 column 2"},
        {"{\"version\":1}", "missing field `entities` at line 1 column 13"},
        {"{\"version\":1,\"version\":2,\"entities\":[]}",
         "duplicate field `version` at line 1 column 22"},
        {"{\"version\":null,\"version\" :2}",
         "invalid type: null, expected u32 at line 1 column 15"},
        {"{\"version\":1.0,\"entities\":[]}",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 14"},
        {"{\"version\":-1,\"entities\":[]}",
         "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {"{\"version\":4294967296,\"entities\":[]}",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
        {"{\"version\":4294967295,\"entities\":[]}", "ok"},
        {"{\"version\":\"1\",\"entities\":[]}",
         "invalid type: string \"1\", expected u32 at line 1 column 14"},
        {"{\"version\":[1],\"entities\":[]}",
         "invalid type: sequence, expected u32 at line 1 column 11"},
        {"{\"version\":1,\"entities\":{}}",
         "invalid type: map, expected a sequence at line 1 column 24"},
        {"[1]", "invalid length 1, expected struct SceneFile with 2 elements at line 1 column 3"},
        {"[1,[]]", "ok"},
        {"[1,[],3]", "trailing characters at line 1 column 7"},
        {"\"x\"", "invalid type: string \"x\", expected struct SceneFile at line 1 column 3"},
        {"true", "invalid type: boolean `true`, expected struct SceneFile at line 1 column 4"},
        {"{\"version\":1,\"entities\":[1]}",
         "invalid type: integer `1`, expected struct EntityData at line 1 column 26"},
        {"{\"version\":1,\"entities\":[[]]}",
         "invalid type: sequence, expected struct EntityData at line 1 column 25"},
        {"{\"version\":1,\"entities\":[{\"name\":null}]}",
         "invalid type: null, expected a string at line 1 column 37"},
        {"{\"version\":1,\"entities\":[{\"name\":\"a\\\"b\\n\"}]}", "ok"},
        {"{\"version\":1,\"entities\":[{\"enabled\":1}]}",
         "invalid type: integer `1`, expected a boolean at line 1 column 37"},
        {"{\"version\":1,\"entities\":[{\"transform\":{\"translation\":[1,2]}}]}",
         "invalid length 2, expected a sequence of 3 f32 values at line 1 column 58"},
        {"{\"version\":1,\"entities\":[{\"transform\":{\"translation\":[1,2,3,4]}}]}",
         "trailing characters at line 1 column 61"},
        {"{\"version\":1,\"entities\":[{\"transform\":{\"scale\":\"big\"}}]}",
         "invalid type: string \"big\", expected a sequence of 3 f32 values at line 1 column 52"},
        {"{\"version\":1,\"entities\":[{\"transform\":5}]}",
         "invalid type: integer `5`, expected struct Transform at line 1 column 39"},
        {"{\"version\":1,\"entities\":[{\"tags\":[\"a\",2]}]}",
         "invalid type: integer `2`, expected a string at line 1 column 39"},
        {"{\"version\":1,\"entities\":[{\"parent\":null,\"parent\":3}]}",
         "duplicate field `parent` at line 1 column 48"},
        {"{\"version\":1,\"entities\":[{\"light\":null,\"light\":3}]}", "ok"},
        {"{\"version\":1,\"entities\":[{\"transform\":{\"rotation\":[0,0,0,true]}}]}",
         "invalid type: boolean `true`, expected f32 at line 1 column 61"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome<testrec::Doc>(c.input), c.message) << "input: " << c.input;
    }
}

TEST(Record, MissingKeysKeepDefaultsAndBothFormsRead) {
    using testrec::Xform;
    auto empty_object = zuv_json::from_text<Xform>("{}");
    auto empty_array = zuv_json::from_text<Xform>("[]");
    ASSERT_TRUE(empty_object && empty_array);
    // With no required field, an empty array is as good as an empty object: neither touches the
    // defaults.
    EXPECT_EQ(*empty_object, Xform{});
    EXPECT_EQ(*empty_array, Xform{});

    // The value of the unknown `skew` is itself nested, so skipping it must consume all of it
    // before the record goes on.
    auto rotation_only =
        zuv_json::from_text<Xform>(R"({"rotation": [0, 0, 1, 0], "skew": {"a": [1]}})");
    ASSERT_TRUE(rotation_only) << rotation_only.error().text();
    EXPECT_EQ(rotation_only->rotation, (zuv_base::Quat{0, 0, 1, 0}));
    EXPECT_EQ(rotation_only->translation, (zuv_base::Vec3{0, 0, 0}));
    EXPECT_EQ(rotation_only->scale, (zuv_base::Vec3{1, 1, 1}));

    // Elements fill the fields in the order they were declared, and the fields after the last
    // element keep their defaults.
    auto positional = zuv_json::from_text<Xform>("[[1, 2, 3]]");
    ASSERT_TRUE(positional);
    EXPECT_EQ(positional->translation, (zuv_base::Vec3{1, 2, 3}));
    EXPECT_EQ(positional->scale, (zuv_base::Vec3{1, 1, 1}));
    // A fourth element has no field to go to. It is refused where it starts, at byte 28.
    EXPECT_EQ(outcome<Xform>("[[1,2,3],[0,0,0,1],[1,1,1],5]"),
              "trailing characters at line 1 column 28");
}

// Required fields in the array form report the index of the first missing
// one; a tuple names itself in both the type and the length error.
TEST(Record, ArrayFormOfRequiredFields) {
    struct KeyDoc {
        testrec::Key key;
    };
    // Hands the text straight to the record. `finish` is not called, so only what the record
    // itself reports is seen.
    auto read_key = [](std::string_view text) {
        TextReader in(text);
        testrec::Key key;
        auto r = testrec::key_record().read(in, key);
        return r ? std::string("ok") : r.error().text();
    };
    EXPECT_EQ(read_key("[0.5,[0,1,0],[0,0,0,1],[1,1,1]]"), "ok");
    EXPECT_EQ(read_key("[0.5,[0,1,0],[0,0,0,1]]"),
              "invalid length 3, expected struct RigKey with 4 elements at line 1 column 23");
    // `rotation` and `scale` are absent too, but the first absent field in declaration order is
    // the one named.
    EXPECT_EQ(read_key("{\"translation\":[0,1,0]}"), "missing field `time` at line 1 column 23");
    EXPECT_EQ(read_key("{\"time\":0,\"translation\":[0,1,0],\"scale\":[1,1,1]}"),
              "missing field `rotation` at line 1 column 48");

    auto read_pose = [](std::string_view text) {
        TextReader in(text);
        testrec::PoseEntry entry;
        auto r = testrec::pose_entry_record().read(in, entry);
        return r ? std::string("ok") : r.error().text();
    };
    // The ten numbers form one flat array; the spaces between groups mean nothing to the reader.
    EXPECT_EQ(read_pose(R"(["Arm", [0,0,0, 0,0,0,1, 1,1,1]])"), "ok");
    EXPECT_EQ(read_pose(R"(["Arm"])"),
              "invalid length 1, expected a tuple of size 2 at line 1 column 7");
    // A tuple has no object form. The brace is refused before anything is consumed, hence column
    // 0.
    EXPECT_EQ(read_pose(R"({"volume": "Arm"})"),
              "invalid type: map, expected a tuple of size 2 at line 1 column 0");
    // The length is known only once the inner array closes, so the error stands at its bracket,
    // byte 15, and not at the end of the tuple.
    EXPECT_EQ(read_pose(R"(["Arm", [0,0,0]])"),
              "invalid length 3, expected an array of length 10 at line 1 column 15");
    EXPECT_EQ(read_pose(R"(["Arm", [0,0,0, 0,0,0,1, 1,1,1], 1])"),
              "trailing characters at line 1 column 34");
}

// Entity records keep unknown keys as values, in key order, the later of two
// equal keys winning; letter case matters and escaped keys count decoded.
TEST(Record, UnknownKeysGoToTheCallback) {
    auto doc = zuv_json::from_text<testrec::Doc>(
        R"({"version": 1, "entities": [{"b": 1, "a": {"y": 1, "x": [2, -3, 0.5]}, "Name": "n",
            "b": 2, "\u0069d": 7, "comment": "top"}], "extra_top": true})");
    ASSERT_TRUE(doc) << doc.error().text();
    const testrec::Ent& e = doc->entities.at(0);
    EXPECT_EQ(e.id, 7u);
    EXPECT_EQ(e.name, "");
    // Five unknown members were read, but the two `b` entries share one place.
    ASSERT_EQ(e.extra.size(), 4u);
    std::vector<std::string> keys;
    for (const auto& [k, v] : e.extra) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "a", "b", "comment"}));
    EXPECT_EQ(*e.extra.find("b"), Value(2));
    // Objects inside a kept value are in key order as well: `x` comes out before `y`, though the
    // text has them the other way round.
    EXPECT_EQ(e.extra.find("a")->to_text(),
              "{\n  \"x\": [\n    2,\n    -3,\n    0.5\n  ],\n  \"y\": 1\n}");
}

// Enumeration values: the name, or a one-key object holding null.
TEST(Record, EnumerationValues) {
    using testrec::Volume;
    auto named = zuv_json::from_text<Volume>(R"({"shape": "Sphere", "affect": {"Objects": null}})");
    ASSERT_TRUE(named) << named.error().text();
    EXPECT_EQ(named->shape, testrec::Area::Sphere);
    EXPECT_EQ(named->affect, testrec::Affect::Objects);
    // Either form of an enumeration value is written back as the plain name. `weight` and `layer`
    // were not in the text and are written with their defaults.
    EXPECT_EQ(zuv_json::to_text(*named),
              "{\n  \"shape\": \"Sphere\",\n  \"affect\": \"Objects\",\n  \"weight\": 1.0,\n  "
              "\"layer\": 0\n}");

    // Only a string or an opening brace can start an enumeration value; anything else gives
    // `expected value` at its first byte, even null. The object form must hold exactly one key
    // with null: an empty object fails at its closing brace, a second key at the comma before it.
    // In the row that ends early the inner object is closed and the outer one is not. With two
    // names the message joins them by `or`, with three it lists them after `one of`.
    const Case cases[] = {
        {"{\"shape\":\"box\"}",
         "unknown variant `box`, expected one of `Box`, `Sphere`, `Global` at line 1 column 14"},
        {"{\"affect\":\"camera\"}",
         "unknown variant `camera`, expected `Camera` or `Objects` at line 1 column 18"},
        {"{\"shape\":{\"box\":null}}",
         "unknown variant `box`, expected one of `Box`, `Sphere`, `Global` at line 1 column 15"},
        {"{\"shape\":2}", "expected value at line 1 column 10"},
        {"{\"shape\":null}", "expected value at line 1 column 10"},
        {"{\"shape\":[\"Box\"]}", "expected value at line 1 column 10"},
        {"{\"shape\":{\"Box\":1}}", "invalid type: integer `1`, expected unit at line 1 column 17"},
        {"{\"shape\":{}}", "expected value at line 1 column 11"},
        {"{\"shape\":{\"Box\":null,\"x\":1}}", "expected value at line 1 column 20"},
        {"{\"shape\":{\"Box\":null}", "EOF while parsing an object at line 1 column 21"},
        {"{\"shape\":{3:null}}",
         "invalid type: integer `3`, expected variant identifier at line 1 column 11"},
        {"{\"layer\":256}", "invalid value: integer `256`, expected u8 at line 1 column 12"},
        {"{\"layer\":255}", "ok"},
        {"{\"weight\":\"1\"}", "invalid type: string \"1\", expected f32 at line 1 column 13"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome<Volume>(c.input), c.message) << "input: " << c.input;
    }
}

TEST(Record, F32ReaderRoundsLikeTheLiteral) {
    struct F32Case {
        std::string_view input;
        float expected;
    };
    // 16777217 is 2^24 + 1, halfway between two floats, and goes to the even one, 16777216. 1e39
    // is finite as a double but beyond the range of a float, and reads as infinity without an
    // error.
    const F32Case cases[] = {
        {"3", 3.0f},          {"16777217", 16777216.0f}, {"0.1", 0.1f},
        {"-2.5e3", -2500.0f}, {"1e39", INFINITY},
    };
    for (const auto& c : cases) {
        auto f = zuv_json::from_text<float>(c.input);
        ASSERT_TRUE(f) << c.input;
        EXPECT_EQ(*f, c.expected) << c.input;
    }
    auto tiny = zuv_json::from_text<float>("-1e-50");
    ASSERT_TRUE(tiny);
    // This comparison passes for either zero, so the sign is checked on its own below.
    EXPECT_EQ(*tiny, 0.0f);
    EXPECT_TRUE(std::signbit(*tiny));
}

// Reading from a parsed tree runs the same readers; positions are absent
// and an array with elements left over reports their count.
TEST(TreeReader, SameReadersOverATree) {
    // The transform is in array form with a single element, so the tree reader has to handle both
    // record forms in one document.
    auto tree = Value::parse(
        R"({"version": 1, "entities": [{"name": "Camera", "transform": [[0, 2, 5]]}]})");
    ASSERT_TRUE(tree);
    zuv_json::TreeReader in(*tree);
    testrec::Doc doc;
    ASSERT_TRUE(zuv_json::read(in, doc));
    ASSERT_EQ(doc.entities.size(), 1u);
    EXPECT_EQ(doc.entities[0].name, "Camera");
    EXPECT_EQ(doc.entities[0].transform.translation, (zuv_base::Vec3{0, 2, 5}));

    // A text that does not parse returns its own error, with a position, so a slip in a test input
    // cannot pass for an error of the tree reader.
    auto read_tree = [](std::string_view text) {
        auto v = Value::parse(text);
        if (!v) return v.error().text();
        zuv_json::TreeReader r(*v);
        testrec::Doc d;
        auto res = zuv_json::read(r, d);
        return res ? std::string("ok") : res.error().text();
    };
    EXPECT_EQ(read_tree(R"({"version": "x", "entities": []})"),
              "invalid type: string \"x\", expected u32");
    EXPECT_EQ(read_tree(R"({"entities": []})"), "missing field `version`");
    // A text reader meets the extra element and calls it trailing characters; a tree knows the
    // length of the array and reports all 3 elements.
    EXPECT_EQ(read_tree(R"([1, [], 3])"), "invalid length 3, expected 2 elements in sequence");
    EXPECT_EQ(read_tree(R"({"version": 1, "entities": [{"transform": {"scale": [1, 2, 3, 4]}}]})"),
              "invalid length 4, expected 3 elements in sequence");

    // On success the name of the value read is returned, so one comparison covers both acceptance
    // and the right value.
    auto area = [](std::string_view text) {
        auto v = Value::parse(text);
        zuv_json::TreeReader r(*v);
        testrec::Area a{};
        auto res = zuv_json::read(r, a);
        return res ? std::string(zuv_json::enum_name(a)) : res.error().text();
    };
    EXPECT_EQ(area(R"("Global")"), "Global");
    EXPECT_EQ(area(R"({"Sphere": null})"), "Sphere");
    // The number of keys is checked up front, so the message is about the map as a whole. The text
    // reader finds the second key only on reaching its comma.
    EXPECT_EQ(area(R"({"Sphere": null, "Box": null})"),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(area("3"), "invalid type: integer `3`, expected string or map");
}

// An internally tagged union: tag anywhere, held-back fields read as the
// alternative's record; array form name first.
TEST(Tagged, ReadsTagAnywhereAndBothForms) {
    // `finish` is called after the union, so leftover text fails as well. `out` is set only on
    // success and keeps its earlier value otherwise.
    auto read_shape = [](std::string_view text, testrec::Shape* out = nullptr) {
        TextReader in(text);
        testrec::Shape s;
        auto r = testrec::shape_union().read(in, s);
        if (r) r = in.finish();
        if (r && out) *out = s;
        return r ? std::string("ok") : r.error().text();
    };
    testrec::Shape s;
    // `radius` comes before the tag, so it has to be held back until `kind` says which record it
    // belongs to.
    EXPECT_EQ(read_shape(R"({"radius": 0.25, "kind": "Ball"})", &s), "ok");
    EXPECT_EQ(s, testrec::Shape(testrec::Ball{0.25f}));
    EXPECT_EQ(read_shape(R"(["Pill", 2.0, 0.25])", &s), "ok");
    EXPECT_EQ(s, testrec::Shape(testrec::Pill{2.0f, 0.25f}));
    // A repeated key is an error only if the alternative knows it: `color` may appear twice, while
    // a second `radius` is refused in the table below.
    EXPECT_EQ(read_shape(R"({"kind":"Ball","radius":1,"color":1,"color":2})", &s), "ok");

    // Errors in held-back fields are found once the object has been read, so they stand at its
    // closing brace: the string for `radius` ends at byte 27, the error says 28. A second `kind`
    // is noticed while reading, at the end of that key. In the array form the lengths leave out
    // the name, so `["Pill",1]` has length 1.
    const Case cases[] = {
        {"{\"kind\":\"Pill\",\"radius\":0.5}", "missing field `height` at line 1 column 28"},
        {"{\"kind\":\"Box\",\"kind\":\"Box\"}", "duplicate field `kind` at line 1 column 20"},
        {"{\"size\":[1,1,1]}", "missing field `kind` at line 1 column 16"},
        {"{\"kind\":\"box\"}",
         "unknown variant `box`, expected one of `Box`, `Ball`, `Pill` at line 1 column 13"},
        {"{\"kind\":1}",
         "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
        {"{\"kind\":\"Ball\",\"radius\":1,\"radius\":2}",
         "duplicate field `radius` at line 1 column 37"},
        {"{\"kind\":\"Ball\",\"radius\":\"x\"}",
         "invalid type: string \"x\", expected f32 at line 1 column 28"},
        {"{\"kind\":\"Box\",\"size\":[1,1,1,1]}",
         "invalid length 4, expected 3 elements in sequence at line 1 column 31"},
        {"{\"kind\":\"Box\",\"size\":[1,1]}",
         "invalid length 2, expected a sequence of 3 f32 values at line 1 column 27"},
        {"[\"Pill\",1]",
         "invalid length 1, expected struct variant Shape::Pill with 2 elements at line 1 column "
         "10"},
        {"[\"Ball\",1,2]", "invalid length 2, expected 1 element in sequence at line 1 column 12"},
        {"[\"Pill\",1,2,3]",
         "invalid length 3, expected 2 elements in sequence at line 1 column 14"},
        {"[]", "missing field `kind` at line 1 column 2"},
        {"[5]", "invalid type: integer `5`, expected variant identifier at line 1 column 2"},
        {"\"Ball\"",
         "invalid type: string \"Ball\", expected internally tagged enum Shape at line 1 column 6"},
        {"null", "invalid type: null, expected internally tagged enum Shape at line 1 column 4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_shape(c.input), c.message) << "input: " << c.input;
    }
}

TEST(Untagged, TriesAlternativesInOrder) {
    // Calls the union's own read function without `finish`, so a failure here comes from the
    // choice of alternative or from the syntax of the value.
    auto read = [](std::string_view text, testrec::Saved* out = nullptr) {
        TextReader in(text);
        testrec::Saved v;
        auto r = testrec::read_saved(in, v);
        if (r && out) *out = v;
        return r ? std::string("ok") : r.error().text();
    };
    testrec::Saved v;
    EXPECT_EQ(read("true", &v), "ok");
    EXPECT_EQ(v, testrec::Saved(true));
    // The integer is tried before the decimal, so 2 stays an integer while 2.0 does not fit one
    // and falls through.
    EXPECT_EQ(read("2", &v), "ok");
    EXPECT_EQ(v, testrec::Saved(std::int64_t{2}));
    EXPECT_EQ(read("2.0", &v), "ok");
    EXPECT_EQ(v, testrec::Saved(2.0));
    // 2^63 is one more than the largest signed 64-bit integer, so it falls through to the decimal.
    // -2^63 still fits and stays an integer.
    EXPECT_EQ(read("9223372036854775808", &v), "ok");
    EXPECT_EQ(v, testrec::Saved(9223372036854775808.0));
    EXPECT_EQ(read("-9223372036854775808", &v), "ok");
    EXPECT_EQ(v, testrec::Saved(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(read("[1, 2, 3]", &v), "ok");
    EXPECT_EQ(v, testrec::Saved(std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(read("\"s\"", &v), "ok");
    EXPECT_EQ(v, testrec::Saved(std::string("s")));
    // Only a list of exactly three numbers matches. The error stands at the end of the whole
    // value, since it has to be read before each alternative can be ruled out.
    EXPECT_EQ(read("[1,2]"),
              "data did not match any variant of untagged enum FieldValue at line 1 column 5");
    EXPECT_EQ(read("[1,2,3,4]"),
              "data did not match any variant of untagged enum FieldValue at line 1 column 9");
    EXPECT_EQ(read("null"),
              "data did not match any variant of untagged enum FieldValue at line 1 column 4");
    EXPECT_EQ(read("{}"),
              "data did not match any variant of untagged enum FieldValue at line 1 column 2");
    // Broken syntax keeps its own message and place and is not reported as a value that matched
    // nothing.
    EXPECT_EQ(read("[1,x]"), "expected value at line 1 column 4");
}

}  // namespace
