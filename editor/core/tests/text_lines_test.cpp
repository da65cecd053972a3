/*
 * Checks that last_nonempty_line skips blank lines, keeps indentation and drops the line ending.
 */
#include "zuv_editor_core/text_lines.hpp"

#include <gtest/gtest.h>

namespace zuv_editor {
namespace {

TEST(LastNonemptyLine, KeepsTheLastMeaningfulLineUntrimmed) {
    EXPECT_EQ(last_nonempty_line("built\n\n   "), "built");
    EXPECT_EQ(last_nonempty_line("first\n  error: no linker  \r\n\n"), "  error: no linker  ");
    EXPECT_EQ(last_nonempty_line(""), std::nullopt);
    EXPECT_EQ(last_nonempty_line("\n \t\n\r\n"), std::nullopt);
    // Each invalid byte becomes its own U+FFFD, which is three bytes long in UTF-8.
    EXPECT_EQ(last_nonempty_line("ok\nbad \xff\xfe byte"), "bad \xef\xbf\xbd\xef\xbf\xbd byte");
}

}  // namespace
}  // namespace zuv_editor
