/*
 * Checks the text that the writer makes from a tree of values, and that parsing this text gives an
 * equal tree again. Small helpers build the trees by hand, and most layouts are compared as whole
 * strings, so blank lines, header order, quoting and number forms are all pinned. Trees that have
 * no valid TOML text must make the writer fail instead of giving output.
 */
#include "zuv_toml/writer.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zuv_toml/parser.hpp"

namespace zuv_toml {
namespace {

Value text(std::string s) {
    return Value::of_string(std::move(s));
}

// Entries keep the order in which they are listed, which the layout tests rely on. The default
// Section form asks for a `[header]`; Inline asks for braces on one line. Elements of an
// initializer list are const, so the values are copied into the table, not moved.
Value table(std::initializer_list<std::pair<std::string, Value>> entries,
            Table::Form form = Table::Form::Section) {
    Table t(form);
    for (const auto& [key, value] : entries) t.set(key, value);
    return Value(std::move(t));
}

// With `multiline` set, plain elements are written one to a line with a trailing comma. An array
// holding nothing but tables becomes `[[name]]` blocks with or without it.
Value array(std::initializer_list<Value> items, bool multiline = false) {
    Array a{std::vector<Value>(items)};
    a.multiline = multiline;
    return Value(std::move(a));
}

// The root must hold a table, as the pointer from table_if is dereferenced unchecked. A failed
// write is recorded by the EXPECT, so the empty string returned then cannot pass unnoticed for the
// valid output of an empty root.
std::string write_ok(const Value& root) {
    auto written = write_document(*root.table_if());
    EXPECT_TRUE(written) << (written ? "" : written.error().text());
    return written ? *written : "";
}

Value requirement(std::string id, bool required) {
    return table({{"id", text(std::move(id))},
                  {"required", Value::of_bool(required)},
                  {"phase", text("open")}});
}

Value project_file(Value modules, Value circuits, Value hooks, Value engine) {
    Table requirements;
    // The first element spells out std::pair because the type of the list is deduced from it; the
    // braces after it take that type. This pass sets the empty lists, which are written as plain
    // `key = []` lines.
    for (auto [key, list] :
         {std::pair{"modules", modules}, {"circuits", circuits}, {"hooks", hooks}}) {
        if (list.array_if()->empty()) requirements.set(key, list);
    }
    requirements.set("engine", engine);
    // Filled lists are set after `engine`, and the writer keeps that order among headers, so
    // `[requirements.engine]` comes before the `[[requirements.modules]]` blocks.
    for (auto [key, list] :
         {std::pair{"modules", modules}, {"circuits", circuits}, {"hooks", hooks}}) {
        if (!list.array_if()->empty()) requirements.set(key, list);
    }
    // The gravity values are float32, so they are written with the shortest digits of a float,
    // `-9.81`, and not with the longer digits of the same number widened to a double.
    return table({
        {"project", table({{"title", text("Untitled")},
                           {"version", text("0.0.1")},
                           {"main_scene", text("main.zscene")}})},
        {"display", table({{"width", Value::of_integer(1280u)},
                           {"height", Value::of_integer(720u)},
                           {"vsync", Value::of_bool(true)},
                           {"fullscreen", Value::of_bool(false)}})},
        {"physics", table({{"enabled", Value::of_bool(true)},
                           {"gravity", array({Value::of_float32(0.0f), Value::of_float32(-9.81f),
                                              Value::of_float32(0.0f)},
                                             true)},
                           {"rate", Value::of_integer(60u)}})},
        {"mabo", table({{"enabled", Value::of_bool(true)}, {"friendly", Value::of_bool(true)}})},
        {"mcp", table({{"enabled", Value::of_bool(true)}, {"auto_start", Value::of_bool(true)}})},
        {"requirements", Value(std::move(requirements))},
    });
}

TEST(Writer, ProjectFileLayout) {
    // With every list empty, the lists are lines under `[requirements]`, and the empty engine
    // table still gets a header of its own.
    Value defaults = project_file(array({}), array({}), array({}), table({}));
    EXPECT_EQ(write_ok(defaults),
              "[project]\n"
              "title = \"Untitled\"\n"
              "version = \"0.0.1\"\n"
              "main_scene = \"main.zscene\"\n"
              "\n"
              "[display]\n"
              "width = 1280\n"
              "height = 720\n"
              "vsync = true\n"
              "fullscreen = false\n"
              "\n"
              "[physics]\n"
              "enabled = true\n"
              "gravity = [\n"
              "    0.0,\n"
              "    -9.81,\n"
              "    0.0,\n"
              "]\n"
              "rate = 60\n"
              "\n"
              "[mabo]\n"
              "enabled = true\n"
              "friendly = true\n"
              "\n"
              "[mcp]\n"
              "enabled = true\n"
              "auto_start = true\n"
              "\n"
              "[requirements]\n"
              "modules = []\n"
              "circuits = []\n"
              "hooks = []\n"
              "\n"
              "[requirements.engine]\n");

    // With every list filled, [requirements] has no line and no header.
    Value full =
        project_file(array({requirement("m", false)}),
                     array({requirement("c1", true), requirement("c2", false)}),
                     array({requirement("h", false)}), table({{"version", text(">=0.1")}}));
    // Only the part from the end of `[mcp]` onward is compared, since the tables before it are the
    // same as above.
    std::string written = write_ok(full);
    EXPECT_EQ(written.substr(written.find("auto_start = true\n")),
              "auto_start = true\n"
              "\n"
              "[requirements.engine]\n"
              "version = \">=0.1\"\n"
              "\n"
              "[[requirements.modules]]\n"
              "id = \"m\"\n"
              "required = false\n"
              "phase = \"open\"\n"
              "\n"
              "[[requirements.circuits]]\n"
              "id = \"c1\"\n"
              "required = true\n"
              "phase = \"open\"\n"
              "\n"
              "[[requirements.circuits]]\n"
              "id = \"c2\"\n"
              "required = false\n"
              "phase = \"open\"\n"
              "\n"
              "[[requirements.hooks]]\n"
              "id = \"h\"\n"
              "required = false\n"
              "phase = \"open\"\n");
    // What is written reads back as the same tree.
    auto reread = parse(written);
    ASSERT_TRUE(reread) << reread.error().text();
    // project_file inserts keys in its own order, such as `title`, `version`, `main_scene`, while
    // the comparison is made in sorted order. The sort runs on a copy and leaves `full` as it was.
    Table sorted = *full.table_if();
    sorted.sort_all();
    EXPECT_EQ(*reread, sorted);
}

TEST(Writer, RootKeysComeFirstThenArrayOfTables) {
    // The caller put the array before the plain key; the plain key is still
    // written first, because after a header it would belong to that table.
    Value lock = table({
        {"circuit",
         array({table({{"id", text("zuv.sky")}, {"enabled", Value::of_bool(true)}}),
                table({{"id", text("zuv.water")}, {"enabled", Value::of_bool(false)}})})},
        {"version", Value::of_integer(1)},
    });
    EXPECT_EQ(write_ok(lock),
              "version = 1\n"
              "\n"
              "[[circuit]]\n"
              "id = \"zuv.sky\"\n"
              "enabled = true\n"
              "\n"
              "[[circuit]]\n"
              "id = \"zuv.water\"\n"
              "enabled = false\n");
    // `[[circuit]]` headers can show elements but not an empty array, so that one is written as a
    // plain `circuit = []` line.
    EXPECT_EQ(write_ok(table({{"version", Value::of_integer(1)}, {"circuit", array({})}})),
              "version = 1\ncircuit = []\n");
}

TEST(Writer, TableNamesBareOrQuoted) {
    // Keys of letters, digits, `-` and `_` stay bare; a dot or a space needs quotes. Unquoted,
    // `zuv.sky` would read back as a table `sky` inside `zuv`.
    Value settings = table({
        {"my-circuit_2", table({{"level", Value::of_integer(3)}})},
        {"zuv.sky",
         table({{"color", text("#ffffff")}, {"nested", table({{"a b", Value::of_bool(true)}})}})},
        {"hook",
         table({{"platforms", table({{"targets", array({text("x86_64"), text("aarch64")})}})}})},
    });
    // Each part of a header is quoted on its own, hence `["zuv.sky".nested]`. `hook` holds nothing
    // but a table, so it gets no header; `[hook.platforms]` creates it on reading.
    EXPECT_EQ(write_ok(settings),
              "[my-circuit_2]\n"
              "level = 3\n"
              "\n"
              "[\"zuv.sky\"]\n"
              "color = \"#ffffff\"\n"
              "\n"
              "[\"zuv.sky\".nested]\n"
              "\"a b\" = true\n"
              "\n"
              "[hook.platforms]\n"
              "targets = [\"x86_64\", \"aarch64\"]\n");
}

TEST(Writer, EmptyTablesKeepTheirHeader) {
    // `bindings` and `save` contain just tables and are implied by the longer headers. `open` is
    // empty, so without its own header it would be lost when the text is read back.
    Value controls = table({
        {"bindings",
         table({{"save", table({{"primary",
                                 table({{"key", text("S")}, {"shift", Value::of_bool(true)}})}})},
                {"open", table({})}})},
        {"gestures", table({{"select", text("left")}})},
    });
    EXPECT_EQ(write_ok(controls),
              "[bindings.save.primary]\n"
              "key = \"S\"\n"
              "shift = true\n"
              "\n"
              "[bindings.open]\n"
              "\n"
              "[gestures]\n"
              "select = \"left\"\n");
    // The root has no header to keep, so an empty one gives an empty text.
    EXPECT_EQ(write_ok(table({})), "");
}

TEST(Writer, InlineForms) {
    // An array is written as `[[name]]` blocks when all its elements are tables. `mixed` also
    // holds an integer and an array, so its table is written in braces although its form is
    // Section. `deep` keeps its `[[deep]]` header even with no plain key below it, because that
    // header is what creates the element.
    Value doc = table({
        {"point",
         table({{"x", Value::of_integer(1)}, {"y", Value::of_integer(-2)}}, Table::Form::Inline)},
        {"empty", table({}, Table::Form::Inline)},
        {"mixed", array({Value::of_integer(1), table({{"a", text("b")}}), array({})})},
        {"deep", array({table({{"t", table({{"u", Value::of_bool(false)}})}})}, true)},
    });
    std::string written = write_ok(doc);
    EXPECT_EQ(written,
              "point = { x = 1, y = -2 }\n"
              "empty = {}\n"
              "mixed = [1, { a = \"b\" }, []]\n"
              "\n"
              "[[deep]]\n"
              "\n"
              "[deep.t]\n"
              "u = false\n");
    auto reread = parse(written);
    ASSERT_TRUE(reread) << reread.error().text();
    // The pointer is compared with null, which tells whether `u` came back as a boolean, whatever
    // its value.
    EXPECT_EQ(reread->find("deep")->array_if()->items[0].find("t")->find("u")->bool_if() != nullptr,
              true);
}

TEST(Writer, ValueTexts) {
    struct Case {
        Value value;
        std::string_view text;
    };
    const Case cases[] = {
        {text("plain"), "\"plain\""},
        {text("quote \" backslash \\ tab \t"), R"("quote \" backslash \\ tab \t")"},
        {text("lines\r\n\b\f\x1B\x7F\x01"), R"("lines\r\n\b\f\u001B\u007F\u0001")"},
        {text("ünïcödé ✓"), "\"ünïcödé ✓\""},
        {Value::of_integer(-42), "-42"},
        {Value::of_integer(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Value::of_float(0.0), "0.0"},
        {Value::of_float(-0.0), "-0.0"},
        {Value::of_float(10.0), "10.0"},
        {Value::of_float(0.1), "0.1"},
        {Value::of_float(1e20), "1e+20"},
        {Value::of_float(1.5e-7), "1.5e-07"},
        {Value::of_float(INFINITY), "inf"},
        {Value::of_float(-INFINITY), "-inf"},
        {Value::of_float(-std::numeric_limits<double>::quiet_NaN()), "nan"},
        {Value::of_float32(-9.81f), "-9.81"},
        {Value::of_float32(-10.0f), "-10.0"},
        {Value::of_float32(0.1f), "0.1"},
        {Value::of_bool(true), "true"},
        {Value::of_datetime(*Datetime::parse("1979-05-27T07:32:00.5+01:00")),
         "1979-05-27T07:32:00.5+01:00"},
        {Value::of_datetime(*Datetime::parse("07:32")), "07:32:00"},
    };
    for (const Case& c : cases) {
        auto written = write_value(c.value);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, c.text);
        // Every text reads back as the same value.
        auto reread = parse("v = " + *written);
        ASSERT_TRUE(reread) << *written;
        const Value& back = *reread->find("v");
        // Floats are compared by hand, because NaN is unequal to itself and == does not tell 0.0
        // from -0.0.
        if (const Float* f = c.value.float_if()) {
            // Proves that the text did not come back as an integer, and guards the float_if
            // pointers dereferenced below.
            ASSERT_TRUE(back.is_float()) << *written;
            if (std::isnan(f->value)) {
                EXPECT_TRUE(std::isnan(back.float_if()->value));
            } else {
                // For a float32 such as 0.1f this requires the stored value to be the double
                // nearest to 0.1, not 0.1f widened, which is a slightly different number.
                EXPECT_EQ(back.float_if()->value, f->value) << *written;
                EXPECT_EQ(std::signbit(back.float_if()->value), std::signbit(f->value)) << *written;
            }
        } else {
            EXPECT_EQ(back, c.value) << *written;
        }
    }
}

TEST(Writer, FailsOnTextThatIsNotUtf8) {
    // The bad bytes stand in a value, a key, a table name and an array element, so each place
    // where text is written has to check it. The byte FF does not occur in UTF-8, C3 lacks its
    // second byte, and ED A0 80 would encode a surrogate.
    for (const Value& doc :
         {table({{"k", text("bad \xFF")}}), table({{"bad \xC3", Value::of_integer(1)}}),
          table({{"t\xFF", table({{"a", Value::of_integer(1)}})}}),
          table({{"a", array({text("\xED\xA0\x80")})}})}) {
        auto written = write_document(*doc.table_if());
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().text(), "an error occurred when writing a value");
    }
    Datetime broken;
    // Set field by field, without Datetime::parse, so nothing before the writer has checked that
    // February has no 30th day.
    broken.date = Date{2021, 2, 30};
    EXPECT_FALSE(write_value(Value::of_datetime(broken)));
    // A number carries its text, and the writer checks that text before using it: a doubled
    // underscore, a fraction in an integer, a float `12` that would read back as an integer, a
    // float beyond the range of a double, and an empty text.
    for (const Value& number :
         {Value(Integer{"1__0"}), Value(Integer{"1.5"}), Value(Float{"12", 12.0}),
          Value(Float{"1e400", INFINITY}), Value(Integer{""})}) {
        EXPECT_FALSE(write_value(number));
    }
}

TEST(Writer, ParsedDocumentsWriteBackToTheSameTree) {
    // Mixes inline tables, a literal string, nested and empty tables, an array of tables with an
    // empty element, and a dotted key, which makes a table inside `x`.
    const std::string_view source = R"(title = "T"
ratio = 1_000.5e-3
hex = 0xFF
when = 1979-05-27 07:32:00Z
points = [ { x = 1 }, { x = 2 } ]
[a.b]
c = 'literal \ text'
[a.b.d]
[[list]]
name = "one"
[[list]]
[x]
dotted.key = true
)";
    auto parsed = parse(source);
    ASSERT_TRUE(parsed) << parsed.error().text();
    auto written = write_document(*parsed);
    ASSERT_TRUE(written);
    auto reread = parse(*written);
    ASSERT_TRUE(reread) << *written << reread.error().text();
    // Trees are compared, not texts, since the layout may change. No sorting is needed here, as
    // both sides come from the parser.
    EXPECT_EQ(*reread, *parsed) << *written;
    // Numbers keep the form they were written in.
    EXPECT_NE(written->find("ratio = 1_000.5e-3\n"), std::string::npos);
    // The value 255 alone would not show this; the hexadecimal spelling must survive the parse and
    // the write.
    EXPECT_NE(written->find("hex = 0xFF\n"), std::string::npos);
}

}  // namespace
}  // namespace zuv_toml
