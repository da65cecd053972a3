/*
 * Parses small documents and checks the resulting tree through its written markup, its attribute
 * and id lookups, and its edits. The writing test goes full circle: it parses, writes, parses
 * again and compares with same_tree, since the written text differs from the source in spacing and
 * quoting. Later tests change one tree step by step, so the values a line expects depend on the
 * edits above it.
 */
#include "zuv_xui/doc/element.hpp"

#include <gtest/gtest.h>

#include "parsed.hpp"
#include "zuv_xui/doc/write.hpp"

namespace zuv_xui {
namespace {

using testing::parsed;

// Names, attributes in order and children; offsets are not compared.
bool same_tree(const InterfaceElement& a, const InterfaceElement& b) {
    if (a.name != b.name || a.attributes != b.attributes) return false;
    if (a.children.size() != b.children.size()) return false;
    // The equal counts checked above keep b.children[i] in range. One call per level makes this
    // fit for small trees only.
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        if (!same_tree(a.children[i], b.children[i])) return false;
    }
    return true;
}

TEST(WriteElement, NormalisedMarkup) {
    EXPECT_EQ(to_markup(parsed("<interface/>")), "<interface />\n");

    InterfaceElement p;
    p.name = "p";
    p.attributes = {{"_text", "x"}, {"id", "t"}};
    EXPECT_EQ(to_markup(p), "<p id=\"t\">\n  x\n</p>\n");

    const InterfaceElement tree = parsed(
        "<Interface bare a='say \"hi\" <now>' b=\"it's\">\n<!-- gone -->text &amp; more"
        "<panel><label>A &lt; B</label></panel> tail</interface>");
    const std::string written = to_markup(tree);
    // Text from both sides of the panel is joined and written ahead of it, yet the second parse
    // must still give the same tree.
    EXPECT_EQ(written,
              "<interface bare=\"\" a=\"say &quot;hi&quot; &lt;now&gt;\" b=\"it's\">\n"
              "  text &amp; more tail\n"
              "  <panel>\n"
              "    <label>\n"
              "      A &lt; B\n"
              "    </label>\n"
              "  </panel>\n"
              "</interface>\n");
    EXPECT_TRUE(same_tree(parsed(written), tree));
    std::string nested;
    write_element(tree.children[0], 2, nested);
    EXPECT_TRUE(nested.starts_with("    <panel>\n      <label>\n"));
}

TEST(InterfaceElement, AttributeLookups) {
    InterfaceElement e = parsed("<a id='' id='late' class=' big  red ' name='n' x='' x='2'/>");
    // The empty first id hides 'late': a lookup stops at the first match, as it does for x below.
    EXPECT_EQ(e.id(), std::nullopt);
    EXPECT_EQ(e.attribute("x"), "");
    EXPECT_EQ(e.attribute("X"), std::nullopt);
    EXPECT_EQ(e.classes(), (std::vector<std::string_view>{"big", "red"}));
    // Without a class attribute the name is split instead; above, name='n' was ignored because
    // class exists.
    EXPECT_EQ(parsed("<a name='only one'/>").classes(),
              (std::vector<std::string_view>{"only", "one"}));
    EXPECT_TRUE(parsed("<a/>").classes().empty());

    e.set_attribute("x", "3");
    e.set_attribute("y", "4");
    EXPECT_EQ(e.attribute("x"), "3");
    // The two vectors run in parallel. Repeated attributes are kept (id, id, class, name, x, x),
    // so index 4 is the first x.
    ASSERT_EQ(e.attributes.size(), e.attribute_spans.size());
    EXPECT_TRUE(e.attribute_spans[4].has_value());  // the replaced x keeps its span
    EXPECT_FALSE(e.attribute_spans.back().has_value());
    EXPECT_EQ(e.attributes.back(), (std::pair<std::string, std::string>{"y", "4"}));
}

TEST(InterfaceElement, FindAndRemoveById) {
    InterfaceElement root = parsed(
        "<r id='r'><a><x id='deep'/></a><b id='deep' n='2'/><c><x id='t'/></c><t id='t'/></r>");
    EXPECT_EQ(root.find_by_id("r"), &root);
    // Pre-order: the nested one under <a> comes first.
    EXPECT_EQ(root.find_by_id("deep"), &root.children[0].children[0]);
    EXPECT_EQ(root.find_by_id("none"), nullptr);
    EXPECT_EQ(root.find_by_id(""), nullptr);

    // Direct children first: <b id='deep'> goes before the one inside <a>.
    EXPECT_TRUE(root.remove_by_id("deep"));
    EXPECT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[1].name, "c");
    // The later direct child <t> wins over the <x> inside <c>.
    EXPECT_TRUE(root.remove_by_id("t"));
    EXPECT_EQ(root.children.size(), 2u);
    // With the direct child gone, the search now goes down into <c>.
    EXPECT_TRUE(root.remove_by_id("t"));
    EXPECT_TRUE(root.children[1].children.empty());
    EXPECT_FALSE(root.remove_by_id("r"));
}

TEST(InterfaceElement, DeepTreesNeedNoDeepStack) {
    // Far deeper than the reader accepts: searching and releasing it must
    // not recurse per level.
    InterfaceElement root;
    root.name = "e";
    InterfaceElement* at = &root;
    for (int i = 0; i < 200000; ++i) {
        at->children.emplace_back();
        // The pointer stays valid because each children vector receives exactly one element and
        // never regrows.
        at = &at->children.back();
        at->name = "e";
    }
    at->attributes = {{"id", "bottom"}};
    EXPECT_EQ(root.find_by_id("bottom"), at);
    EXPECT_TRUE(root.remove_by_id("bottom"));
}

TEST(Entities, UnescapeAndEscape) {
    // Unescaping is a single pass: "&amp;lt;" becomes "&lt;" and is not decoded again to "<".
    EXPECT_EQ(unescape_entities("&amp;lt; &quot;&apos;&lt;&gt;&amp; &#65; &nbsp;"),
              "&lt; \"'<>& &#65; &nbsp;");
    EXPECT_EQ(escape_attribute("a&\"<>'"), "a&amp;&quot;&lt;&gt;'");
    EXPECT_EQ(escape_text("a&\"<>'"), "a&amp;\"&lt;&gt;'");
}

}  // namespace
}  // namespace zuv_xui
