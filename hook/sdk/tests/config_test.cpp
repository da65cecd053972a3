/*
 * Checks how a settings schema is read from TOML and how a table of values is judged against it. A
 * schema text goes through ConfigSchema::parse_toml, or through the stricter validate, and the
 * schema then goes with parsed values to HookConfig::validate_values. The problems that come back
 * are compared by key, message and status, in order. The helpers turn a text that doesn't parse
 * into a recorded failure and an empty result, so the calling test can go on.
 */
#include "zuv_hook/config.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zuv_toml/parser.hpp"

namespace zuv_hook {
namespace {

// Uses validate(), so a schema text here must give its sections and fields an id. ADD_FAILURE is
// needed because ASSERT_* returns without a value and doesn't compile in a function that returns
// one.
ConfigSchema schema_of(std::string_view text) {
    auto schema = ConfigSchema::validate(text);
    if (!schema) ADD_FAILURE() << schema.error().text();
    return schema.value_or(ConfigSchema{});
}

// On a parse error the test is marked as failed and goes on with an empty table, so later
// mismatches in the same test may just follow from that.
zuv_toml::Table values_of(std::string_view text) {
    auto table = zuv_toml::parse(text);
    if (!table) ADD_FAILURE() << table.error().text();
    return table.value_or(zuv_toml::Table{});
}

// The unknown top-level key "color" must not stop the reading, and the second section repeats the
// id "store" to show that equal ids give two sections instead of a merge or an error.
TEST(ConfigSchema, ReadsSectionsFieldsAndOptions) {
    auto read = ConfigSchema::parse_toml(R"(
color = "ignored"
[[section]]
id = "store"
title = "Store"
[[section.field]]
id = "app_id"
label = "App ID"
type = "number"
min = 1
max_length = 0
fulfilment = "manual"
default = { any = [1, "x"] }
[[section.field.options]]
value = "a"
[[section.field]]
[[section]]
id = "store"
field = [["app", "App"]]
)");
    ASSERT_TRUE(read) << read.error().text();
    const ConfigSchema& schema = *read;
    ASSERT_EQ(schema.section.size(), 2u);
    const Field& app = schema.section[0].field[0];
    EXPECT_EQ(app.type, FieldType::Number);
    EXPECT_EQ(app.min, 1.0);
    EXPECT_EQ(app.max_length, 0u);
    EXPECT_EQ(app.fulfilment, Fulfilment::Manual);
    ASSERT_TRUE(app.default_);
    // A default is kept as the TOML value it was written as, here a table with a mixed array,
    // although the field is a number. Reading doesn't match it against the type.
    EXPECT_TRUE(app.default_->is_table());
    ASSERT_EQ(app.options.size(), 1u);
    // An option without a label reads with an empty one; the value "a" isn't copied into it.
    EXPECT_EQ(app.options[0].label, "");
    // This field was written as the array ["app", "App"], so its keys are filled by position: the
    // id first, then the label. Keys past the end of the array take their defaults, which makes
    // the type Text.
    EXPECT_EQ(schema.section[1].field[0].label, "App");
    EXPECT_EQ(schema.section[1].field[0].type, FieldType::Text);
    // A field without keys reads; only validate() refuses its missing id.
    EXPECT_EQ(schema.section[0].field[1].id, "");
    EXPECT_FALSE(schema.section[0].field[1].default_);
}

TEST(ConfigSchema, RefusedTexts) {
    struct Case {
        std::string_view text;
        std::string_view message;  // the reader's, or the whole message
    };
    // The two max_length cases differ in kind: -1 is an integer outside u64, while 10.0 is refused
    // for its type although it is a whole number. Variant names must match exactly, so an
    // underscore in place of the hyphen is unknown.
    const Case cases[] = {
        {"[[section]]\nid = \"s\"\ntitle = 5\n", "invalid type: integer `5`, expected a string"},
        {"[[section]]\nid = \"s\"\n[[section.field]]\nid = \"f\"\nmax_length = -1\n",
         "invalid value: integer `-1`, expected u64"},
        {"[[section]]\nid = \"s\"\n[[section.field]]\nid = \"f\"\nmax_length = 10.0\n",
         "invalid type: floating point `10.0`, expected u64"},
        {"[[section]]\nid = \"s\"\n[[section.field]]\nid = \"f\"\ntype = \"multi_choice\"\n",
         "unknown variant `multi_choice`, expected one of `text`, `multiline`, `number`, `bool`, "
         "`choice`, `multi-choice`, `list`, `path`"},
        {"[[section]]\nid = \"s\"\n[[section.field]]\nid = \"f\"\nfulfilment = { manual = 1 }\n",
         "invalid type: integer `1`, expected unit variant"},
        {"[[section]]\nid = \"s\"\n[[section.field]]\nid = \"f\"\nurl = 42\n",
         "invalid type: integer `42`, expected a string"},
        {"section = \"s\"\n", "invalid type: string \"s\", expected a sequence"},
        {"[[section]]\ntitle = \"no id\"\n[[section.field]]\nid = \"f\"\n",
         "config schema: every section and field needs an id"},
        {"[[section]]\nid = \"s\"\n[[section.field]]\nlabel = \"no id\"\n",
         "config schema: every section and field needs an id"},
    };
    for (const Case& c : cases) {
        auto schema = ConfigSchema::validate(c.text);
        ASSERT_FALSE(schema) << c.text;
        const std::string text = schema.error().text();
        // The prefix tells the two kinds of fault apart. A schema rule's message is compared
        // whole; a reader fault is compared at its start and end, because what lies between
        // depends on the position in the text.
        if (c.message.starts_with("config schema: ")) {
            EXPECT_EQ(text, c.message);
        } else {
            EXPECT_TRUE(text.starts_with("config schema: TOML parse error at line ")) << text;
            EXPECT_TRUE(text.ends_with(std::string(c.message) + "\n")) << text;
        }
    }
}

// One schema holding a field for each rule; the values of a case go to
// the section "s".
constexpr std::string_view checked_schema = R"(
[[section]]
id = "s"
field = [
  { id = "name", label = "Name", required = true, max_length = 3 },
  { id = "shown", label = "Shown", required = true, visible_if = "s.on" },
  { id = "nodot", label = "No dot", required = true, visible_if = "on" },
  { id = "n", label = "Count", type = "number", min = 1, max = 10 },
  { id = "free", label = "Free", type = "number" },
  { id = "flag", label = "Flag", type = "bool" },
  { id = "pick", label = "Pick", type = "choice", options = [{ value = "a" }, ["b", "B"]] },
  { id = "none", label = "None", type = "choice" },
  { id = "many", label = "Many", type = "multi-choice", required = true,
    options = [{ value = "a" }, { value = "b" }] },
  { id = "list", label = "List", type = "list", max_length = 2, format = "id" },
  { id = "app", label = "App", format = "digits" },
  { id = "slug", label = "Slug", format = "id" },
  { id = "mail", label = "Mail", format = "email" },
  { id = "out", label = "Out", type = "path" },
]
)";

// The field "nodot" is required and no case sets it, yet no case expects a problem for it: a
// visible_if without a section in front leaves the field hidden, and a hidden field isn't
// required.
TEST(HookConfig, ValidateValues) {
    const ConfigSchema schema = schema_of(checked_schema);
    using Problems = std::vector<std::pair<std::string, std::string>>;  // key, message
    struct Case {
        std::string_view values;  // entries of [s]; name and many given unless set
        Problems problems;
    };
    const auto needs = [](std::string key, std::string message) {
        return std::pair{std::move(key), std::move(message)};
    };
    // "shown" becomes required when s.on is the boolean true; the string "true" doesn't count.
    // Text is trimmed before it is measured, so " abc " fits a max_length of 3, and length counts
    // characters: "äöü" fits with its six UTF-8 bytes. Number bounds are inclusive: 1 and 10 pass,
    // 10.5 doesn't, and nan passes, being neither below nor above a bound. Choices are compared
    // exactly, without trimming, and several unknown ones give one problem. The list's length and
    // format rules apply to a plain string, not to the items of an array.
    const Case cases[] = {
        {"", {}},
        {"on = true", {needs("s.shown", "Shown is required.")}},
        {"on = \"true\"", {}},
        {"on = false", {}},
        {"on = true\nshown = \"x\"", {}},
        {"name = \"  \"", {needs("s.name", "Name is required.")}},
        {"name = \" abc \"", {}},
        {"name = \"äöü\"", {}},
        {"name = \"abcd\"", {needs("s.name", "Name is longer than 3 characters.")}},
        {"name = 1979-05-27", {needs("s.name", "Name has the wrong kind of value.")}},
        {"name = { a = 1 }", {needs("s.name", "Name has the wrong kind of value.")}},
        {"n = 1\nfree = -1e300", {}},
        {"n = 10", {}},
        {"n = 0", {needs("s.n", "Count is out of range.")}},
        {"n = 10.5", {needs("s.n", "Count is out of range.")}},
        {"n = -3", {needs("s.n", "Count is out of range.")}},
        {"n = nan", {}},
        {"n = \"5\"", {needs("s.n", "Count has the wrong kind of value.")}},
        {"flag = \"true\"", {needs("s.flag", "Flag has the wrong kind of value.")}},
        {"pick = \"b\"", {}},
        {"pick = \" a\"", {needs("s.pick", "Pick has an unknown choice.")}},
        {"pick = \"A\"", {needs("s.pick", "Pick has an unknown choice.")}},
        {"none = \"a\"", {needs("s.none", "None has an unknown choice.")}},
        {"many = []", {needs("s.many", "Many is required.")}},
        {"many = [\"a\", 3]", {needs("s.many", "Many has an unknown choice.")}},
        {"many = [\"c\", \"d\"]", {needs("s.many", "Many has an unknown choice.")}},
        {"many = \"a\"", {needs("s.many", "Many has the wrong kind of value.")}},
        {"list = [\"x y z\", 1, true]", {}},
        {"list = \"a b c\"",
         {needs("s.list", "List is longer than 2 characters."),
          needs("s.list", "List isn't in the right format.")}},
        {"app = \"0123456789\"", {}},
        {"app = \"01234567890\"", {needs("s.app", "App isn't in the right format.")}},
        {"app = \"12a\"", {needs("s.app", "App isn't in the right format.")}},
        {"slug = \"my-app_1.0\"\nmail = \"not an address\"", {}},
        {"slug = \"café\"", {needs("s.slug", "Slug isn't in the right format.")}},
        {"out = \"builds/out\"", {}},
        {"out = '\\out'", {}},
        {"out = 'C:out'", {}},
        {"out = \"../out\"", {needs("s.out", "Out must be a path inside the project.")}},
        {"out = \"a..b\"", {needs("s.out", "Out must be a path inside the project.")}},
        {"out = 'C:\\out'", {needs("s.out", "Out must be a path inside the project.")}},
        {"out = 'C:/out'", {needs("s.out", "Out must be a path inside the project.")}},
        {"out = '\\\\server\\share'", {needs("s.out", "Out must be a path inside the project.")}},
        {"out = '\\\\?\\C:\\x'", {needs("s.out", "Out must be a path inside the project.")}},
        {"out = \"/etc\"", {needs("s.out", "Out must be a path inside the project.")}},
    };
    for (const Case& c : cases) {
        std::string text = "[s]\n" + std::string(c.values) + "\n";
        // "name" and "many" are required, so without these lines unrelated cases would report them
        // too. The case "n = 10" becomes [s] with n = 10, name = "n" and many = ["a"]. The search
        // is for the literal text, so a new case must write "name =" with one space, or the key is
        // added twice and the TOML no longer parses.
        if (c.values.find("name =") == std::string_view::npos) text += "name = \"n\"\n";
        if (c.values.find("many =") == std::string_view::npos) text += "many = [\"a\"]\n";
        Problems got;
        for (const SettingProblem& p : HookConfig::validate_values(schema, values_of(text))) {
            // The status isn't listed in the cases but derived from the message: a missing value
            // gives Missing, any other problem NeedsAttention.
            EXPECT_EQ(p.status, p.message.ends_with("is required.") ? CheckStatus::Missing
                                                                    : CheckStatus::NeedsAttention)
                << p.message;
            got.emplace_back(p.key, p.message);
        }
        // Compares order and number as well: the list case must report its length before its
        // format.
        EXPECT_EQ(got, c.problems) << c.values;
    }
}

// The schema puts "b" before "a.b" while the values put [a] first, so the expected order can come
// only from the schema.
TEST(HookConfig, ProblemsComeInSchemaOrder) {
    const ConfigSchema schema = schema_of(R"(
[[section]]
id = "b"
field = [{ id = "x", label = "", required = true }]
[[section]]
id = "a.b"
field = [{ id = "c", label = "C", type = "bool" }, { id = "d", label = "D", required = true }]
)");
    // A setting's full key is split at its first dot: "a.b.c" is looked up as the key "b.c" in
    // table "a", although the schema's section is called "a.b". The wrong kind reported below
    // proves that the value 1 was found there.
    auto problems = HookConfig::validate_values(schema, values_of("[a]\n\"b.c\" = 1\n[b]\n"));
    ASSERT_EQ(problems.size(), 3u);
    // An empty label isn't replaced by the id, so the message starts with the space that follows
    // the label.
    EXPECT_EQ(problems[0], (SettingProblem{"b.x", " is required.", CheckStatus::Missing}));
    EXPECT_EQ(problems[1], (SettingProblem{"a.b.c", "C has the wrong kind of value.",
                                           CheckStatus::NeedsAttention}));
    EXPECT_EQ(problems[2], (SettingProblem{"a.b.d", "D is required.", CheckStatus::Missing}));
}

// The platform's name goes into the RequiresPlatform label as it is, so an empty one leaves a
// trailing space. The two other statuses tested here ignore it.
TEST(CheckStatus, Labels) {
    EXPECT_EQ(label(CheckStatus::RequiresPlatform, "Steam"), "Requires Steam");
    EXPECT_EQ(label(CheckStatus::RequiresPlatform, ""), "Requires ");
    EXPECT_EQ(label(CheckStatus::NeedsAttention, "Steam"), "Needs attention");
    EXPECT_EQ(label(CheckStatus::NotApplicable, "Steam"), "Not applicable");
}

}  // namespace
}  // namespace zuv_hook
