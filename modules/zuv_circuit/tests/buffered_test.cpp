/*
 * Checks how JSON, once buffered as a BufferedValue, reads as release summaries, permissions and
 * TOML values. The helpers parse a literal and, for objects, turn it into the BufferedEntries that
 * the summary readers take. Most checks are tables that compare the full error message, so a
 * change of wording in a reader shows up here as a failure.
 */
#include "zuv_circuit/buffered.hpp"

#include <gtest/gtest.h>

#include "zuv_json/text_reader.hpp"

namespace zuv_circuit {
namespace {

// ASSERT macros need a void function, so a parse error is recorded with ADD_FAILURE and an empty
// value returned; the test goes on but is marked failed.
BufferedValue from_json(std::string_view text) {
    zuv_json::TextReader in(text);
    auto value = BufferedValue::from_json(in);
    if (!value) ADD_FAILURE() << value.error().text();
    if (!value) return BufferedValue{};
    return std::move(*value);
}

BufferedEntries entries_of(std::string_view object) {
    BufferedEntries entries;
    // The loop's reference to `.map` keeps the temporary value alive until the loop ends, so its
    // values can be moved out. Keys are pushed in their order, repeats included, which the
    // duplicate-field case needs.
    for (auto& [key, value] : from_json(object).map) entries.push(key, std::move(value));
    return entries;
}

// Success becomes an empty string, so one table column can hold either outcome.
template <typename T>
std::string failure(const BufferedResult<T>& result) {
    return result ? "" : result.error().message;
}

TEST(Buffered, ReleaseSummaries) {
    constexpr std::string_view full =
        R"({"release":{},"version":"1.0.0","channel":"stable","zuv":">=0.1","platforms":["linux"],)"
        R"("published_at":1,"notes":"dropped"})";
    BufferedEntries entries = entries_of(full);
    auto summary = read_release_summary(entries);
    ASSERT_TRUE(summary) << summary.error().message;
    // The object has no `yanked`, which reads as false.
    EXPECT_FALSE(summary->yanked);
    ASSERT_TRUE(entries.first_unclaimed());
    // Keys the reader doesn't know stay unclaimed. Both `release` and `notes` do, and the first in
    // document order is reported.
    EXPECT_EQ(entries.first_unclaimed()->pair->first, "release");

    struct Case {
        std::string_view object;
        std::string_view release;  // ReleaseSummary's failure, empty when it reads
        std::string_view hook;     // HookReleaseSummary's
    };
    // Only the first case splits the two readers: a hook release needs no `channel`.
    // 9223372036854775808 is 2^63, one above the largest i64. The -1 in the `yanked` case is
    // accepted as a time, so the error is about the flag.
    const Case cases[] = {
        {R"({"version":"1","zuv":"z","platforms":[],"published_at":1})", "missing field `channel`",
         ""},
        {R"({"version":"1","channel":"c","zuv":"z","platforms":[],"published_at":null})",
         "invalid type: unit value, expected i64", "invalid type: unit value, expected i64"},
        {R"({"version":"1","channel":"c","zuv":"z","platforms":[],"published_at":1.5})",
         "invalid type: floating point `1.5`, expected i64",
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"version":"1","channel":"c","zuv":"z","platforms":[],"published_at":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"version":"1","channel":"c","zuv":"z","platforms":[],"published_at":-1,"yanked":0})",
         "invalid type: integer `0`, expected a boolean",
         "invalid type: integer `0`, expected a boolean"},
        {R"({"version":"1","version":"2","channel":"c","zuv":"z","platforms":[],"published_at":1})",
         "duplicate field `version`", "duplicate field `version`"},
        {R"({"version":"1","channel":"c","zuv":"z","platforms":"linux","published_at":1})",
         "invalid type: string \"linux\", expected a sequence",
         "invalid type: string \"linux\", expected a sequence"},
    };
    for (const Case& c : cases) {
        // Reading claims entries, so each reader gets its own fresh set.
        BufferedEntries release = entries_of(c.object);
        BufferedEntries hook = entries_of(c.object);
        EXPECT_EQ(failure(read_release_summary(release)), c.release) << c.object;
        EXPECT_EQ(failure(read_hook_release_summary(hook)), c.hook) << c.object;
    }
}

TEST(Buffered, Permissions) {
    struct Case {
        std::string_view json;
        std::optional<zuv_hook::Permission> permission;  // none: the mismatch message
    };
    using Detailed = zuv_hook::Permission::Detailed;
    // A permission is a bare string or an object. `reason` defaults to empty and `sensitive` to
    // false, and the unknown key `note` is passed over.
    const Case cases[] = {
        {R"("project.read")", zuv_hook::Permission{"project.read"}},
        {R"({"id":"project.read"})", zuv_hook::Permission{Detailed{"project.read", "", false}}},
        {R"({"note":[1],"id":"a","sensitive":true,"reason":"r"})",
         zuv_hook::Permission{Detailed{"a", "r", true}}},
        {R"({"reason":"r"})", std::nullopt},
        {R"({"id":"a","id":"b"})", std::nullopt},
        {R"({"id":"a","sensitive":"yes"})", std::nullopt},
        {"5", std::nullopt},
        {R"(["project.read"])", std::nullopt},
    };
    for (const Case& c : cases) {
        zuv_json::TextReader in(c.json);
        auto permission = read_permission(in);
        if (c.permission) {
            ASSERT_TRUE(permission) << c.json << ": " << permission.error().text();
            EXPECT_EQ(*permission, *c.permission) << c.json;
        } else {
            ASSERT_FALSE(permission) << c.json;
            // The message opens with the same mismatch text whatever the cause; only the position
            // after it varies.
            EXPECT_TRUE(permission.error().text().starts_with(zuv_hook::permission_mismatch))
                << permission.error().text();
            EXPECT_NE(permission.error().text().find(" at line 1 column "), std::string::npos);
        }
    }
    // Read directly as the detailed form, the same kinds of input name their exact cause, which
    // `read_permission` doesn't.
    EXPECT_EQ(failure(read_permission_detailed(from_json("[1]"))),
              "invalid type: sequence, expected struct variant Permission::Detailed");
    EXPECT_EQ(failure(read_permission_detailed(from_json(R"({"reason":"r"})"))),
              "missing field `id`");
}

TEST(Buffered, TomlValues) {
    struct Case {
        std::string_view json;
        std::string_view message;  // empty: converts
    };
    // The datetime marker counts only as the first key. There it must be the sole key and hold a
    // datetime string; after `x` it is an ordinary key, so even "soon" converts.
    const Case cases[] = {
        {R"({"$__toml_private_datetime":"1979-05-27T07:32:00Z"})", ""},
        {R"({"$__toml_private_datetime":"1979-05-27","x":1})",
         "invalid length 2, expected 1 element in map"},
        {R"({"$__toml_private_datetime":5})",
         "invalid type: integer `5`, expected string containing a datetime"},
        {R"({"$__toml_private_datetime":"soon"})", "invalid datetime"},
        {"null", "invalid type: unit value, expected any valid TOML value"},
        {"9223372036854775808", "u64 value was too large"},
        {R"({"a":1,"a":2})", "duplicate key: `a`"},
        {R"({"x":1,"$__toml_private_datetime":"soon"})", ""},
        {R"([1.5, "t", {}])", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(to_toml_value(from_json(c.json))), c.message) << c.json;
    }
    // A time without a date is a datetime as well.
    auto datetime = to_toml_value(from_json(R"({"$__toml_private_datetime":"07:32:00"})"));
    ASSERT_TRUE(datetime);
    EXPECT_TRUE(datetime->is_datetime());
    auto later_marker = to_toml_value(from_json(R"({"x":1,"$__toml_private_datetime":"soon"})"));
    ASSERT_TRUE(later_marker);
    EXPECT_TRUE(later_marker->table_if()->contains(date_marker));

    // Null means absent to this reader, while `to_toml_value` refuses it in the table above.
    auto absent = read_optional_toml_value(from_json("null"));
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
}

}  // namespace
}  // namespace zuv_circuit
