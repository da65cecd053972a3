#include "zuv_xui/style/layout.hpp"

#include <gtest/gtest.h>

#include "parsed.hpp"

namespace zuv_xui {
namespace {

SharedElement document(std::string_view text) {
    return testing::parsed_shared(text);
}

// Eight pixels per byte at any size, one line as high as the font.
Size2 fake_measure(std::string_view text, float size, float) {
    // The last parameter, the wrap width, is ignored, so text never wraps here. "Hello" at size 18
    // measures 40 by 18.
    return {8.0f * static_cast<float>(text.size()), size};
}

InterfaceLayout lay_out(std::string_view text, Rect viewport = {0, 0, 1280, 720},
                        LayoutHost host = {}) {
    // The parsed document is a temporary. The returned boxes may still be read because they keep
    // the tree alive, which BoxesKeepTheirDocumentAlive checks.
    return layout_interface(document(text), viewport, fake_measure, host);
}

// Returns the first match, pointing into layout.boxes, so the layout must outlive the result. Most
// callers dereference it at once and therefore need an id that has a box.
const LayoutBox* box_with_id(const InterfaceLayout& layout, std::string_view id) {
    for (const LayoutBox& box : layout.boxes) {
        if (box.element->id() == id) return &box;
    }
    ADD_FAILURE() << "no box " << id;
    return nullptr;
}

// The tolerance allows for thirds such as 97.333.
void expect_rect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x0, expected.x0, 0.01f);
    EXPECT_NEAR(actual.y0, expected.y0, 0.01f);
    EXPECT_NEAR(actual.x1, expected.x1, 0.01f);
    EXPECT_NEAR(actual.y1, expected.y1, 0.01f);
}

TEST(InterfaceScale, FitsTheDesignIntoTheViewport) {
    struct Case {
        std::string_view root;
        float width, height, scale;
    };
    // The smaller ratio wins: 1280 by 1080 over 1280 by 720 gives min(1, 1.5) = 1. A side that is
    // absent, zero or negative is left out, and with none left the scale is 1. An explicit scale
    // goes before both sides. A computed scale is raised to at least 0.05 (100 / 100000 would be
    // 0.001), but an explicit 0.01 stands.
    const Case cases[] = {
        {"<interface width='1280' height='720'/>", 1920, 1080, 1.5f},
        {"<interface width='1280px' height='720'/>", 1280, 1080, 1.0f},
        {"<interface scale='2' width='10'/>", 1280, 1080, 2.0f},
        {"<interface scale='0.01'/>", 1280, 1080, 0.01f},
        {"<interface scale=' 2' width='640'/>", 1280, 1080, 2.0f},
        {"<interface/>", 1920, 1080, 1.0f},
        {"<interface height='540'/>", 100, 1080, 2.0f},
        {"<interface width='0' height='-3'/>", 1920, 1080, 1.0f},
        {"<interface width='100000'/>", 100, 100, 0.05f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(interface_scale(*document(c.root), c.width, c.height), c.scale) << c.root;
    }
}

TEST(LayoutInterface, PositionedBoxes) {
    const InterfaceLayout layout = lay_out(
        "<interface width='1280' height='720'>"
        "<panel id='centre' anchor='center' width='420'/>"
        "<panel id='corner' anchor='bottom-right' right='20' bottom='10' width='100' "
        "height='50'/>"
        "<panel id='pushed' anchor='bottom-right' x='20' bottom='10' width='100' height='50'/>"
        "<panel id='bar' anchor='stretch-top' left='10' right='10' height='50'/>"
        "<label id='plain'>Hello</label>"
        "<panel id='wide'/>"
        "</interface>");
    EXPECT_FLOAT_EQ(layout.scale, 1.0f);
    // One box per child: the interface element itself gets none.
    ASSERT_EQ(layout.boxes.size(), 6u);
    // An empty panel is as high as its padding, 1em on each side.
    expect_rect(box_with_id(layout, "centre")->rect, {430, 344, 850, 376});
    // The insets count inwards from the anchored corner: 1280 − 20 − 100 = 1160 and 720 − 10 − 50
    // = 660.
    expect_rect(box_with_id(layout, "corner")->rect, {1160, 660, 1260, 710});
    // Unlike right, x moves the box to the right even when it is anchored there: 1180 + 20 = 1200,
    // so it ends outside the viewport.
    expect_rect(box_with_id(layout, "pushed")->rect, {1200, 660, 1300, 710});
    expect_rect(box_with_id(layout, "bar")->rect, {10, 0, 1270, 50});
    expect_rect(box_with_id(layout, "plain")->rect, {0, 0, 40, 18});
    // Children of the root do not flow: this panel starts at the top left as the label does, and
    // overlaps it. A panel takes the full width, a label just that of its text.
    expect_rect(box_with_id(layout, "wide")->rect, {0, 0, 1280, 32});
    const LayoutBox& bar = *box_with_id(layout, "bar");
    EXPECT_EQ(bar.anchor_h, Align::Stretch);
    EXPECT_TRUE(bar.positioned);
    // A path holds child indices from the root down; this is the fourth child.
    EXPECT_EQ(bar.path, (std::vector<std::size_t>{3}));
    expect_rect(bar.content_rect, {26, 16, 1254, 34});
}

TEST(LayoutInterface, ScaledDesign) {
    const InterfaceLayout layout = lay_out(
        "<interface width='1280' height='720'><panel id='p' x='10' y='20' width='100' "
        "height='10%' padding='0'/></interface>",
        {0, 0, 1920, 1080});
    EXPECT_FLOAT_EQ(layout.scale, 1.5f);
    // Lengths are multiplied by 1.5, but the percentage only once: 10% of 720 is 72, or 108
    // pixels, so the box ends at 30 + 108 = 138.
    expect_rect(box_with_id(layout, "p")->rect, {15, 30, 165, 138});
    EXPECT_FLOAT_EQ(box_with_id(layout, "p")->scale, 1.5f);
}

TEST(LayoutInterface, RowsShareFreeSpace) {
    const InterfaceLayout layout = lay_out(
        "<interface><row width='300' height='100'>"
        "<panel id='a' width='fill'/><panel id='b' width='2fr'/>"
        "</row></interface>");
    // The default gap of 8 comes off first and fill counts as 1fr: 292 / 3 = 97.333 for a and
    // twice that for b.
    expect_rect(box_with_id(layout, "a")->rect, {0, 0, 97.333f, 100});
    expect_rect(box_with_id(layout, "b")->rect, {105.333f, 0, 300, 100});
    EXPECT_FALSE(box_with_id(layout, "a")->positioned);
    EXPECT_EQ(box_with_id(layout, "b")->path, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(box_with_id(layout, "b")->depth, 1u);
}

TEST(LayoutInterface, JustifyAndAlign) {
    const InterfaceLayout layout = lay_out(
        "<interface><row width='300' height='100' justify='space-between' align='start'>"
        "<image id='a' width='50'/><image id='b' width='50' align-self='center' height='40'/>"
        "<image id='c' width='50' margin='5'/>"
        "</row>"
        "<column id='col' anchor='top-right' width='200' height='300' align='end' gap='10'>"
        "<label id='l'>abc</label><label id='m'>ab</label></column></interface>");
    // 300 − 2 gaps − 150 − 10 of margins leaves 124 free, 62 between each.
    expect_rect(box_with_id(layout, "a")->rect, {0, 0, 50, 64});
    // Each start adds gap and share to the previous end: 50 + 8 + 62 = 120. The image's own
    // align-self overrides the row's start: (100 − 40) / 2 = 30.
    expect_rect(box_with_id(layout, "b")->rect, {120, 30, 170, 70});
    // The margin is added on top: 170 + 8 + 62 + 5 = 245. An image without a height is 64 high.
    expect_rect(box_with_id(layout, "c")->rect, {245, 5, 295, 69});
    // Right-aligned labels in a column, as wide as their text.
    expect_rect(box_with_id(layout, "l")->rect, {1256, 0, 1280, 18});
    expect_rect(box_with_id(layout, "m")->rect, {1264, 28, 1280, 46});
}

TEST(LayoutInterface, AbsoluteChildrenComeFirstAndIgnorePadding) {
    const InterfaceLayout layout = lay_out(
        "<interface><panel id='p' x='100' y='100' width='200' height='200'>"
        "<label id='flow'>x</label>"
        "<panel id='abs' style='position: Absolute; x: 5; y: 5' width='10' height='10'/>"
        "<panel id='anchored' anchor='bottom-right' width='10' height='10'/>"
        "</panel></interface>");
    ASSERT_EQ(layout.boxes.size(), 4u);
    // An anchor takes a child out of the flow just as position does, and both such children
    // precede the label that was written first.
    EXPECT_EQ(layout.boxes[1].element->id(), "abs");
    EXPECT_EQ(layout.boxes[2].element->id(), "anchored");
    EXPECT_EQ(layout.boxes[3].element->id(), "flow");
    // Offsets count from the panel's outer edge, 100 + 5, while the flowing label starts behind
    // the padding at 100 + 16.
    expect_rect(box_with_id(layout, "abs")->rect, {105, 105, 115, 115});
    expect_rect(box_with_id(layout, "anchored")->rect, {290, 290, 300, 300});
    expect_rect(box_with_id(layout, "flow")->rect, {116, 116, 284, 134});
    expect_rect(box_with_id(layout, "flow")->parent_rect, {116, 116, 284, 284});
}

TEST(LayoutInterface, HiddenElementsAndClipping) {
    LayoutHost host;
    // The host's word overrides the markup both ways: gone is hidden together with its label, and
    // back is shown despite visible='false'.
    host.visibility = {{"gone", false}, {"back", true}};
    const InterfaceLayout layout = lay_out(
        "<interface>"
        "<panel id='gone'><label id='inner'>x</label></panel>"
        "<panel id='back' visible='false'/>"
        "<panel style='visible: FALSE'/><panel display='none'/><logic/>"
        "<panel id='clip' x='10' y='10' width='100' height='100' overflow='hidden'>"
        "<label id='child'>x</label></panel>"
        "</interface>",
        {0, 0, 1280, 720}, host);
    ASSERT_EQ(layout.boxes.size(), 3u);
    EXPECT_EQ(layout.boxes[0].element->id(), "back");
    // Hidden siblings still count in a path, so clip keeps index 5 and the path stays valid for
    // the document.
    EXPECT_EQ(layout.boxes[2].path, (std::vector<std::size_t>{5, 0}));
    // Overflow clips the children and not the box that declares it.
    expect_rect(box_with_id(layout, "clip")->clip, {0, 0, 1280, 720});
    expect_rect(box_with_id(layout, "child")->clip, {10, 10, 110, 110});
}

TEST(LayoutInterface, EmbeddedInterfacesStopAfterEightLevels) {
    const SharedElement loop = document(
        "<interface><panel id='level' width='10' height='10'/><xui interface='loop'/></interface>");
    int loads = 0;
    LayoutHost host;
    host.load_interface = [&](std::string_view name) -> SharedElement {
        ++loads;
        return name == "loop" ? loop : nullptr;
    };
    const InterfaceLayout layout = layout_interface(
        document("<interface><row><xui interface='loop'/><xui interface='missing'/></row>"
                 "</interface>"),
        {0, 0, 1280, 720}, fake_measure, host);
    // Eight loads of loop and one of missing: the ninth level is not even asked for. A null result
    // simply adds no box.
    EXPECT_EQ(loads, 9);
    ASSERT_EQ(layout.boxes.size(), 9u);  // the row and one panel per level
    for (std::size_t i = 1; i < layout.boxes.size(); ++i) {
        EXPECT_TRUE(layout.boxes[i].embedded);
        // An embedded box carries the path of the outermost xui in the top document, whatever its
        // level, while its depth keeps growing.
        EXPECT_EQ(layout.boxes[i].path, (std::vector<std::size_t>{0, 0}));
        EXPECT_EQ(layout.boxes[i].depth, i + 1);
    }
}

// Four self-embeddings a level would be 4^8 layouts of the document: the
// layout stops at its total instead.
TEST(LayoutInterface, EmbeddedInterfacesStopAtTheirTotalForOneLayout) {
    const SharedElement fan = document(
        "<interface><panel width='1' height='1'/><xui interface='fan'/><xui interface='fan'/>"
        "<xui interface='fan'/><xui interface='fan'/></interface>");
    int loads = 0;
    LayoutHost host;
    host.load_interface = [&](std::string_view) {
        ++loads;
        return fan;
    };
    const InterfaceLayout layout = layout_interface(fan, {0, 0, 1280, 720}, fake_measure, host);
    EXPECT_EQ(loads, max_embedded_interfaces_per_layout);
    // One panel for each loaded document and one for the outer one.
    EXPECT_EQ(layout.boxes.size(), std::size_t{max_embedded_interfaces_per_layout} + 1);
}

TEST(LayoutInterface, BoxesKeepTheirDocumentAlive) {
    SharedElement root = document("<interface><label id='kept'>text</label></interface>");
    // A weak pointer watches the tree without owning it. After root.reset() the boxes are the only
    // owners left, so clearing them must release it.
    const std::weak_ptr<const InterfaceElement> watch = root;
    InterfaceLayout layout = layout_interface(root, {0, 0, 100, 100}, fake_measure, {});
    root.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(layout.boxes.at(0).element->attribute("_text"), "text");
    layout.boxes.clear();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(layout_interface(nullptr, {0, 0, 100, 100}, fake_measure, {}).boxes.empty());
}

TEST(LayoutInterface, DeepestDocumentsEmbeddedToTheLimit) {
    // Nesting at the limit, an xui at the bottom naming the same document.
    std::string text;
    // Together with the interface and the xui, max_element_depth − 2 panels reach the limit
    // exactly. Adding 2 to i avoids an unsigned subtraction.
    for (std::size_t i = 0; i + 2 < max_element_depth; ++i) text += "<panel>";
    text += "<xui interface='deep'/>";
    for (std::size_t i = 0; i + 2 < max_element_depth; ++i) text += "</panel>";
    const SharedElement deep = document("<interface>" + text + "</interface>");
    LayoutHost host;
    host.load_interface = [&](std::string_view) { return deep; };
    const InterfaceLayout layout = layout_interface(deep, {0, 0, 1280, 720}, fake_measure, host);
    // Nine copies, the document itself and eight embedded levels, with a box for each panel.
    EXPECT_EQ(layout.boxes.size(), 9 * (max_element_depth - 2));
}

TEST(MeasureContent, NaturalSizes) {
    const auto measure = [](std::string_view text, float width = 500, float scale = 1) {
        return measure_content(*document(text), width, scale, fake_measure, {});
    };
    // An empty label still takes one line and the width of one character.
    EXPECT_EQ(measure("<label/>"), (Size2{8, 18}));
    // Two characters give 16 by 10, and the button's padding adds 32 across and 20 down.
    EXPECT_EQ(measure("<button text='ok' font-size='10'/>"), (Size2{48, 30}));
    // Half of 16 gives 8, and the scale of 2 does not double it, whereas the image below grows
    // from 64 to 128.
    EXPECT_EQ(measure("<label font-size='50%'>a</label>", 500, 2), (Size2{8, 8}));
    EXPECT_EQ(measure("<image/>", 500, 2), (Size2{128, 128}));
    EXPECT_EQ(measure("<box padding='3'><logic/></box>"), (Size2{6, 6}));
    // The two flowing images take 64 and 66 with the margin, plus two gaps of 10. The anchored
    // image adds no width.
    EXPECT_EQ(measure("<row padding='0' gap='10'><image/><image margin='1'/><image anchor='top'/>"
                      "<xui/></row>"),
              (Size2{64 + 66 + 20, 66}));
    // With no height to refer to, 10% counts as 0. The label adds 2 × 16 = 32 and the default gap
    // 8, and its 24 pixels of text set the width.
    EXPECT_EQ(measure("<column padding='0'><image height='10%' width='5'/>"
                      "<label height='2em'>abc</label></column>"),
              (Size2{24, 0 + 32 + 8}));
}

}  // namespace
}  // namespace zuv_xui
