/*
 * Checks the document parser from its error messages and positions through to the element tree,
 * the source offsets it records and its nesting limit. Failures carry a message, a byte offset and
 * a line and column, and the expected texts are matched word for word. The last tests cover
 * parse_interface(), which adds a rule about the root element, and line_and_column(), which turns
 * a byte offset into a position.
 */
#include "zuv_xui/doc/parse.hpp"

#include <gtest/gtest.h>

#include "zuv_xui/doc/write.hpp"

namespace zuv_xui {
namespace {

TEST(ParseDocument, ErrorsNameTheirPlace) {
    struct Case {
        std::string_view text;
        std::string_view message;
        // Both count from 1, and columns count characters rather than bytes.
        std::size_t line, column;
    };
    // An error points at the construct at fault, not at where parsing stopped: an unclosed tag is
    // reported where it opens. A second root is reported where it is completed, so <b/> gives its
    // own column 8, while <b></b> gives its closing tag at column 4. In the row with \xC3\xA9
    // those two bytes are one character, so the stray = is at column 12, not 13.
    const Case cases[] = {
        {"<interface>", "unclosed tag <interface>", 1, 1},
        {"", "interface is empty", 1, 1},
        {"  <!-- only a comment -->\n", "interface is empty", 1, 1},
        {"hello<interface/>", "text outside an element", 1, 1},
        {"<interface/> x", "text outside an element", 1, 13},
        {"<interface/>\n\n  x <!-- -->", "text outside an element", 3, 3},
        {"<a><b></a>", "closing tag </a> does not match <b> (opened at line 1, column 4)", 1, 7},
        {"<a></a><b/>", "an interface can only have one root element", 1, 8},
        {"<a></a>\n<b></b>", "an interface can only have one root element", 2, 4},
        {"</a>", "unexpected closing tag </a>", 1, 1},
        {"<a><!-- open", "unterminated comment", 1, 4},
        {"<a b='x", "unterminated tag (missing `>`)", 1, 1},
        {"<a <b/>", "unterminated tag (missing `>`)", 1, 1},
        {"<a>\n< />", "empty tag", 2, 2},
        {"<a =x/>", "invalid attribute", 1, 4},
        {"<a\"x b='y\">", "attribute `b` is missing its closing quote", 1, 6},
        {"<a>\nh\xC3\xA9<b x='1' =2/>", "invalid attribute", 2, 12},
        // Written back, a quote in a name would open a value.
        {"<a b=x'y c'd/>", "attribute name `c'd` holds a quote", 1, 10},
        {"<a \"b\"=1/>", "attribute name `\"b\"` holds a quote", 1, 4},
    };
    for (const Case& c : cases) {
        auto parsed = parse_document(c.text);
        // Has to be fatal because error() is read next, which needs a failed result.
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error().message, c.message) << c.text;
        EXPECT_EQ(parsed.error().line, c.line) << c.text;
        EXPECT_EQ(parsed.error().column, c.column) << c.text;
    }
    EXPECT_EQ(parse_document("").error().text(), "line 1, column 1: interface is empty");
}

TEST(ParseDocument, ElementsAttributesAndText) {
    // Element names are lowercased and the closing tag matches in any case, but attribute names
    // keep theirs. A > inside quotes does not end the tag. Entities are decoded once, so &amp;lt;
    // becomes &lt;, and numeric ones stay as written. Whitespace after = is skipped, so d takes
    // e=b=c as its value.
    auto root = parse_document(
        "<?xml version='1.0'?><!DOCTYPE x>\n<Interface Width=1280 b='x>y' c=\"&amp;lt;&#65;\" "
        "bare d= e=b=c>\n  <label>Hello <b/> world</label>\n  <p>one <!-- c --> two</p>\n"
        "</INTERFACE>\n<!-- after -->");
    ASSERT_TRUE(root) << root.error().text();
    EXPECT_EQ(root->name, "interface");
    const std::vector<std::pair<std::string, std::string>> attributes{
        {"Width", "1280"}, {"b", "x>y"}, {"c", "&lt;&#65;"}, {"bare", ""}, {"d", "e=b=c"}};
    EXPECT_EQ(root->attributes, attributes);
    ASSERT_EQ(root->children.size(), 2u);
    const InterfaceElement& label = root->children[0];
    // Text on both sides of a child or comment is joined into one attribute with a single space
    // between.
    EXPECT_EQ(label.attribute("_text"), "Hello world");
    ASSERT_EQ(label.children.size(), 1u);
    EXPECT_TRUE(label.children[0].self_closing);
    EXPECT_EQ(root->children[1].attribute("_text"), "one two");
    EXPECT_FALSE(root->self_closing);
}

TEST(ParseDocument, OffsetsOfTagsAndAttributes) {
    //                      0         1         2
    //                      0123456789012345678901234567
    const std::string_view text = "<a b=\"x\" c=y d  e= ></a><!---->";
    // The first 24 characters end with </a>, leaving the comment out. Wrapping them in <r> moves
    // each offset 3 past the ruler above.
    auto root = parse_document("<r>" + std::string(text.substr(0, 24)) + "</r>");
    ASSERT_TRUE(root) << root.error().text();
    const InterfaceElement& a = root->children.at(0);
    EXPECT_EQ(a.start, 3u);
    EXPECT_EQ(a.close_start, 3u + 20);
    EXPECT_EQ(a.end, 3u + 24);
    EXPECT_EQ(a.close_end, a.end);
    ASSERT_EQ(a.attribute_spans.size(), 4u);
    // The four numbers are the start and end of the whole attribute, then of its value without
    // quotes. Ends are exclusive, and a missing value gives an empty range.
    EXPECT_EQ(a.attribute_spans[0], (AttributeSpan{6, 11, 9, 10}));    // b="x"
    EXPECT_EQ(a.attribute_spans[1], (AttributeSpan{12, 15, 14, 15}));  // c=y
    EXPECT_EQ(a.attribute_spans[2], (AttributeSpan{16, 17, 17, 17}));  // d
    EXPECT_EQ(a.attribute_spans[3], (AttributeSpan{19, 22, 22, 22}));  // e= and its space
    // The offset of the > that ends the opening tag: 19 on the ruler plus 3.
    EXPECT_EQ(a.attributes_end, 22u);

    auto self = parse_document("<a b=x/>");
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->self_closing);
    EXPECT_EQ(self->attribute("b"), "x");
    // A self-closing element has no closing tag, so its closing range covers the two characters of
    // />, and its attributes end at the slash.
    EXPECT_EQ(self->close_start, 6u);
    EXPECT_EQ(self->close_end, 8u);
    EXPECT_EQ(self->attributes_end, 6u);
    auto plain = parse_document("<interface/>");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->attributes_end, 10u);
}

TEST(ParseDocument, RefusesNestingDeeperThanTheLimit) {
    auto nested = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += "<e>";
        for (std::size_t i = 0; i < depth; ++i) text += "</e>";
        return text;
    };
    EXPECT_TRUE(parse_document(nested(max_element_depth)));
    // Far past the limit, to show that the parser stops at the first element too deep instead of
    // descending through them all.
    auto deep = parse_document(nested(100000));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message, "elements are nested more than 256 deep");
    // Each <e> takes 3 bytes, so the first element beyond 256 levels starts at byte 768. The
    // message above spells out 256 and has to change with the limit.
    EXPECT_EQ(deep.error().offset, 3 * max_element_depth);
}

TEST(ParseInterface, RequiresTheInterfaceRoot) {
    // Success returns the source text as written, capital included, though the root name is
    // compared without regard to case.
    EXPECT_EQ(parse_interface("<Interface/>").value(), "<Interface/>");
    EXPECT_EQ(parse_interface("<panel/>").error().message(),
              "the root element must be <interface>");
    EXPECT_EQ(parse_interface("<interface>").error().message(),
              "line 1, column 1: unclosed tag <interface>");
}

TEST(LineAndColumn, CountsCharactersAndClamps) {
    EXPECT_EQ(line_and_column("ab\n\xC3\xA9x", 5), std::make_pair(std::size_t{2}, std::size_t{2}));
    // An offset past the end is taken as the end, one column after the last character.
    EXPECT_EQ(line_and_column("ab", 99), std::make_pair(std::size_t{1}, std::size_t{3}));
}

}  // namespace
}  // namespace zuv_xui
