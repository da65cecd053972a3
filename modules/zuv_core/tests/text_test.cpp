/*
 * Checks the text helpers mostly through tables of input and expected output. The name helpers
 * share one signature, so a single table holds the function to call next to its texts. Multi-byte
 * characters and broken UTF-8 bytes appear throughout, because the helpers work on characters and
 * not on bytes.
 */
#include "zuv_core/text.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace zuv_core;

TEST(TextUtilities, FileNameAndReservedCharacterForms) {
    struct Case {
        std::string what;
        // Each row names its own function, and `what` tells in a failure report which row it was.
        std::function<std::string(std::string_view)> form;
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"slug", slugify_lower, "My Level 2", "my_level_2"},
        {"slug keeps non-ASCII letters and their case", slugify_lower, "Über Straße",
         "Über_straße"},
        {"slug flattens folders", slugify_lower, "Enemies/Boss AI", "enemies_boss_ai"},
        {"path slug keeps folders", slugify_path_lower, "Enemies/Boss AI", "enemies/boss_ai"},
        {"underscore slug", slugify_lower_underscore, "Boss-Fight", "boss_fight"},
        {"keep spaces", slugify_keep_spaces, "Red Door #2", "Red Door _2"},
        {"stem keeps case and dash", safe_file_stem, "Boss-Fight!", "Boss-Fight_"},
        {"stem keeps numbers of every kind", safe_file_stem, "x\u00b2\u0663\u00bd", "x²٣½"},
        {"stem: one character, one replacement", safe_file_stem, "a🙂b", "a_b"},
        {"stem: a broken byte is one character", safe_file_stem, "x\xff", "x_"},
        {"tab in a slug", slugify_keep_spaces, "a\tb", "a_b"},
        {"folder", folder_safe_name, "A:B c", "A-B c"},
        {"folder tab", folder_safe_name, "a\tb", "a-b"},
        {"folder reserved", folder_safe_name, "<>:\"/\\|?*", "---------"},
        {"export", export_safe_name, "A:B", "A_B"},
        {"export tab and DEL", export_safe_name, "a\tb\x7f", "a_b_"},
        {"ASCII letters and digits", ascii_alphanumerics, "Space Game 2!", "SpaceGame2"},
        {"ASCII only", ascii_alphanumerics, "Été", "t"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.form(c.in), c.out) << c.what;
}

TEST(TextUtilities, TruncateCountsCharacters) {
    EXPECT_EQ(truncate_chars("é🙂x", 2), "é🙂");
    // The two characters kept take 2 and 4 bytes, which shows that the limit counts characters.
    EXPECT_EQ(truncate_chars("é🙂x", 2).size(), 6u);
    EXPECT_EQ(truncate_chars("abc", 3), "abc");
    EXPECT_EQ(truncate_chars("abc", 10), "abc");
    EXPECT_EQ(truncate_chars("abc", 0), "");
}

TEST(TextUtilities, StripEmojiDropsPictographsAndTheirJoiners) {
    // Both spaces around the removed signs stay, so the result ends in two.
    EXPECT_EQ(strip_emoji("Done ✅ 🐾"), "Done  ");
    // A keycap sequence loses its two combining marks, but the plain digit remains.
    EXPECT_EQ(strip_emoji("1\uFE0F\u20E3"), "1");
    EXPECT_EQ(strip_emoji("👩\u200D💻 ok"), " ok");
    // The flag is followed by invisible tag characters, which must go as well.
    EXPECT_EQ(strip_emoji("🏴\U000E0067\U000E0062\U000E007F é"), " é");
    // The arrow is U+2192, below the first dropped range, so it stays.
    EXPECT_EQ(strip_emoji("plain → text"), "plain → text");
}

TEST(TextUtilities, LowerCaseIsTheFullUnicodeMapping) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Red Door", "red door"},
        {"ÉCOLE Über", "école über"},
        {"ΟΔΟΣ", "\u03bf\u03b4\u03bf\u03c2"},  // a word-final capital sigma becomes ς
        {"İstanbul", "i\u0307stanbul"},        // root locale: dotted capital I keeps its dot
        {"Straße", "straße"},                  // a mapping, not a fold
        {"ǅ", "ǆ"},                            // title-case digraph
        {"x\xffY", "x\xffy"},                  // a broken byte is kept
        {"", ""},
    };
    // Without the input in the report a failing row could not be told apart.
    for (const auto& [in, out] : cases) EXPECT_EQ(lower_case(in), out) << in;
}

}  // namespace
