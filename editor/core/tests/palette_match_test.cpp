/*
 * Checks that a palette query matches an entry when every word of it is found in the title or the
 * keywords, in whatever order and letter case.
 */
#include "zuv_editor_core/palette_match.hpp"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace zuv_editor {
namespace {

TEST(PaletteMatches, EveryWordInTitleOrKeywords) {
    struct Case {
        std::string_view query, title, keywords;
        bool matches;
    };
    // A word may be part of a longer one: "con" is found in "Console" but not in "Objects". A
    // query without words has nothing that could fail, so it matches.
    const std::vector<Case> cases = {
        {"red door", "Red Door", "object entity", true},
        {"red door", "Red Gate", "object entity", false},
        {"door red", "Red Door", "", true},
        {"  red\u3000  door ", "Red Door", "", true},  // runs of Unicode white space
        {"red object", "Red Door", "object entity", true},
        {"", "anything", "", true},
        {" \t", "anything", "", true},
        {"école", "ÉCOLE", "", true},  // full Unicode lower-casing
        {"view con", "Console", "view", true},
        {"view con", "Objects", "view", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette_matches(c.query, c.title, c.keywords), c.matches)
            << c.query << " / " << c.title;
}

}  // namespace
}  // namespace zuv_editor
