/*
 * Feeds whole TOML documents to parse_manifest_text and pins down both the manifest it returns and
 * the exact error it gives. Good documents are checked value by value. Bad ones are rows in tables
 * handed to expect_faults, which compares the message and key path of each. Most rows are built by
 * manifest_with, which wraps a fragment in an otherwise valid manifest so that the fragment alone
 * is at fault. Error wording and the choice of which fault is reported first are part of what is
 * tested, so a change in the parser's reading order shows up here. The last test covers
 * check_circuit_id on its own.
 */
#include "zuv_circuit/manifest.hpp"

#include <gtest/gtest.h>

namespace zuv_circuit {
namespace {

// A [circuit] table with its eight required keys.
constexpr std::string_view info_table = R"([circuit]
id = "acme.weather"
name = "Weather"
publisher = "acme"
description = "Rain and snow."
version = "1.2.0"
license = "MIT"
zuv = ">=0.1.0"
platforms = ["windows", "linux"]
)";

// Places the fragment between the schema line and the [circuit] table. The order matters in TOML:
// a bare key such as `entry = "main.x"` belongs to the root only while no table header has come
// before it. A fragment may also open tables of its own, since the [circuit] header that follows
// ends them.
std::string manifest_with(std::string_view rest) {
    return "schema = 1\n" + std::string(rest) + "\n" + std::string(info_table);
}

// One bad document with the error it must give. An empty path means that the fault is reported at
// the root of the document.
struct Fault {
    std::string text;  // the whole document
    std::string message;
    // Keys from the root down to the fault. Array positions are not part of it, so a bad element
    // of `tags` has the path circuit, tags.
    std::vector<std::string> path;
};

// Parses each document and compares its error. ASSERT_FALSE returns from this helper, so a
// document that parses by mistake ends the table there and the rows after it are not run. A wrong
// message or path is only recorded and the loop goes on. The document is printed with each failure
// because the loop gives no other hint of which row failed.
void expect_faults(const std::vector<Fault>& faults) {
    for (const Fault& f : faults) {
        auto manifest = parse_manifest_text(f.text);
        ASSERT_FALSE(manifest) << f.text;
        EXPECT_EQ(manifest.error().message, f.message) << f.text;
        EXPECT_EQ(manifest.error().key_path, f.path) << f.text;
        // Wanted for each row, including those whose path is empty.
        EXPECT_TRUE(manifest.error().source) << f.text;
    }
}

// Only the schema and the required circuit keys are given, so everything checked after these is a
// default.
TEST(Manifest, ReadsWithDefaults) {
    auto manifest = parse_manifest_text(manifest_with(""));
    ASSERT_TRUE(manifest) << manifest.error().text();
    EXPECT_EQ(manifest->schema, 1u);
    EXPECT_EQ(manifest->circuit.channel, "stable");
    // A missing list reads as "any", which differs from a list written as empty; the next test
    // checks that one.
    EXPECT_EQ(manifest->circuit.architectures, std::vector<std::string>{"any"});
    EXPECT_FALSE(manifest->circuit.documentation);
    EXPECT_TRUE(manifest->entry.native.empty());
    EXPECT_TRUE(manifest->config.empty());
}

// Uses each root table once, in an order unlike the one in which error messages list them, to show
// that tables may come in any order.
TEST(Manifest, ReadsEveryTable) {
    // The two lines added after info_table still belong to [circuit], as it is the last header in
    // the text.
    auto manifest = parse_manifest_text(R"(schema = 1
[[presets]]
id = "storm"
name = "Storm"
values = { speed = 2, name = "fast", on = true, at = 2024-01-02, big = 18446744073709551615 }

[dependencies]
"acme.water" = ">=1.0"

[entry]
runtime = ["scripts/main.x"]
native = { "windows-aarch64" = "bin/editor.dll" }

[config.volume]
type = "number"
min = 1
default = 0.5

[config.token]
type = "string"
secret = true

[[component]]
id = "health"
name = "Health"
fields = [{ key = "hp", type = "integer", default = 10, max = 100 }, { key = "regen", type = "boolean" }]
)" + std::string(info_table) + "architectures = []\ndocumentation = \"\"\n");
    ASSERT_TRUE(manifest) << manifest.error().text();
    // An empty list that was written out is kept, and the default "any" does not replace it.
    EXPECT_TRUE(manifest->circuit.architectures.empty());
    // Written but empty is a value, unlike the absent key in ReadsWithDefaults, which leaves the
    // optional unset.
    EXPECT_EQ(manifest->circuit.documentation, "");
    EXPECT_EQ(manifest->dependencies.at("acme.water"), ">=1.0");
    EXPECT_EQ(manifest->entry.native.at("windows-aarch64"), "bin/editor.dll");
    ASSERT_EQ(manifest->config.size(), 2u);
    // The settings are held in key order, so `token` comes first although `volume` is written
    // before it.
    EXPECT_EQ(manifest->config.begin()->first, "token");
    EXPECT_TRUE(manifest->config.at("token").secret);
    // The TOML integer 1 is accepted for a floating-point limit and converted to 1.0.
    EXPECT_EQ(manifest->config.at("volume").min, 1.0);
    // Must stop the test here if unset, because the next line looks inside the optional.
    ASSERT_TRUE(manifest->config.at("volume").default_);
    // Defaults keep the TOML type they were written with, here the float 0.5.
    EXPECT_TRUE(manifest->config.at("volume").default_->is_float());
    ASSERT_EQ(manifest->component.size(), 1u);
    ASSERT_EQ(manifest->component[0].fields.size(), 2u);
    EXPECT_EQ(manifest->component[0].fields[0].key, "hp");
    // A component field has its key in `key` and its remaining settings in the nested `field`,
    // although the TOML writes them side by side in one table.
    EXPECT_EQ(manifest->component[0].fields[0].field.max, 100.0);
    EXPECT_EQ(manifest->component[0].fields[1].field.type, "boolean");
    // The at(0) call throws on an empty list, so a lost preset fails the test instead of reading
    // out of bounds.
    const auto& values = manifest->presets.at(0).values;
    std::vector<std::string> keys;
    for (const auto& [key, value] : values) keys.push_back(key);
    // Written as speed, name, on, at, big, yet walked in sorted order.
    EXPECT_EQ(keys, (std::vector<std::string>{"at", "big", "name", "on", "speed"}));
    EXPECT_EQ(values.at("speed"), JsonValue(2));
    // This is the largest unsigned 64-bit number, above the signed range, so it has to arrive as
    // an unsigned value with no digit lost.
    EXPECT_EQ(values.at("big"), JsonValue(std::uint64_t{18446744073709551615u}));
    // JSON has no date type, so a TOML date becomes an object that holds its text under
    // date_marker.
    EXPECT_EQ(*values.at("at").find(date_marker), JsonValue("2024-01-02"));
}

// Faults in the top-level keys. Keys are looked at in sorted order and not in file order: with
// `beta` written before `alpha`, it is `alpha` that gets reported. An unknown key is also reported
// ahead of a missing one, so `zzz = 1` alone does not complain about `schema`.
TEST(Manifest, RootFaults) {
    const std::string info(info_table);
    // The schema rows climb through the integer widths. 4294967296 is one more than a u32 holds,
    // and its hexadecimal form is reported in decimal. Twenty nines exceed 64 bits but fit in 128,
    // which adds "as i128" to the message. The forty-digit number fits in neither and is an
    // overflow. Further down, the unquoted `acme.water` is a dotted key, so TOML makes a table
    // `acme` where a version string is expected, and the path ends there.
    expect_faults({
        {"", "missing field `schema`", {}},
        {"schema = 1\n", "missing field `circuit`", {}},
        {"zzz = 1\n",
         "unknown field `zzz`, expected one of `schema`, `circuit`, `dependencies`, "
         "`entry`, `config`, `component`, `presets`",
         {}},
        {"beta = 1\nalpha = 2\n" + info,
         "unknown field `alpha`, expected one of `schema`, `circuit`, `dependencies`, `entry`, "
         "`config`, `component`, `presets`",
         {}},
        {"schema = -1\n" + info, "invalid value: integer `-1`, expected u32", {"schema"}},
        {"schema = 4294967296\n" + info,
         "invalid value: integer `4294967296`, expected u32",
         {"schema"}},
        {"schema = 0x100000000\n" + info,
         "invalid value: integer `4294967296`, expected u32",
         {"schema"}},
        {"schema = 18446744073709551615\n" + info,
         "invalid value: integer `18446744073709551615`, expected u32",
         {"schema"}},
        {"schema = 99999999999999999999\n" + info,
         "invalid type: integer `99999999999999999999` as i128, expected u32",
         {"schema"}},
        {"schema = 1234567890123456789012345678901234567890\n" + info,
         "integer number overflowed",
         {"schema"}},
        {"schema = 1e400\n" + info, "floating-point number overflowed", {}},
        {"schema = \"1\"\n" + info, "invalid type: string \"1\", expected u32", {"schema"}},
        {"schema = 1.5\n" + info, "invalid type: floating point `1.5`, expected u32", {"schema"}},
        {manifest_with("[component]\nid = \"c\"\nname = \"C\"\n"),
         "invalid type: map, expected a sequence",
         {"component"}},
        {manifest_with("[dependencies]\nacme.water = \">=1.0\"\n"),
         "invalid type: map, expected a string",
         {"dependencies", "acme"}},
        {manifest_with("dependencies = [\"acme.water\"]"),
         "invalid type: sequence, expected a map",
         {"dependencies"}},
        {manifest_with("entry = \"main.x\""),
         "invalid type: string \"main.x\", expected struct Entry",
         {"entry"}},
        {manifest_with("[entry]\nruntime = \"main.x\""),
         "invalid type: string \"main.x\", expected a sequence",
         {"entry", "runtime"}},
        {manifest_with("[entry]\nnative = [\"bin/x.dll\"]"),
         "invalid type: sequence, expected a map",
         {"entry", "native"}},
        {manifest_with("[entry]\nscripts = []"),
         "unknown field `scripts`, expected one of `runtime`, `server`, `editor`, `native`",
         {"entry"}},
        {manifest_with("entry = 1979-05-27"),
         "unknown field `$__toml_private_datetime`, expected one of `runtime`, `server`, `editor`, "
         "`native`",
         {"entry"}},
        {manifest_with("presets = [[1.5]]"),
         "invalid type: floating point `1.5`, expected a string",
         {"presets"}},
    });
}

// Faults in the [circuit] table. An array is accepted in place of the table and its elements are
// taken as the keys in their declared order. A date looks like a map with one special key: a
// struct calls that key unknown, while a string field complains about a map.
TEST(Manifest, InfoFaults) {
    // The order is that of the declaration and also gives each key its position when the table is
    // written as an array: `id` is element 0 and `dashboard` element 17.
    constexpr std::string_view all_keys =
        "one of `id`, `name`, `publisher`, `description`, `tags`, `version`, `channel`, "
        "`license`, `zuv`, `platforms`, `architectures`, `permissions`, `documentation`, "
        "`repository`, `homepage`, `icon`, `release_notes`, `dashboard`";
    // The info table ends while [circuit] is still open, so the added line becomes one more key of
    // that table.
    const auto with = [](std::string_view line) {
        return std::string(info_table) + std::string(line);
    };
    // In "invalid length" the number is the position of the first required element that is
    // missing. Three elements stop at position 3, `description`. Four elements get past `tags` at
    // position 4, which has a default, and stop at position 5, `version`, hence the 5. Values are
    // read before missing keys are looked for, so a `version` of the wrong type is reported
    // although `name` is absent too.
    expect_faults({
        {"schema = 1\ncircuit = [\"a.b\", \"B\", \"a\", \"d\"]",
         "invalid length 5, expected struct Info with 18 elements",
         {"circuit"}},
        {"schema = 1\ncircuit = [\"a.b\", \"B\", \"a\"]",
         "invalid length 3, expected struct Info with 18 elements",
         {"circuit"}},
        {"schema = 1\ncircuit = \"x\"",
         "invalid type: string \"x\", expected struct Info",
         {"circuit"}},
        {"schema = 1\ncircuit = true",
         "invalid type: boolean `true`, expected struct Info",
         {"circuit"}},
        {"schema = 1\ncircuit = 1979-05-27",
         "unknown field `$__toml_private_datetime`, expected " + std::string(all_keys),
         {"circuit"}},
        {"schema = 1\n" + with("author = \"x\"\n"),
         "unknown field `author`, expected " + std::string(all_keys),
         {"circuit"}},
        {"schema = 1\n[circuit]\nversion = 1\nid = 2\n",
         "invalid type: integer `2`, expected a string",
         {"circuit", "id"}},
        {"schema = 1\n[circuit]\nid = \"a.b\"\nversion = 1\n",
         "invalid type: integer `1`, expected a string",
         {"circuit", "version"}},
        {"schema = 1\n[circuit]\nname = \"x\"\n", "missing field `id`", {"circuit"}},
        {"schema = 1\n" + with("tags = \"x\"\n"),
         "invalid type: string \"x\", expected a sequence",
         {"circuit", "tags"}},
        {"schema = 1\n" + with("tags = [1]\n"),
         "invalid type: integer `1`, expected a string",
         {"circuit", "tags"}},
        {"schema = 1\n" + with("channel = 1\n"),
         "invalid type: integer `1`, expected a string",
         {"circuit", "channel"}},
        {"schema = 1\n" + with("icon = 1979-05-27T07:32:00Z\n"),
         "invalid type: map, expected a string",
         {"circuit", "icon"}},
    });
    // Twenty elements for eighteen keys: the last two are ignored, whatever their type.
    auto long_array = parse_manifest_text(
        "schema = 1\ncircuit = [\"a.b\", \"N\", \"a\", \"D\", [], \"1.0.0\", \"beta\", \"MIT\", "
        "\">=0\", [\"linux\"], [], [], \"d\", \"r\", \"h\", \"i\", \"n\", \"b\", \"surplus\", 5]");
    ASSERT_TRUE(long_array) << long_array.error().text();
    // The eighteenth element, the last one that has a key.
    EXPECT_EQ(long_array->circuit.dashboard, "b");
    EXPECT_EQ(long_array->circuit.channel, "beta");
}

// Faults in settings, components and presets. These structs can be written as arrays too, so `[]`
// is too short at position 0 and `["c"]` at position 1.
TEST(Manifest, ConfigAndComponentFaults) {
    // Shared by the rows that report an unknown key in a setting. Matching is case-sensitive, so
    // `Type` is unknown.
    constexpr std::string_view config_keys =
        "one of `type`, `default`, `label`, `description`, `options`, `min`, `max`, `secret`";
    // The number limits depend on the place. A setting's `default` must fit a signed 64-bit
    // integer, so 9223372036854775808, one above its maximum, is refused. Preset values go up to
    // the unsigned maximum, and 18446744073709551616 is one above that. A date given for `config`
    // itself passes as a map of settings, and the fault then lies in its text, which is no
    // setting. In the component with a bad `name` and a bad `fields`, the latter is reported
    // because it sorts first.
    expect_faults({
        {manifest_with("[config]\nspeed = []"),
         "invalid length 0, expected struct ConfigField with 8 elements",
         {"config", "speed"}},
        {manifest_with("[config]\nspeed = \"number\""),
         "invalid type: string \"number\", expected struct ConfigField",
         {"config", "speed"}},
        {manifest_with("[config]\nat = 1979-05-27T07:32:00Z"),
         "unknown field `$__toml_private_datetime`, expected " + std::string(config_keys),
         {"config", "at"}},
        {manifest_with("config = 1979-05-27T07:32:00Z"),
         "invalid type: string \"1979-05-27T07:32:00Z\", expected struct ConfigField",
         {"config"}},
        {manifest_with("[config.v]\nType = \"string\""),
         "unknown field `Type`, expected " + std::string(config_keys),
         {"config", "v"}},
        {manifest_with("[config.v]\nlabel = \"x\""), "missing field `type`", {"config", "v"}},
        {manifest_with("[config.v]\ntype = \"number\"\nmin = \"1\""),
         "invalid type: string \"1\", expected f64",
         {"config", "v", "min"}},
        {manifest_with("[config.v]\ntype = \"number\"\nmax = 99999999999999999999"),
         "invalid type: integer `99999999999999999999` as i128, expected f64",
         {"config", "v", "max"}},
        {manifest_with("[config.v]\ntype = \"s\"\nsecret = \"yes\""),
         "invalid type: string \"yes\", expected a boolean",
         {"config", "v", "secret"}},
        {manifest_with("[config.v]\ntype = \"s\"\noptions = [\"a\", 2]"),
         "invalid type: integer `2`, expected a string",
         {"config", "v", "options"}},
        {manifest_with("[config.v]\ntype = \"s\"\ndefault = 9223372036854775808"),
         "u64 value was too large",
         {"config", "v", "default"}},
        {manifest_with("[[component]]\nid = \"c\"\nname = \"C\"\nicon = \"x\""),
         "unknown field `icon`, expected one of `id`, `name`, `description`, `fields`",
         {"component"}},
        {manifest_with("[[component]]\nname = 1\nfields = 3"),
         "invalid type: integer `3`, expected a sequence",
         {"component", "fields"}},
        {manifest_with("[[component]]\ndescription = \"d\""), "missing field `id`", {"component"}},
        {manifest_with("[[component]]\nid = \"c\""), "missing field `name`", {"component"}},
        {manifest_with("component = [\"c\"]"),
         "invalid type: string \"c\", expected struct ComponentDef",
         {"component"}},
        {manifest_with("component = [[\"c\"]]"),
         "invalid length 1, expected struct ComponentDef with 4 elements",
         {"component"}},
        {manifest_with("component = [true]"),
         "invalid type: boolean `true`, expected struct ComponentDef",
         {"component"}},
        {manifest_with("component = [{ id = \"c\", name = \"C\", fields = [\"speed\"] }]"),
         "invalid type: string \"speed\", expected struct NamedField",
         {"component", "fields"}},
        {manifest_with("[[presets]]\nid = \"p\"\nname = \"P\"\nlabel = \"x\""),
         "unknown field `label`, expected one of `id`, `name`, `values`",
         {"presets"}},
        {manifest_with("presets = [1979-05-27]"),
         "unknown field `$__toml_private_datetime`, expected one of `id`, `name`, `values`",
         {"presets"}},
        {manifest_with("presets = [[]]"),
         "invalid length 0, expected struct Preset with 3 elements",
         {"presets"}},
        {manifest_with("[[presets]]\nid = \"p\"\nname = \"P\"\nvalues = [1, 2]"),
         "invalid type: sequence, expected a map",
         {"presets", "values"}},
        {manifest_with("[[presets]]\nid = \"p\"\nname = \"P\"\nvalues = 5"),
         "invalid type: integer `5`, expected a map",
         {"presets", "values"}},
        {manifest_with(
             "[[presets]]\nid = \"p\"\nname = \"P\"\nvalues = { n = 18446744073709551616 }"),
         "JSON number out of range",
         {"presets", "values", "n"}},
        {manifest_with("[[presets]]\nid = \"p\"\nname = \"P\"\nvalues = { n = [1, "
                       "1234567890123456789012345678901234567890] }"),
         "integer number overflowed",
         {"presets", "values", "n"}},
    });
}

// A component field: `key` beside the setting's keys in one table.
TEST(Manifest, NamedFieldFaults) {
    // Wraps the text as the only field of a valid component. It need not be a table: two rows pass
    // an array and a date.
    auto field = [](std::string_view table) {
        return manifest_with("component = [{ id = \"c\", name = \"C\", fields = [" +
                             std::string(table) + "] }]");
    };
    // Unlike the structs above, a field reports unknown keys last and without a list of the
    // expected ones. A table with `Key` but no `key` is therefore missing `key`, a bad `min` wins
    // over `zzz`, and a date counts as a table that lacks `key`. An array is refused here and not
    // read by position.
    expect_faults({
        {field("{ key = \"speed\", type = \"number\", extra = 1 }"),
         "unknown field `extra`",
         {"component", "fields"}},
        {field("{ type = \"number\" }"), "missing field `key`", {"component", "fields"}},
        {field("{ key = \"speed\" }"), "missing field `type`", {"component", "fields"}},
        {field("{ type = \"number\", Key = \"x\" }"),
         "missing field `key`",
         {"component", "fields"}},
        {field("{ key = 5, type = \"number\" }"),
         "invalid type: integer `5`, expected a string",
         {"component", "fields", "key"}},
        {field("{ key = \"s\", type = \"number\", min = true }"),
         "invalid type: boolean `true`, expected f64",
         {"component", "fields", "min"}},
        {field("{ key = \"s\", type = \"number\", zzz = 1, min = true }"),
         "invalid type: boolean `true`, expected f64",
         {"component", "fields", "min"}},
        {field("{ key = \"s\", type = \"s\", default = 9223372036854775808 }"),
         "u64 value was too large",
         {"component", "fields", "default"}},
        {field("[\"speed\", \"number\"]"),
         "invalid type: sequence, expected struct NamedField",
         {"component", "fields"}},
        {field("1979-05-27"), "missing field `key`", {"component", "fields"}},
    });
    // Faults are placed: an unknown key at the key, a bad value at the value.
    for (auto [table, placed] : {std::pair{"{ key = \"s\", type = \"n\", extra = 1 }", "extra"},
                                 std::pair{"{ key = \"s\", type = \"n\", min = true }", "true"}}) {
        // Kept in a variable because the span's offsets are counted in this text.
        const std::string text = field(table);
        auto manifest = parse_manifest_text(text);
        ASSERT_FALSE(manifest);
        // The span is optional, so it has to be checked before it is read.
        ASSERT_TRUE(manifest.error().span);
        const zuv_toml::Span span = *manifest.error().span;
        // The end offset is exclusive. For `extra = 1` the span covers the five characters of the
        // key, and for `min = true` the four of the value.
        EXPECT_EQ(text.substr(span.begin, span.end - span.begin), placed);
    }
}

// Two shapes pass: a zuv_ name, or a publisher and a name with one dot between them. A hyphen may
// end a part, as in `b2-`.
TEST(CircuitId, Rule) {
    for (std::string_view id : {"zuv_sky", "acme.tool", "a.b", "a-1.b2-"}) {
        EXPECT_TRUE(check_circuit_id(id)) << id;
    }
    // Each of these breaks one shape: no dot or two, an empty part, a capital, an underscore
    // beside a dot, a leading digit, or a digit after zuv_. The slashes matter because an
    // installed Circuit's folder is named after its id, so an id must not lead out of it.
    for (std::string_view id :
         {"", "a.b.c", "A.b", "a.", ".b", "a_b.c", "1a.b", "zuv_sky2", "../../x", "a/b.c"}) {
        auto checked = check_circuit_id(id);
        ASSERT_FALSE(checked) << id;
        EXPECT_EQ(checked.error().text(),
                  fmt::format("id \"{}\" must be an official zuv_* ID or look like publisher.name "
                              "(lowercase letters, digits and -)",
                              id));
    }
    // The limit lies at 64 characters in all: "a." and 62 letters pass, and one letter more is
    // refused.
    EXPECT_TRUE(check_circuit_id("a." + std::string(62, 'b')));
    EXPECT_FALSE(check_circuit_id("a." + std::string(63, 'b')));
}

}  // namespace
}  // namespace zuv_circuit
