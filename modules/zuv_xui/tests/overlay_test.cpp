/*
 * Turns cinematic overlays into markup, reads that markup back through the document parser and
 * compares the resulting panels with exact ids, styles and attributes. The generator and the
 * parser are thus tested together, and a change in number formatting, attribute order or panel
 * order fails here. The first two tests go through panels(), which flattens the document to id and
 * style; the caption test parses for itself because it also needs the label inside a panel.
 */
#include "zuv_xui/runtime/overlay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuv_xui/doc/parse.hpp"

namespace zuv_xui {
namespace {

using zuv_gamesys::CinematicOverlay;

struct Panel {
    std::string id;
    std::string style;
};

// The panels the markup holds, read back through the document parser.
std::vector<Panel> panels(const CinematicOverlay& overlay) {
    // A failed parse is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The caller then gets an empty list.
    auto root = parse_document(cinematic_overlay_markup(overlay));
    EXPECT_TRUE(root.has_value());
    std::vector<Panel> out;
    if (!root) return out;
    for (const InterfaceElement& child : root->children) {
        EXPECT_EQ(child.name, "panel");
        // A missing id or style becomes an empty string, so it shows up as a mismatch in the
        // caller's comparison.
        out.push_back({std::string(child.id().value_or("")),
                       std::string(child.attribute("style").value_or(""))});
    }
    return out;
}

TEST(CinematicOverlay, BarsAndFadeFollowTheAmounts) {
    struct Case {
        CinematicOverlay overlay;
        std::vector<std::string> styles;  // "id|style" of every panel, in order
    };
    const std::string top = "__cinematic-top|position: absolute; x: 0; y: 0; width: 100%; height: ";
    // Stops before the y value because the bottom bar starts where its own height leaves off: 100%
    // - 11% = 89%.
    const std::string bottom = "__cinematic-bottom|position: absolute; x: 0; y: ";
    const std::string bar_tail = "; background: #000000ff; border-radius: 0;";
    // Stops after the six colour digits so that each case can append its own two alpha digits.
    const std::string fade =
        "__cinematic-fade|position: absolute; x: 0; y: 0; width: 100%; height: 100%; "
        "background: #000000";
    // Bar height is 11% times the letterbox amount, so 0.5 gives 5.5%. In the last case 0.0015 *
    // 255 is about 0.38, which rounds to an alpha of 0.
    const std::vector<Case> cases = {
        {{"", 1.0f, 0.0f},
         {top + "11%" + bar_tail, bottom + "89%; width: 100%; height: 11%" + bar_tail}},
        {{"", 0.5f, 0.0f},
         {top + "5.5%" + bar_tail, bottom + "94.5%; width: 100%; height: 5.5%" + bar_tail}},
        // Out of range counts as the nearest end.
        {{"", 7.0f, -3.0f},
         {top + "11%" + bar_tail, bottom + "89%; width: 100%; height: 11%" + bar_tail}},
        {{"", -1.0f, 0.0f}, {}},
        {{"", 0.0f, 1.0f}, {fade + "ff; border-radius: 0;"}},
        // Half of full alpha rounds up to 0x80.
        {{"", 0.0f, 0.5f}, {fade + "80; border-radius: 0;"}},
        {{"", 0.0f, 2.0f}, {fade + "ff; border-radius: 0;"}},
        // Needed, yet too faint to give any alpha: no panel.
        {{"", 0.0f, 0.0015f}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const Panel& p : panels(c.overlay)) got.push_back(p.id + "|" + p.style);
        EXPECT_EQ(got, c.styles) << c.overlay.letterbox << " " << c.overlay.fade;
    }
}

TEST(CinematicOverlay, WhenPanelsAreNeeded) {
    // An amount has to exceed 0.001 to count: 0.001 itself does not, 0.0011 does. A caption is
    // enough without either amount.
    EXPECT_FALSE(cinematic_panels_needed({"", 0.0005f, 0.0f}));
    EXPECT_FALSE(cinematic_panels_needed({"", 0.0f, 0.001f}));
    EXPECT_TRUE(cinematic_panels_needed({"", 0.0f, 0.0015f}));
    EXPECT_TRUE(cinematic_panels_needed({"", 0.0011f, 0.0f}));
    EXPECT_TRUE(cinematic_panels_needed({"x", 0.0f, 0.0f}));
    // Needed for the caption, but the bar is about 0.0099 % high: no bars.
    const std::vector<Panel> only_caption = panels({"Hi", 0.0009f, 0.0f});
    // Must be fatal, as the next line indexes the first panel.
    ASSERT_EQ(only_caption.size(), 1u);
    EXPECT_EQ(only_caption[0].id, "__cinematic-caption");
}

TEST(CinematicOverlay, CaptionReachesItsLabelUnchangedUnderTheFade) {
    // Holds the characters that would end the attribute or open a tag if they were written
    // unescaped.
    const std::string caption = "Tom & \"Jerry\" <run> 'now'";
    // Full bars, a caption and a partial fade give four panels, with the caption at index 2 after
    // the two bars.
    const std::string markup = cinematic_overlay_markup({caption, 1.0f, 0.25f});
    auto root = parse_document(markup);
    ASSERT_TRUE(root.has_value()) << markup;
    ASSERT_EQ(root->children.size(), 4u);
    const InterfaceElement& panel = root->children[2];
    EXPECT_EQ(panel.id(), "__cinematic-caption");
    EXPECT_EQ(panel.attributes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"id", "__cinematic-caption"},
                  {"style",
                   "position: absolute; x: 0; y: 90%; width: 100%; height: 7%; background: "
                   "#00000000; border-radius: 0;"},
                  {"align", "center"}}));
    ASSERT_EQ(panel.children.size(), 1u);
    EXPECT_EQ(panel.children[0].name, "label");
    EXPECT_EQ(panel.children[0].attributes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"text", caption}, {"font-size", "1.35em"}, {"color", "#f4f6ffff"}}));
    // The fade comes last, over everything else.
    EXPECT_EQ(root->children[3].id(), "__cinematic-fade");
    // One tag after another, nothing between them.
    EXPECT_EQ(markup.find('\n'), std::string::npos);
    // The caption has no "> <" of its own, so a match could only come from a gap between tags.
    EXPECT_EQ(markup.find("> <"), std::string::npos);
}

}  // namespace
}  // namespace zuv_xui
