/*
 * Checks the markdown code from the text up to the drawn window. Blocks and inline runs come from
 * separate functions, parse and parse_inline, and each has a table of texts with the whole result
 * expected. A further test counts parse steps to hold the cost to linear growth. The last two
 * apply a theme through a harness, one to read a colour and one to draw a document with every
 * block.
 */
#include "zuv_editor_ui/markdown.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui_harness.hpp"
#include "zuv_editor_ui/theme.hpp"

namespace zuv_editor {
namespace {

using namespace markdown;

TEST(MarkdownBlocks, ParsedFromLines) {
    struct Case {
        std::string what, text;
        // Compared as a whole list, so a surplus or missing Gap fails a case as much as a wrong
        // text does.
        std::vector<Block> blocks;
    };
    // Rules the table pins down: a heading has one to four hashes and a space, so "##### Five" and
    // "#Six" fall through to one joined paragraph. Two spaces of indent make one list level. "12)"
    // is a number but the four digits of "1234." are not. "- - -" is a bullet holding "- -", not a
    // rule. A fence closes only on its own character, and "````y" opens with three backticks and
    // leaves "`y" as the caption. Carriage returns are dropped, and each code line ends in a
    // newline, even the last of an unclosed fence.
    const std::vector<Case> cases = {
        {"headings",
         "# One\n## Two\n#### Four  \n##### Five\n#Six",
         {Heading{"One", 1}, Heading{"Two", 2}, Heading{"Four", 4}, Paragraph{"##### Five #Six"}}},
        {"paragraph lines join; blank runs give one gap, none at the end",
         "a\r\nb\n\n\n\nc\n\n\n",
         {Paragraph{"a b"}, Gap{}, Paragraph{"c"}}},
        {"no gap before the first block", "\n\nx", {Paragraph{"x"}}},
        {"nested lists",
         "- top\n  * second\n    • third\n1. one\n  12) twelve\n1234. no",
         {Bullet{"top", 0}, Bullet{"second", 1}, Bullet{"third", 2}, Numbered{"1", "one", 0},
          Numbered{"12", "twelve", 1}, Paragraph{"1234. no"}}},
        {"quotes and rules",
         "> said\n>so\n---\n***\n- - -",
         {Quote{"said"}, Quote{"so"}, Rule{}, Rule{}, Bullet{"- -", 0}}},
        {"fence with an info caption; code keeps its indentation",
         "text\n```x  \n  let a = 1\n\n```\nafter",
         {Paragraph{"text"}, CodeBlock{"x", "  let a = 1\n\n"}, Paragraph{"after"}}},
        {"an indented fence; ~~~ does not close ```, ```` opens and ``` closes",
         "  ```\n~~~\n```\n````y\nz\n```",
         {CodeBlock{"", "~~~\n"}, CodeBlock{"`y", "z\n"}}},
        {"an unclosed fence runs to the end",
         "~~~ sh\na\r\n```\nb",
         {CodeBlock{"sh", "a\n```\nb\n"}}},
        {"a gap after a code block",
         "```\na\n```\n\nb",
         {CodeBlock{"", "a\n"}, Gap{}, Paragraph{"b"}}},
    };
    // parse_inline is not involved here: a block keeps its text as one string.
    for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.blocks) << c.what;
}

TEST(MarkdownInline, RunsAndLinks) {
    struct Case {
        std::string what, text;
        std::vector<Span> spans;
    };
    // These two build spans by flag; the bare braces in the table give text, bold and italic in
    // that order.
    auto code = [](std::string text) {
        Span s{std::move(text)};
        s.code = true;
        return s;
    };
    auto link = [](std::string text) {
        Span s{std::move(text)};
        s.link = true;
        return s;
    };
    // Openers without a partner stay as text: a star before a space, a lone backtick, a bracket
    // with no target. A code run gains a thin space on each side as part of its text. In "[a](b
    // [c](d)" the target is "b [c](d", up to the first closing parenthesis, so "[c]" makes no link
    // of its own. In "[[a](b)" the label starts at the first bracket and is "[a".
    const std::vector<Case> cases = {
        {"snake case stays", "call move_to_target now", {{"call move_to_target now"}}},
        {"single underscores italicise",
         "an _idea_ here",
         {{"an "}, {"idea", false, true}, {" here"}}},
        {"double asterisks embolden", "**big** deal", {{"big", true}, {" deal"}}},
        {"a star before a space is literal", "a * b", {{"a * b"}}},
        {"code runs get thin spaces",
         "run `zuv build` now",
         {{"run "}, code("\u2009zuv build\u2009"), {" now"}}},
        {"an unmatched backtick is literal", "it`s", {{"it`s"}}},
        {"links",
         "see [docs](https://zuv.dev) and [file](notes.md)",
         {{"see "}, link("docs"), {" and "}, link("file")}},
        {"a bracket without a target is literal", "[x] done", {{"[x] done"}}},
        {"a link after a bracket without one", "[a] [b](c)", {{"[a] "}, link("b")}},
        {"a link's label runs from the first bracket", "[[a](b) [c", {link("[a"), {" [c"}}},
        {"brackets that never close are literal", "[[[x", {{"[[[x"}}},
        {"a target runs to the first parenthesis", "[a](b [c](d)", {link("a")}},
        {"italics close before punctuation", "*Über*.", {{"Über", false, true}, {"."}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_inline(c.text).spans, c.spans) << c.what;

    // A span only says that it is a link. The targets are in `links`, as pairs of label and target
    // in the order of the text.
    const Inline links = parse_inline("[docs](https://zuv.dev) [file](notes.md)");
    ASSERT_EQ(links.links.size(), 2u);
    EXPECT_EQ(links.links[0], (std::pair<std::string, std::string>{"docs", "https://zuv.dev"}));
    EXPECT_EQ(links.links[1].second, "notes.md");
}

// The parse runs on every frame its text is shown, so its work grows with
// the text and never faster: the text four times over takes at most eight
// times the steps (about four for a linear parse; one that looks for a
// closer afresh from every opener takes about sixteen), and every byte is
// looked at.
TEST(MarkdownWork, GrowsAsTheTextDoes) {
    struct Case {
        std::string what, unit;
    };
    // Most of these repeat an opener whose closer never comes, the input on which a fresh search
    // from each opener would cost the square of the length. Prose and the mixed page stand for
    // ordinary text.
    const std::vector<Case> cases = {
        {"prose", "the quick brown fox jumps "},
        {"brackets that never close", "["},
        {"links whose target never ends", "[a]("},
        {"brackets between code runs", "[`"},
        {"a page of every block",
         "# Title\n\nSome `code`, [a link](x) and **bold** _it_.\n- item\n"
         "```\ncode\n```\n> quote\n"},
    };
    const auto repeated = [](const std::string& unit, std::size_t copies) {
        std::string text;
        for (std::size_t i = 0; i < copies; ++i) text += unit;
        return text;
    };
    for (const Case& c : cases) {
        // Enough copies to pass 8192 bytes whatever the unit: "[" gives 8193 copies, the 26 bytes
        // of prose give 316, or 8216 bytes. The floor of 8 would matter only for units well over a
        // thousand bytes.
        const std::size_t copies = std::max<std::size_t>(8, (8192 + c.unit.size()) / c.unit.size());
        const std::string text = repeated(c.unit, copies);
        const std::size_t once = parse_steps(text);
        // Without this lower bound a step counter that hardly counted would pass the growth check
        // below.
        EXPECT_GE(once, text.size()) << c.what;
        EXPECT_LE(parse_steps(repeated(c.unit, 4 * copies)), 8 * once) << c.what;
    }
}

TEST(MarkdownLook, IndentsAndBadgeFill) {
    // Each level adds 16 to the second argument: 4 and 4 + 16 = 20, then 2 and 2 + 16 = 18.
    EXPECT_EQ(item_indent(0, 4), 4.0f);
    EXPECT_EQ(item_indent(1, 4), 20.0f);
    EXPECT_EQ(item_indent(0, 2), 2.0f);
    EXPECT_EQ(item_indent(1, 2), 18.0f);

    // Draws nothing and runs no frame; it is there for the context that the theme is applied to.
    // badge_fill takes no argument and follows the theme applied last, so each check comes right
    // after its apply.
    zuv_ui::testing::UiHarness harness([](zuv_ui::Ui&) {});
    theme::apply(harness.context(), true);
    EXPECT_EQ(badge_fill(), (zuv_ui::Color32{21, 15, 38, 46}));
    theme::apply(harness.context(), false);
    EXPECT_EQ(badge_fill(), (zuv_ui::Color32{27, 21, 44, 46}));
}

TEST(MarkdownShow, DrawsEveryBlockInBothThemes) {
    const std::string text =
        "# Title\nSome **bold** and _italic_ with `code` and [a link](https://zuv.dev).\n\n"
        "- item\n  - nested\n1. first\n> quoted\n---\n```x\ncode line\n```\n";
    // Overwritten by each frame with what show returns; it must stay empty here, since nothing is
    // clicked although the text holds a link.
    std::optional<std::string> clicked;
    zuv_ui::testing::UiHarness harness([&](zuv_ui::Ui& ui) {
        ui.window("doc", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{600, 500}},
                  [&](zuv_ui::Ui& ui) { clicked = show(ui, text); });
    });
    theme::install_fonts(harness.context());
    // Light goes first, so the test ends with the dark theme applied.
    for (const bool light : {true, false}) {
        theme::apply(harness.context(), light);
        harness.frames(2);
        EXPECT_FALSE(clicked);
    }
}

}  // namespace
}  // namespace zuv_editor
