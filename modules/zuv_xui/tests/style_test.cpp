/*
 * Checks how style text becomes typed values: which source of a property wins, and how lengths,
 * box sides, colours, borders, shadows, anchors and alignments are read. The lookup tests build an
 * element from markup and ask it for properties by name. The parser tests pass text straight in
 * and compare the whole result, with the fallback or the empty optional expected for text that
 * does not parse. Where a test loops over a table of cases, it prints the text of the failing row.
 */
#include "zuv_xui/style/style.hpp"

#include <gtest/gtest.h>

#include "parsed.hpp"

namespace zuv_xui {
namespace {

using testing::parsed;

TEST(StyleProperty, AttributesBeforeDeclarations) {
    // A direct attribute beats a declaration, so width is 100 and not 50. Both style attributes
    // are searched: x comes from the first and y from the second.
    const InterfaceElement panel = parsed(
        "<panel width='100' pad=' 4 ' style='width: 50; Height : 5 ; height: 6; background; "
        "x:1:2' style='y: 3'/>");
    EXPECT_EQ(style_property(panel, "width"), "100");
    EXPECT_EQ(style_property(panel, "pad"), " 4 ");  // attributes are not trimmed
    // Names match in any letter case and the space around a declared name or value is dropped. Of
    // the two heights the first wins, giving 5 and not 6.
    EXPECT_EQ(style_property(panel, "HEIGHT"), "5");
    // A declaration splits at its first colon, so later colons stay in the value.
    EXPECT_EQ(style_property(panel, "x"), "1:2");
    EXPECT_EQ(style_property(panel, "y"), "3");
    // A declaration without a colon sets nothing.
    EXPECT_EQ(style_property(panel, "background"), std::nullopt);
}

TEST(StyleProperty, StatesThenClassesThenTheName) {
    const InterfaceElement button = parsed(
        "<button class='danger wide' background='base' hover-background='hover' "
        "style='pressed-background: pressed' danger-background='danger' "
        "chosen-background='chosen' focus-color='focus' wide-color='wide'/>");
    const auto lookup = [&](std::string_view name, ElementState state) {
        return state_style_property(button, name, state);
    };
    // With no state, the element's own class "danger" picks danger-background ahead of the plain
    // background.
    EXPECT_EQ(lookup("background", {}), "danger");
    EXPECT_EQ(lookup("background", {.classes = {"chosen"}}), "chosen");
    // The order tried is pressed, then hover, then the classes of the state, then those of the
    // element. A prefixed name may also come from a style declaration, as pressed-background does
    // here.
    EXPECT_EQ(lookup("background", {.classes = {}, .hover = true, .pressed = true}), "pressed");
    EXPECT_EQ(lookup("background", {.classes = {"chosen"}, .hover = true}), "hover");
    EXPECT_EQ(lookup("color", {.classes = {}, .focus = true}), "focus");
    // There is no danger-color, so the search goes on to the element's second class, "wide".
    EXPECT_EQ(lookup("color", {}), "wide");
    EXPECT_EQ(lookup("border", {.classes = {}, .hover = true}), std::nullopt);
}

TEST(ParseLength, Grammar) {
    using K = LengthKind;
    struct Case {
        std::string_view text;
        std::optional<Length> length;
    };
    // A bare number counts as pixels, and a space may stand before the unit. Keywords match in any
    // case but units do not, so "FILL" parses and "10PX" fails. A negative fr is held at 0, and
    // 1e40 is refused because it is beyond the range of a float.
    const Case cases[] = {
        {"10px", Length{K::Px, 10}},
        {" 10 ", Length{K::Px, 10}},
        {"10", Length{K::Px, 10}},
        {"1e1", Length{K::Px, 10}},
        {"10 px", Length{K::Px, 10}},
        {"+.5", Length{K::Px, 0.5}},
        {"1.5em", Length{K::Em, 1.5}},
        {"2rem", Length{K::Em, 2}},
        {"50 %", Length{K::Percent, 50}},
        {"2fr", Length{K::Fr, 2}},
        {"-3fr", Length{K::Fr, 0}},
        {"FILL", Length{K::Fr, 1}},
        {"Auto", Length{K::Auto, 0}},
        {"fillx", std::nullopt},
        {"ten", std::nullopt},
        {"inf", std::nullopt},
        {"nan%", std::nullopt},
        {"1e40", std::nullopt},
        {"", std::nullopt},
        {"10PX", std::nullopt},
        {"rem", std::nullopt},
        {".", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_length(c.text), c.length) << c.text;
}

TEST(ParseLength, ResolvedAndSides) {
    // The arguments after the length are the size a percentage refers to and the scale. Pixels
    // scale (10 * 1.5 = 15) and so does em, at 16 pixels each (16 * 1.5 = 24), while a percentage
    // does not (10% of 300 = 30). An fr has no size of its own, so it resolves to nothing.
    EXPECT_EQ(resolve_length({LengthKind::Px, 10}, 300, 1.5f), 15.0f);
    EXPECT_EQ(resolve_length({LengthKind::Percent, 10}, 300, 1.5f), 30.0f);
    EXPECT_EQ(resolve_length({LengthKind::Em, 1}, 300, 1.5f), 24.0f);
    EXPECT_EQ(resolve_length({LengthKind::Fr, 1}, 300, 1.5f), std::nullopt);
    // Two values repeat as a pair: 4 and 8 at scale 2 give 8, 16, 8, 16.
    EXPECT_EQ(parse_box_sides("4 8", 0, 2), (BoxSides{8, 16, 8, 16}));
    // A word that gives no size is skipped before the sides are shared out, so this reads as "4
    // 8". Values past the fourth are ignored.
    EXPECT_EQ(parse_box_sides("4 auto 8", 0, 1), (BoxSides{4, 8, 4, 8}));
    EXPECT_EQ(parse_box_sides("1 2 3 4 5", 0, 1), (BoxSides{1, 2, 3, 4}));
    EXPECT_EQ(parse_box_sides("10%", 200, 1), (BoxSides{20, 20, 20, 20}));
    EXPECT_EQ(parse_box_sides("x", 200, 1), (BoxSides{}));
    EXPECT_EQ(strip_px_suffixes("10pxpx"), "10");
}

TEST(ParseColor, Grammar) {
    struct Case {
        std::string_view text;
        std::optional<Color32> color;
    };
    // Results are premultiplied by alpha: #FF000080 has alpha 128, so its red drops from 255 to
    // 128. Short forms double each digit, which makes the 8 in #f008 0x88, or 136. In the rgb
    // forms channels are clamped to 0 to 255 and lose their fraction, and a missing or unreadable
    // alpha means opaque.
    const Case cases[] = {
        {"#abc", Color32{170, 187, 204, 255}},
        {"#00000080", Color32{0, 0, 0, 128}},
        {"#FF000080", Color32{128, 0, 0, 128}},
        {"#f008", Color32{136, 0, 0, 136}},
        {" #ffffff ", Color32{255, 255, 255, 255}},
        {"#12345", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgba(255, 0, 0, 0.5)", Color32{128, 0, 0, 128}},
        {"RGB(300, -5, 10.9)", Color32{255, 0, 10, 255}},
        {"rgba(1,2,3)", Color32{1, 2, 3, 255}},
        {"rgb(1,2,3,0)", Color32{0, 0, 0, 0}},
        {"rgb(1,2,3,x)", Color32{1, 2, 3, 255}},
        {"rgb(1,2)", std::nullopt},
        {"rgb(1,2,x)", std::nullopt},
        {"Grey", Color32{142, 142, 147, 255}},
        {"transparent", Color32{0, 0, 0, 0}},
        {"pink", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_color(c.text), c.color) << c.text;
}

TEST(ParseBorderAndShadow, Grammar) {
    const Color32 red{255, 0, 0, 255};
    EXPECT_EQ(parse_border("2px solid #ff0000", 100, 1.5f), (Border{3, red}));
    // Width and colour may come in either order, and a percentage refers to the size passed in:
    // 10% of 50 is 5.
    EXPECT_EQ(parse_border("#ff0000 10%", 50, 1), (Border{5, red}));
    // Without a width the border is 1 thick, and the scale of 3 does not apply to that default.
    EXPECT_EQ(parse_border("red", 0, 3), (Border{1, Color32{235, 64, 52, 255}}));
    // The last of several widths wins.
    EXPECT_EQ(parse_border("rgb(255,0,0) 1 2", 0, 1), (Border{2, red}));
    // The text is split at spaces, so a colour written with spaces falls apart and no colour is
    // found.
    EXPECT_EQ(parse_border("rgb(255, 0, 0)", 0, 1), std::nullopt);
    EXPECT_EQ(parse_border("2px", 0, 1), std::nullopt);
    EXPECT_EQ(parse_border("None", 0, 1), std::nullopt);

    // A shadow does not take the colour word that a border accepts.
    EXPECT_EQ(parse_box_shadow("0 4px 12px red", 0, 1), std::nullopt);
    EXPECT_EQ(parse_box_shadow("0 4px 12px #0008", 0, 2),
              (BoxShadow{0, 8, 24, 0, Color32{0, 0, 0, 136}}));
    // The first four lengths fill the shadow in order, wherever the colour stands, and further
    // words are dropped. Lengths left out are 0.
    EXPECT_EQ(parse_box_shadow("#000 1 2 3 4 5 auto", 0, 1),
              (BoxShadow{1, 2, 3, 4, Color32{0, 0, 0, 255}}));
    EXPECT_EQ(parse_box_shadow("10% #fff", 200, 1),
              (BoxShadow{20, 0, 0, 0, Color32{255, 255, 255, 255}}));
}

TEST(ParseAnchor, KeywordsAndWords) {
    using A = Align;
    struct Case {
        std::string_view text;
        Anchor anchor;
    };
    // An anchor holds the horizontal alignment first, then the vertical. A lone keyword such as
    // "left" centres the other axis, but in "left-x" the unknown word leaves that axis at Start.
    // Stretch takes the axis the other word does not name: "stretch-top" stretches across,
    // "stretch-right" stretches down.
    const Case cases[] = {
        {"left", {A::Start, A::Center}},
        {"left-x", {A::Start, A::Start}},
        {"bottom right", {A::End, A::End}},
        {"right", {A::End, A::Center}},
        {"top", {A::Center, A::Start}},
        {"center", {A::Center, A::Center}},
        {"Top-Left", {A::Start, A::Start}},
        {"center-left", {A::Start, A::Center}},
        {"bottom-left", {A::Start, A::End}},
        {"middle", {A::Center, A::Center}},
        {" stretch-top ", {A::Stretch, A::Start}},
        {"fill", {A::Stretch, A::Stretch}},
        {"stretch-right", {A::End, A::Stretch}},
        {"stretch-center", {A::Center, A::Stretch}},
        {"nowhere", {A::Start, A::Start}},
        {"", {A::Start, A::Start}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_anchor(c.text), c.anchor) << c.text;
}

TEST(ParseAlign, ExactKeywords) {
    EXPECT_EQ(parse_align(" flex-start "), Align::Start);
    EXPECT_EQ(parse_align("middle"), Align::Center);
    EXPECT_EQ(parse_align("bottom"), Align::End);
    // These keywords are case-sensitive, unlike the anchor ones. An unknown word falls back to
    // Stretch for align and to Start for justify.
    EXPECT_EQ(parse_align("Center"), Align::Stretch);
    EXPECT_EQ(parse_justify("between"), Justify::SpaceBetween);
    EXPECT_EQ(parse_justify("right"), Justify::End);
    EXPECT_EQ(parse_justify("center"), Justify::Center);
    EXPECT_EQ(parse_justify("Center"), Justify::Start);
}

}  // namespace
}  // namespace zuv_xui
