/*
 * Feeds TOML texts to the parser and checks either the tree that comes back or the message, span
 * and source of the error. Accepted texts go through a helper that yields the root table, which is
 * then searched by a path of keys and indexes; most refused texts stand in case tables run through
 * one shared check. Spans are byte offsets with the end excluded, so editing a sample means
 * recounting the numbers beside it. Lookups return pointers into the parsed tree, so the root
 * table has to stay alive while they are used.
 */
#include "zuv_toml/parser.hpp"

#include <gtest/gtest.h>

#include "test_print.hpp"

#include <fmt/format.h>

namespace zuv_toml {
namespace {

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so need a void function.
// After a failed parse the caller carries on with an empty table, in which at() finds nothing.
Table parse_ok(std::string_view text) {
    auto result = parse(text);
    EXPECT_TRUE(result) << text << "\n" << (result ? "" : result.error().text());
    return result ? std::move(*result) : Table{};
}

// The value under a path of keys; array elements by index written "[2]".
const Value* at(const Table& root, std::initializer_list<std::string_view> path) {
    // `value` and `table` follow the same position: `table` is null whenever `value` is not a
    // table. At the start there is a table but no value yet, so a path that begins with an index,
    // or an empty path, gives null.
    const Value* value = nullptr;
    const Table* table = &root;
    for (std::string_view key : path) {
        if (key.starts_with('[')) {
            const Array* array = value ? value->array_if() : nullptr;
            // std::stoul stops at the first non-digit, so "[2]" without its first character, "2]",
            // gives 2. A key whose own text begins with `[` cannot be reached this way.
            std::size_t index = std::stoul(std::string(key.substr(1)));
            if (!array || index >= array->size()) return nullptr;
            value = &(*array)[index];
        } else {
            // Reached when the previous step ended on a value that is not a table, such as a
            // string with another key after it in the path.
            if (!table) return nullptr;
            value = table->find(key);
        }
        if (!value) return nullptr;
        table = value->table_if();
    }
    return value;
}

std::string text_at(const Table& root, std::initializer_list<std::string_view> path) {
    const Value* v = at(root, path);
    return v && v->string_if() ? *v->string_if() : "<none>";
}

// Copies the keys in stored order without sorting them, so a test can see the order the table
// itself keeps.
std::vector<std::string> keys_of(const Table& table) {
    std::vector<std::string> keys;
    for (const Entry& entry : table.entries()) keys.push_back(entry.key.text);
    return keys;
}

TEST(Parse, EveryKindOfValue) {
    Table doc = parse_ok(R"(# a comment
str = "text"
int = +1_000
hex = 0xDEAD_beef
float = 6.02e+23
yes = true
no = false
when = 1979-05-27T07:32:00Z
list = [1, "two", [3.0], { four = 4 }]
inline = { a = 1, b.c = "d" }

[section]
key = 'literal'
)");
    EXPECT_EQ(text_at(doc, {"str"}), "text");
    // Numbers are kept exactly as written.
    EXPECT_EQ(at(doc, {"int"})->integer_if()->text, "+1_000");
    EXPECT_EQ(at(doc, {"hex"})->integer_if()->text, "0xDEAD_beef");
    EXPECT_EQ(at(doc, {"float"})->float_if()->text, "6.02e+23");
    EXPECT_EQ(at(doc, {"float"})->float_if()->value, 6.02e23);
    EXPECT_EQ(*at(doc, {"yes"})->bool_if(), true);
    EXPECT_EQ(*at(doc, {"no"})->bool_if(), false);
    EXPECT_EQ(at(doc, {"when"})->datetime_if()->to_string(), "1979-05-27T07:32:00Z");
    const Array& list = *at(doc, {"list"})->array_if();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].integer_if()->text, "1");
    EXPECT_EQ(*list[1].string_if(), "two");
    EXPECT_EQ((*list[2].array_if())[0].float_if()->text, "3.0");
    EXPECT_EQ(list[3].table_if()->form, Table::Form::Inline);
    EXPECT_EQ(text_at(doc, {"inline", "b", "c"}), "d");
    // The table that the dotted key `b.c` creates for `b` counts as inline too, because it arises
    // inside the braces.
    EXPECT_EQ(at(doc, {"inline", "b"})->table_if()->form, Table::Form::Inline);
    EXPECT_EQ(text_at(doc, {"section", "key"}), "literal");
}

TEST(Parse, SignedPrefixedIntegerIsRefused) {
    // Hexadecimal, octal and binary integers take no sign.
    auto result = parse("int = -0x0\n");
    ASSERT_FALSE(result);
    // The value would be zero, so the refusal is about the sign and not about range. A decimal
    // such as +1_000 does take one.
    EXPECT_EQ(result.error().message, syntax::invalid_number);
}

TEST(Parse, TablesHoldEntriesInByteOrder) {
    Table doc = parse_ok("b = 1\nB = 2\n\"é\" = 3\na = 4\n\"a b\" = 5\n[z]\n[c]\n");
    // Neither the written order nor the alphabet decides. `B` is 0x42 and comes before `a`, 0x61;
    // `a` comes before the longer `a b`; `é` starts with a byte above all of ASCII and comes last.
    // Tables opened by headers are sorted in among the plain keys.
    EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"B", "a", "a b", "b", "c", "z", "é"}));
    EXPECT_TRUE(doc.sorted());
}

TEST(Parse, DottedKeysHeadersAndArraysOfTables) {
    Table doc = parse_ok(R"(
site."google.com" = true
a . b . c = 1

[fruit]
apple.color = "red"
apple.taste.sweet = true

[fruit.apple.texture]
smooth = true

[x.y.z]
[x]
w = 1

[[products]]
name = "Hammer"
[products.size]
weight = 2
[[products]]
[[products]]
name = "Nail"
[[products.variants]]
colour = "grey"
)");
    EXPECT_TRUE(*at(doc, {"site", "google.com"})->bool_if());
    EXPECT_EQ(at(doc, {"a", "b", "c"})->integer_if()->text, "1");
    EXPECT_EQ(text_at(doc, {"fruit", "apple", "color"}), "red");
    EXPECT_TRUE(*at(doc, {"fruit", "apple", "taste", "sweet"})->bool_if());
    EXPECT_TRUE(*at(doc, {"fruit", "apple", "texture", "smooth"})->bool_if());
    // `[x.y.z]` brings `x` into being only as a parent, so the later `[x]` may still define it,
    // and `y.z` stays in place beside `w`.
    EXPECT_NE(at(doc, {"x", "y", "z"}), nullptr);
    EXPECT_EQ(at(doc, {"x", "w"})->integer_if()->text, "1");

    const Array& products = *at(doc, {"products"})->array_if();
    EXPECT_EQ(products.form, Array::Form::Tables);
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(text_at(doc, {"products", "[0]", "name"}), "Hammer");
    EXPECT_EQ(at(doc, {"products", "[0]", "size", "weight"})->integer_if()->text, "2");
    // The second `[[products]]` has no keys before the next header, yet it counts as an element,
    // which puts "Nail" at index 2.
    EXPECT_TRUE(products[1].table_if()->empty());
    // A header below an array of tables belongs to the newest element, here the third, just as
    // `[products.size]` went to the first.
    EXPECT_EQ(text_at(doc, {"products", "[2]", "variants", "[0]", "colour"}), "grey");
}

TEST(Parse, StringForms) {
    struct Case {
        std::string_view toml;
        std::string_view text;
    };
    // In the multi-line forms a line break right after the opening quotes is dropped, and CR LF
    // becomes a plain line feed. A backslash at the end of a line swallows all white space up to
    // the next character, even across blank lines. Five quotes at the end are two of content
    // followed by the closing three.
    const Case cases[] = {
        {R"(s = "tab\there \"q\" \\ \u00e9 \U0001F600")", "tab\there \"q\" \\ é 😀"},
        {R"(s = "\b\f\n\r")", "\b\f\n\r"},
        // Escapes new in TOML 1.1.
        {R"(s = "\e[1m\x41\xe9")", "\x1B[1mAé"},
        {R"(s = 'C:\path\no escapes')", R"(C:\path\no escapes)"},
        {"s = \"\"\"\nfirst\nsecond\"\"\"", "first\nsecond"},
        {"s = \"\"\"\r\nwindows\r\nlines\"\"\"", "windows\nlines"},
        {"s = \"\"\"one \\\n     two \\   \n\n   three\"\"\"", "one two three"},
        {"s = \"\"\"quotes \"\" inside and at the end\"\"\"\"\"",
         "quotes \"\" inside and at the end\"\""},
        {"s = '''\nraw \\n ''two'' '''", "raw \\n ''two'' "},
        {"s = ''''one quote''''", "'one quote'"},
        {"s = \"\"", ""},
        {"s = \"tab\tliteral\"", "tab\tliteral"},
    };
    for (const Case& c : cases) {
        Table doc = parse_ok(c.toml);
        EXPECT_EQ(text_at(doc, {"s"}), c.text) << c.toml;
    }
}

TEST(Parse, InlineTablesOverSeveralLines) {
    // TOML 1.1: line breaks, comments and a trailing comma inside braces.
    Table doc = parse_ok(R"(point = {
    x = 1, # across
    y = 2,
}
empty = {}
nested = { a = { b = [ { c = 1 } ] } }
)");
    EXPECT_EQ(at(doc, {"point", "y"})->integer_if()->text, "2");
    EXPECT_TRUE(at(doc, {"empty"})->table_if()->empty());
    EXPECT_EQ(at(doc, {"nested", "a", "b", "[0]", "c"})->integer_if()->text, "1");
}

TEST(Parse, ArraysAcrossLinesWithComments) {
    Table doc =
        parse_ok("a = [\n  1, # one\n  2,\n  # nothing\n]\nb = [ ]\nc = [[1, 2], [\"x\"]]\n");
    // The comma after 2 and the comment behind it add no third element.
    EXPECT_EQ(at(doc, {"a"})->array_if()->size(), 2u);
    EXPECT_TRUE(at(doc, {"b"})->array_if()->empty());
    EXPECT_EQ(at(doc, {"c"})->array_if()->size(), 2u);
}

TEST(Parse, EmptyAndBlankDocuments) {
    // A byte order mark with nothing after it, or blanks before a CR LF, still make a valid
    // document without entries.
    for (std::string_view text : {"", "\n\n", "# only a comment", "\xEF\xBB\xBF", "  \t\r\n"}) {
        Table doc = parse_ok(text);
        EXPECT_TRUE(doc.empty());
    }
}

TEST(Parse, SpansOfKeysAndValues) {
    const std::string text =
        "name = \"zuv\"\n[table]\n'quoted key' = [1, 2]\nn.m = 0x10\nt = { a = true }\n";
    Table doc = parse_ok(text);
    // Cuts the source text at a span, so the expectations show the covered text and not bare
    // offsets. Key spans include their quotes.
    auto slice = [&](std::optional<Span> span) {
        return span ? text.substr(span->begin, span->end - span->begin) : std::string("<none>");
    };
    EXPECT_EQ(slice(doc.find_entry("name")->key.span), "name");
    EXPECT_EQ(slice(doc.find("name")->span), "\"zuv\"");
    const Entry& table = *doc.find_entry("table");
    // A table opened by a header is placed at the header alone, brackets included; the lines below
    // it are not part of the span.
    EXPECT_EQ(slice(table.value.span), "[table]");
    EXPECT_EQ(slice(table.value.table_if()->span), "[table]");
    const Table& inner = *table.value.table_if();
    EXPECT_EQ(slice(inner.find_entry("quoted key")->key.span), "'quoted key'");
    EXPECT_EQ(slice(inner.find("quoted key")->span), "[1, 2]");
    EXPECT_EQ(slice((*inner.find("quoted key")->array_if())[1].span), "2");
    EXPECT_EQ(slice(inner.find_entry("n")->key.span), "n");
    // Each part of the dotted key `n.m` has its own span, not that of the whole key.
    EXPECT_EQ(slice(inner.find("n")->table_if()->find_entry("m")->key.span), "m");
    EXPECT_EQ(slice(inner.find("n")->table_if()->find("m")->span), "0x10");
    EXPECT_EQ(slice(inner.find("t")->span), "{ a = true }");
    EXPECT_EQ(doc.span, (Span{0, text.size()}));
}

TEST(Parse, TableDefinedAfterItsSubTableTakesTheHeaderSpan) {
    const std::string text = "[a.b]\n[a]\n";
    Table doc = parse_ok(text);
    // `[a.b]` and its line break take bytes 0 to 6 and create `a` only as a parent. The later
    // `[a]` at 6 to 9 is what defines it, so the value has to point there.
    EXPECT_EQ(doc.find("a")->span, (Span{6, 9}));
    EXPECT_EQ(doc.find("a")->table_if()->form, Table::Form::Section);
}

// A text to be refused, with the exact message and the byte range expected in its error.
struct Invalid {
    std::string_view toml;
    std::string message;
    Span span;
};

// A failed ASSERT leaves only this function, so the calling loop still runs the remaining cases.
void expect_invalid(const Invalid& c) {
    auto result = parse(c.toml);
    ASSERT_FALSE(result) << c.toml;
    EXPECT_EQ(result.error().message, c.message) << c.toml;
    EXPECT_EQ(result.error().span, std::optional<Span>(c.span)) << c.toml;
    // The error has to bring the source along, since its text() can show the offending line only
    // with both a span and a source. The null check comes first because the next line dereferences
    // the pointer.
    ASSERT_NE(result.error().source, nullptr);
    EXPECT_EQ(*result.error().source, c.toml);
}

TEST(Parse, RedefinitionsAreRefused) {
    // When the final name clashes, a header is marked whole, as `[t]` at 10 to 13. When a name on
    // the way there blocks the path, only that part is marked, as `a` at 8 to 9 in `[a.b]` after
    // `a = {}`. Messages give the full path from the root, so `b.d` under `[a]` is reported as
    // `a.b`, and a name containing a dot is quoted to tell it from a path.
    const Invalid cases[] = {
        {"a = 1\na = 2", "duplicate key `a`", {6, 7}},
        {"a = 1\n\"a\" = 2", "duplicate key `a`", {6, 9}},
        {"[t]\nx = 1\n[t]", "duplicate table `t`", {10, 13}},
        {"a = 1\n[a]", "duplicate key `a`", {6, 9}},
        {"a = false\na.b = true", "key `a` is not a table", {10, 11}},
        {"[a.b]\nc = 1\n[a]\nb.d = 2", "cannot extend table `a.b` with dotted keys", {16, 17}},
        {"[a.b.c]\n[a]\nb.c.t = 1", "cannot extend table `a.b` with dotted keys", {12, 13}},
        {"[t1]\nt2.t3.v = 0\n[t1.t2]", "duplicate table `t1.t2`", {17, 24}},
        {"a = {}\n[a.b]", "cannot extend inline table `a`", {8, 9}},
        {"a = { b = 1 }\na.c = 2", "cannot extend inline table `a`", {14, 15}},
        {"a = { b.c = 1 }\n[a.b.d]", "cannot extend inline table `a`", {17, 18}},
        {"p = { x = 1, x = 2 }", "duplicate key `p.x`", {13, 14}},
        {"p = { q = { r = 1 }, q.s = 2 }", "cannot extend inline table `p.q`", {21, 22}},
        {"a = [1]\n[[a]]", "cannot append to array `a`", {8, 13}},
        {"[[a]]\n[a]", "duplicate table `a`", {6, 9}},
        {"a = [1]\n[a.b]", "key `a` is not a table", {9, 10}},
        {"[[a.b]]\n[a]\nb.y = 2", "key `a.b` is not a table", {12, 13}},
        {"\"a.b\" = 1\n[\"a.b\"]", "duplicate key `\"a.b\"`", {10, 17}},
    };
    for (const Invalid& c : cases) expect_invalid(c);
}

TEST(Parse, MalformedStrings) {
    // An unterminated one-line string is marked from its opening quote to the end of the line, a
    // multi-line one only at its three opening quotes. A bad escape is marked from the backslash
    // through the digits that were valid: `\x4` covers 9 to 12 and leaves out the closing quote.
    // Six quotes in a row are too many, because at most two may be content before the closing
    // three.
    const Invalid cases[] = {
        {"s = \"abc", "unterminated string", {4, 8}},
        {"s = \"abc\ndef\"", "unterminated string", {4, 8}},
        {"s = 'abc", "unterminated string", {4, 8}},
        {"s = \"\"\"abc", "unterminated string", {4, 7}},
        {"s = \"bad \\q\"", "invalid escape sequence", {9, 11}},
        {"s = \"bad \\x4\"", "invalid escape sequence", {9, 12}},
        {"s = \"bad \\u12\"", "invalid escape sequence", {9, 13}},
        {"s = \"\\uD800\"", "escape is not a Unicode scalar value", {5, 11}},
        {"s = \"\\U00110000\"", "escape is not a Unicode scalar value", {5, 15}},
        {"s = \"\\ \n\"", "invalid escape sequence", {5, 7}},
        {"s = \"a\x01\"", "control character in a string", {6, 7}},
        {"s = 'a\x7F'", "control character in a string", {6, 7}},
        {"s = \"\xC3\x28\"", "invalid UTF-8", {5, 6}},
        {"s = \"\xED\xA0\x80\"", "invalid UTF-8", {5, 6}},
        {"s = \"\"\"a\"\"\"\"\"\"", "too many quotes at the end of a multi-line string", {8, 14}},
        {"s = \"\"\"a\rb\"\"\"", "control character in a string", {8, 9}},
    };
    for (const Invalid& c : cases) expect_invalid(c);
}

TEST(Parse, MalformedLines) {
    // The span marks the first byte that does not fit. Where the text simply ends it is empty, as
    // {3, 3} for `a =`, whereas `a = ` followed by a line break marks that break at 4 to 5. In
    // `truex` the value `true` is read first and only the `x` is refused. A carriage return
    // without a line feed does not end a line.
    const Invalid cases[] = {
        {"= 1", "expected a key", {0, 1}},
        {"a 1", "expected `=` after the key", {2, 3}},
        {"a =", "expected a value", {3, 3}},
        {"a = \n", "expected a value", {4, 5}},
        {"a = @", "expected a value", {4, 5}},
        {"a = 1 b = 2", "expected the end of the line", {6, 7}},
        {"a = truex", "expected the end of the line", {8, 9}},
        {"a = 1\rb = 2", "expected the end of the line", {5, 6}},
        {"[a", "expected `]`", {2, 2}},
        {"[[a]", "expected `]]`", {3, 4}},
        {"[a] x", "expected the end of the line", {4, 5}},
        {"[]", "expected a key", {1, 2}},
        {"a = [1 2]", "expected `,` or `]`", {7, 8}},
        {"a = [1,", "expected a value", {7, 7}},
        {"a = {x = 1 y = 2}", "expected `,` or `}`", {11, 12}},
        {"a = {,}", "expected a key", {5, 6}},
        {"# bell \x07", "control character in a comment", {7, 8}},
        {"a = 1 # \xFF", "invalid UTF-8", {8, 9}},
    };
    for (const Invalid& c : cases) expect_invalid(c);
}

TEST(Parse, MalformedNumbersAndDates) {
    // These faults mark the whole number or date, so `1__0` gives 4 to 8 and not just the
    // underscores. Underscores do not hide an overflow: -1_0e3_09 is -10e309, beyond the range of
    // a double. In the last case a local time takes no offset, so the value ends at byte 12 and
    // the `Z` is left over.
    const Invalid cases[] = {
        {"n = 012", "leading zeros are not allowed", {4, 7}},
        {"n = 00.5", "leading zeros are not allowed", {4, 8}},
        {"n = 1__0", "`_` must stand between digits", {4, 8}},
        {"n = 1_", "`_` must stand between digits", {4, 6}},
        {"n = 1_.5", "`_` must stand between digits", {4, 8}},
        {"n = 0x_1", "`_` must stand between digits", {4, 8}},
        {"n = 1.", "invalid number", {4, 6}},
        {"n = 1.e5", "invalid number", {4, 8}},
        {"n = 1e", "invalid number", {4, 6}},
        {"n = 0x", "invalid number", {4, 6}},
        {"n = 0b102", "invalid number", {4, 9}},
        {"n = +0o7", "invalid number", {4, 8}},
        {"n = infinity", "invalid number", {4, 12}},
        {"n = 1e400", "floating-point number overflowed", {4, 9}},
        {"n = -1_0e3_09", "floating-point number overflowed", {4, 13}},
        {"d = 1979-13-01", "invalid date-time", {4, 14}},
        {"d = 1979-02-29", "invalid date-time", {4, 14}},
        {"d = 1979-05-27T25:00:00", "invalid date-time", {4, 23}},
        {"d = 07:60", "invalid date-time", {4, 9}},
        {"d = 1979-05-27T07:32:00+24:00", "invalid date-time", {4, 29}},
        {"d = 1979-05-27T", "invalid date-time", {4, 15}},
        {"d = 07:32:00Z", "expected the end of the line", {12, 13}},
    };
    for (const Invalid& c : cases) expect_invalid(c);
}

TEST(Parse, NestingIsBounded) {
    // The separator goes only between copies: three times "k" with "." gives "k.k.k", which has no
    // trailing dot to make the key invalid.
    auto repeat = [](std::string_view part, std::size_t n, std::string_view sep = "") {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) out += sep;
            out += part;
        }
        return out;
    };
    struct Case {
        std::string toml;
        bool fits;
    };
    const std::size_t n = max_nesting;
    // The key in front of the brackets does not count, so n of them fit. In the mixed case n - 3
    // header levels, `a`, the braces and one pair of brackets make exactly n, and a second pair
    // goes over. The last case fails on key parts alone: n - 1 from the header and two from `a.b`
    // make n + 1.
    const Case cases[] = {
        {"a = " + repeat("[", n) + repeat("]", n), true},
        {"a = " + repeat("[", n + 1) + repeat("]", n + 1), false},
        {repeat("k", n, ".") + " = 1", true},
        {repeat("k", n + 1, ".") + " = 1", false},
        {"[" + repeat("k", n, ".") + "]", true},
        {"[" + repeat("k", n + 1, ".") + "]", false},
        // Levels add up across headers, dotted keys, braces and brackets.
        {"[" + repeat("k", n - 3, ".") + "]\na.b = { c = [] }", true},
        {"[" + repeat("k", n - 3, ".") + "]\na.b = { c = [[]] }", false},
        {"[" + repeat("k", n - 1, ".") + "]\na.b = 1", false},
    };
    for (const Case& c : cases) {
        auto result = parse(c.toml);
        EXPECT_EQ(result.has_value(), c.fits) << c.toml;
        if (!result) {
            // Makes sure the text was refused for its depth and not for some other mistake in the
            // generated TOML.
            EXPECT_EQ(result.error().message, syntax::too_deep);
        }
    }
}

TEST(Parse, ErrorDisplayOfASyntaxFault) {
    auto result = parse_document("[display]\nwidth = 1280\nheight = 7__20\n");
    ASSERT_FALSE(result);
    // `height = ` takes nine characters, so the number starts in column 10, and the five carets
    // cover all of `7__20`.
    EXPECT_EQ(result.error().text(),
              "TOML parse error at line 3, column 10\n"
              "  |\n"
              "3 | height = 7__20\n"
              "  |          ^^^^^\n"
              "`_` must stand between digits\n");
}

}  // namespace
}  // namespace zuv_toml
