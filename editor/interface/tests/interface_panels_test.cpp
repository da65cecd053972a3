// The hierarchy (palette, removal, rows, filter) and the element
// properties panel.

#include <string>

#include <gtest/gtest.h>

#include "interface_fixture.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

using InterfacePanelsTest = testing::InterfaceTest;

// The panel is `root.0`, its label `root.0.0`, its button `root.0.1` and the last label `root.1`.
// That label has no id, and `button-1` is taken, so the first free button id is `button-2`.
constexpr std::string_view kMenu = R"(<interface>
  <panel id="menu">
    <label id="title" text="Paused"/>
    <button id="button-1" text="Resume"/>
  </panel>
  <label text="Hint"/>
</interface>
)";

TEST_F(InterfacePanelsTest, ThePaletteTakesTheNextFreeIds) {
    open(kMenu);
    // With nothing selected the button goes to the end of the root, whose children 0 and 1 make it
    // `root.2`.
    harness.click("interface_add Button");
    EXPECT_EQ(editor().selection, "root.2");
    EXPECT_EQ(attribute("root.2", "id"), "button-2");
    // A label takes no children here, so the button joins the panel after children 0 and 1, as
    // `root.0.2`. Its id counts over the whole document: `button-2` now sits under the root, which
    // leaves `button-3`.
    harness.click("interface_row root.0.0");  // the label: its parent takes the next
    ui_state.interface_collapsed.insert("root.0");
    harness.click("interface_add Button");
    EXPECT_EQ(editor().selection, "root.0.2");
    EXPECT_EQ(attribute("root.0.2", "id"), "button-3");
    EXPECT_FALSE(ui_state.interface_collapsed.contains("root.0")) << "the new row shows";
    EXPECT_EQ(editor().undo_stack.size(), 2u);

    // Removes the selected element, the button just added, and clears the selection. It is an undo
    // step of its own, the third after the two additions.
    harness.click("interface_remove");
    EXPECT_FALSE(find_element_by_path(*editor().document, "root.0.2"));
    EXPECT_FALSE(editor().selection);
    EXPECT_EQ(editor().undo_stack.size(), 3u);

    // The count must stay at the 3 reached above, although the palette button is still there to
    // click.
    editor().live_preview = true;
    harness.click("interface_add Panel");
    EXPECT_EQ(editor().undo_stack.size(), 3u) << "no edits in Live Preview";
}

// Collapsing is kept in `interface_collapsed`, and the filter overrides it for drawing only: the
// set has to come through a search unchanged.
TEST_F(InterfacePanelsTest, RowsCollapseAndTheFilterShowsAncestorsExpanded) {
    open(kMenu);
    EXPECT_TRUE(harness.has_mark("interface_row root.0.1"));
    EXPECT_TRUE(harness.has_mark("interface_row root.1")) << "listed as <label>";
    harness.click("interface_toggle root.0");
    EXPECT_TRUE(ui_state.interface_collapsed.contains("root.0"));
    harness.frame();
    EXPECT_FALSE(harness.has_mark("interface_row root.0.1"));

    // Outer spaces and case do not count. Both words fit `root.0.1`, by its id `button-1` and its
    // text `Resume`; `root.0` is drawn only because it is an ancestor of that row.
    ui_state.project_search_text = "  BUTTON resume ";
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("interface_row root.0"));
    EXPECT_TRUE(harness.has_mark("interface_row root.0.1")) << "shown while collapsed";
    EXPECT_FALSE(harness.has_mark("interface_row root.0.0"));
    EXPECT_FALSE(harness.has_mark("interface_row root.1"));
    // Were the toggle live here, this click would take `root.0` out of the set, and the panel
    // would stand open once the search is cleared.
    harness.click("interface_toggle root.0");
    EXPECT_TRUE(ui_state.interface_collapsed.contains("root.0")) << "toggles disabled";

    ui_state.project_search_text = "nothing here";
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("interface_no_matches"));
}

TEST_F(InterfacePanelsTest, AFieldChangeIsOneUndoStepAndOverridesTheStyle) {
    open(R"(<interface><label id="title" text="Paused" style="width: 100px"/></interface>)");
    harness.click("interface_row root.0");
    // The undo stack holds whole source texts, so the step can be compared with this copy
    // directly.
    const std::string before = editor().source;
    // The element has no `width` attribute, so the field starts with the style's `100px`. Typing
    // at its end gives `100px!`, written as an attribute while the style keeps its own value.
    harness.click("interface_field Width");
    harness.tap_key("End");
    harness.type("!");
    harness.frame();
    EXPECT_EQ(attribute("root.0", "width"), "100px!");
    EXPECT_NE(editor().source.find("style=\"width: 100px\""), std::string::npos);
    ASSERT_EQ(editor().undo_stack.size(), 1u);
    EXPECT_EQ(editor().undo_stack.back(), before);
    EXPECT_TRUE(editor().document) << "the written tree stays without a parse";
}

TEST_F(InterfacePanelsTest, TheTextFieldEditsTheTextWhereTheDocumentHoldsIt) {
    // `(none)` is what the fixture's `attribute` returns for an absent attribute, and `_text` is
    // the name under which an element holds the text between its tags.
    struct Case {
        std::string_view markup;
        std::string_view attribute, content;  // after typing "!" at the end
    };
    // The edit goes to the attribute if there is one, else to the content if there is any, else to
    // a new attribute, as the last case shows. Each round calls `open`, which resets the editor,
    // so no edit carries over.
    for (const Case& c : {
             Case{R"(<interface><label id="score">Score: 0</label></interface>)", "(none)",
                  "Score: 0!"},
             Case{R"(<interface><label id="score" text="Score: 0"/></interface>)", "Score: 0!",
                  "(none)"},
             // The attribute wins, as the canvas draws it.
             Case{R"(<interface><label id="score" text="Score: 0">Lives</label></interface>)",
                  "Score: 0!", "Lives"},
             Case{R"(<interface><label id="score"/></interface>)", "!", "(none)"},
         }) {
        SCOPED_TRACE(c.markup);
        open(c.markup);
        harness.click("interface_row root.0");
        harness.click("interface_field Text");
        harness.tap_key("End");
        harness.type("!");
        harness.frame();
        EXPECT_EQ(attribute("root.0", "text"), c.attribute);
        EXPECT_EQ(attribute("root.0", "_text"), c.content);
        // The written source reads back as the edit left it.
        auto reread = parse_text(editor().source);
        // Both assertions must stop the test, since the lines after them dereference what they
        // check.
        ASSERT_TRUE(reread) << editor().source;
        const InterfaceElement* label = find_element_by_path(*reread, "root.0");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->attribute("text").value_or("(none)"), c.attribute);
        EXPECT_EQ(label->attribute("_text").value_or("(none)"), c.content);
    }
}

TEST_F(InterfacePanelsTest, SlidersWriteTheirFormats) {
    open(R"(<interface><panel id="box"/></interface>)");
    editor().selection = "root.0";
    harness.frame();
    const zuv_ui::Rect opacity = harness.rect_of("interface_field Opacity");
    // Ends 50 to the left of the slider, so the value stops at its lower end, written with three
    // decimals.
    harness.drag(opacity.center(), {opacity.min.x - 50, opacity.center().y});
    EXPECT_EQ(attribute("root.0", "opacity"), "0.000");
    const zuv_ui::Rect rounding = harness.rect_of("interface_field Rounding");
    // Past the right end the radius stops at 64, written with one decimal and its unit.
    harness.drag(rounding.center(), {rounding.max.x + 50, rounding.center().y});
    EXPECT_EQ(attribute("root.0", "border-radius"), "64.0px");
}

TEST_F(InterfacePanelsTest, ThePanelSaysWhyItShowsNoFields) {
    open(kMenu);
    EXPECT_TRUE(harness.has_mark("interface_properties_hint"));
    // A selection that names no element of `kMenu`: the panel must draw without a heading instead
    // of taking the path for granted.
    editor().selection = "root.0.include.0";
    harness.frame();
    EXPECT_FALSE(harness.has_mark("interface_properties_heading"));
    // The same selection stays set, so the locked notice depends on Live Preview alone.
    editor().live_preview = true;
    harness.frame();
    EXPECT_TRUE(harness.has_mark("interface_properties_locked"));
    editor().live_preview = false;
    editor().selection = "root.0.1";
    harness.frame();
    EXPECT_TRUE(harness.has_mark("interface_properties_heading"));
    EXPECT_FALSE(harness.has_mark(widgets::kInterfaceSpriteId)) << "a button has no sprite row";
}

TEST_F(InterfacePanelsTest, AnImageChoosesItsSpriteFromTheProjectsImages) {
    // Both files are written before `open`, whose `refresh_assets` call lets the project find
    // them. The upper-case ending must be offered too, while `webp` must not, although the import
    // counts it as an image.
    project.folder.write("sprites/a.PNG", "x");
    project.folder.write("sprites/b.webp", "x");
    open(R"(<interface><image id="pic"/></interface>)");
    editor().selection = "root.0";
    harness.frame();
    harness.click(widgets::kInterfaceSpriteId);
    harness.frame();  // the list settles where it opens
    EXPECT_FALSE(harness.has_mark("interface_sprite_choice sprites/b.webp"));
    harness.click("interface_sprite_choice sprites/a.PNG");
    EXPECT_EQ(attribute("root.0", "src"), "sprites/a.PNG");
    EXPECT_EQ(editor().undo_stack.size(), 1u);
}

// Four bytes, red first and alpha last: `#ff000080` becomes 255, 0, 0, 128 and must come back
// digit for digit, with no rounding on the way.
TEST(InterfaceColours, AnUntouchedColourWritesItsOwnDigits) {
    for (std::string_view text : {"#ff000080", "#33669980", "#12345601", "#abcdefff", "#00000000"})
        EXPECT_EQ(interface_color_text(interface_color_bytes(text)), text) << text;
    // Text that is no hex colour reads as opaque white, an absent value is opaque as well, and six
    // digits gain `ff` as their alpha.
    EXPECT_EQ(interface_color_bytes("red"), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(interface_color_bytes(std::nullopt)[3], 255);
    EXPECT_EQ(interface_color_text(interface_color_bytes("#336699")), "#336699ff");
}

}  // namespace
}  // namespace zuv_editor
