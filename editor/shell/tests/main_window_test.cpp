// The main window's frame: the notice's lifetime, play leaving the
// preview, shortcuts, the bright-viewport flag, dropped files, the panels
// drawn in their slots and the fixed order of the modal windows.

#include <cctype>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/circuit_manifests.hpp"
#include "shell_fixture.hpp"
#include "zuv_editor_shell/docked_views.hpp"
#include "zuv_editor_shell/side_cards.hpp"
#include "zuv_editor_shell/view_tabs.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

using MainWindowTest = testing::ShellTest;
using namespace std::chrono_literals;

// Runs the main window frame by frame through the fixture's harness and reads back what the frames
// leave in `state`, `ui_state` and the drawn marks. Tests set fields by hand or feed in keys,
// clicks and drops, draw, then check; a control must have been drawn before it can be clicked.
// Lambdas put into `window` and `links` stand in for the clock, the asset preview, the file import
// and the modals, so calls can be recorded. Shortcut tests take keys from the default bindings,
// and a binding that names ctrl or command is pressed with both flags set.
zuv_ui::Modifiers modifiers_of(const Binding& b) {
    return {.shift = b.shift,
            .ctrl = b.ctrl || b.command,
            .alt = b.alt,
            .command = b.command || b.ctrl};
}

TEST_F(MainWindowTest, TheNoticeLastsFourSeconds) {
    // Static so that the captureless lambda below can read it. The clock then stands still, and
    // the notice's age is changed by moving `set_at` alone.
    static std::chrono::steady_clock::time_point now;
    now = std::chrono::steady_clock::now();
    window.now = [] { return now; };
    state.set_status("Saved");
    // An age of 3.9 s is just under the limit, so the notice is still drawn and the status
    // survives the frame.
    state.status->set_at = now - 3900ms;
    harness.frame();
    EXPECT_TRUE(harness.has_mark("notice"));
    // Stops the test here if the status is gone, since the next line dereferences it.
    ASSERT_TRUE(state.status);
    // Exactly 4.0 s already counts as expired: the notice lives while its age is below four
    // seconds, not up to and including it.
    state.status->set_at = now - 4000ms;
    harness.frame();
    EXPECT_FALSE(state.status);
    // The mark is looked for after one more frame, so the test leaves open whether the frame that
    // clears the status still draws the notice.
    harness.frame();
    EXPECT_FALSE(harness.has_mark("notice"));
}

// A message naming what the user typed (a long name, a pasted path) wraps
// inside the window and stops after a few lines, in words or without.
TEST_F(MainWindowTest, TheNoticeOfALongMessageStaysInsideTheWindow) {
    // One word of 30,000 letters with no place to break, then "end" padded on the left with 29,997
    // spaces, which is long but nearly without visible words.
    for (const std::string& name : {std::string(30'000, 'x'), fmt::format("{:>30000}", "end")}) {
        state.set_status(fmt::format("Renamed Cube to {}", name));
        harness.frames(2);
        const zuv_ui::Rect notice = harness.rect_of("notice");
        EXPECT_LE(notice.width(), kNoticeWidthMost + 2.0f)
            << "wraps at the most width, give or take rounding";
        // Allows 20 units of height for each of the `kNoticeLines` lines, so text that wrapped
        // without being cut would fail here.
        EXPECT_LE(notice.height(), 10.0f * kNoticeLines * 2.0f);
        EXPECT_GE(notice.min.x, 0.0f);
    }
}

TEST_F(MainWindowTest, PlayLeavesThePreviewAndRestoresTheDiagramView) {
    ui_state.show_preview = true;
    ui_state.main_view_open = false;
    // 1 is restored as an open Diagram view. The frame then leaves 2, the value with which the tab
    // table further down shows the preview itself and not a previewed Diagram.
    ui_state.diagram_open_before_preview = 1;
    state.diagram_view = false;
    state.playing = true;
    harness.frame();
    EXPECT_FALSE(ui_state.show_preview);
    EXPECT_TRUE(state.diagram_view);
    EXPECT_EQ(ui_state.diagram_open_before_preview, 2);
    EXPECT_TRUE(ui_state.main_view_open);
    // `playing` was set directly and not through `start_play`, so it is put back the same way.
    state.playing = false;
}

TEST_F(MainWindowTest, ThePreviewTabReopensTheLastAssetWhileItIsAFile) {
    open_project();
    write("notes.txt", "words");
    std::vector<std::string> previewed;
    // Records the paths that the tab hands on. As this replaces the real hook, it has to open the
    // preview itself for the first round to pass.
    links.preview_asset = [&](EditorState&, UiState& u, std::string_view path) {
        previewed.emplace_back(path);
        u.show_preview = true;
    };
    // The first path exists and goes through the hook. The second has no file behind it, so the
    // tab opens the preview without calling the hook.
    for (const std::string path : {"notes.txt", "gone.txt"}) {
        // Cleared in both rounds, so that a true value after the click comes from that click and
        // not from the round before.
        ui_state.show_preview = false;
        ui_state.preview_path = path;
        harness.frame();
        harness.click("open_preview");
        EXPECT_TRUE(ui_state.show_preview) << path;
    }
    EXPECT_EQ(previewed, std::vector<std::string>{"notes.txt"});
}

TEST_F(MainWindowTest, ShortcutsReachTheirActions) {
    harness.frame();
    const auto tap = [&](Shortcut action) {
        // Dereferences the primary binding unchecked, so an action tapped here must have one by
        // default.
        const Binding b = *default_bindings(action).primary;
        harness.tap_key(b.key, modifiers_of(b));
    };
    tap(Shortcut::help);
    EXPECT_TRUE(ui_state.shortcuts_open);
    tap(Shortcut::help);
    EXPECT_FALSE(ui_state.shortcuts_open);

    tap(Shortcut::play);
    EXPECT_TRUE(state.playing);
    tap(Shortcut::play);
    EXPECT_FALSE(state.playing);

    // The two distances probe the ends of the range: 1 gives a 2D height of 2 and 1000 gives 200.
    // A thousandfold distance yields a hundredfold height, so the two are not proportional.
    state.camera.distance = 1.0f;
    state.camera.mode_2d = false;
    tap(Shortcut::dimension);
    EXPECT_TRUE(state.camera.mode_2d);
    EXPECT_EQ(state.camera.height, 2.0f);
    // Leaves 2D again, so that the next tap enters it afresh and takes the height from the new
    // distance.
    tap(Shortcut::dimension);
    state.camera.distance = 1000.0f;
    tap(Shortcut::dimension);
    EXPECT_EQ(state.camera.height, 200.0f);

    const Entity e = state.spawn_object(ObjectKind::Cube);
    // Duplicate works on the selection; with the cube selected, the world goes from one entity to
    // two.
    state.selection = e;
    tap(Shortcut::duplicate);
    EXPECT_EQ(state.app.world.entity_count(), 2u);

    // While the game holds the keyboard only release and the few global
    // shortcuts are read.
    ui_state.game_keyboard_focus = true;
    // The same key is tapped before and after the release, so the keyboard focus is what decides
    // whether the console opens.
    tap(Shortcut::console);
    EXPECT_FALSE(state.console_view);
    tap(Shortcut::release);
    EXPECT_FALSE(ui_state.game_keyboard_focus);
    tap(Shortcut::console);
    EXPECT_TRUE(state.console_view);
}

TEST_F(MainWindowTest, TheDiagramCanvasTakesTheEditKeysWhileThePointerIsOverIt) {
    harness.frame();
    const auto tap = [&](Shortcut action) {
        const Binding b = *default_bindings(action).primary;
        harness.tap_key(b.key, modifiers_of(b));
    };
    // The scene gets a selected object too, so an edit key sent to the wrong place would change
    // the entity count or kill the cube.
    const Entity e = state.spawn_object(ObjectKind::Cube);
    state.selection = e;
    DiagramView& view = ui_state.diagram_view_state;
    zuv_diagram::Node start;
    start.id = 1;
    view.graph.nodes = {start};
    view.graph.next_id = 1;
    view.selection = {1};
    view.hovered = true;
    // The canvas gets the edit keys while this flag and `hovered` are both set. Further down each
    // is turned off in turn to show that one alone is not enough.
    state.diagram_view = true;

    tap(Shortcut::duplicate);
    EXPECT_EQ(view.graph.nodes.size(), 2u);
    EXPECT_EQ(state.app.world.entity_count(), 1u) << "the scene is left alone";
    // The node count runs 2, 1, 2, 1 from here through undo and redo: undo takes back the delete
    // alone and leaves the earlier duplicate in place.
    tap(Shortcut::delete_);
    EXPECT_EQ(view.graph.nodes.size(), 1u);
    EXPECT_TRUE(state.app.world.is_alive(e));
    tap(Shortcut::undo);
    EXPECT_EQ(view.graph.nodes.size(), 2u);
    tap(Shortcut::redo);
    EXPECT_EQ(view.graph.nodes.size(), 1u);

    // A hidden view, or the pointer elsewhere, gives the keys back.
    state.diagram_view = false;
    // The cube is still the scene's selection, so the key that copied a node above now copies the
    // object, from one entity to two.
    tap(Shortcut::duplicate);
    EXPECT_EQ(state.app.world.entity_count(), 2u);
    state.diagram_view = true;
    view.hovered = false;
    tap(Shortcut::duplicate);
    EXPECT_EQ(view.graph.nodes.size(), 1u);

    // An interface document shown in the main view leaves the Diagram view
    // undrawn, its pointer mark as it last stood: the document steps.
    view.hovered = true;
    // Built by hand with one older source on its undo stack, so a single undo has a known result.
    InterfaceEditor document;
    document.source = "<interface><label/></interface>";
    document.undo_stack = {"<interface></interface>"};
    // The editor is copied into `ui_state`, so the result must be read from there; the local
    // `document` stays as it was.
    ui_state.interface_editor = document;
    // `diagram_view` and `hovered` are both true at this point, which would send undo to the
    // canvas if the open document did not come first.
    tap(Shortcut::undo);
    EXPECT_EQ(ui_state.interface_editor->source, "<interface></interface>");
    EXPECT_EQ(view.graph.nodes.size(), 1u) << "the Diagram out of sight was stepped";
    ui_state.interface_editor.reset();
}

TEST_F(MainWindowTest, ShortcutsOverlayListsAtLeastAHundredPointsAndItsButtonClosesIt) {
    // At 720 the list gets 550, which is 170 less than the window. The same margin would leave 30
    // at 200, so there the floor of 100 takes over.
    EXPECT_EQ(shortcuts_list_height(200.0f), 100.0f);
    EXPECT_EQ(shortcuts_list_height(720.0f), 550.0f);
    ui_state.shortcuts_open = true;
    harness.frames(3);
    harness.click("shortcuts_done");
    EXPECT_FALSE(ui_state.shortcuts_open);
    // The click closes the overlay in the state; a new frame has to be drawn before its button's
    // mark can be gone.
    harness.frame();
    EXPECT_FALSE(harness.has_mark("shortcuts_done"));
}

TEST_F(MainWindowTest, BrightViewportOnlyInTheLightThemeOverTheSceneView) {
    // The default dark background counts as white.
    EXPECT_TRUE(viewport_is_bright(state, true));
    EXPECT_FALSE(viewport_is_bright(state, false));
    // With the game's picture in the main view the light theme no longer counts, whatever the
    // scene's background is.
    state.game_view_active = true;
    EXPECT_FALSE(viewport_is_bright(state, true));
    state.game_view_active = false;

    theme::apply(harness.context(), true);
    // The widgets' flag is read after a frame drawn under the new theme. The dark pass that
    // follows shows that the flag also goes back down.
    harness.frame();
    EXPECT_TRUE(widgets::viewport_light_background());
    theme::apply(harness.context(), false);
    harness.frame();
    EXPECT_FALSE(widgets::viewport_light_background());
}

TEST_F(MainWindowTest, DroppedFilesAreImportedAndPlacedOnlyOverTheViewWhileEditing) {
    open_project();
    std::vector<std::string> imported;
    // Reports success with a path inside the project and copies nothing, so placing the object has
    // to work from the returned path.
    links.import_dropped_file =
        [&](EditorState&, const std::filesystem::path& file) -> zuv_base::Result<std::string> {
        imported.push_back(file.filename().string());
        return "sounds/" + file.filename().string();
    };
    // The view's rectangle is read below and used as the drop point, so the window is drawn first.
    harness.frames(2);
    // Later counts are compared with this one, so the test does not depend on how many objects the
    // opened project brings.
    const std::uint64_t before = state.app.world.entity_count();
    const zuv_ui::Vec2 inside = ui_state.main_view_rect.center();

    // A drop during play is still imported, as the recorded name shows, but adds no object to the
    // running scene.
    state.start_play();
    harness.move_to(inside);
    harness.drop_file((root_ / "beat.mp3").string());
    harness.frame();
    state.stop_play();
    EXPECT_EQ(imported, std::vector<std::string>{"beat.mp3"});
    EXPECT_EQ(state.app.world.entity_count(), before) << "no object while playing";

    // The same drop at the same point, now while editing, so the one difference from the first is
    // that play has stopped.
    harness.move_to(inside);
    harness.drop_file((root_ / "beat.mp3").string());
    harness.frame();
    EXPECT_EQ(state.app.world.entity_count(), before + 1) << "a Sound object";
}

TEST_F(MainWindowTest, CameraKeysMoveTheEditorCameraOnlyOverTheSceneView) {
    harness.frames(2);
    const Binding forward = *default_bindings(Shortcut::forward).primary;
    // Returns the change in the camera's distance while the key is held for five frames: negative
    // means closer, and zero means the key was not taken.
    const auto hold_forward = [&](zuv_ui::Vec2 at) {
        const float before = state.camera.distance;
        harness.move_to(at);
        harness.key(forward.key, true);
        harness.frames(5);
        // The key is released and a frame drawn before returning, so that the next call does not
        // start with it still down.
        harness.key(forward.key, false);
        harness.frame();
        return state.camera.distance - before;
    };
    EXPECT_LT(hold_forward(ui_state.main_view_rect.center()), 0.0f) << "zoomed in";
    EXPECT_EQ(hold_forward({5, 300}), 0.0f) << "over the left panel";
    state.game_view_active = true;
    EXPECT_EQ(hold_forward(ui_state.main_view_rect.center()), 0.0f) << "the game's camera";
}

// The search box keeps the keyboard while its results list opens under it:
// every letter lands in the field, typed a frame apart or all in one frame
// (as on a slow machine), and none reaches the camera keys ("E" is camera
// up) although the pointer rests on the Scene View.
TEST_F(MainWindowTest, TextTypedIntoTheSearchBoxLandsWholeAndNeverMovesTheCamera) {
    // A failed ASSERT inside a helper returns from the helper alone; this wrapper makes the test
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(open_project());
    harness.frames(2);
    for (const bool one_frame : {false, true}) {
        SCOPED_TRACE(one_frame ? "all in one frame" : "a frame apart");
        ui_state.project_search_text.clear();
        harness.click("project_filter");
        // The pointer leaves the box after the click, onto the view where camera keys would work.
        // The keyboard focus alone now decides where the letters go.
        harness.move_to(ui_state.main_view_rect.center());
        harness.frame();
        // A copy, taken after the click and the pointer move, so that just the typing can account
        // for a difference.
        const EditorCamera before = state.camera;
        for (const std::string_view letter : {"c", "u", "b", "e"}) {
            // A keystroke arrives as two things: a key named by its capital ("C") and the text it
            // types ("c"). The camera would react to the first, the box takes the second.
            const std::string key(1, static_cast<char>(std::toupper(letter[0])));
            harness.key(key, true);
            harness.type(letter);
            harness.key(key, false);
            if (!one_frame) harness.frame();
        }
        harness.frames(3);
        EXPECT_EQ(ui_state.project_search_text, "cube");
        EXPECT_TRUE(harness.has_mark("project_filter_results")) << "the results list shows";
        EXPECT_EQ(state.camera.target, before.target);
        EXPECT_EQ(state.camera.distance, before.distance);
        EXPECT_EQ(state.camera.yaw, before.yaw);
    }
}

TEST_F(MainWindowTest, ChoosingACameraLeavesTheInterfaceDocumentUnlessItIsUnsaved) {
    const Entity object = state.spawn_object(ObjectKind::Cube);
    const Entity camera = state.spawn_object(ObjectKind::Camera);
    ui_state.interface_editor.emplace();
    // `saved_source` is still empty and differs from this text, which is what makes the document
    // count as unsaved.
    ui_state.interface_editor->source = "<interface/>";  // unsaved
    state.selection = camera;
    harness.frame();
    EXPECT_TRUE(ui_state.interface_editor) << "its edits keep it open";
    // With both texts equal the document has nothing left to save, so the next choice of a camera
    // may close it.
    ui_state.interface_editor->saved_source = "<interface/>";
    // Moves the selection off the camera first, so that the camera is chosen anew below. It also
    // shows that choosing an ordinary object leaves the document open.
    state.selection = object;
    harness.frame();
    EXPECT_TRUE(ui_state.interface_editor);
    state.selection = camera;
    harness.frame();
    EXPECT_FALSE(ui_state.interface_editor);
}

TEST_F(MainWindowTest, ShortcutsActOnTheOpenInterfaceDocument) {
    open_project();
    write("interfaces/menu.xui", "<interface><label/><row/></interface>");
    auto opened = InterfaceEditor::open(state, "interfaces/menu.xui");
    ASSERT_TRUE(opened);
    ui_state.interface_editor = std::move(*opened);
    // Taken after the move, since it refers to the editor held inside the optional; resetting or
    // replacing that would leave it dangling.
    InterfaceEditor& editor = *ui_state.interface_editor;
    const Entity cube = state.spawn_object(ObjectKind::Cube);
    // Gives the scene's own history something to step through, so an undo sent to the scene
    // instead of the document could show up in the cube.
    state.record_undo(true);
    const auto press = [&](Shortcut action) {
        const Binding b = *default_bindings(action).primary;
        harness.tap_key(b.key, modifiers_of(b));
    };
    // Elements are addressed by child index from the root: "root.0" is the label and "root.1" the
    // row.
    editor.selection = "root.0";
    // Deleting the label moves the row from "root.1" to "root.0", so remembered index paths no
    // longer name the same elements. The collapsed set must be empty after the delete.
    ui_state.interface_collapsed.insert("root.1");
    press(Shortcut::delete_);
    EXPECT_EQ(editor.document->children.size(), 1u) << "the element, not the object";
    EXPECT_TRUE(state.app.world.is_alive(cube));
    EXPECT_TRUE(ui_state.interface_collapsed.empty());
    press(Shortcut::undo);
    // Undo must give back the source text exactly as it was written to the file, not just an equal
    // tree.
    EXPECT_EQ(editor.source, "<interface><label/><row/></interface>");
    press(Shortcut::redo);
    EXPECT_EQ(editor.document->children.size(), 1u);
    press(Shortcut::save);
    // Compared with the source after the redo, so the file must hold the document with the label
    // deleted.
    EXPECT_EQ(read("interfaces/menu.xui"), editor.source);
    EXPECT_TRUE(state.app.world.is_alive(cube)) << "the scene's history untouched";
}

// A click on a script tab with the close gesture's button closes it; the
// other buttons do not (the primary one shows it), whatever button the
// gesture is set to.
TEST_F(MainWindowTest, TheCloseGesturesButtonClosesAScriptTab) {
    using zuv_ui::PointerButton;
    open_project();
    for (const char* name : {"a", "b"}) write(fmt::format("scripts/{}.x", name), "");
    struct Case {
        GestureButton gesture;
        PointerButton clicked;
        bool closes;
    };
    // Pairs the configured gesture with the button pressed. With the gesture on left, the primary
    // button closes the tab, although it would otherwise show it.
    for (const Case& c : {
             Case{GestureButton::middle, PointerButton::middle, true},
             Case{GestureButton::middle, PointerButton::primary, false},
             Case{GestureButton::middle, PointerButton::secondary, false},
             Case{GestureButton::right, PointerButton::secondary, true},
             Case{GestureButton::right, PointerButton::middle, false},
             Case{GestureButton::left, PointerButton::primary, true},
         }) {
        const std::string where = fmt::format(
            "gesture {} clicked {}", gesture_button_name(c.gesture), static_cast<int>(c.clicked));
        state.script_tabs.clear();
        for (const char* name : {"a", "b"})
            state.open_script_tab(fmt::format("scripts/{}.x", name));
        // Starts with no tab shown, so an active index of 1 afterwards can come from this click
        // alone.
        state.active_tab.reset();
        state.controls.gestures.close_script_tab = c.gesture;
        harness.frames(2);
        harness.click_at(harness.rect_of("script_tab scripts/b.x").center(), c.clicked);
        harness.frame();
        EXPECT_EQ(harness.has_mark("script_tab scripts/b.x"), !c.closes) << where;
        // Fatal on a mismatch, because the next line indexes the list.
        ASSERT_EQ(state.script_tabs.size(), c.closes ? 1u : 2u) << where;
        EXPECT_EQ(state.script_tabs[0].path, "scripts/a.x") << where;
        // With the gesture on middle, a primary click keeps two tabs and shows b at index 1. With
        // the gesture on left, the same click leaves one tab and none shown.
        const bool shows_b = !c.closes && c.clicked == PointerButton::primary;
        EXPECT_EQ(state.active_tab, shows_b ? std::optional<std::size_t>(1) : std::nullopt)
            << where;
    }
}

// Closing the shown tab shows the one after it, else the one before it;
// closing the last gives the main view back to the Scene View. Closing
// another tab keeps the shown one.
TEST_F(MainWindowTest, ClosingTheShownScriptTabShowsItsNeighbour) {
    open_project();
    for (const char* name : {"a", "b", "c", "d"}) write(fmt::format("scripts/{}.x", name), "");
    for (const char* name : {"a", "b", "c", "d"})
        state.open_script_tab(fmt::format("scripts/{}.x", name));
    state.active_tab = 2;  // c
    harness.frames(2);
    // Uses the middle button and leaves the gesture setting as the fixture provides it, so these
    // closes depend on that setting being middle.
    const auto close = [&](std::string_view path) {
        harness.click_at(harness.rect_of(fmt::format("script_tab {}", path)).center(),
                         zuv_ui::PointerButton::middle);
        harness.frame();
    };
    const auto shown = [&]() -> std::string {
        if (shown_main_view_tab(ui_state, state) != MainViewTab::script) return "scene";
        // `at` throws on an index past the end, so an active index left stale by a close fails the
        // test instead of reading outside the list.
        return state.script_tabs.at(*state.active_tab).path;
    };
    // Removing a shifts the rest down, so the shown index has to go from 2 to 1 to stay on c.
    close("scripts/a.x");
    EXPECT_EQ(shown(), "scripts/c.x") << "another tab closed";
    // The list goes from b, c, d to b, d. Index 1 now names d, the tab that followed c.
    close("scripts/c.x");
    EXPECT_EQ(shown(), "scripts/d.x") << "the one after it";
    // d was last, so index 1 has nothing behind it any more and the view steps back to b at index
    // 0.
    close("scripts/d.x");
    EXPECT_EQ(shown(), "scripts/b.x") << "the last one: the one before it";
    close("scripts/b.x");
    EXPECT_EQ(shown(), "scene");
    EXPECT_TRUE(state.script_tabs.empty());
    EXPECT_EQ(shown_main_view_tab(ui_state, state), MainViewTab::scene_view);
}

// A tab with typed text is saved as it closes; when the save fails it
// stays open with the text, and the failure is told.
TEST_F(MainWindowTest, ClosingAScriptTabNeverDropsTypedText) {
    open_project();
    write("scripts/a.x", "old");
    state.open_script_tab("scripts/a.x");
    // Changes the tab's text behind the file's back: the disk still holds "old" until the close
    // saves it.
    state.script_tabs[0].text = "typed";
    // A tab on a folder, whose write fails.
    std::filesystem::create_directories(project_folder() / "scripts" / "folder.x");
    // Added by hand with text that differs from its saved text, so that closing it has something
    // to write. A folder stands at that path, which makes the write fail.
    state.script_tabs.push_back(
        ScriptTab{.path = "scripts/folder.x", .text = "typed too", .saved_text = "", .error = {}});
    state.active_tab.reset();
    harness.frames(2);
    for (const std::string_view path : {"scripts/a.x", "scripts/folder.x"}) {
        harness.click_at(harness.rect_of(fmt::format("script_tab {}", path)).center(),
                         zuv_ui::PointerButton::middle);
        harness.frame();
    }
    EXPECT_EQ(read("scripts/a.x"), "typed");
    // Just the folder's tab remains: the first close went through and the second was refused.
    ASSERT_EQ(state.script_tabs.size(), 1u);
    EXPECT_EQ(state.script_tabs[0].path, "scripts/folder.x");
    EXPECT_EQ(state.script_tabs[0].text, "typed too");
    // Compares the start of the message alone, so the wording of the reason after the path is free
    // to vary.
    EXPECT_TRUE(status().starts_with("writing scripts/folder.x")) << status();
}

// A panel that only counts the frames it is drawn in.
class CountingPanel final : public Panel {
  public:
    explicit CountingPanel(std::string_view id) : id_(id) {}
    std::string_view title() const override { return id_; }
    std::string_view id() const override { return id_; }
    void draw(EditorState&, UiState&, zuv_ui::Ui&) override { ++drawn; }
    int drawn = 0;

  private:
    // Holds the text that `title` and `id` return views of, so views collected from a panel are
    // valid as long as the panel lives.
    std::string id_;
};

TEST_F(MainWindowTest, SlottedPanelsDrawWhereTheirModeSays) {
    // The last id belongs to no slot, so it must be missing from every list expected below.
    const std::vector<std::string_view> ids{
        "objects",          "inspector",           "game_view",
        "preview",          "interface_hierarchy", "interface_properties",
        "interface_canvas", "someone_else"};
    std::vector<std::unique_ptr<Panel>> panels;
    for (std::string_view id : ids) panels.push_back(std::make_unique<CountingPanel>(id));
    // `panels` keeps the ownership and is read again below; the window gets the panels to draw. No
    // id here stands for the rig timeline, so that slot stays null.
    assign_panels(window, panels);
    EXPECT_EQ(window.panels.rig_timeline, nullptr);
    ui_state.assets_open = false;  // the left card shows its one body, no tabs
    // Resets the counters, draws one frame and returns the ids of the panels drawn in it. They
    // come in the order of `ids`, not in drawing order, which is why "game_view" precedes
    // "interface_hierarchy" in the last list.
    const auto drawn_in_a_frame = [&] {
        // The cast holds because each panel in the list was made as a `CountingPanel` above.
        for (auto& panel : panels) static_cast<CountingPanel&>(*panel).drawn = 0;
        harness.frame();
        std::vector<std::string_view> drawn;
        for (auto& panel : panels) {
            if (static_cast<CountingPanel&>(*panel).drawn > 0) drawn.push_back(panel->id());
        }
        return drawn;
    };
    harness.frames(2);
    EXPECT_EQ(drawn_in_a_frame(),
              (std::vector<std::string_view>{"objects", "inspector", "game_view"}));
    ui_state.show_preview = true;
    EXPECT_EQ(drawn_in_a_frame(),
              (std::vector<std::string_view>{"objects", "inspector", "preview"}));
    ui_state.show_preview = false;
    // An open document swaps the two side panels as well as the middle one, so all three ids
    // change together.
    ui_state.interface_editor.emplace();
    EXPECT_EQ(drawn_in_a_frame(),
              (std::vector<std::string_view>{"interface_hierarchy", "interface_properties",
                                             "interface_canvas"}));
    // While the game plays, its view shows with the document over it.
    state.playing = true;
    EXPECT_EQ(drawn_in_a_frame(), (std::vector<std::string_view>{"game_view", "interface_hierarchy",
                                                                 "interface_properties"}));
    state.playing = false;
}

TEST_F(MainWindowTest, TheHighlightedTabIsTheOneWhoseBodyShows) {
    struct Case {
        // In the rows with a preview, 0 and 1 give the Diagram tab and 2 gives the Preview tab.
        std::uint8_t diagram_remembered;
        bool preview;
        bool interface_open;
        bool playing;
        bool game_camera;
        MainViewTab shown;
        bool script_shown = false;
    };
    // While playing, `game_camera` chooses between the game and the scene view, even with an
    // interface open. While editing, a shown script goes before the interface.
    for (const Case& c : {
             Case{2, false, false, false, false, MainViewTab::scene_view},
             Case{2, false, false, false, true, MainViewTab::game_view},
             Case{2, true, false, false, false, MainViewTab::preview},
             // A previewed Diagram fills the main view itself.
             Case{0, true, false, false, false, MainViewTab::diagram},
             Case{1, true, true, false, false, MainViewTab::diagram},
             Case{2, true, true, false, false, MainViewTab::preview},
             Case{2, false, true, false, false, MainViewTab::interface},
             // Play shows the game over the open interface.
             Case{2, false, true, true, true, MainViewTab::game_view},
             Case{2, false, true, true, false, MainViewTab::scene_view},
             // A shown script tab stands over the rest while editing, and
             // the game's picture over it while playing.
             Case{2, false, true, false, false, MainViewTab::script, true},
             Case{2, false, false, true, true, MainViewTab::game_view, true},
         }) {
        // Every input is written anew for each row, so no row depends on what the one before it
        // left behind.
        ui_state.diagram_open_before_preview = c.diagram_remembered;
        ui_state.show_preview = c.preview;
        ui_state.interface_editor.reset();
        if (c.interface_open) ui_state.interface_editor.emplace();
        state.playing = c.playing;
        state.game_view_active = c.game_camera;
        state.active_tab.reset();
        // No script tab is opened in this test, so the answer rests on the index being set and not
        // on the list's content.
        if (c.script_shown) state.active_tab = 0;
        // The remembered value is cast to int because a `uint8_t` would be printed as a character.
        EXPECT_EQ(shown_main_view_tab(ui_state, state), c.shown)
            << int(c.diagram_remembered) << c.preview << c.interface_open << c.playing
            << c.game_camera << c.script_shown;
    }
    state.playing = false;
    state.active_tab.reset();
}

TEST_F(MainWindowTest, ModalWindowsDrawInTheirFixedOrderUnlessSuppressed) {
    std::vector<int> order;
    // Slots are filled from last to first, so a rising order in the result comes from how the
    // frame walks them, not from how they were assigned. Each lambda keeps its own slot number by
    // value.
    for (std::size_t i = 0; i < kModalWindowCount; ++i)
        window.modals[kModalWindowCount - 1 - i] = [&order, n = kModalWindowCount - 1 - i](
                                                       zuv_ui::Ui&, EditorState&, UiState&) {
            order.push_back(static_cast<int>(n));
        };
    harness.frame();
    std::vector<int> expected(kModalWindowCount);
    std::iota(expected.begin(), expected.end(), 0);
    // The publish window is skipped while its circuit is absent, even though its slot is filled;
    // the others keep their relative order.
    std::vector<int> without_publish = expected;
    std::erase(without_publish, static_cast<int>(ModalWindow::publish));
    EXPECT_EQ(order, without_publish) << "the store form needs zuv.publish";

    order.clear();
    // With the circuit's manifest in place the same slots give the full run from 0 to
    // `kModalWindowCount - 1`.
    state.circuits.circuits = {testing::circuit_manifest("zuv.publish")};
    harness.frame();
    EXPECT_EQ(order, expected);

    // Emptied before the frame, otherwise the calls of the previous one would still be in the
    // list.
    order.clear();
    window.suppress_modals = true;
    harness.frame();
    EXPECT_TRUE(order.empty());
}

TEST_F(MainWindowTest, TheWholeWindowDrawsWithAProjectInBothThemes) {
    open_project();
    // Dark first, then light in the same window, so the second round also covers a change of theme
    // on a window already drawn.
    for (bool light : {false, true}) {
        theme::apply(harness.context(), light);
        harness.frames(3);
        for (std::string_view mark : {"header_save", "theme_toggle", "project_menu",
                                      "console_toggle", "scene_view", "objects_tab"})
            EXPECT_TRUE(harness.has_mark(mark)) << mark;
    }
}

}  // namespace
}  // namespace zuv_editor
