/*
 * Feeds hand-built window and device events to the glue and checks what they leave in Input. The
 * fixture tests share one world per test, and nothing ends a frame in between, so presses,
 * releases, mouse delta and scroll add up from one feed to the next. The cursor capture tests
 * instead set the requests in Input, run sync_cursor_capture against a fake window that logs its
 * calls, and carry the applied state from step to step.
 */
#include "zuv_input/window.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuv_input/input.hpp"

namespace zuv_input {
namespace {

using zuv_base::Vec2;
using Kind = MouseButton::Kind;

// GoogleTest builds a new fixture for each TEST_F, so every test starts with a fresh Input and its
// sums begin at their defaults.
class WindowInput : public ::testing::Test {
  protected:
    WindowInput() { world.insert_resource(Input{}); }
    void feed(const WindowEvent& event) { translate_window_event(world, event); }
    // Gives a mutable reference, which lets a test set cursor_locked directly as the game would.
    Input& input() { return world.resource_cell<Input>()->value; }

    zuv_ecs::World world;
};

KeyboardInput key(std::string code, ElementState state = ElementState::Pressed) {
    return {PhysicalKey{std::move(code), 0}, state};
}

TEST(KeyCodeName, Table) {
    struct Case {
        std::string code;
        std::optional<std::string> name;
    };
    // Keys that exist on both sides share one name, so Input cannot tell ShiftLeft from
    // ShiftRight.
    const std::vector<Case> cases = {
        {"KeyA", "a"},          {"Digit1", "1"},         {"ArrowUp", "up"},
        {"ShiftLeft", "shift"}, {"ShiftRight", "shift"}, {"ControlLeft", "ctrl"},
        {"AltRight", "alt"},    {"SuperLeft", "super"},  {"Meta", "super"},
        {"Space", "space"},     {"Enter", "enter"},      {"Escape", "escape"},
        {"F1", "f1"},           {"Numpad0", "numpad0"},  {"Backquote", "backquote"},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(key_code_name({c.code, 0}), c.name) << c.code;
}

TEST(MouseButtonName, Table) {
    struct Case {
        MouseButton button;
        std::string name;
    };
    // The number matters only for Kind::Other; 65535 is the largest value its 16-bit field holds.
    const std::vector<Case> cases = {
        {{Kind::Left, 0}, "MouseLeft"},       {{Kind::Right, 0}, "MouseRight"},
        {{Kind::Middle, 0}, "MouseMiddle"},   {{Kind::Back, 0}, "MouseBack"},
        {{Kind::Forward, 0}, "MouseForward"}, {{Kind::Other, 8}, "Mouse8"},
        {{Kind::Other, 65535}, "Mouse65535"},
    };
    for (const Case& c : cases) EXPECT_EQ(mouse_button_name(c.button), c.name);
}

TEST_F(WindowInput, KeysAndButtonsFeedNormalisedNames) {
    feed(key("KeyW"));
    feed(MouseInput{{Kind::Left, 0}, ElementState::Pressed});
    feed(MouseInput{{Kind::Other, 8}, ElementState::Pressed});
    feed(key("KeyW"));                     // repeat
    feed(key("", ElementState::Pressed));  // unidentified: nothing
    // mouse_button_name returns "MouseLeft", yet Input holds "mouseleft": the lower-casing happens
    // inside Input, not in the glue.
    EXPECT_EQ(input().held, (std::unordered_set<std::string>{"w", "mouseleft", "mouse8"}));
    // Three distinct names went down; the repeated KeyW and the key without a code add nothing.
    EXPECT_EQ(input().pressed.size(), 3u);

    feed(MouseInput{{Kind::Other, 8}, ElementState::Released});
    feed(key("KeyW", ElementState::Released));
    EXPECT_EQ(input().held, (std::unordered_set<std::string>{"mouseleft"}));
    EXPECT_TRUE(input().was_released("mouse8"));
    EXPECT_TRUE(input().was_released("w"));
}

TEST_F(WindowInput, FocusLossReleasesEverythingHeld) {
    feed(key("KeyW"));
    feed(MouseInput{{Kind::Left, 0}, ElementState::Pressed});
    // Gaining focus must leave held keys alone; only the loss below releases them.
    feed(FocusChanged{true});
    EXPECT_EQ(input().held.size(), 2u);
    feed(FocusChanged{false});
    EXPECT_TRUE(input().held.empty());
    EXPECT_TRUE(input().was_released("w"));
    EXPECT_TRUE(input().was_released("mouseleft"));
    // The forced release does not take back the presses, so a press and a focus loss between two
    // frames can both still be seen.
    EXPECT_EQ(input().pressed, (std::unordered_set<std::string>{"w", "mouseleft"}));
}

TEST_F(WindowInput, CursorIsRelativeToViewportAndLockStopsItsDelta) {
    set_input_viewport(world, 100.0f, 50.0f, 640.0f, 480.0f);
    EXPECT_EQ(input().viewport_size, (Vec2{640.0f, 480.0f}));
    // The viewport origin is subtracted first: (110 - 100, 70 - 50) = (10, 20). The stored
    // position was still (0, 0), so this first move counts in full as delta.
    feed(CursorMoved{110.0, 70.0});
    EXPECT_EQ(input().mouse_position, (Vec2{10.0f, 20.0f}));
    EXPECT_EQ(input().mouse_delta, (Vec2{10.0f, 20.0f}));
    feed(CursorMoved{115.0, 60.0});
    // The position goes from (10, 20) to (15, 10), a change of (5, -10), which is added to the
    // earlier delta of (10, 20).
    EXPECT_EQ(input().mouse_delta, (Vec2{15.0f, 10.0f}));

    // Raw motion counts only while locked, cursor moves only while not.
    apply_device_motion(world, MouseMotion{5.0, -2.0});
    EXPECT_EQ(input().mouse_delta, (Vec2{15.0f, 10.0f}));
    input().cursor_locked = true;
    feed(CursorMoved{200.0, 200.0});
    // The position still follows the cursor while locked, (200 - 100, 200 - 50), but the delta
    // below stays as it was.
    EXPECT_EQ(input().mouse_position, (Vec2{100.0f, 150.0f}));
    EXPECT_EQ(input().mouse_delta, (Vec2{15.0f, 10.0f}));
    apply_device_motion(world, MouseMotion{5.0, -2.0});
    apply_device_motion(world, OtherDeviceEvent{});
    // Only the MouseMotion counts: (15 + 5, 10 - 2) = (20, 8).
    EXPECT_EQ(input().mouse_delta, (Vec2{20.0f, 8.0f}));
}

TEST_F(WindowInput, WheelAddsLines) {
    // Forty pixels make one line, so 120 / 40 = 3; the horizontal 30 is dropped.
    feed(MouseWheel{PixelDelta{30.0, 120.0}});
    EXPECT_EQ(input().scroll, 3.0f);
    feed(MouseWheel{LineDelta{0.0f, -1.0f}});
    EXPECT_EQ(input().scroll, 2.0f);
    feed(MouseWheel{LineDelta{5.0f, 0.0f}});  // horizontal is not used
    EXPECT_EQ(input().scroll, 2.0f);
}

TEST_F(WindowInput, TouchesKeepLastUpdatedOrder) {
    set_input_viewport(world, 10.0f, 10.0f, 100.0f, 100.0f);
    feed(TouchEvent{1, TouchPhase::Started, 20.0, 30.0});
    feed(TouchEvent{2, TouchPhase::Started, 40.0, 40.0});
    feed(TouchEvent{1, TouchPhase::Moved, 25.0, 35.0});
    // Moving touch 1 puts it behind touch 2, since an update removes the old entry and appends a
    // new one. Positions are relative to the origin (10, 10), so (25, 35) becomes (15, 25).
    EXPECT_EQ(input().touches, (std::vector<TouchPoint>{{2, {30.0f, 30.0f}}, {1, {15.0f, 25.0f}}}));
    feed(TouchEvent{2, TouchPhase::Ended, 40.0, 40.0});
    // An id that was never started removes nothing, and a cancelled phase adds no entry.
    feed(TouchEvent{9, TouchPhase::Cancelled, 0.0, 0.0});
    EXPECT_EQ(input().touches, (std::vector<TouchPoint>{{1, {15.0f, 25.0f}}}));
    feed(TouchEvent{1, TouchPhase::Cancelled, 0.0, 0.0});
    EXPECT_TRUE(input().touches.empty());
}

// With no Input in the world each call returns early, and the last check makes sure that none of
// them inserts one.
TEST(WindowInputWithoutInput, EverythingIsIgnored) {
    zuv_ecs::World world;
    translate_window_event(world, key("KeyW"));
    apply_device_motion(world, MouseMotion{1.0, 1.0});
    set_input_viewport(world, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(world.get_resource<Input>());
}

// Records the window calls; refuses grabs as configured.
struct FakeWindow final : CursorWindow {
    bool lock_works = true;
    bool confine_works = true;
    std::vector<std::string> calls;

    // A call is logged before its result is returned, so refused grabs show up in the expected
    // lists too.
    bool set_cursor_grab(CursorGrab grab) override {
        switch (grab) {
            case CursorGrab::None:
                calls.push_back("grab none");
                return true;
            case CursorGrab::Confined:
                calls.push_back("grab confined");
                return confine_works;
            case CursorGrab::Locked:
                calls.push_back("grab locked");
                return lock_works;
        }
        return false;
    }
    void set_cursor_visible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
};

TEST(CursorCapture, Table) {
    // One frame: the requests written to Input and the focus passed in, then the window calls
    // expected in order and the state expected afterwards.
    struct Step {
        bool locked, hidden, focused;
        std::vector<std::string> calls;
        CursorCaptureState after;
    };
    struct Case {
        const char* what;
        bool lock_works, confine_works;
        std::vector<Step> steps;
    };
    using V = std::vector<std::string>;
    // Whenever the wanted pair differs from the applied one, both grab and visibility are sent
    // again. That is why a row that only hides the cursor still expects "grab none" first.
    const std::vector<Case> cases = {
        {"nothing asked, nothing applied",
         true,
         true,
         {{false, false, true, {}, {false, false}}, {false, false, false, {}, {false, false}}}},
        {"lock hides even without the hide request; unchanged requests touch nothing",
         true,
         true,
         {{true, false, true, V{"grab locked", "hide"}, {true, true}},
          {true, false, true, {}, {true, true}}}},
        {"hide only",
         true,
         true,
         {{false, true, true, V{"grab none", "hide"}, {false, true}},
          {false, false, true, V{"grab none", "show"}, {false, false}}}},
        {"refused lock falls back to confining",
         false,
         true,
         {{true, true, true, V{"grab locked", "grab confined", "hide"}, {true, true}}}},
        {"both refused: recorded as applied, not retried",
         false,
         false,
         {{true, false, true, V{"grab locked", "grab confined", "hide"}, {true, true}},
          {true, false, true, {}, {true, true}}}},
        {"focus lost undoes once",
         true,
         true,
         {{true, false, true, V{"grab locked", "hide"}, {true, true}},
          {true, false, false, V{"grab none", "show"}, {false, false}},
          {true, false, false, {}, {false, false}},
          {true, false, true, V{"grab locked", "hide"}, {true, true}}}},
        {"unlock keeps hidden cursor hidden",
         true,
         true,
         {{true, true, true, V{"grab locked", "hide"}, {true, true}},
          {false, true, true, V{"grab none", "hide"}, {false, true}}}},
    };
    for (const Case& c : cases) {
        zuv_ecs::World world;
        world.insert_resource(Input{});
        FakeWindow window;
        window.lock_works = c.lock_works;
        window.confine_works = c.confine_works;
        // Lives for the whole case, because each step is judged against what the steps before it
        // applied.
        CursorCaptureState state;
        int n = 0;
        for (const Step& step : c.steps) {
            {
                // The inner block ends this mutable borrow before sync_cursor_capture borrows
                // Input itself.
                auto input = world.resource_mut<Input>();
                input->cursor_locked = step.locked;
                input->cursor_hidden = step.hidden;
            }
            // Leaves only this step's calls to compare; an empty expected list then means that the
            // window was not touched.
            window.calls.clear();
            sync_cursor_capture(window, world, step.focused, state);
            EXPECT_EQ(window.calls, step.calls) << c.what << ", step " << n;
            EXPECT_EQ(state, step.after) << c.what << ", step " << n;
            ++n;
        }
    }
}

TEST(CursorCapture, InputGoneUndoesLikeFocusLoss) {
    zuv_ecs::World world;
    FakeWindow window;
    // Starts as if lock and hiding were already applied. The world has no Input, so even with
    // focus the call must undo both and clear the state.
    CursorCaptureState state{true, true};
    sync_cursor_capture(window, world, true, state);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"grab none", "show"}));
    EXPECT_EQ(state, (CursorCaptureState{false, false}));
}

}  // namespace
}  // namespace zuv_input
