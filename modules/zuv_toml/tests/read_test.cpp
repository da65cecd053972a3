/*
 * Checks how TOML text becomes C++ structs and exactly which error comes back when it cannot.
 * Sample structs each pair with a toml_record or toml_enum overload selected by a Tag argument,
 * and the tests push short texts through read_text, read or read_document. Failures are mostly
 * compared by message, key path and the source text under the span, so both the wording and the
 * placement of errors are pinned. The overloads return function-local statics, built on first use
 * and then shared by the tests, so they must stay constant.
 */
#include "zuv_toml/read.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "test_print.hpp"

namespace zuv_test_records {

// A closed record in the shape of a manifest table.
struct Info {
    std::string id;
    std::string name;
    // Optional so that an absent key and an empty text can be told apart after reading.
    std::optional<std::string> summary;
    // An initializer here is the field's default: it stays in place when the key is absent.
    std::uint32_t schema = 1;
    std::vector<std::string> tags;
    double weight = 0.5;
    bool hidden = false;
};

// Since the argument is Tag<Info>, argument-dependent lookup also searches the namespace of Info,
// so an unqualified call from another namespace can find this overload. The returned reference
// stays valid because the record is a static.
inline const zuv_toml::Record<Info>& toml_record(zuv_toml::Tag<Info>) {
    // The order of this chain matters. Positional arrays fill the fields in this order, and the
    // unknown-field message lists the names in it, so moving an entry changes both and breaks
    // `info_fields`.
    static const auto record = zuv_toml::Record<Info>("Info", zuv_toml::Unknown::Refuse)
                                   .required("id", &Info::id)
                                   .required("name", &Info::name)
                                   .field("summary", &Info::summary)
                                   .field("schema", &Info::schema)
                                   .field("tags", &Info::tags)
                                   .field("weight", &Info::weight)
                                   .field("hidden", &Info::hidden);
    return record;
}

struct Manifest {
    Info circuit;
    // std::map sorts its keys, so iteration follows byte order whatever the order in the text.
    std::map<std::string, std::string> dependencies;
    std::map<std::string, Info> presets;
};

inline const zuv_toml::Record<Manifest>& toml_record(zuv_toml::Tag<Manifest>) {
    // `circuit` is required, so a text without a [circuit] table fails, while both maps may be
    // absent and then stay empty.
    static const auto record = zuv_toml::Record<Manifest>("Manifest", zuv_toml::Unknown::Refuse)
                                   .required("circuit", &Manifest::circuit)
                                   .field("dependencies", &Manifest::dependencies)
                                   .field("presets", &Manifest::presets);
    return record;
}

enum class Phase { Open, Editor, Run };

inline const zuv_toml::Enum<Phase>& toml_enum(zuv_toml::Tag<Phase>) {
    // The names are matched with case: `run` is accepted and `Run` is refused. The order of the
    // pairs is the order in which the error message lists the variants.
    static const zuv_toml::Enum<Phase> names(
        "Phase", {{"open", Phase::Open}, {"editor", Phase::Editor}, {"run", Phase::Run}});
    return names;
}

// Open records in the shape of a lock file.
struct Locked {
    std::string id;
    std::string version;
    bool enabled = true;
    Phase phase = Phase::Open;
};

inline const zuv_toml::Record<Locked>& toml_record(zuv_toml::Tag<Locked>) {
    // Unknown::Skip accepts unregistered keys such as `sha256`, but still walks through their
    // values, so a number that fits no 128-bit integer below such a key is an error all the same.
    static const auto record = zuv_toml::Record<Locked>("Locked", zuv_toml::Unknown::Skip)
                                   .required("id", &Locked::id)
                                   .required("version", &Locked::version)
                                   .field("enabled", &Locked::enabled)
                                   .field("phase", &Locked::phase);
    return record;
}

struct Lock {
    // The 0 is just the value before reading; the key is registered as required, so it is no
    // default for an absent key.
    std::uint32_t version = 0;
    std::vector<Locked> circuit;
};

inline const zuv_toml::Record<Lock>& toml_record(zuv_toml::Tag<Lock>) {
    static const auto record = zuv_toml::Record<Lock>("Lock", zuv_toml::Unknown::Skip)
                                   .required("version", &Lock::version)
                                   .field("circuit", &Lock::circuit);
    return record;
}

// Two fields, so that the unknown-field message takes its `left` or `right` wording.
struct Pair {
    std::string left;
    std::string right;
};

inline const zuv_toml::Record<Pair>& toml_record(zuv_toml::Tag<Pair>) {
    static const auto record = zuv_toml::Record<Pair>("Pair", zuv_toml::Unknown::Refuse)
                                   .required("left", &Pair::left)
                                   .field("right", &Pair::right);
    return record;
}

// One field, so that the message names a lone candidate without a list.
struct Single {
    std::string only;
};

inline const zuv_toml::Record<Single>& toml_record(zuv_toml::Tag<Single>) {
    static const auto record =
        zuv_toml::Record<Single>("Single", zuv_toml::Unknown::Refuse).field("only", &Single::only);
    return record;
}

// A field read by an own function that reports through the engine's error.
struct Port {
    std::uint32_t port = 0;
};

inline const zuv_toml::Record<Port>& toml_record(zuv_toml::Tag<Port>) {
    static const auto record =
        zuv_toml::Record<Port>("Port", zuv_toml::Unknown::Refuse)
            .field_with("port", &Port::port,
                        [](const zuv_toml::Value& v) -> zuv_base::Result<std::uint32_t> {
                            // Going through as_u32 first keeps the usual type and range messages;
                            // the reader adds just its own rule on top.
                            auto n = zuv_toml::as_u32(v);
                            // The conversion fails with the TOML error type, while this function
                            // returns a zuv_base::Result, so the error has to be converted on the
                            // way out.
                            if (!n) return std::unexpected(n.error().to_error());
                            // Only a message is given here. The key path `port` and the span of
                            // the `0` are filled in by the engine, as OwnFieldReaders checks.
                            if (*n == 0) return zuv_base::fail("port 0 is reserved");
                            return *n;
                        });
    return record;
}

}  // namespace zuv_test_records

namespace zuv_toml {
namespace {

using namespace zuv_test_records;

// Must repeat the fields of the Info record in their registration order, since it is compared as
// part of whole messages.
const std::string info_fields =
    "one of `id`, `name`, `summary`, `schema`, `tags`, `weight`, `hidden`";

// Reads a text that is expected to fail and hands back its error. If the read succeeds, the
// expectation fails and an empty error is returned, because calling error() on a successful result
// is undefined. EXPECT is used since gtest's ASSERT macros need a function returning void.
template <typename T>
TomlError read_error(std::string_view text) {
    auto result = read_text<T>(text);
    EXPECT_FALSE(result) << text;
    return result ? TomlError{} : result.error();
}

std::string slice(std::string_view text, const std::optional<Span>& span) {
    return span ? std::string(text.substr(span->begin, span->end - span->begin)) : "<none>";
}

TEST(ReadRecord, FieldsDefaultsAndPresence) {
    auto info = read_text<Info>("id = \"a\"\nname = \"A\"\nsummary = \"\"\ntags = []\n");
    // ASSERT ends the test here, since the lines below dereference the result, which is undefined
    // when it holds an error.
    ASSERT_TRUE(info) << info.error().text();
    EXPECT_EQ(info->id, "a");
    // An empty text is present, not none; absent keys keep their defaults.
    EXPECT_EQ(info->summary, std::optional<std::string>(""));
    EXPECT_EQ(info->schema, 1u);
    EXPECT_EQ(info->weight, 0.5);
    EXPECT_FALSE(info->hidden);

    // The same text without `summary`: the optional must now be empty, in contrast to the empty
    // text above.
    auto absent = read_text<Info>("id = \"a\"\nname = \"A\"\n");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->summary, std::nullopt);
}

struct ErrorCase {
    // A view, so the text must outlive the case; the tables below use string literals.
    std::string_view toml;
    std::string message;
    // The keys from the root down to the failure. It is empty when the error belongs to the root
    // table itself, as for an unknown or missing root key.
    std::vector<std::string> key_path;
    std::string spanned;  // the source text under the error's span
};

template <typename T>
void expect_errors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
        // T is named explicitly at each call, as it cannot be deduced from the cases. The checks
        // are EXPECTs that print the TOML text, so one wrong case does not hide the others.
        TomlError error = read_error<T>(c.toml);
        EXPECT_EQ(error.message, c.message) << c.toml;
        EXPECT_EQ(error.key_path, c.key_path) << c.toml;
        EXPECT_EQ(slice(c.toml, error.span), c.spanned) << c.toml;
    }
}

TEST(ReadRecord, ClosedRecordFaults) {
    // An unknown key is spanned by the key itself, a bad value by the value, and a missing root
    // key, having no token of its own, by the whole text. In the `tags`/`schema` case `id` and
    // `name` are missing too, yet the error is that of `schema`, which sorts before `tags`.
    expect_errors<Info>({
        // Keys are compared byte for byte.
        {"id = \"a\"\nname = \"A\"\nSchema = 1",
         "unknown field `Schema`, expected " + info_fields,
         {},
         "Schema"},
        // Entries are visited in byte order, not in document order.
        {"zeta = 1\nalpha = 2\nid = \"a\"\nname = \"A\"",
         "unknown field `alpha`, expected " + info_fields,
         {},
         "alpha"},
        // An unknown key is reported before a missing one.
        {"name = \"A\"\nextra = 1", "unknown field `extra`, expected " + info_fields, {}, "extra"},
        // A bad value is reported before a missing key, the first in byte order winning.
        {"tags = 1\nschema = \"x\"",
         "invalid type: string \"x\", expected u32",
         {"schema"},
         "\"x\""},
        {"name = \"A\"", "missing field `id`", {}, "name = \"A\""},
        {"id = \"a\"", "missing field `name`", {}, "id = \"a\""},
    });
    // The wording depends on the number of fields: seven give "one of" and a list, two are joined
    // by "or", and one stands alone.
    expect_errors<Pair>({{"middle = 1\nleft = \"l\"",
                          "unknown field `middle`, expected `left` or `right`",
                          {},
                          "middle"}});
    expect_errors<Single>({{"other = 1", "unknown field `other`, expected `only`", {}, "other"}});
}

TEST(ReadRecord, ValueKindsNamedInMessages) {
    expect_errors<Info>({
        {"id = 5\nname = \"A\"", "invalid type: integer `5`, expected a string", {"id"}, "5"},
        {"id = 0x1F\nname = \"A\"",
         "invalid type: integer `31`, expected a string",
         {"id"},
         "0x1F"},
        {"id = -1.5e3\nname = \"A\"",
         "invalid type: floating point `-1500.0`, expected a string",
         {"id"},
         "-1.5e3"},
        {"id = 1e20\nname = \"A\"",
         "invalid type: floating point `100000000000000000000.0`, expected a string",
         {"id"},
         "1e20"},
        {"id = nan\nname = \"A\"",
         "invalid type: floating point `NaN`, expected a string",
         {"id"},
         "nan"},
        {"id = true\nname = \"A\"",
         "invalid type: boolean `true`, expected a string",
         {"id"},
         "true"},
        {"id = [1]\nname = \"A\"", "invalid type: sequence, expected a string", {"id"}, "[1]"},
        {"id = {}\nname = \"A\"", "invalid type: map, expected a string", {"id"}, "{}"},
        {"id = 1979-05-27\nname = \"A\"",
         "invalid type: map, expected a string",
         {"id"},
         "1979-05-27"},
        {"id = \"a\"\nname = \"A\"\nhidden = \"yes\"",
         "invalid type: string \"yes\", expected a boolean",
         {"hidden"},
         "\"yes\""},
        {"id = \"a\"\nname = \"A\"\nhidden = 'say \"hi\"\\'",
         "invalid type: string \"say \\\"hi\\\"\\\\\", expected a boolean",
         {"hidden"},
         "'say \"hi\"\\'"},
        {"id = \"a\"\nname = \"A\"\nhidden = \"\\e\\t\"",
         "invalid type: string \"\\u{1b}\\t\", expected a boolean",
         {"hidden"},
         "\"\\e\\t\""},
        {"id = \"a\"\nname = \"A\"\ntags = \"x\"",
         "invalid type: string \"x\", expected a sequence",
         {"tags"},
         "\"x\""},
        {"id = \"a\"\nname = \"A\"\nweight = \"x\"",
         "invalid type: string \"x\", expected f64",
         {"weight"},
         "\"x\""},
    });
}

TEST(ReadRecord, UnsignedThirtyTwoBitRange) {
    struct Case {
        std::string_view written;
        std::string message;  // empty: reads as `value`
        // The default lets the failing rows leave the value out.
        std::uint32_t value = 0;
    };
    // The wording changes with size. Integers that fit 64 bits, signed or unsigned, but not u32
    // are an "invalid value"; 18446744073709551615 is the last of them. Larger ones that fit 128
    // bits are an "invalid type" marked i128, or u128 from 2^127 upward. Beyond that the number
    // has "overflowed". Each limit is tried on both sides. Strings and floats are not converted,
    // not even `7.0`.
    const Case cases[] = {
        {"0", "", 0},
        {"4294967295", "", 4294967295u},
        {"0xFFFF_FFFF", "", 4294967295u},
        {"0o17", "", 15},
        {"0b1010", "", 10},
        {"+1_000", "", 1000},
        {"-0", "", 0},
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"0x1_0000_0000", "invalid value: integer `4294967296`, expected u32"},
        {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected u32"},
        {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u32"},
        {"99999999999999999999",
         "invalid type: integer `99999999999999999999` as i128, expected u32"},
        {"-9223372036854775809",
         "invalid type: integer `-9223372036854775809` as i128, expected u32"},
        {"170141183460469231731687303715884105728",
         "invalid type: integer `170141183460469231731687303715884105728` as u128, expected u32"},
        {"1234567890123456789012345678901234567890", "integer number overflowed"},
        {"-170141183460469231731687303715884105729", "integer number overflowed"},
        {"\"7\"", "invalid type: string \"7\", expected u32"},
        {"7.0", "invalid type: floating point `7.0`, expected u32"},
    };
    for (const Case& c : cases) {
        // Kept in a named string because the slice of the error span is taken from it later. With
        // `schema` on the third line, the span must count from the start of the document, not of
        // the line.
        std::string text = fmt::format("id = \"a\"\nname = \"A\"\nschema = {}\n", c.written);
        auto info = read_text<Info>(text);
        if (c.message.empty()) {
            ASSERT_TRUE(info) << c.written << ": " << info.error().message;
            EXPECT_EQ(info->schema, c.value) << c.written;
        } else {
            ASSERT_FALSE(info) << c.written;
            EXPECT_EQ(info.error().message, c.message);
            // Checked for each failing row, so even an integer too large for 128 bits must be
            // reported at its key and its exact digits.
            EXPECT_EQ(info.error().key_path, std::vector<std::string>{"schema"});
            EXPECT_EQ(slice(text, info.error().span), c.written);
        }
    }
}

TEST(ReadRecord, IntegerConversions) {
    // Builds an integer value straight from its text, with no document parsed. The conversions
    // read that text, and the span is set by hand to cover it, so that an error has a place to
    // report.
    auto number = [](std::string_view written) {
        Value v(Integer{std::string(written)});
        v.span = Span{0, written.size()};
        return v;
    };
    EXPECT_EQ(*as_i64(number("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(as_i64(number("9223372036854775808")).error().message,
              "invalid value: integer `9223372036854775808`, expected i64");
    EXPECT_EQ(*as_u64(number("0xFFFF_FFFF_FFFF_FFFF")), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(as_u64(number("-5")).error().message, "invalid value: integer `-5`, expected u64");
    // The magnitude 2^127 fits i128 only with the minus sign; the next check takes the same digits
    // without it and fails.
    EXPECT_EQ(*as_i128(number("-170141183460469231731687303715884105728")),
              std::numeric_limits<int128>::min());
    EXPECT_EQ(
        as_i128(number("170141183460469231731687303715884105728")).error().message,
        "invalid value: integer `170141183460469231731687303715884105728` as u128, expected i128");
    // The digits are 2^128 - 1, the value with all 128 bits set; one more overflows.
    EXPECT_EQ(*as_u128(number("340282366920938463463374607431768211455")), ~uint128{0});
    EXPECT_EQ(as_u128(number("340282366920938463463374607431768211456")).error().message,
              "integer number overflowed");
    EXPECT_EQ(as_u128(number("-1")).error().message, "invalid value: integer `-1`, expected u128");
    EXPECT_EQ(*as_f64(number("-12")), -12.0);
    // A float target accepts integers such as -12, but not those beyond 64 bits, even though a
    // double could hold them approximately.
    EXPECT_EQ(as_f64(number("99999999999999999999")).error().message,
              "invalid type: integer `99999999999999999999` as i128, expected f64");
    // The error of a conversion is placed at the value.
    EXPECT_EQ(as_u64(number("-5")).error().span, (Span{0, 2}));
    // The narrower types go through the generic read and have inclusive limits too: -128 still
    // fits i8, while 65536 is one past the end of u16.
    EXPECT_EQ(*read<std::int8_t>(number("-128")), -128);
    EXPECT_EQ(read<std::uint16_t>(number("65536")).error().message,
              "invalid value: integer `65536`, expected u16");
}

TEST(ReadRecord, FloatFields) {
    struct Case {
        std::string_view written;
        double value;
    };
    // `3` shows that an integer is accepted for a float field. 5e-324 is the smallest positive
    // double, and 1e-400 lies below it and becomes 0.0 without an error.
    const Case cases[] = {{"inf", INFINITY}, {"-inf", -INFINITY}, {"+1_000.5", 1000.5}, {"3", 3.0},
                          {"-0.0", -0.0},    {"5e-324", 5e-324},  {"1e-400", 0.0}};
    for (const Case& c : cases) {
        auto info =
            read_text<Info>(fmt::format("id = \"a\"\nname = \"A\"\nweight = {}\n", c.written));
        ASSERT_TRUE(info) << c.written << ": " << info.error().message;
        EXPECT_EQ(info->weight, c.value) << c.written;
        // -0.0 == 0.0 is true, so the comparison above cannot see a lost sign; signbit can.
        EXPECT_EQ(std::signbit(info->weight), std::signbit(c.value)) << c.written;
    }
    // NaN is unequal to itself, so it cannot stand in the table of cases and is checked with
    // isnan.
    auto nan = read_text<Info>("id = \"a\"\nname = \"A\"\nweight = -nan\n");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(nan->weight));
    // A float too large for a double fails wherever it stands, even where
    // nothing reads it.
    auto huge = read_text<Lock>("version = 1\nunused = [1e400]\n");
    // `unused` is no field of Lock, whose record skips unknown keys, and the read still fails. Too
    // large is an error, unlike 1e-400 above, which is too small and reads as zero.
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().message, "floating-point number overflowed");
}

TEST(ReadRecord, NestedTablesPlaceErrorsUnderTheirKeys) {
    // The third line of the table holds a good list with one bad element, so the error has to
    // point at the `2` alone, not at the list.
    const std::string text = "[circuit]\nid = \"a\"\nname = \"A\"\ntags = [\"x\", 2, \"y\"]\n";
    TomlError error = read_error<Manifest>(text);
    EXPECT_EQ(error.message, "invalid type: integer `2`, expected a string");
    // The list's key path and the element's place, no index.
    EXPECT_EQ(error.key_path, (std::vector<std::string>{"circuit", "tags"}));
    EXPECT_EQ(slice(text, error.span), "2");

    // For a missing key in a nested table the span is the table's header, and the key path names
    // the table, not the absent key.
    const std::string missing = "[circuit]\nid = \"a\"\n";
    TomlError absent = read_error<Manifest>(missing);
    EXPECT_EQ(absent.message, "missing field `name`");
    EXPECT_EQ(absent.key_path, std::vector<std::string>{"circuit"});
    EXPECT_EQ(slice(missing, absent.span), "[circuit]");

    // The root has no header, so its span is the whole text: 14 characters of `[dependencies]` and
    // the line break make 0 to 15.
    TomlError root = read_error<Manifest>("[dependencies]\n");
    EXPECT_EQ(root.message, "missing field `circuit`");
    EXPECT_EQ(root.span, (Span{0, 15}));
}

TEST(ReadRecord, OpenRecordsSkipUnknownKeys) {
    // `note`, `extra` and `sha256` are unregistered at different depths. The first circuit leaves
    // out `enabled` and `phase`, the second sets both, so defaults and read values are seen side
    // by side.
    auto lock = read_text<Lock>(R"(version = 1
note = "ignored"
[extra.deep]
list = [1, { a = 2 }]
[[circuit]]
id = "zuv.sky"
version = "1.0.0"
sha256 = "abc"
[[circuit]]
id = "zuv.water"
version = "2.0.0"
enabled = false
phase = "run"
)");
    ASSERT_TRUE(lock) << lock.error().text();
    EXPECT_EQ(lock->version, 1u);
    // Asserted, because the elements are indexed next.
    ASSERT_EQ(lock->circuit.size(), 2u);
    EXPECT_TRUE(lock->circuit[0].enabled);
    EXPECT_EQ(lock->circuit[1].phase, Phase::Run);
    EXPECT_FALSE(lock->circuit[1].enabled);

    // A skipped value is still read through: its integers must fit 128 bits.
    const std::string text =
        "version = 1\n[extra]\nlist = [1, { big = 1234567890123456789012345678901234567890 }]\n";
    TomlError error = read_error<Lock>(text);
    EXPECT_EQ(error.message, "integer number overflowed");
    // The path goes through a list and an inline table, yet holds keys alone; the position in the
    // list adds nothing to it.
    EXPECT_EQ(error.key_path, (std::vector<std::string>{"extra", "list", "big"}));
    EXPECT_EQ(slice(text, error.span), "1234567890123456789012345678901234567890");

    // An ignoring record passes over the same value unread.
    struct Open {
        std::uint32_t version = 0;
    };
    // This record is built on the spot and called directly, so Open needs no toml_record overload.
    const auto ignoring =
        zuv_toml::Record<Open>("Open", zuv_toml::Unknown::Ignore).field("version", &Open::version);
    // Parsing succeeds even with the 40-digit integer, because its text is kept; the 128-bit limit
    // applies when the value is read.
    auto parsed = zuv_toml::parse(text);
    ASSERT_TRUE(parsed);
    auto open = ignoring.read_table(*parsed);
    ASSERT_TRUE(open) << open.error().text();
    EXPECT_EQ(open->version, 1u);
}

TEST(ReadRecord, EnumerationsByName) {
    // The path is `circuit`, `phase` without the index of the array element. A value that is no
    // string fails by its kind, before any name is compared.
    expect_errors<Lock>({
        {"version = 1\n[[circuit]]\nid = \"a\"\nversion = \"1\"\nphase = \"Run\"",
         "unknown variant `Run`, expected one of `open`, `editor`, `run`",
         {"circuit", "phase"},
         "\"Run\""},
        {"version = 1\n[[circuit]]\nid = \"a\"\nversion = \"1\"\nphase = 2",
         "invalid type: integer `2`, expected enum Phase",
         {"circuit", "phase"},
         "2"},
    });
    // The same table of names also works in the other direction, from value to text.
    EXPECT_EQ(toml_enum(Tag<Phase>{}).name_of(Phase::Editor), "editor");
}

TEST(ReadRecord, PositionalForm) {
    // An array can stand for a record: its elements fill the fields in registration order, so 7
    // goes to `schema` and true to `hidden`. The eighth element has no field and is ignored.
    auto pair = read_text<Manifest>(
        "circuit = [\"a\", \"A\", \"summary\", 7, [\"t\"], 1.5, true, \"surplus\"]\n");
    ASSERT_TRUE(pair) << pair.error().text();
    EXPECT_EQ(pair->circuit.name, "A");
    EXPECT_EQ(pair->circuit.schema, 7u);
    EXPECT_TRUE(pair->circuit.hidden);

    // Two elements are enough, as just `id` and `name` are required; the later fields keep their
    // defaults.
    auto shortest = read_text<Manifest>("circuit = [\"a\", \"A\"]\n");
    ASSERT_TRUE(shortest);
    EXPECT_EQ(shortest->circuit.schema, 1u);

    const std::string too_short = "circuit = [\"a\"]\n";
    TomlError error = read_error<Manifest>(too_short);
    // The message gives the number of all fields, 7, not the minimum of 2 that would have been
    // accepted.
    EXPECT_EQ(error.message, "invalid length 1, expected struct Info with 7 elements");
    EXPECT_EQ(error.key_path, std::vector<std::string>{"circuit"});
    EXPECT_EQ(slice(too_short, error.span), "[\"a\"]");

    // The 3 falls on `summary`, the third field. The path stops at `circuit`, since the text holds
    // no key for the element; the span alone tells which one it is.
    const std::string bad = "circuit = [\"a\", \"A\", 3]\n";
    TomlError element = read_error<Manifest>(bad);
    EXPECT_EQ(element.message, "invalid type: integer `3`, expected a string");
    EXPECT_EQ(element.key_path, std::vector<std::string>{"circuit"});
    EXPECT_EQ(slice(bad, element.span), "3");

    EXPECT_EQ(read_error<Single>("only = 1").message,
              "invalid type: integer `1`, expected a string");
    TomlError scalar = read_error<Manifest>("circuit = \"a\"\n");
    EXPECT_EQ(scalar.message, "invalid type: string \"a\", expected struct Info");
}

TEST(ReadRecord, DatetimesOfferedAsTables) {
    // A closed record refuses the date-time's key...
    TomlError closed = read_error<Manifest>("circuit = 1979-05-27T07:32:00Z\n");
    EXPECT_EQ(closed.message, "unknown field `$__toml_private_datetime`, expected " + info_fields);
    EXPECT_EQ(closed.key_path, std::vector<std::string>{"circuit"});
    // `circuit = ` takes 10 characters and the date-time 20, which gives 10 to 30.
    EXPECT_EQ(closed.span, (Span{10, 30}));
    // ...an open one skips it, then misses its required keys...
    TomlError open = read_error<Lock>("version = 1\ncircuit = [07:32:00]\n");
    EXPECT_EQ(open.message, "missing field `id`");
    // ...a table of texts holds the date-time's text...
    auto texts = read_text<Manifest>(
        "dependencies = 1979-05-27 07:32\n[circuit]\nid = \"a\"\nname = \"A\"\n");
    ASSERT_TRUE(texts) << texts.error().text();
    // The text is normalized on the way: the space becomes `T` and the missing seconds are written
    // as `:00`.
    EXPECT_EQ(
        texts->dependencies,
        (std::map<std::string, std::string>{{"$__toml_private_datetime", "1979-05-27T07:32:00"}}));
    // ...and a table of records reads that text as a record.
    TomlError records =
        read_error<Manifest>("presets = 1979-05-27\n[circuit]\nid = \"a\"\nname = \"A\"\n");
    EXPECT_EQ(records.message, "invalid type: string \"1979-05-27\", expected struct Info");
    // The path ends at `presets`; the date-time's internal key is not added, unlike the ordinary
    // map keys in TablesOfValues.
    EXPECT_EQ(records.key_path, std::vector<std::string>{"presets"});
}

TEST(ReadRecord, TablesOfValues) {
    // The quotes make `zuv.b` a single key; without them the dot would open a nested table.
    // `zuv.b` is written first so that the order check below means something.
    auto manifest = read_text<Manifest>(R"(
[circuit]
id = "a"
name = "A"
[dependencies]
"zuv.b" = "^1"
"zuv.a" = ">=2"
[presets.calm]
id = "c"
name = "Calm"
)");
    ASSERT_TRUE(manifest) << manifest.error().text();
    EXPECT_EQ(manifest->dependencies.size(), 2u);
    EXPECT_EQ(manifest->dependencies.begin()->first, "zuv.a");
    EXPECT_EQ(manifest->presets.at("calm").name, "Calm");

    // Errors inside a map do carry the entry's key, such as `x` or `p`, where list elements add
    // none. A map also refuses an array, while a record would read one by position.
    expect_errors<Manifest>({
        {"[circuit]\nid = \"a\"\nname = \"A\"\n[dependencies]\nx = 1",
         "invalid type: integer `1`, expected a string",
         {"dependencies", "x"},
         "1"},
        {"dependencies = []\n[circuit]\nid = \"a\"\nname = \"A\"",
         "invalid type: sequence, expected a map",
         {"dependencies"},
         "[]"},
        {"[circuit]\nid = \"a\"\nname = \"A\"\n[presets.p]\nid = \"p\"",
         "missing field `name`",
         {"presets", "p"},
         "[presets.p]"},
    });
}

TEST(ReadRecord, OwnFieldReaders) {
    auto port = read_text<Port>("port = 8080");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->port, 8080u);
    const std::string text = "port = 0";
    // The own reader returned just a message, so the path and span checked below must come from
    // the engine.
    TomlError error = read_error<Port>(text);
    EXPECT_EQ(error.message, "port 0 is reserved");
    EXPECT_EQ(error.key_path, std::vector<std::string>{"port"});
    EXPECT_EQ(slice(text, error.span), "0");
}

TEST(ReadRecord, DuplicateKeysOfBuiltTables) {
    // Parsed tables never repeat a key; a table built by hand may.
    Table table;
    // Pushing into entries() directly is what allows the repeated key. Both values are good texts
    // and the keys have no span, so the duplicate is the one thing left to fail on.
    table.entries().push_back(Entry{Key{"left", std::nullopt}, Value::of_string("a")});
    table.entries().push_back(Entry{Key{"left", std::nullopt}, Value::of_string("b")});
    auto pair = read<Pair>(Value(std::move(table)));
    ASSERT_FALSE(pair);
    EXPECT_EQ(pair.error().message, "duplicate field `left`");
}

TEST(ReadRecord, AnyValueIsTakenAsItIs) {
    auto doc = parse("v = { when = 07:32:00, n = 1234567890123456789012345678901234567890 }\n");
    ASSERT_TRUE(doc);
    // Reading into Value converts nothing: the time stays a date-time instead of turning into a
    // table, and the 40-digit integer passes because its text is not turned into a number.
    auto value = read<Value>(*doc->find("v"));
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->find("when")->is_datetime());
    EXPECT_EQ(value->find("n")->integer_if()->text, "1234567890123456789012345678901234567890");
}

TEST(ReadDocument, ErrorsComeWithTheirDisplay) {
    auto result = read_document<Manifest>("[circuit]\nid = \"a\"\nname = \"A\"\nschema = -1\n");
    ASSERT_FALSE(result);
    // Lines and columns count from 1. `schema = ` takes nine characters, so `-1` starts at column
    // 10 and gets one caret for each of its two characters.
    EXPECT_EQ(result.error().text(),
              "TOML parse error at line 4, column 10\n"
              "  |\n"
              "4 | schema = -1\n"
              "  |          ^^\n"
              "invalid value: integer `-1`, expected u32\n");
    // The error is moved into with_context, so its text has to be checked before this line.
    auto wrapped = std::move(result.error()).with_context("circuit.toml is not valid");
    EXPECT_TRUE(
        wrapped.text().starts_with("circuit.toml is not valid: TOML parse error at line 4"));

    // The text stops where `]` should follow: `[circuit` has eight characters, so the error stands
    // at column 9, one past the last, with a single caret.
    auto syntax = read_document<Manifest>("[circuit\n");
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().text(),
              "TOML parse error at line 1, column 9\n"
              "  |\n"
              "1 | [circuit\n"
              "  |         ^\n"
              "expected `]`\n");
}

}  // namespace
}  // namespace zuv_toml
