/*
 * Checks the text helpers against tables of inputs and exact results, including the empty strings,
 * ties between edits and missing markers where they are easiest to break.
 */
#include "zuv_base/text.hpp"

#include <gtest/gtest.h>

namespace zuv_base {
namespace {

TEST(EditDistance, CountsEachKindOfEditOnce) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    // "ca" to "abc" is 3, not 2: a swapped pair cannot be edited again, so swapping to "ac" and
    // then inserting the "b" between does not count.
    const Case cases[] = {
        {"model", "model", 0}, {"modle", "model", 1},   {"colour", "color", 1},
        {"", "abc", 3},        {"abc", "", 3},          {"camrea", "camera", 1},
        {"lihgt", "light", 1}, {"scirpt", "script", 1}, {"tarnsform", "transform", 1},
        {"sky", "fog", 3},     {"ab", "ba", 1},         {"ca", "abc", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        // The distance must be the same both ways, since an insertion one way is a deletion the
        // other.
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

// An error that ends its own sentence, followed by what happens next, reads
// with one full stop between them, never two.
TEST(ThenSentence, PutsOneStopBetweenTheSentences) {
    const char* const next = "Closing again saves what it can and quits.";
    struct Case {
        const char* first;
        const char* joined;
    };
    const Case cases[] = {
        {"Could not save a.x: No space left on device",
         "Could not save a.x: No space left on device. Closing again saves what it can and quits."},
        {"Another program changed a.x; saving again replaces that version.",
         "Another program changed a.x; saving again replaces that version. Closing again saves "
         "what it can and quits."},
        {"Is it there?", "Is it there? Closing again saves what it can and quits."},
        {"Wait\u2026", "Wait\u2026 Closing again saves what it can and quits."},
    };
    for (const Case& c : cases) EXPECT_EQ(then_sentence(c.first, next), c.joined);
}

TEST(MarkedSection, TakesTheLinesBetweenTheMarkers) {
    const std::string_view page =
        "intro\n<!-- begin keys -->\n| a |\n| b |\n<!-- end keys -->\nrest";
    // The line break after the last row belongs to the section.
    EXPECT_EQ(marked_section(page, "keys"), "| a |\n| b |\n");
    // A section that is present but empty gives an empty view, distinct from the nullopt of a
    // missing begin or end marker.
    EXPECT_EQ(marked_section("<!-- begin e -->\n<!-- end e -->\n", "e"), "");
    EXPECT_EQ(marked_section(page, "other"), std::nullopt);
    EXPECT_EQ(marked_section("<!-- begin keys -->\n| a |\n", "keys"), std::nullopt);
}

}  // namespace
}  // namespace zuv_base
