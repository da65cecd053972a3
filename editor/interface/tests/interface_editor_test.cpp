// Opening documents without losing edits, the way back to the scene, the
// header's unsaved mark, the toolbar and the source view.

#include <string>

#include <gtest/gtest.h>

#include "interface_fixture.hpp"

namespace zuv_editor {
namespace {

using InterfaceEditorTest = testing::InterfaceTest;

// The label is the root's first child, so the tests below name it `root.0`. The revert test also
// compares the source with this whole text, final line feed included.
constexpr std::string_view kMenu = R"(<interface>
  <label id="title" text="Paused"/>
</interface>
)";

// Takes `open_interface_document` through four cases: the same path again, another path while
// there are unsaved edits, a path with no file, and another path with nothing unsaved. Only the
// last may replace the open document.
TEST_F(InterfaceEditorTest, OpeningKeepsUnsavedEditsOfTheOpenDocument) {
    open(kMenu);
    project.folder.write("interfaces/other.xui", "<interface/>");
    // Holds an element path of the first document. The refused and failed opens come before the
    // last expectation, which finds the set emptied once another document is open.
    ui_state.interface_collapsed.insert("root.0");
    editor().source += " ";  // an unsaved edit

    ui_state.show_preview = true;
    open_interface_document(state(), ui_state, kPath);
    EXPECT_FALSE(ui_state.show_preview) << "only shown again";
    EXPECT_TRUE(editor().unsaved()) << "nothing reloaded";

    open_interface_document(state(), ui_state, "interfaces/other.xui");
    EXPECT_EQ(status(), kInterfaceDirtyOpening);
    EXPECT_EQ(editor().path, kPath);
    EXPECT_TRUE(editor().unsaved());

    // Takes the edit back, so the next open gets past the unsaved check and can fail only for the
    // missing file.
    editor().source = editor().saved_source;
    open_interface_document(state(), ui_state, "interfaces/missing.xui");
    EXPECT_EQ(editor().path, kPath) << "a failed open changes nothing";
    // The same call that was refused above; only the state of the text differs.
    open_interface_document(state(), ui_state, "interfaces/other.xui");
    EXPECT_EQ(editor().path, "interfaces/other.xui");
    EXPECT_TRUE(ui_state.interface_collapsed.empty());
}

// Covers the three ways through `open_interface_document`: a first opening, the open path again
// and another path. `on_assets` undoes the panel state before each, so no case passes on what the
// one before it left.
TEST_F(InterfaceEditorTest, OpeningTurnsTheLeftPanelToTheElementList) {
    // As after a click in Assets, with the Objects view closed too.
    const auto on_assets = [&] {
        ui_state.left_dock_tab = 1;
        ui_state.objects_open = false;
    };
    const auto on_elements = [&] { return ui_state.left_dock_tab == 0 && ui_state.objects_open; };
    on_assets();
    open(kMenu);
    EXPECT_TRUE(on_elements()) << "opened";
    on_assets();
    open_interface_document(state(), ui_state, kPath);
    EXPECT_TRUE(on_elements()) << "shown again";
    project.folder.write("interfaces/other.xui", "<interface/>");
    on_assets();
    // Nothing was edited since `open`, so the unsaved check does not stand in the way.
    open_interface_document(state(), ui_state, "interfaces/other.xui");
    EXPECT_EQ(editor().path, "interfaces/other.xui");
    EXPECT_TRUE(on_elements()) << "another one";
}

TEST_F(InterfaceEditorTest, TheSceneTabRefusesWhileDirty) {
    open(kMenu);
    editor().source += " ";
    // Both calls pass the same arguments, so only the difference between `source` and
    // `saved_source` decides whether the editor closes.
    return_to_scene(ui_state, state(), false);
    EXPECT_TRUE(ui_state.interface_editor);
    EXPECT_EQ(status(), kInterfaceDirtyReturning);
    editor().source = editor().saved_source;
    return_to_scene(ui_state, state(), false);
    EXPECT_FALSE(ui_state.interface_editor);
}

TEST_F(InterfaceEditorTest, TheHeaderMarksUnsavedTextAndTheErrorLineShowsParseErrors) {
    open(kMenu);
    // The width stands for the title's text: a longer title is drawn wider, and the same title
    // must measure exactly the same again at the end.
    const auto title_width = [&] { return harness.rect_of("interface_title").width(); };
    const float clean = title_width();
    // The mode is set directly, so a frame has to draw the source field before the click can find
    // it.
    editor().mode = InterfaceMode::source;
    harness.frame();
    harness.click("interface_source");
    // A lone `<` opens a tag that is not finished, which is enough to make the text unparsable.
    harness.type("<");
    harness.frames(2);  // the header stands above the text that changed
    EXPECT_TRUE(editor().unsaved());
    EXPECT_GT(title_width(), clean) << "\" *\" follows the path";
    EXPECT_TRUE(editor().parse_error);
    EXPECT_TRUE(harness.has_mark("interface_error"));
    EXPECT_EQ(editor().undo_stack.size(), 1u) << "one step for the frame that typed";

    // Undo restores the text and clears the parse error within the click; the error line and the
    // title are looked at after one more frame has drawn them.
    harness.click("interface_undo");
    EXPECT_FALSE(editor().unsaved());
    EXPECT_FALSE(editor().parse_error);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("interface_error"));
    EXPECT_EQ(title_width(), clean);
}

TEST_F(InterfaceEditorTest, RevertKeepsTheEditsOnTheUndoStack) {
    open(kMenu);
    const std::string edited = "<interface><row/></interface>";
    // Writing `source` directly records no undo step, so the undo further down can find this text
    // only if the revert itself stored it.
    editor().source = edited;
    editor().reparse();
    // Names the row that only the edited text has. The reverted document has a label at that path,
    // so the selection must be dropped rather than move to another element.
    editor().selection = "root.0";
    harness.frame();
    harness.click("interface_revert");
    EXPECT_EQ(editor().source, kMenu);
    EXPECT_FALSE(editor().selection);
    harness.click("interface_redo");
    EXPECT_EQ(editor().source, kMenu) << "redo is empty after a new snapshot";
    harness.click("interface_undo");
    EXPECT_EQ(editor().source, edited);
    harness.click("interface_live_preview");
    harness.click("interface_live_preview");
    EXPECT_EQ(editor().source, edited) << "Live Preview leaves the text alone";
}

TEST_F(InterfaceEditorTest, TheTabButtonsSwitchModesAndSave) {
    open(kMenu);
    harness.click("interface_tab_source");
    EXPECT_EQ(editor().mode, InterfaceMode::source);
    // The mode changes with the click; the source field is looked for after a further frame, drawn
    // in the new mode.
    harness.frame();
    EXPECT_TRUE(harness.has_mark("interface_source"));
    harness.click("interface_tab_canvas");
    EXPECT_EQ(editor().mode, InterfaceMode::canvas);
    // Set without typing or parsing: the save is expected to write `source` as it stands, and to
    // leave nothing unsaved.
    editor().source = "<interface/>";
    harness.click("interface_tab_save");
    EXPECT_EQ(project.folder.read(kPath), "<interface/>");
    EXPECT_EQ(status(), "Saved interfaces/menu.xui");
    EXPECT_FALSE(editor().unsaved());
}

}  // namespace
}  // namespace zuv_editor
