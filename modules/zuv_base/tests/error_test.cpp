/*
 * Checks how errors gather context on their way up and how fatal() reports. Two small helpers
 * stand in for a call chain: the inner one fails, the outer one adds what it was doing.
 */
#include "zuv_base/error.hpp"
#include "zuv_base/fatal.hpp"

#include <gtest/gtest.h>

namespace zuv_base {
namespace {

Result<int> parse_count(std::string_view text) {
    if (text.empty()) return fail("count is empty");
    return static_cast<int>(text.size());
}

Result<int> read_settings(std::string_view path, std::string_view text) {
    auto count = parse_count(text);
    // The error is moved out of count, which is not used again on this path.
    if (!count) return std::unexpected(std::move(count.error()).with_context("reading {}", path));
    return *count;
}

TEST(Error, ContextLayersReadOutermostFirst) {
    auto result = read_settings("a.toml", "");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "count is empty");
    EXPECT_EQ(result.error().text(), "reading a.toml: count is empty");
    Error outer = result.error().with_context("opening project `{}`", "demo");
    EXPECT_EQ(outer.text(), "opening project `demo`: reading a.toml: count is empty");
    // contexts() leaves out the original message, which message() returns alone.
    EXPECT_EQ(outer.contexts(),
              (std::vector<std::string>{"opening project `demo`", "reading a.toml"}));
    EXPECT_EQ(fmt::format("{}", outer), outer.text());
}

TEST(Fatal, CarriesFormattedMessage) {
    try {
        fatal("missing resource {}", "zuv_core::Time");
        // Reached only if fatal() returns instead of throwing.
        FAIL();
    } catch (const Fatal& e) {
        EXPECT_STREQ(e.what(), "missing resource zuv_core::Time");
    }
}

}  // namespace
}  // namespace zuv_base
