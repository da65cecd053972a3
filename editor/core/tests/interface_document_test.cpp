/*
 * Drives the interface editor model from its small text readers up to saving a document. The
 * reader tests call free functions on parsed snippets; the document tests work on an
 * InterfaceEditor whose source text, parsed tree, selection and undo stacks have to agree after
 * each operation. Edits go either way: a changed source reaches the tree through reparse, a
 * changed tree reaches the source through commit_document. Saving then weighs the source against
 * what the file on disk holds now, so several tests write the file behind the editor's back to
 * play another program.
 */
#include "zuv_editor_core/interface_document.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/files_fixture.hpp"
#include "zuv_xui/doc/parse.hpp"

namespace zuv_editor {
namespace {

// A failed parse is recorded with EXPECT and yields an empty element, because the ASSERT macros
// return without a value and so cannot be used in a function that returns one.
InterfaceElement parsed(std::string_view text) {
    auto tree = zuv_xui::parse_document(text);
    EXPECT_TRUE(tree.has_value());
    return tree ? std::move(*tree) : InterfaceElement{};
}

TEST(InterfaceReaders, HexColoursAreSixOrEightDigitsAndPremultiplied) {
    struct Case {
        std::string_view text;
        std::optional<Color32> colour;
    };
    // Channels are multiplied by alpha: in #ff000080 alpha is 128, so red 255 becomes 128, and
    // alpha 00 turns any colour into four zeros. Each pair is read as a number that may carry a
    // sign, which makes "+f" 15. The last refused text has the right length in bytes, but its
    // final two are not hex digits.
    const std::vector<Case> cases{
        {"#ff000080", Color32{128, 0, 0, 128}},
        {"#+f+f+f", Color32{15, 15, 15, 255}},
        {"#336699", Color32{0x33, 0x66, 0x99, 255}},
        {"#AbCdEf00", Color32{0, 0, 0, 0}},
        {"#fff", std::nullopt},
        {"ff0000", std::nullopt},
        {"#ff00zz", std::nullopt},
        {"#ff0000 ", std::nullopt},
        {"#ff00\xc3\xa9", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.colour) << c.text;
}

TEST(InterfaceReaders, PropertiesComeFromAttributesThenTheFirstStyle) {
    // The width attribute wins over the width in the style. Names in the style match whatever
    // their case and the blanks round them, and values come back trimmed. Only the first style
    // attribute is searched, so the height in the second is not found.
    const InterfaceAttributes attributes{{"width", "10"},
                                         {"style", "Font-Size : 14px ; color:red;width: 20px"},
                                         {"style", "height: 3px"}};
    EXPECT_EQ(element_property(attributes, "width"), "10");
    EXPECT_EQ(element_property(attributes, "font-size"), "14px");
    EXPECT_EQ(element_property(attributes, "color"), "red");
    EXPECT_EQ(element_property(attributes, "height"), std::nullopt) << "later styles not read";
    // A declaration without a colon counts as absent, while one with a colon and nothing after it
    // is present with an empty value. Callers can tell the two apart.
    EXPECT_EQ(element_property({{"style", "color"}}, "color"), std::nullopt);
    EXPECT_EQ(element_property({{"style", "color: "}}, "color"), "");
}

// The order, weakest first, is the plain attribute, the element's own class, a class passed in
// from outside, then the hover state. The button carries a different colour for each, so the
// result shows which one was taken. A property with no form at all gives nullopt even with both
// state flags set.
TEST(InterfaceReaders, StatePropertiesPreferStatesThenClasses) {
    const InterfaceElement button =
        parsed(R"(<button class="big" background="#111111" big-background="#222222" )"
               R"(hot-background="#333333" hover-background="#444444"/>)");
    const std::vector<std::string> none;
    const std::vector<std::string> hot{"hot"};
    EXPECT_EQ(state_property(button, "background", false, false, none), "#222222");
    EXPECT_EQ(state_property(button, "background", false, false, hot), "#333333");
    EXPECT_EQ(state_property(button, "background", true, false, hot), "#444444");
    EXPECT_EQ(state_property(button, "color", true, true, hot), std::nullopt);
}

TEST(InterfaceReaders, LengthTexts) {
    // Blanks round the whole text are allowed, but not between number and unit, and units must be
    // in lower case. Values must also be finite as floats: 1e40 is too large by itself, while
    // 1e38em parses and overflows only when multiplied by 16.
    for (std::string_view valid : {"12", "12px", "-3.5em", "50%", " 12px ", "+4", "0.5"})
        EXPECT_TRUE(length_text_is_valid(valid, 16)) << valid;
    for (std::string_view invalid :
         {"12 px", "12PX", "px", "%", "", "1e40", "inf", "1e38em", "wide", "nan", "--1"})
        EXPECT_FALSE(length_text_is_valid(invalid, 16)) << invalid;
    // An em is 16 units, so 2em is 32 whatever the second argument says. That argument is the base
    // for percentages alone: 50% of 300 is 150.
    EXPECT_EQ(length_value("2em", 100), 32.0f);
    EXPECT_EQ(length_value("50%", 300), 150.0f);
    EXPECT_EQ(length_value("12px", 0), length_value("12", 0));
}

TEST(InterfaceReaders, NumbersAreWrittenWithOneDecimal) {
    InterfaceElement element = parsed(R"(<panel x="1"/>)");
    // The x already there is overwritten and the missing y is added. A whole number keeps its
    // decimal too, so -3 is written as -3.0.
    set_element_numbers(element, "x", "y", 12.34f, -3.0f);
    EXPECT_EQ(element.attribute("x"), "12.3");
    EXPECT_EQ(element.attribute("y"), "-3.0");
}

// The event name matches in any case but only as a whole, so "hovering" adds nothing for "hover".
// An add-class without a name and other elements in the block are skipped, and a class named by
// two blocks is listed once, at its first place.
TEST(InterfaceReaders, EventClassesComeFromMatchingLogicBlocks) {
    const InterfaceElement panel = parsed(R"(<panel>
      <logic on="HOVER"><add-class name="hot"/><add-class/><label name="x"/></logic>
      <logic on="hover"><add-class name="hot"/><add-class name="warm"/></logic>
      <logic on="hovering"><add-class name="never"/></logic>
      <logic on="press"><add-class name="down"/></logic>
    </panel>)");
    ExtraClasses classes;
    collect_event_classes(panel.children, "hover", classes, "root.0");
    EXPECT_EQ(classes["root.0"], (std::vector<std::string>{"hot", "warm"}));
    // Nothing is filed under a path other than the one passed in.
    EXPECT_EQ(classes.size(), 1u);
}

TEST(InterfaceReaders, FlowTintAndPaths) {
    // An element leaves the flow when it is a logic block, is positioned absolutely or has visible
    // set to "false". Other words such as "no" do not hide it.
    EXPECT_FALSE(in_flow(parsed("<logic/>")));
    EXPECT_FALSE(in_flow(parsed(R"(<label style="position: absolute"/>)")));
    EXPECT_FALSE(in_flow(parsed(R"(<label visible="false"/>)")));
    EXPECT_TRUE(in_flow(parsed(R"(<label visible="no"/>)")));
    // Tag names are compared with their case, so "Button" is unknown and gets the fully
    // transparent tint.
    EXPECT_EQ(element_tint("Button"), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(element_tint("button"), (Color32{114, 85, 190, 255}));

    const InterfaceElement root = parsed("<interface><panel><label/></panel><row/></interface>");
    // A path is "root" followed by child indexes, and the result points into the tree itself, not
    // at a copy. One leading plus is accepted in an index. An index past the end, an empty or
    // negative one, another root name or an include segment gives nullptr.
    EXPECT_EQ(find_element_by_path(root, "root"), &root);
    EXPECT_EQ(find_element_by_path(root, "root.0.0"), &root.children[0].children[0]);
    EXPECT_EQ(find_element_by_path(root, "root.+1"), &root.children[1]);
    for (std::string_view bad : {"root.2", "root.x", "root.", "root.+", "runtime.0", "0",
                                 "root.0.include.0", "root.-1", "root.++1"})
        EXPECT_EQ(find_element_by_path(root, bad), nullptr) << bad;
}

TEST(InterfaceSearch, WordsMatchInEitherText) {
    // Every word of the query has to occur, in any case, in one of the two texts, but the words
    // may be split between them. A query of blanks has no words and so matches everything.
    EXPECT_TRUE(matches_search("Red Door 2", "", "red door"));
    EXPECT_TRUE(matches_search("door", "red", "red door"));
    EXPECT_FALSE(matches_search("red", "gate", "red door"));
    EXPECT_TRUE(matches_search("anything", "", "   "));

    const InterfaceElement root = parsed(R"(<interface>
      <panel id="menu"><button id="play-button" text="Play"/><button id="quit"/></panel>
      <label text="Play the game"/>
    </interface>)");
    std::set<std::string> matches;
    // Only the play button holds both words, "play" and "button"; the label has just the first.
    // Its ancestors are marked along with it, so a filtered tree can still show the way down to
    // the match.
    EXPECT_TRUE(mark_hierarchy_matches(root, "play button", "root", matches));
    EXPECT_EQ(matches, (std::set<std::string>{"root", "root.0", "root.0.0"}));
    matches.clear();
    EXPECT_FALSE(mark_hierarchy_matches(root, "nothing", "root", matches));
    EXPECT_TRUE(matches.empty());
}

// The comment and the indentation matter: the writer does not keep the comment, so a test can tell
// this text from a rewritten one. The panel is root.0, its label root.0.0 and its button root.0.1,
// and the id button-1 is already taken for the palette test.
constexpr std::string_view kMenu =
    "<interface>\n  <!-- the menu -->\n  <panel id=\"menu\">\n    <label id=\"title\" "
    "text=\"Paused\"/>\n    <button id=\"button-1\" text=\"Go\"/>\n  </panel>\n</interface>\n";

class InterfaceDocumentTest : public ::testing::Test {
  protected:
    // A constructor cannot use ASSERT, so a failed open is only recorded and the editor stays
    // default-constructed.
    InterfaceDocumentTest() {
        project.folder.write("interfaces/menu.xui", kMenu);
        auto opened = InterfaceEditor::open(project.state, "interfaces/menu.xui");
        EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().text());
        if (opened) editor = std::move(*opened);
    }
    std::string on_disk() { return project.folder.read("interfaces/menu.xui"); }

    testing::FilesProject project;
    InterfaceEditor editor;
};

// Text that does not parse still opens, with an error in place of a tree, so that it can be
// repaired in the editor. A file that does not exist or a state without a project gives no editor
// at all.
TEST_F(InterfaceDocumentTest, OpensCleanAndRefusesWithoutAProject) {
    EXPECT_EQ(editor.source, kMenu);
    EXPECT_FALSE(editor.unsaved());
    EXPECT_TRUE(editor.document.has_value());
    EXPECT_EQ(editor.mode, InterfaceMode::canvas);

    project.folder.write("interfaces/bad.xui", "<panel>");
    auto bad = InterfaceEditor::open(project.state, "interfaces/bad.xui");
    ASSERT_TRUE(bad.has_value()) << "a broken text still opens";
    EXPECT_FALSE(bad->document.has_value());
    EXPECT_TRUE(bad->parse_error.has_value());

    EXPECT_FALSE(InterfaceEditor::open(project.state, "interfaces/none.xui").has_value());
    EditorState no_project;
    auto refused = InterfaceEditor::open(no_project, "interfaces/menu.xui");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "open a project first");
}

TEST_F(InterfaceDocumentTest, UndoKeepsAtMostSixtyFourSnapshots) {
    // push_undo takes the text from before an edit and is called once the source holds the new
    // one. If the two are equal nothing changed, and no step is stored.
    editor.push_undo(editor.source);
    EXPECT_TRUE(editor.undo_stack.empty()) << "a snapshot equal to the source is dropped";
    // The 65 edits push the opened text and then <interface>0 to <interface>63, one more than the
    // limit, so the oldest falls off the front. The source itself ends as <interface>64.
    for (int i = 0; i < 65; ++i) {
        std::string previous = std::exchange(editor.source, fmt::format("<interface>{}", i));
        editor.push_undo(std::move(previous));
    }
    ASSERT_EQ(editor.undo_stack.size(), InterfaceEditor::kUndoLimit);
    EXPECT_EQ(editor.undo_stack.front(), "<interface>0") << "the opened text was pushed out";

    editor.undo_redo(true);
    EXPECT_EQ(editor.source, "<interface>64") << "nothing to redo";
    // Undo replaces the whole text, so a path selected before may no longer lead to the same
    // element. The selection is therefore cleared.
    editor.selection = "root.0";
    editor.undo_redo(false);
    EXPECT_EQ(editor.source, "<interface>63");
    EXPECT_FALSE(editor.selection);
    EXPECT_EQ(editor.redo_stack, (std::vector<std::string>{"<interface>64"}));
    editor.undo_redo(true);
    EXPECT_EQ(editor.source, "<interface>64");
    EXPECT_TRUE(editor.redo_stack.empty());
    editor.push_undo("<interface>x");
    EXPECT_TRUE(editor.redo_stack.empty()) << "a new snapshot empties redo";
}

TEST_F(InterfaceDocumentTest, AVisualEditRewritesTheSourceAsOneUndoStep) {
    ASSERT_TRUE(editor.document);
    // Changing the tree alone leaves the source as it was; commit_document writes the text anew
    // and stores the old one. Undo thus brings back the hand-written form, comment included.
    editor.document->children[0].set_attribute("x", "5");
    editor.commit_document();
    EXPECT_EQ(editor.source.find("<!--"), std::string::npos) << "the writer's form";
    EXPECT_NE(editor.source.find("x=\"5\""), std::string::npos);
    editor.undo_redo(false);
    EXPECT_EQ(editor.source, kMenu);
}

TEST_F(InterfaceDocumentTest, ReparseKeepsTheLastGoodTree) {
    // The extra classes are keyed by path, and a reparse drops them even when it fails and the old
    // tree stays.
    editor.extra_classes["root.0"] = {"hot"};
    editor.source = "<interface><panel>";
    editor.reparse();
    EXPECT_TRUE(editor.parse_error);
    ASSERT_TRUE(editor.document);
    EXPECT_EQ(editor.document->children.size(), 1u) << "the old tree stays";
    EXPECT_TRUE(editor.extra_classes.empty());
    // Well-formed text can still be refused: the root has to be an interface element.
    editor.source = "<panel/>";
    editor.reparse();
    EXPECT_EQ(editor.parse_error, "the root element must be <interface>");
    editor.source = "<interface/>";
    editor.reparse();
    EXPECT_FALSE(editor.parse_error);
    EXPECT_TRUE(editor.document->children.empty());
}

TEST_F(InterfaceDocumentTest, RemovesOnlyResolvableChildren) {
    // The root has no parent to be removed from, and the other paths lead to no child of this
    // document. None of them may change the source or, as the count at the end shows, leave an
    // undo step.
    for (std::string_view path : {"root", "root.x", "root.+", "root.0.7", "root.0.include.0"}) {
        editor.selection = std::string(path);
        editor.remove_selected();
        EXPECT_EQ(editor.source, kMenu) << path;
    }
    editor.selection = "root.0.+1";
    editor.live_preview = true;
    editor.remove_selected();
    EXPECT_EQ(editor.source, kMenu) << "not while Live Preview runs";
    editor.live_preview = false;
    editor.remove_selected();
    EXPECT_FALSE(editor.selection);
    EXPECT_EQ(editor.source.find("button-1"), std::string::npos);
    EXPECT_NE(editor.source.find("title"), std::string::npos);
    EXPECT_EQ(editor.undo_stack.size(), 1u);
}

TEST_F(InterfaceDocumentTest, SaveRefusesInvalidTextsAndOutsideChanges) {
    // The draft is parsed before anything is written, so an invalid one leaves the file untouched.
    editor.source = "<panel/>";
    auto invalid = editor.save(project.state);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().text(), "the root element must be <interface>");
    EXPECT_EQ(on_disk(), kMenu);

    editor.source = "<interface/>";
    project.folder.write("interfaces/menu.xui", "<interface><label/></interface>");
    auto changed = editor.save(project.state);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().text(),
              "interfaces/menu.xui changed on disk. Copy your edits before reopening it.");
    EXPECT_EQ(on_disk(), "<interface><label/></interface>");
    EXPECT_TRUE(editor.unsaved());

    // The file already holds what is being saved: nothing is lost.
    project.folder.write("interfaces/menu.xui", "<interface/>");
    // The file differs from the text that was opened but equals the draft, so the save counts as
    // done and the draft is no longer unsaved.
    ASSERT_TRUE(editor.save(project.state));
    EXPECT_FALSE(editor.unsaved());
    ASSERT_TRUE(project.state.status);
    EXPECT_EQ(project.state.status->text, "Saved interfaces/menu.xui");

    std::filesystem::remove(project.folder.path() / "interfaces/menu.xui");
    editor.source = "<interface><row/></interface>";
    EXPECT_FALSE(editor.save(project.state)) << "a deleted file is not written back";
    EXPECT_FALSE(project.folder.exists("interfaces/menu.xui"));
}

// The window's close may write over another program's change once it has
// said so: the close after the refusal writes the draft over the version
// it told of. A newer change is told again, and so is one that a draft
// failing otherwise in between hid; a draft that does not parse is never
// written. The document's own Save keeps refusing any change.
TEST(InterfaceCloseSave, AClosedDraftReplacesTheChangeItWasRefusedFor) {
    enum class By { close, save };
    // One save attempt: what happens to the file first, the draft, and what must hold afterwards.
    struct Step {
        std::string_view theirs;  // written to the file first; "" leaves it
        std::string_view source;
        std::string_view said;  // "ok" for a save that wrote
        std::string_view on_disk;
        bool kept = false;  // the refusal's version kept for the next close
        By by = By::close;
    };
    const std::string path = "interfaces/menu.xui";
    const std::string changed = changed_elsewhere_message(path);
    const std::string_view draft = "<interface/>", broken = "<panel/>";
    const std::string_view theirs = "<interface><label/></interface>";
    const std::string_view newer = "<interface><row/></interface>";
    const std::string_view not_parsed = "the root element must be <interface>";
    const std::string ours_refused =
        fmt::format("{} changed on disk. Copy your edits before reopening it.", path);
    // In the fourth case the broken draft makes the editor forget the version it was refused for,
    // so the next close has to report the same change again before a later one may write. In the
    // last case the document's own save refuses but leaves that version remembered, and the close
    // after it writes.
    const std::pair<std::string_view, std::vector<Step>> cases[] = {
        {"the next close writes",
         {{theirs, draft, changed, theirs, true}, {"", draft, "ok", draft}}},
        {"a newer change is told again",
         {{theirs, draft, changed, theirs, true},
          {newer, draft, changed, newer, true},
          {"", draft, "ok", draft}}},
        {"a draft that does not parse, never",
         {{theirs, broken, not_parsed, theirs}, {"", broken, not_parsed, theirs}}},
        {"a failure in between is told again",
         {{theirs, draft, changed, theirs, true},
          {"", broken, not_parsed, theirs},
          {"", draft, changed, theirs, true},
          {"", draft, "ok", draft}}},
        {"the document's Save still refuses",
         {{theirs, draft, changed, theirs, true},
          {"", draft, ours_refused, theirs, true, By::save},
          {"", draft, "ok", draft}}},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        // Each case gets its own project and editor, while the steps within a case share them,
        // since the remembered refusal lives in the editor.
        testing::FilesProject project;
        project.folder.write(path, kMenu);
        auto editor = InterfaceEditor::open(project.state, path);
        ASSERT_TRUE(editor) << editor.error().text();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE(fmt::format("step {}", i));
            if (!step.theirs.empty()) project.folder.write(path, step.theirs);
            editor->source = std::string(step.source);
            auto saved = step.by == By::close ? editor->save_at_close(project.state)
                                              : editor->save(project.state);
            EXPECT_EQ(saved ? "ok" : saved.error().text(), step.said);
            EXPECT_EQ(project.folder.read(path), step.on_disk);
            EXPECT_EQ(editor->refused.has_value(), step.kept);
            // Any refusal, whatever its cause, leaves the draft unsaved.
            EXPECT_EQ(editor->unsaved(), step.said != "ok");
        }
    }
}

TEST_F(InterfaceDocumentTest, PaletteAddsBesideOrInsideTheSelection) {
    // With nothing selected the root takes it; the id after button-1.
    EXPECT_EQ(add_palette_element(editor, PaletteKind::button), "root");
    // The call returns the path of the parent that took the element, while the selection moves to
    // the new element.
    EXPECT_EQ(editor.selection, "root.1");
    EXPECT_EQ(editor.document->children[1].attribute("id"), "button-2");
    // With the panel selected it is the panel's last child.
    editor.selection = "root.0";
    EXPECT_EQ(add_palette_element(editor, PaletteKind::button), "root.0");
    // Ids are unique across the whole document, not per parent: button-2 sits under the root, so
    // the one added to the panel becomes button-3.
    EXPECT_EQ(editor.document->find_by_id("button-3"), &editor.document->children[0].children[2]);
    // With a label selected, the label's parent's.
    editor.selection = "root.0.0";
    EXPECT_EQ(add_palette_element(editor, PaletteKind::sprite), "root.0");
    const InterfaceElement& image = editor.document->children[0].children[3];
    EXPECT_EQ(image.attributes,
              (InterfaceAttributes{{"id", "image-1"}, {"width", "8em"}, {"height", "8em"}}));
    EXPECT_EQ(editor.undo_stack.size(), 3u);
    // A freed id is taken again.
    editor.selection = "root.1";
    // Removing root.1 frees button-2 and clears the selection, so the next button goes to the
    // root. It takes the gap at 2 although button-3 still exists.
    editor.remove_selected();
    add_palette_element(editor, PaletteKind::button);
    EXPECT_TRUE(editor.document->find_by_id("button-2"));
}

}  // namespace
}  // namespace zuv_editor
