/*
 * Checks name spelling, the press and release state of a frame, bindings and queries directly on
 * an Input, and then the module's installation and frame end inside an App. Most tests feed events
 * with key_down and key_up and read the result through the queries, as a game would. The tables
 * build or copy an Input for each row, so no row depends on the keys of an earlier one.
 */
#include "zuv_input/input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zuv_base/fatal.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"

namespace zuv_input {
namespace {

TEST(NormalizeName, Table) {
    struct Case {
        std::string text;
        std::string name;
    };
    // The literal with the no-break space is split before its "a" because a hex escape takes as
    // many hex digits as follow, and "a" is one. The near misses such as "KeyAB" and "Digit55" pin
    // the exact lengths at which a prefix is dropped.
    const std::vector<Case> cases = {
        {"KeyA", "a"},
        {"A", "a"},
        {"a", "a"},
        {"  KeyA\t", "a"},
        {"\xC2\xA0"
         "a\xE3\x80\x80",
         "a"},  // no-break space, ideographic space
        {"Key", "key"},
        {"KeyAB", "keyab"},
        {"keyA", "keya"},  // the prefix is matched case-sensitively
        {"Digit5", "5"},
        {"Digit55", "digit55"},
        {"ArrowUp", "up"},
        {"ArrowLeft", "left"},
        {"Arrow", ""},
        {"Esc", "escape"},
        {"ESC", "escape"},
        {"Escape", "escape"},
        {"Return", "enter"},
        {"Cmd", "super"},
        {"Meta", "super"},
        {"SuperLeft", "super"},
        {"SuperRight", "super"},
        {"ControlLeft", "ctrl"},
        {"Control", "ctrl"},
        {"AltRight", "alt"},
        {"ShiftLeft", "shift"},
        {"ShiftRight", "shift"},
        {" ", "space"},
        {"  ", ""},
        {"Space", "space"},
        {"F1", "f1"},
        {"Numpad0", "numpad0"},
        {"MouseLeft", "mouseleft"},
        {"Mouse8", "mouse8"},
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // only ASCII letters change case
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Input::normalize_name(c.text), c.name) << '"' << c.text << '"';
}

// Events fed between two frames, read in the frame that follows.
TEST(InputFrame, EventsBetweenFramesTable) {
    struct Case {
        const char* what;
        std::vector<std::pair<bool, std::string>> events;  // down?, name
        bool down, pressed, released;
    };
    // Held, pressed and released are independent. "down then up" leaves nothing held yet sets both
    // other flags, so a tap shorter than a frame is still seen. The upper-case "W" in the third
    // row must meet the same name as "w".
    const std::vector<Case> cases = {
        {"down", {{true, "KeyW"}}, true, true, false},
        {"down then up", {{true, "w"}, {false, "w"}}, false, true, true},
        {"up then down again", {{true, "w"}, {false, "w"}, {true, "W"}}, true, true, true},
        {"up of a key not held", {{false, "w"}}, false, false, false},
        {"auto-repeat", {{true, "w"}, {true, "w"}, {true, "w"}}, true, true, false},
    };
    for (const Case& c : cases) {
        Input input;
        for (const auto& [down, name] : c.events) {
            if (down)
                input.key_down(name);
            else
                input.key_up(name);
        }
        EXPECT_EQ(input.is_down("w"), c.down) << c.what;
        EXPECT_EQ(input.was_pressed("w"), c.pressed) << c.what;
        EXPECT_EQ(input.was_released("w"), c.released) << c.what;
    }
}

TEST(InputFrame, HeldKeyIsNotPressedAgainInLaterFrames) {
    Input input;
    input.key_down("w");
    // Clearing the two sets by hand stands in for the end of a frame, so this test needs no App;
    // held stays untouched on purpose.
    input.pressed.clear();  // what input_end_frame does
    input.released.clear();
    input.key_down("w");  // auto-repeat in the next frame
    EXPECT_TRUE(input.is_down("w"));
    EXPECT_FALSE(input.was_pressed("w"));
}

// Both shift keys normalise to "shift", so the second press adds nothing to held. Letting go of
// the right one empties it, although no key_up came for the left one.
TEST(InputFrame, LeftAndRightShiftShareOneName) {
    Input input;
    input.key_down("ShiftLeft");
    input.key_down("ShiftRight");
    EXPECT_EQ(input.held.size(), 1u);
    input.key_up("ShiftRight");
    EXPECT_FALSE(input.is_down("shift"));
    EXPECT_TRUE(input.was_released("Shift"));
    EXPECT_TRUE(input.was_pressed("shift"));
}

TEST(InputFrame, ReleaseAllHeldMovesHeldToReleased) {
    Input input;
    input.key_down("w");
    input.key_down("MouseLeft");
    input.release_all_held();
    EXPECT_TRUE(input.held.empty());
    EXPECT_TRUE(input.was_released("w"));
    EXPECT_TRUE(input.was_released("mouseleft"));
    // Losing the focus moves names from held to released but does not take back a press made in
    // the same frame.
    EXPECT_TRUE(input.was_pressed("w"));  // presses are kept
}

TEST(Bindings, ActionsAndAxesTable) {
    Input input;
    // The mixed spellings are deliberate: action and keys are stored as "jump" with "space" and
    // "w", and the rows below query them in other cases and with blanks.
    input.bind_action("Jump", {"Space", "KeyW"});
    input.bind_action("never", {});
    input.bind_action("s", {"d"});  // an action named like a key hides the key

    struct Case {
        std::vector<std::string> held;
        std::string query;
        bool down;
    };
    // The rows for "never" and "s" show a binding hiding the key of the same name. Holding "never"
    // finds an empty list, and holding "s" is not enough because the action "s" now stands for
    // "d".
    const std::vector<Case> cases = {
        {{}, "jump", false},         {{"space"}, "jump", true},
        {{"w"}, "JUMP", true},       {{"w", "space"}, " Jump ", true},
        {{"never"}, "never", false}, {{"x"}, "x", true},  // unbound: the key itself
        {{"x"}, "KeyX", true},       {{"s"}, "s", false},
        {{"d"}, "s", true},
    };
    for (const Case& c : cases) {
        // Copies the bindings but starts with no keys held, since the shared input never receives
        // a key.
        Input probe = input;
        for (const std::string& key : c.held) probe.key_down(key);
        EXPECT_EQ(probe.is_down(c.query), c.down) << c.query;
        // Equal to c.down only because no key goes up and no frame ends between feeding and
        // asking.
        EXPECT_EQ(probe.was_pressed(c.query), c.down) << c.query;
    }

    struct AxisCase {
        std::vector<std::string> held;
        std::string negative, positive;
        float value;
    };
    // In the last row "s" means the key "d", which is up, while "jump" includes the held space: 1
    // - 0 = 1. The same key on both sides cancels out, 1 - 1 = 0.
    const std::vector<AxisCase> axes = {
        {{"a"}, "a", "d", -1.0f},
        {{"d"}, "a", "d", 1.0f},
        {{"a", "d"}, "a", "d", 0.0f},
        {{}, "a", "d", 0.0f},
        {{"w"}, "w", "w", 0.0f},
        {{}, "w", "w", 0.0f},
        {{"ArrowLeft"}, "left", "right", -1.0f},
        {{"space"}, "s", "jump", 1.0f},
    };
    for (const AxisCase& c : axes) {
        Input probe = input;
        for (const std::string& key : c.held) probe.key_down(key);
        EXPECT_EQ(probe.axis(c.negative, c.positive), c.value) << c.negative << "/" << c.positive;
    }
}

TEST(Bindings, BindReplaceAndUnbind) {
    Input input;
    EXPECT_TRUE(input.binding_keys("fire").empty());
    // Unbinding an unknown action must be harmless and must not leave an entry behind.
    input.unbind_action("fire");  // nothing to remove
    EXPECT_TRUE(input.bindings.empty());

    input.bind_action(" Fire", {"MouseLeft", "ControlLeft", "mouseleft"});
    // Both spellings of the left mouse button end as "mouseleft" and both stay, in the order
    // given.
    EXPECT_EQ(input.binding_keys("FIRE"),
              (std::vector<std::string>{"mouseleft", "ctrl", "mouseleft"}));
    EXPECT_EQ(input.keys_for("fire"), input.binding_keys("fire"));

    input.bind_action("fire", {"KeyF"});
    EXPECT_EQ(input.binding_keys("fire"), (std::vector<std::string>{"f"}));

    // binding_keys alone cannot tell an empty binding from a missing one. keys_for can: it gives
    // an empty list here, and the name itself once the action is unbound.
    input.bind_action("fire", {});
    EXPECT_TRUE(input.binding_keys("fire").empty());
    EXPECT_TRUE(input.keys_for("fire").empty());  // an empty binding is still a binding

    input.unbind_action("Fire");
    EXPECT_EQ(input.keys_for("fire"), (std::vector<std::string>{"fire"}));
}

TEST(Queries, PressedNamesAndAnalog) {
    Input input;
    EXPECT_EQ(input.first_key_in_set(), std::nullopt);
    EXPECT_TRUE(input.collect_names().empty());
    input.key_down("KeyQ");
    input.key_down("Enter");
    input.key_up("KeyQ");
    std::vector<std::string> names = input.collect_names();
    // The names come from an unordered set, so they are sorted before comparing. "q" is among them
    // although it has already been released.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"enter", "q"}));
    ASSERT_TRUE(input.first_key_in_set().has_value());
    // Which name comes first is unspecified, so only its membership is checked.
    EXPECT_TRUE(input.pressed.contains(*input.first_key_in_set()));

    EXPECT_EQ(input.analog("LeftX"), 0.0f);
    // Written straight into the map, past normalize_name, so the key must already be in its final
    // spelling for analog to find it.
    input.analog_values["leftx"] = 0.5f;
    EXPECT_EQ(input.analog(" LeftX"), 0.5f);
}

// Runs the action and returns the message of the Fatal it throws. The marker text makes a missing
// Fatal fail the comparison; an exception of another type passes through.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const zuv_base::Fatal& f) {
        return f.what();
    }
    return "<no fatal>";
}

TEST(InputModule, EndFrameInLastRunsWhilePaused) {
    zuv_core::App app;
    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    app.add_module<InputModule>();
    ASSERT_EQ(app.stage_systems(zuv_core::Stage::Last).size(), 1u);
    EXPECT_EQ(app.stage_systems(zuv_core::Stage::Last)[0].name, "input_end_frame");
    EXPECT_FALSE(app.stage_systems(zuv_core::Stage::Last)[0].pausable);

    {
        // The surrounding block ends this write access before update, in which input_end_frame
        // takes its own.
        auto input = app.world.resource_mut<Input>();
        input->key_down("w");
        input->key_down("e");
        input->key_up("e");
        input->mouse_position = {10.0f, 20.0f};
        input->mouse_delta = {3.0f, -4.0f};
        input->scroll = 2.0f;
        input->touches.push_back({7, {1.0f, 2.0f}});
        input->cursor_locked = true;
        input->bind_action("go", {"w"});
    }
    // A pausable system would be skipped now, so the cleared values below show that
    // input_end_frame ran despite the pause.
    app.paused = true;
    app.update(0.016f);

    auto input = app.world.resource<Input>();
    EXPECT_TRUE(input->pressed.empty());
    EXPECT_TRUE(input->released.empty());
    EXPECT_EQ(input->mouse_delta, (zuv_base::Vec2{0.0f, 0.0f}));
    EXPECT_EQ(input->scroll, 0.0f);
    EXPECT_EQ(input->mouse_position, (zuv_base::Vec2{10.0f, 20.0f}));
    // Needs both the binding of "go" and the held "w", so one check shows that the two outlived
    // the frame.
    EXPECT_TRUE(input->is_down("go"));
    EXPECT_EQ(input->touches.size(), 1u);
    EXPECT_TRUE(input->cursor_locked);
}

TEST(InputModule, InstallReplacesInputAndEndFrameNeedsIt) {
    zuv_core::App app;
    Input stale;
    // A held key marks the old resource, so an empty held set after install proves that it was
    // replaced and not kept.
    stale.key_down("w");
    app.world.insert_resource(stale);
    install(app);
    EXPECT_TRUE(app.world.resource<Input>()->held.empty());

    // This App never had install called on it, so input_end_frame finds no Input to open.
    zuv_core::App bare;
    EXPECT_EQ(fatal_text([&] { input_end_frame(bare); }), "missing resource zuv_input::Input");
}

}  // namespace
}  // namespace zuv_input
