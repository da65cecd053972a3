#include "zuv_toml/error.hpp"

#include <gtest/gtest.h>

namespace zuv_toml {
namespace {

TEST(ErrorDisplay, PlacesTheMessageUnderItsSpan) {
    struct Case {
        std::string_view source;
        Span span;
        std::string_view shown;
    };
    const Case cases[] = {
        // The fourth character of a one-digit line.
        {"abc = 1\n",
         {3, 4},
         "TOML parse error at line 1, column 4\n"
         "  |\n"
         "1 | abc = 1\n"
         "  |    ^\n"
         "the message\n"},
        // One caret per byte of the span.
        {"a = \"wide\"\n",
         {4, 10},
         "TOML parse error at line 1, column 5\n"
         "  |\n"
         "1 | a = \"wide\"\n"
         "  |     ^^^^^^\n"
         "the message\n"},
        // Columns count characters; carets count bytes.
        {"é = \"ü\"\n",
         {5, 9},
         "TOML parse error at line 1, column 5\n"
         "  |\n"
         "1 | é = \"ü\"\n"
         "  |     ^^^^\n"
         "the message\n"},
        // A span running past its line is cut at the line's end.
        {"[t]\nx = [1,\n2]\n",
         {8, 15},
         "TOML parse error at line 2, column 5\n"
         "  |\n"
         "2 | x = [1,\n"
         "  |     ^^^\n"
         "the message\n"},
        // An empty span at the end of the text still shows one caret.
        {"a = 1\n",
         {6, 6},
         "TOML parse error at line 2, column 1\n"
         "  |\n"
         "2 | \n"
         "  | ^\n"
         "the message\n"},
        {"a =",
         {3, 3},
         "TOML parse error at line 1, column 4\n"
         "  |\n"
         "1 | a =\n"
         "  |    ^\n"
         "the message\n"},
        // The gutter widens with the line number; CR LF endings are not shown.
        {"\n\n\n\n\n\n\n\n\nkey = 1\r\nx\r\n",
         {15, 16},
         "TOML parse error at line 10, column 7\n"
         "   |\n"
         "10 | key = 1\n"
         "   |       ^\n"
         "the message\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render_error(c.source, c.span, "the message"), c.shown) << c.source;
    }
}

TEST(ErrorDisplay, WithoutSourceOrSpanShowsTheKeyPath) {
    TomlError error("missing field `name`");
    EXPECT_EQ(error.text(), "missing field `name`\n");
    error.in_key("id").in_key("circuit");
    EXPECT_EQ(error.key_path, (std::vector<std::string>{"circuit", "id"}));
    EXPECT_EQ(error.text(), "missing field `name`\nin `circuit.id`\n");
    // A span alone is not enough to show the place.
    error.at_if_unplaced(Span{0, 1});
    EXPECT_EQ(error.text(), "missing field `name`\nin `circuit.id`\n");
    // The first placement wins.
    error.at_if_unplaced(Span{5, 9});
    EXPECT_EQ(error.span, (std::optional<Span>(Span{0, 1})));
    error.source = std::make_shared<const std::string>("x = 1\n");
    EXPECT_EQ(error.text(),
              "TOML parse error at line 1, column 1\n"
              "  |\n"
              "1 | x = 1\n"
              "  | ^\n"
              "missing field `name`\n");
    EXPECT_EQ(error.to_error().message(), error.text());
}

}  // namespace
}  // namespace zuv_toml
