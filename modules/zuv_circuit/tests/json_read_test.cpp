// The registry records read over both sources: the same table of inputs runs
// through the stream (fed one byte at a time, every read interrupted once
// before it succeeds) and through the byte buffer, each with the whole
// message it must give.

#include "zuv_circuit/json_read.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zuv_circuit {
namespace {

using Status = zuv_json::ByteStream::Outcome::Status;

// Hands out one byte per read. Each read is first interrupted once; the read
// of the byte at `fail_at` fails instead.
class TrickleStream : public zuv_json::ByteStream {
  public:
    // With the default `npos`, `pos_` doesn't reach `fail_at` and the stream ends normally.
    explicit TrickleStream(std::string data, std::size_t fail_at = std::string::npos)
        : data_(std::move(data)), fail_at_(fail_at) {}

    // Calls alternate: the first returns `Interrupted`, the second hands out a byte, and so on.
    // For the data `{}` that is interrupted, `{`, interrupted, `}`, interrupted, end. A reader
    // that took an interruption for the end or for an error would give other messages than the
    // table expects.
    Outcome read(std::span<char> into) override {
        // Tested before the interruption is toggled, so the failing read isn't interrupted first.
        // `pos_` stays where it is, so any further read fails in the same way.
        if (pos_ == fail_at_) return {Status::Failed, 0, "connection reset"};
        interrupted_ = !interrupted_;
        if (interrupted_) return {Status::Interrupted, 0, {}};
        // A successful read of zero bytes marks the end of the input. Testing `into` as well keeps
        // the write below inside the span.
        if (pos_ == data_.size() || into.empty()) return {Status::Read, 0, {}};
        // One byte at a time, even when the span has room for more, so that tokens, escapes and
        // multi-byte characters are split across reads.
        into[0] = data_[pos_++];
        return {Status::Read, 1, {}};
    }

  private:
    // The stream owns its text, so a test may pass a temporary string.
    std::string data_;
    std::size_t fail_at_;
    std::size_t pos_ = 0;
    // Starts false and is flipped before it is tested, which is why the very first read is
    // interrupted.
    bool interrupted_ = false;
};

// Reduces a result to "ok" or its whole message, so records of different types can be compared in
// one table. The values that were read are dropped here; the later tests look at those.
template <typename T>
std::string outcome(const JsonResult<T>& result) {
    return result ? std::string("ok") : result.error().text();
}

template <typename T>
std::string via_stream(std::string_view input) {
    // A fresh stream for each call, so the position and the interruption start over with each
    // input.
    return outcome(read_json_stream<T>(TrickleStream(std::string(input))));
}

template <typename T>
std::string via_bytes(std::string_view input) {
    return outcome(read_json_bytes<T>(input));
}

// One input with the text it must give on each source. The two function pointers hide the record
// type, which is what lets cases for different records share one vector.
struct Case {
    std::string what;
    std::string (*stream)(std::string_view);
    std::string (*bytes)(std::string_view);
    std::string input;
    std::string on_stream;
    std::string on_bytes;  // empty: as on the stream
};

// `T` can't be deduced from the arguments and must be named at each call. It picks the pair of
// readers. Leave `on_bytes` out when both sources agree.
template <typename T>
Case make(std::string what, std::string input, std::string on_stream, std::string on_bytes = {}) {
    return Case{std::move(what),  &via_stream<T>,       &via_bytes<T>,
                std::move(input), std::move(on_stream), std::move(on_bytes)};
}

// A depth of 2 gives `[[]]`. The arrays are well formed, so depth is the only thing a reader can
// object to.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The 18 keys of `Info` in the order the message lists them. A key added to the record changes
// this text and also the "18 elements" in the table.
constexpr std::string_view info_keys =
    "one of `id`, `name`, `publisher`, `description`, `tags`, `version`, `channel`, "
    "`license`, `zuv`, `platforms`, `architectures`, `permissions`, `documentation`, "
    "`repository`, `homepage`, `icon`, `release_notes`, `dashboard`";

// What a `Page` needs besides `circuits`. It has no comma at either end, so each use has to supply
// its own.
constexpr std::string_view page_fields = R"("total":1,"page":1,"per_page":20)";

// The size is 18446744073709551615, the largest 64-bit value; the table has a case with one more,
// which is refused. The text is 249 characters long and several expected columns count them. For
// the native receipt, 11 characters before it and one brace after it give column 261, so a change
// of length here shifts those numbers.
std::string release_manifest() {
    return R"({"manifest":{"schema":1,"circuit":{"id":"zuv_sky","name":"Sky","publisher":"p",)"
           R"("description":"d","version":"1.2.0","license":"MIT","zuv":">=0.1",)"
           R"("platforms":["windows"]}},"package":{"file":"sky.zuvcircuit","sha256":"AB",)"
           R"("size":18446744073709551615}})";
}

// Records differ in how they treat unknown keys, and the table holds both kinds. Given
// `{"Homepage":1}`, the closed `Info` refuses the key as soon as it has read it, while the open
// `Circuit` skips it and fails at the brace in column 14, because `id` is missing. Columns count
// bytes and not characters: in `{"é" x` the accented letter takes columns 3 and 4, which puts the
// `x` at 7.
std::vector<Case> cases() {
    // Opens two containers and is 35 characters long. With 125 arrays inside, 127 are open at once
    // and the value is read. With 126 the last bracket would open the 128th, so the error stands
    // at column 35 + 126 = 161.
    const std::string preset_prefix = R"({"id":"a","name":"b","values":{"v":)";
    // A key that belongs to `Release` itself is refused on its second appearance, without waiting
    // for the brace. The first copy ends at column 260 and a comma follows, so the repeated key
    // ends at 270 for the buffer, and the stream has seen the colon at 271.
    const std::string release = R"("release":)" + release_manifest();
    // These keys form the flattened part of `Release`, whose errors are found only at the closing
    // brace. With `version` repeated, the brace is at 1 + 100 + 15 + 259 + 1 = 376: the opening
    // brace, this text, the repeated key with its commas, the release and the closing brace. A
    // null `yanked` is reported at its closing brace too, whereas a null `official` in the plain
    // record `Circuit` is reported at the null itself.
    const std::string summary =
        R"("version":"1.2.0","channel":"stable","zuv":"0.1.5","platforms":["windows"],)"
        R"("published_at":1700000000)";
    // Where the columns differ, the stream is one ahead, having already taken the next byte to see
    // where the token ended. In `{"circuits":[],"total":4294967296}` the number ends at column 33,
    // which the buffer names; the stream names the brace at 34. In array forms, the length in the
    // message also counts defaulted elements passed before the first missing required one:
    // `["1.0"]` has length 2 for `HookReleaseSummary`, whose second element has a default, but
    // length 1 for `ReleaseSummary`.
    return {
        // Presence, array form and unknown keys.
        make<PublisherKey>("one key missing", R"({"key_id":"k"})",
                           "missing field `public_key` at line 1 column 14"),
        make<PublisherKey>("unknown key skipped",
                           R"({"key_id":"k","note":[1,{"a":null}],)"
                           R"("public_key":"p"})",
                           "ok"),
        make<PublisherKey>("short array", R"(["k"])",
                           "invalid length 1, expected struct PublisherKey with 2 elements at "
                           "line 1 column 5"),
        make<PublisherKey>("long array", R"(["a","b","c"])",
                           "trailing characters at line 1 column 10"),
        make<PublisherKey>("array with a trailing comma", R"(["a","b",])",
                           "trailing comma at line 1 column 10"),
        make<PublisherKey>("a bare string", R"("k")",
                           "invalid type: string \"k\", expected struct PublisherKey at line 1 "
                           "column 3"),
        make<PublisherKey>("empty object", "{}", "missing field `key_id` at line 1 column 2"),
        make<zuv_hook::Dependency>("array before the required field", "[]",
                                   "invalid length 0, expected struct Dependency with 4 elements "
                                   "at line 1 column 2"),
        make<Info>(
            "closed record refuses a key", R"({"Homepage":1})",
            "unknown field `Homepage`, expected " + std::string(info_keys) + " at line 1 column 12",
            "unknown field `Homepage`, expected " + std::string(info_keys) +
                " at line 1 column 11"),
        make<Info>("four texts then a required one", R"(["a","b","c","d"])",
                   "invalid length 5, expected struct Info with 18 elements at line 1 column 17"),
        make<Circuit>("open record skips it", R"({"Homepage":1})",
                      "missing field `id` at line 1 column 14"),
        make<HookReleaseSummary>("defaulted channel before a required field", R"(["1.0"])",
                                 "invalid length 2, expected struct HookReleaseSummary with 6 "
                                 "elements at line 1 column 7"),
        make<Circuit>("null for a defaulted flag",
                      R"({"id":"a","name":"b","description":"c","publisher":{"id":"p","name":"P"},)"
                      R"("official":null})",
                      "invalid type: null, expected a boolean at line 1 column 88"),
        make<Circuit>("optional key given twice, first as null",
                      R"({"license":null,"license":"MIT"})",
                      "duplicate field `license` at line 1 column 26",
                      "duplicate field `license` at line 1 column 25"),

        // Numbers: the stream has also looked at the byte after the number.
        make<Page>("u32 above its range", R"({"circuits":[],"total":4294967296})",
                   "invalid value: integer `4294967296`, expected u32 at line 1 column 34",
                   "invalid value: integer `4294967296`, expected u32 at line 1 column 33"),
        make<Page>("u32 as a fraction", R"({"circuits":[],"total":1.0})",
                   "invalid type: floating point `1.0`, expected u32 at line 1 column 27",
                   "invalid type: floating point `1.0`, expected u32 at line 1 column 26"),
        make<Page>("u32 as minus zero", R"({"circuits":[],"total":-0})",
                   "invalid type: floating point `-0.0`, expected u32 at line 1 column 26",
                   "invalid type: floating point `-0.0`, expected u32 at line 1 column 25"),
        make<Page>("u32 negative", R"({"circuits":[],"total":-1})",
                   "invalid value: integer `-1`, expected u32 at line 1 column 26",
                   "invalid value: integer `-1`, expected u32 at line 1 column 25"),
        make<PackageInfo>("u64 beyond 64 bits",
                          R"({"file":"f","sha256":"s","size":18446744073709551616})",
                          "invalid type: floating point `1.8446744073709552e+19`, expected u64 at "
                          "line 1 column 53",
                          "invalid type: floating point `1.8446744073709552e+19`, expected u64 at "
                          "line 1 column 52"),
        make<Receipt>("quoted number", R"({"installed_at":"5"})",
                      "invalid type: string \"5\", expected u64 at line 1 column 19"),
        make<ConfigField>("default beyond the signed range",
                          R"({"type":"integer","default":9223372036854775808})",
                          "u64 value was too large at line 1 column 48",
                          "u64 value was too large at line 1 column 47"),
        make<ConfigField>("null inside a default", R"({"type":"list","default":[1,null]})",
                          "invalid type: null, expected any valid TOML value at line 1 column 32"),

        // Keys: the stream names the colon it looked at, the buffer the byte before.
        make<ConfigField>("key given twice", R"({"type":"text","type":"text"})",
                          "duplicate field `type` at line 1 column 22",
                          "duplicate field `type` at line 1 column 21"),
        make<ConfigField>("key given twice over lines", "{\n\"type\":\"text\",\n\"type\":\"text\"}",
                          "duplicate field `type` at line 3 column 7",
                          "duplicate field `type` at line 3 column 6"),
        make<ConfigField>("array of the wrong kind", R"({"type":[]})",
                          "invalid type: sequence, expected a string at line 1 column 9",
                          "invalid type: sequence, expected a string at line 1 column 8"),
        make<Circuit>("no colon after a key", "{\"id\"\n  x", "expected `:` at line 2 column 3"),
        make<Page>("key not a string", "{1:2}", "key must be a string at line 1 column 2"),
        make<Page>("object with a trailing comma", R"({"circuits":[],)",
                   "EOF while parsing a value at line 1 column 15"),
        make<Page>("two-byte character counts two", "{\"\xc3\xa9\" x",
                   "expected `:` at line 1 column 7"),
        make<Page>("form feed is no white space", "\x0c{}", "expected value at line 1 column 1"),
        make<Page>("empty input", "", "EOF while parsing a value at line 1 column 0"),
        make<Page>("only spaces", "   ", "EOF while parsing a value at line 1 column 3"),

        // Nesting: 127 open containers read, the 128th fails at its bracket;
        // skipped values spend nothing.
        make<Preset>("127 containers", preset_prefix + nested_arrays(125) + "}}", "ok"),
        make<Preset>("128 containers", preset_prefix + nested_arrays(126) + "}}",
                     "recursion limit exceeded at line 1 column " +
                         std::to_string(preset_prefix.size() + 126)),
        make<Page>(
            "500 levels under an unknown key",
            R"({"circuits":[],)" + std::string(page_fields) + R"(,"x":)" + nested_arrays(500) + "}",
            "ok"),
        make<Page>("unknown key's value must be well formed", R"({"circuits":[],"x":[1,]})",
                   "expected value at line 1 column 23"),

        // Flattened parts.
        make<Release>("a release", "{" + summary + "," + release + "}", "ok"),
        make<Release>("summary key given twice, found at the brace",
                      "{" + summary + R"(,"version":"2",)" + release + "}",
                      "duplicate field `version` at line 1 column 376"),
        make<Release>("release given twice, found at once", "{" + release + "," + release + "}",
                      "duplicate field `release` at line 1 column 271",
                      "duplicate field `release` at line 1 column 270"),
        make<Release>("release missing before the summary", R"({"version":"1"})",
                      "missing field `release` at line 1 column 15"),
        make<Release>("release as an array", "[]",
                      "invalid type: sequence, expected struct Release at line 1 column 1",
                      "invalid type: sequence, expected struct Release at line 1 column 0"),
        make<Release>("yanked null", "{" + summary + "," + release + R"(,"yanked":null})",
                      "invalid type: null, expected a boolean at line 1 column 376"),
        make<HookRelease>("hook release without channel",
                          R"({"release":{"manifest":{},"package":["f","s",1]},"version":"1",)"
                          R"("zuv":"z","platforms":[],"published_at":-5})",
                          "ok"),
        make<NamedField>("unknown key after the setting", R"({"key":"k","type":"t","step":1})",
                         "unknown field `step` at line 1 column 31"),
        make<NamedField>("missing key first", R"({"step":1})",
                         "missing field `key` at line 1 column 10"),
        make<NamedField>("setting key twice", R"({"key":"k","type":"t","type":"u"})",
                         "duplicate field `type` at line 1 column 33"),

        // Enumerations and permissions.
        make<zuv_hook::PublishingAction>(
            "mode object form with a value",
            R"({"id":"a","mode":{"guided-action":1},"description":"d"})",
            "invalid type: integer `1`, expected unit at line 1 column 36",
            "invalid type: integer `1`, expected unit at line 1 column 35"),
        make<zuv_hook::PublishingAction>("mode object form", R"(["a",{"guided-action":null},"d"])",
                                         "ok"),
        make<zuv_hook::PublishingAction>(
            "unknown mode", R"(["a","Guided-action","d"])",
            "unknown variant `Guided-action`, expected one of `official-api`, "
            "`official-command`, `local-preparation`, `guided-action`, `unsupported` at line 1 "
            "column 20"),
        make<zuv_hook::Field>("type as an empty object", R"({"type":{}})",
                              "expected value at line 1 column 10"),
        make<zuv_hook::Field>("type object with a number key", R"({"type":{1:null}})",
                              "key must be a string at line 1 column 10"),
        make<zuv_hook::Field>("type object with two keys", R"({"type":{"text":null,"list":null}})",
                              "expected value at line 1 column 21",
                              "expected value at line 1 column 20"),
        make<zuv_hook::Field>("fulfilment unknown", R"({"fulfilment":"remote"})",
                              "unknown variant `remote`, expected one of `local`, `official-api`, "
                              "`manual` at line 1 column 22"),
        make<zuv_hook::Field>("type null", R"({"type":null})", "expected value at line 1 column 9"),
        make<zuv_hook::Field>("max_length negative", R"({"max_length":-1})",
                              "invalid value: integer `-1`, expected usize at line 1 column 17",
                              "invalid value: integer `-1`, expected usize at line 1 column 16"),
        make<zuv_hook::HookManifest>("permission of neither form", R"({"permissions":[{"id":1}]})",
                                     "data did not match any variant of untagged enum Permission "
                                     "at line 1 column 25"),
        make<zuv_hook::HookManifest>("empty array", "[]", "ok"),

        // Replies and receipts.
        make<ReleaseSummary>("published_at beyond i64", R"(["1","c","z",[],9223372036854775808])",
                             "invalid value: integer `9223372036854775808`, expected i64 at line "
                             "1 column 36",
                             "invalid value: integer `9223372036854775808`, expected i64 at line "
                             "1 column 35"),
        make<ReleaseSummary>("summary array of the version only", R"(["1.0"])",
                             "invalid length 1, expected struct ReleaseSummary with 6 elements at "
                             "line 1 column 7"),
        make<ReleaseList>("array form holding an empty list", "[[]]", "ok"),
        make<ReleaseList>("empty array form", "[]",
                          "invalid length 0, expected struct R with 1 element at line 1 column 2"),
        make<ErrorBody>("error body as arrays", R"([["not_found","No such Circuit."]])", "ok"),
        make<ErrorBody>("error without message", R"({"error":{"code":"c"}})",
                        "missing field `message` at line 1 column 21"),
        make<RemoteJob>("job of its id alone", R"(["j1"])", "ok"),
        make<Receipt>("receipt array of four", R"(["a","b","c","d"])",
                      "invalid length 4, expected struct Receipt with 5 elements at line 1 "
                      "column 17"),
        make<NativeReceipt>("native receipt without keys",
                            "{\"release\":" + release_manifest() + "}",
                            "missing field `keys` at line 1 column 261"),
        make<Page>("byte-order mark", "\xef\xbb\xbf{}", "expected value at line 1 column 1"),

        // After the record.
        make<Page>("trailing letter", R"({"circuits":[],)" + std::string(page_fields) + "} x",
                   "trailing characters at line 1 column 50"),
        make<Page>("trailing line end", R"({"circuits":[],)" + std::string(page_fields) + "}\r\n",
                   "ok"),
    };
}

TEST(JsonRead, EachInputGivesItsMessageOnBothSources) {
    for (const Case& c : cases()) {
        // Empty stands for "same as on the stream". No outcome is lost by this, since a success
        // reads "ok" and not an empty text.
        const std::string& on_bytes = c.on_bytes.empty() ? c.on_stream : c.on_bytes;
        // `EXPECT` and not `ASSERT`, so one wrong message doesn't hide the cases after it.
        // `c.what` and the source name tell which one failed.
        EXPECT_EQ(c.stream(c.input), c.on_stream) << c.what << " (stream)";
        EXPECT_EQ(c.bytes(c.input), on_bytes) << c.what << " (bytes)";
    }
}

TEST(JsonRead, StreamFailureEndsTheReadingWhereItHappened) {
    const std::string page = R"({"circuits":[],"total":1,"page":1,"per_page":20})";
    // Five bytes are handed out before the read at index 5 fails, so the error is placed at column
    // 5, the last byte that arrived.
    auto failed = read_json_stream<Page>(TrickleStream(page, 5));
    ASSERT_FALSE(failed);
    // The kind keeps a broken connection apart from malformed JSON, which a caller couldn't tell
    // from the text alone.
    EXPECT_EQ(failed.error().kind, zuv_json::JsonError::Kind::Io);
    EXPECT_EQ(failed.error().text(), "connection reset at line 1 column 5");
    // In the trailing white space the failure has nothing to be placed by.
    auto after = read_json_stream<Page>(TrickleStream(page + "  ", page.size() + 1));
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().text(), "connection reset");
}

TEST(JsonRead, BothSourcesFillTheSameRecord) {
    // Mixes the accepted forms in one input: keys out of order, the publisher and its key list as
    // an array beside records in object form, an escaped character, a null for an optional value
    // and the largest 32-bit count.
    const std::string page =
        R"({"page":2,"circuits":[{"id":"zuv_sky","name":"Sky","description":"Clouds \u00e9",)"
        R"("publisher":["p","P",true,false,[{"key_id":"k1","public_key":"AAA="}]],)"
        R"("tags":["sky"],"icon_url":null,"latest":{"version":"1.0.0","channel":"beta",)"
        R"("zuv":"0.1.5","platforms":["linux"],"published_at":-3,"yanked":true},)"
        R"("release_count":4294967295}],"total":1,"per_page":20})";
    auto streamed = read_json_stream<Page>(TrickleStream(page));
    auto buffered = read_json_bytes<Page>(page);
    // Both readers return the same type, so one loop holds them to the same values and neither can
    // drift from the other.
    for (const auto* read : {&streamed, &buffered}) {
        ASSERT_TRUE(*read) << read->error().text();
        const Page& p = **read;
        EXPECT_EQ(p.page, 2u);
        ASSERT_EQ(p.circuits.size(), 1u);
        const Circuit& c = p.circuits[0];
        EXPECT_EQ(c.description, "Clouds \xc3\xa9");
        // The publisher was given as an array, so its values are matched by position; `verified`
        // is the third.
        EXPECT_TRUE(c.publisher.verified);
        ASSERT_EQ(c.publisher.keys.size(), 1u);
        EXPECT_EQ(c.publisher.keys[0].public_key, "AAA=");
        // A null for an optional value reads as absent and not as an error, unlike a null for a
        // defaulted flag.
        EXPECT_FALSE(c.icon_url);
        ASSERT_TRUE(c.latest);
        EXPECT_EQ(c.latest->published_at, -3);
        EXPECT_TRUE(c.latest->yanked);
        EXPECT_EQ(c.release_count, 4294967295u);
    }
}

TEST(JsonRead, ReleaseListCarriesTheManifests) {
    // `release` stands before the summary keys here, so the flattened part has to be gathered
    // whatever the order. The unknown `x` holds an object and is skipped.
    const std::string list = R"({"releases":[{"release":)" + release_manifest() +
                             R"(,"version":"1.2.0","channel":"stable","zuv":"0.1.5",)"
                             R"("platforms":["windows"],"published_at":1700000000,"x":{}}]})";
    auto read = read_json_bytes<ReleaseList>(list);
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read->releases.size(), 1u);
    const Release& r = read->releases[0];
    EXPECT_EQ(r.summary.version, "1.2.0");
    // The input doesn't mention `yanked`, so this is the default.
    EXPECT_FALSE(r.summary.yanked);
    // The manifest inside names neither a channel nor architectures. This value and the next are
    // defaults of the manifest, not copies from the summary around it.
    EXPECT_EQ(r.release.manifest.circuit.channel, "stable");
    EXPECT_EQ(r.release.manifest.circuit.architectures, std::vector<std::string>{"any"});
    // Has to be read as an integer: a double can't hold this value and would round it to
    // 18446744073709551616.
    EXPECT_EQ(r.release.package.size, 18446744073709551615u);
    EXPECT_FALSE(r.release.notes);
}

TEST(JsonRead, SettingsAndPresetsKeepTheirValues) {
    auto field = read_json_bytes<ConfigField>(
        R"({"type":"choice","default":{"b":1,"a":[true,"x",2.5]},"min":3,"max":null})");
    ASSERT_TRUE(field) << field.error().text();
    ASSERT_TRUE(field->default_);
    // Gives null when the default isn't a table, so the pointer is tested before it is used.
    const auto* table = field->default_->table_if();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->contains("a"));
    // The input has the integer `3`, which a field for fractions must accept as well.
    EXPECT_EQ(field->min, 3.0);
    // The null leaves `max` unset, as if the key had been left out.
    EXPECT_FALSE(field->max);

    // An object with this one special key stands for a TOML date and time, and must become that
    // value and not a table with an odd key.
    auto dated = read_json_bytes<ConfigField>(
        R"({"type":"t","default":{"$__toml_private_datetime":"1979-05-27T07:32:00Z"}})");
    ASSERT_TRUE(dated) << dated.error().text();
    EXPECT_TRUE(dated->default_ && dated->default_->is_datetime());

    // Names inside `values` are free, so a repeated one isn't an error as it is for a record's own
    // key. The last wins: `b` is first 1 and then 3, which leaves two entries.
    auto preset = read_json_bytes<Preset>(R"({"id":"p","name":"P","values":{"b":1,"a":2,"b":3}})");
    ASSERT_TRUE(preset) << preset.error().text();
    ASSERT_EQ(preset->values.size(), 2u);
    // The map is sorted by key, so `a` comes first although the input begins with `b`.
    EXPECT_EQ(preset->values.begin()->first, "a");
    EXPECT_EQ(preset->values.at("b"), JsonValue(3));
}

TEST(JsonRead, PermissionsInBothForms) {
    // A permission is either a bare string or an object with details, and both may stand in one
    // list. The unknown `x` in the object is skipped.
    auto manifest = read_json_text<zuv_hook::HookManifest>(
        R"({"permissions":["project.read",{"id":"process.spawn","reason":"r","x":1}]})");
    ASSERT_TRUE(manifest) << manifest.error().text();
    ASSERT_EQ(manifest->permissions.size(), 2u);
    EXPECT_EQ(manifest->permissions[0].name(), "project.read");
    const auto* detailed =
        std::get_if<zuv_hook::Permission::Detailed>(&manifest->permissions[1].form);
    ASSERT_NE(detailed, nullptr);
    EXPECT_EQ(detailed->reason, "r");
    // Left out of the input, so `sensitive` takes its default.
    EXPECT_FALSE(detailed->sensitive);
}

TEST(JsonRead, ByteBufferTestsStringsAsUtf8) {
    // The byte FF can't occur in UTF-8. It stands at column 3, but the string is tested once it is
    // complete, so the error names the closing quote at 4.
    EXPECT_EQ(via_bytes<PublisherKey>("[\"\xff\",\"p\"]"),
              "invalid unicode code point at line 1 column 4");
    EXPECT_EQ(via_bytes<PublisherKey>("[\"\\ud800x\",\"p\"]"),
              "unexpected end of hex escape at line 1 column 9");
}

}  // namespace
}  // namespace zuv_circuit
