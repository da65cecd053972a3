#include "zuv_base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zuv_base {
namespace {

using namespace std::string_view_literals;

TEST(DecodeUtf8, TakesWellFormedCharactersAndOneByteOfAnythingElse) {
    struct Case {
        std::string_view text;  // decoded at byte 0
        char32_t code;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"A", U'A', 1, true},
        {"\x7F", 0x7F, 1, true},
        {"\xC3\xA9", 0xE9, 2, true},
        {"\xDF\xBF", 0x7FF, 2, true},
        {"\xE2\x82\xAC", 0x20AC, 3, true},
        {"\xEF\xBF\xBD", 0xFFFD, 3, true},  // a real U+FFFD is valid
        {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        // Overlong forms: every one could be written shorter.
        {"\xC0\x80", 0xFFFD, 1, false},
        {"\xC1\xBF", 0xFFFD, 1, false},
        {"\xE0\x80\xAF", 0xFFFD, 1, false},
        {"\xF0\x8F\xBF\xBF", 0xFFFD, 1, false},
        // Surrogates are no scalar values.
        {"\xED\xA0\x80", 0xFFFD, 1, false},
        {"\xED\xBF\xBF", 0xFFFD, 1, false},
        {"\xED\x9F\xBF", 0xD7FF, 3, true},
        // Past U+10FFFF, and lead bytes that can only start such.
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false},
        {"\xF5\x80\x80\x80", 0xFFFD, 1, false},
        {"\xFF", 0xFFFD, 1, false},
        // Truncated at the end of the text, or broken by a non-continuation.
        {"\xC3", 0xFFFD, 1, false},
        {"\xE2\x82", 0xFFFD, 1, false},
        {"\xF0\x9F\x98", 0xFFFD, 1, false},
        {"\xE2\x82Z", 0xFFFD, 1, false},
        // A continuation byte on its own.
        {"\x80", 0xFFFD, 1, false},
    };
    for (const Case& c : cases) {
        const Utf8Char got = decode_utf8(c.text, 0);
        EXPECT_EQ(got.code, c.code) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(got.length, c.length) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(got.valid, c.valid) << testing::PrintToString(std::string(c.text));
    }
}

TEST(DecodeUtf8, ReadsAtAnOffsetWithoutLookingPastTheView) {
    const std::string_view text = "a\xC3\xA9z";
    EXPECT_EQ(decode_utf8(text, 1).code, 0xE9u);
    // The view ends inside the character: truncated, not read beyond.
    EXPECT_FALSE(decode_utf8(text.substr(0, 2), 1).valid);
}

TEST(Utf8Validity, NamesTheFirstBadByteAndReplacesEachBadByte) {
    struct Case {
        std::string_view text;
        std::optional<std::size_t> first_invalid;
        std::string_view lossy;
    };
    const Case cases[] = {
        {"", std::nullopt, ""},
        {"plain", std::nullopt, "plain"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", std::nullopt, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"ab\xFFz", 2, "ab\xEF\xBF\xBDz"},
        // Each byte of a broken sequence is its own replacement.
        {"x\xE0\x80\xAF", 1, "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"ok\xE2\x82", 2, "ok\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        const std::string shown = testing::PrintToString(std::string(c.text));
        EXPECT_EQ(find_invalid_utf8(c.text), c.first_invalid) << shown;
        EXPECT_EQ(is_valid_utf8(c.text), !c.first_invalid) << shown;
        EXPECT_EQ(utf8_lossy(c.text), c.lossy) << shown;
    }
}

TEST(Trim, RemovesEveryWhiteSpaceCharacterAndKeepsTheRest) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
        std::string_view start_trimmed;
        std::string_view end_trimmed;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {" \t\n\v\f\r", "", "", ""},
        {" a b ", "a b", "a b ", " a b"},
        {"\xC2\x85x\xC2\x85", "x", "x\xC2\x85", "\xC2\x85x"},                  // U+0085
        {"\xC2\xA0x\xC2\xA0", "x", "x\xC2\xA0", "\xC2\xA0x"},                  // U+00A0
        {"\xE1\x9A\x80x\xE1\x9A\x80", "x", "x\xE1\x9A\x80", "\xE1\x9A\x80x"},  // U+1680
        {"\xE2\x80\x80x\xE2\x80\x8A", "x", "x\xE2\x80\x8A", "\xE2\x80\x80x"},  // U+2000, U+200A
        {"\xE2\x80\xA8x\xE2\x80\xA9", "x", "x\xE2\x80\xA9", "\xE2\x80\xA8x"},  // U+2028, U+2029
        {"\xE2\x80\xAFx\xE2\x81\x9F", "x", "x\xE2\x81\x9F", "\xE2\x80\xAFx"},  // U+202F, U+205F
        {"\xE3\x80\x80x\xE3\x80\x80", "x", "x\xE3\x80\x80", "\xE3\x80\x80x"},  // U+3000
        // U+200B (zero width space) has no White_Space property: kept.
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B",
         "\xE2\x80\x8Bx\xE2\x80\x8B"},
        // Inner white space stays; mixed runs go as a whole.
        {"\xE3\x80\x80 \xC2\xA0x \xE2\x80\x83y\t\xE2\x80\xA9 ", "x \xE2\x80\x83y",
         "x \xE2\x80\x83y\t\xE2\x80\xA9 ", "\xE3\x80\x80 \xC2\xA0x \xE2\x80\x83y"},
        // An invalid byte is no white space: it stops the trimming, and a
        // stray continuation byte 0x85 or 0xA0 is not NEL or NBSP.
        {" \xFF ", "\xFF", "\xFF ", " \xFF"},
        {"\x85x\xA0", "\x85x\xA0", "\x85x\xA0", "\x85x\xA0"},
        // An overlong space is not a space.
        {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
        // A broken lead byte before trailing white space.
        {"x\xE2 ", "x\xE2", "x\xE2 ", "x\xE2"},
    };
    for (const Case& c : cases) {
        const std::string shown = testing::PrintToString(std::string(c.text));
        EXPECT_EQ(trim(c.text), c.trimmed) << shown;
        EXPECT_EQ(trim_start(c.text), c.start_trimmed) << shown;
        EXPECT_EQ(trim_end(c.text), c.end_trimmed) << shown;
    }
}

TEST(Trim, ReturnsAViewIntoTheText) {
    const std::string_view text = "  word  ";
    const std::string_view trimmed = trim(text);
    EXPECT_EQ(trimmed.data(), text.data() + 2);
    EXPECT_EQ(trimmed.size(), 4u);
}

}  // namespace
}  // namespace zuv_base
