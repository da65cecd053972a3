// When the scene's editing keys act, where undo and redo go, and where the
// pointer's presses give the keyboard.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "zuv_editor_shell/scene_keys.hpp"

namespace zuv_editor {
namespace {

using Place = UiState::KeyboardPlace;

// The keys act only when three things hold together: nobody is typing, the main view shows the
// scene or the game, and the keyboard is in the main view or the Objects view. Most refused rows
// break just one of these, so a failure points at the condition that was lost.
TEST(SceneKeys, ActOnlyOnTheSceneWithTheKeyboardInItsViewOrTheObjects) {
    struct Case {
        SceneKeys keys;
        bool act;
    };
    for (const Case& c : {
             Case{{.typing = false, .shown = MainViewTab::scene_view, .place = Place::main_view},
                  true},
             Case{{.typing = false, .shown = MainViewTab::game_view, .place = Place::main_view},
                  true},
             Case{{.typing = false, .shown = MainViewTab::scene_view, .place = Place::objects},
                  true},
             // The keyboard given to another part of the window.
             Case{{.typing = false, .shown = MainViewTab::scene_view, .place = Place::elsewhere},
                  false},
             // A field or code editor types.
             Case{{.typing = true, .shown = MainViewTab::scene_view, .place = Place::main_view},
                  false},
             Case{{.typing = true, .shown = MainViewTab::scene_view, .place = Place::objects},
                  false},
             // Another body fills the main view, the scene hidden behind it.
             Case{{.typing = false, .shown = MainViewTab::script, .place = Place::main_view},
                  false},
             Case{{.typing = false, .shown = MainViewTab::script, .place = Place::objects}, false},
             Case{{.typing = false, .shown = MainViewTab::preview, .place = Place::main_view},
                  false},
             Case{{.typing = false, .shown = MainViewTab::diagram, .place = Place::main_view},
                  false},
             Case{{.typing = false, .shown = MainViewTab::interface, .place = Place::objects},
                  false},
         }) {
        // The enums are cast to numbers for the message, since fmt does not format a scoped enum
        // by itself.
        SCOPED_TRACE(fmt::format("typing {} shown {} place {}", c.keys.typing,
                                 static_cast<int>(c.keys.shown), static_cast<int>(c.keys.place)));
        EXPECT_EQ(scene_keys_act(c.keys), c.act);
    }
}

// What is in sight decides, in this order of trial: an interface that is shown, the Diagram
// canvas, a code field, then the scene if its view or the game's is shown. When none applies, the
// keys step nothing, so a hidden history is never changed unseen.
TEST(SceneKeys, UndoAndRedoStepOnlyAHistoryInSight) {
    using Tab = MainViewTab;
    // A row names only the fields that matter to it and the rest keep their defaults. Designated
    // fields must follow the order in which UndoKeys declares them, or the row does not compile.
    struct Case {
        UndoKeys keys;
        UndoGoes goes;
    };
    // Two rows show the order at work. With the canvas active over a script that has a code field,
    // the answer is the diagram, so the canvas goes before the field. With an interface open but a
    // script shown, the open flag counts for nothing and the canvas or the field takes the keys.
    for (const Case& c : {
             Case{{.shown = Tab::scene_view}, UndoGoes::scene},
             Case{{.shown = Tab::game_view}, UndoGoes::scene},
             // A script tab or the Preview's edit over the scene.
             Case{{.shown = Tab::script, .code_field = true}, UndoGoes::code_field},
             Case{{.shown = Tab::preview, .code_field = true}, UndoGoes::code_field},
             // Bodies without a field: a cut script, a picture, a Diagram.
             Case{{.shown = Tab::script}, UndoGoes::nowhere},
             Case{{.shown = Tab::preview}, UndoGoes::nowhere},
             Case{{.shown = Tab::diagram}, UndoGoes::nowhere},
             // The Diagram canvas and a shown interface keep their own.
             Case{{.diagram_canvas = true, .shown = Tab::scene_view}, UndoGoes::diagram},
             Case{{.diagram_canvas = true, .shown = Tab::script, .code_field = true},
                  UndoGoes::diagram},
             Case{{.interface_open = true, .shown = Tab::interface}, UndoGoes::interface_document},
             // An interface hidden behind another body keeps its history:
             // the body in sight, or the canvas under the pointer, steps.
             Case{{.interface_open = true, .diagram_canvas = true, .shown = Tab::script},
                  UndoGoes::diagram},
             Case{{.interface_open = true, .diagram_canvas = true, .shown = Tab::diagram},
                  UndoGoes::diagram},
             Case{{.interface_open = true, .shown = Tab::script, .code_field = true},
                  UndoGoes::code_field},
             Case{{.interface_open = true, .shown = Tab::preview, .code_field = true},
                  UndoGoes::code_field},
             Case{{.interface_open = true, .shown = Tab::preview}, UndoGoes::nowhere},
             Case{{.interface_open = true, .shown = Tab::diagram}, UndoGoes::nowhere},
             // While the game plays the document is drawn over its picture.
             Case{{.interface_open = true, .shown = Tab::game_view}, UndoGoes::interface_document},
         }) {
        SCOPED_TRACE(fmt::format("interface {} canvas {} shown {} field {}", c.keys.interface_open,
                                 c.keys.diagram_canvas, static_cast<int>(c.keys.shown),
                                 c.keys.code_field));
        EXPECT_EQ(undo_keys_go(c.keys), c.goes);
    }
}

TEST(SceneKeys, TheLastPressGivesTheKeyboardToThePartItLandsIn) {
    // The two areas leave gaps on purpose useful to the cases: y below 60 is the header, x above
    // 1000 the Inspector, and both belong to neither area.
    const zuv_ui::Rect view{{300, 60}, {1000, 700}};
    const zuv_ui::Rect objects{{0, 60}, {250, 700}};
    const auto moved = [](float x, float y) { return zuv_ui::PointerMoved{{x, y}}; };
    const zuv_ui::InputEvent press = zuv_ui::PointerPressed{};
    // A release is the same event type with pressed off, so the code has to look at the flag and
    // not only at the type.
    const zuv_ui::InputEvent release = zuv_ui::PointerPressed{.pressed = false};
    struct Case {
        std::string_view what;
        std::vector<zuv_ui::InputEvent> events;
        // Where the pointer stood before the frame's events. It matters only until the first move
        // or leave among them replaces it.
        std::optional<zuv_ui::Vec2> pointer;
        Place before;
        Place after;
    };
    // Events are followed in order, each press being judged at the pointer's place at that moment.
    // In "the last press wins" the first press at (500, 300) gives the main view, then the move to
    // (1100, 300) makes the second give elsewhere. The first two rows point at (100, 100), inside
    // Objects, and change nothing, as only a press moves the keyboard. In the last row the leave
    // drops the known position, so (500, 300) no longer counts.
    const std::vector<Case> cases = {
        {"no press keeps it", {moved(100, 100)}, {}, Place::elsewhere, Place::elsewhere},
        {"a release keeps it", {moved(100, 100), release}, {}, Place::main_view, Place::main_view},
        {"the view", {moved(500, 300), press}, {}, Place::elsewhere, Place::main_view},
        {"the Objects view", {moved(100, 300), press}, {}, Place::main_view, Place::objects},
        {"the Inspector", {moved(1100, 300), press}, {}, Place::main_view, Place::elsewhere},
        {"the header", {moved(500, 20), press}, {}, Place::objects, Place::elsewhere},
        {"without a move, where the pointer stands",
         {press},
         zuv_ui::Vec2{100, 300},
         Place::elsewhere,
         Place::objects},
        {"the last press wins",
         {moved(500, 300), press, release, moved(1100, 300), press},
         {},
         Place::objects,
         Place::elsewhere},
        {"a pointer that left the window",
         {zuv_ui::PointerLeft{}, press},
         zuv_ui::Vec2{500, 300},
         Place::main_view,
         Place::elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zuv_ui::FrameInput input;
        input.events = c.events;
        EXPECT_EQ(keyboard_place_after(input, c.pointer, c.before, view, objects), c.after);
    }
    // An area not drawn in the last frame takes nothing.
    zuv_ui::FrameInput input;
    input.events = {moved(500, 300), press};
    // The same events as in "the view" above, but with an empty rectangle for it. The press at x
    // 500 is also right of the Objects view's edge at 250, so no part claims it and the place does
    // not stay as it was.
    EXPECT_EQ(keyboard_place_after(input, {}, Place::main_view, {}, objects), Place::elsewhere);
}

}  // namespace
}  // namespace zuv_editor
