/*
 * Checks the Input script object: key and action queries, pointer, stick, trigger and touch
 * readings, key bindings and the mouse cursor switches. The keys() setup inserts an Input resource
 * with known values, and the calls read it or change it in place. That resource is looked for
 * before the member name or the arguments are examined, so without it each kind of call tried here
 * gives the same error. Bindings get a test of their own because they need several calls on one
 * world.
 */
#include "zuv_script/host_input.hpp"

#include <gtest/gtest.h>

#include "host_test_support.hpp"
#include "zuv_input/input.hpp"

namespace zuv_script {
namespace {

using namespace testing;
using zuv_input::Input;

// Space went down this frame; Left is held; two analog sticks.
void keys(HostWorld& w) {
    Input input;
    // Keys are given by their long names here and asked for as "space" or "Left", so the rows also
    // cover how names are normalised.
    input.key_down("Space");
    input.key_down("ArrowLeft");
    // "righty" and "lefttrigger" are left out on purpose: an axis with no value has to read as 0.
    input.analog_values = {
        {"leftx", 0.5f}, {"lefty", -0.25f}, {"rightx", 1.0f}, {"righttrigger", 0.75f}};
    input.mouse_position = {10, 20};
    input.mouse_delta = {-1, 2};
    input.scroll = 3.0f;
    input.viewport_size = {800, 600};
    // Touches answers with the positions only; the leading numbers 1 and 2 do not appear in its
    // list.
    input.touches = {{1, {1.5f, 2.0f}}, {2, {3.0f, 4.0f}}};
    w.world.insert_resource(std::move(input));
}
// Gives a reference to the stored resource, not a copy, so that rows can change it after setup and
// see what a call did. An Input must already be present.
Input& input_of(HostWorld& w) {
    return w.world.resource_cell<Input>()->value;
}

// Stick and Trigger take the right side only for "right" in any case; a missing argument or a
// number means left. Axis subtracts the first key from the second, so with Left held and Right up
// it gives -1.
TEST(HostInput, CallsAndTheirAnswers) {
    run_cases(
        "Input",
        {
            {"no input", nullptr, "Down", {str("a")}, "error: input is not available"},
            {"no input, bad arguments", nullptr, "Axis", {}, "error: input is not available"},
            {"no input, extension names", nullptr, "Bind", {}, "error: input is not available"},
            {"no input, unknown name", nullptr, "Held", {}, "error: input is not available"},
            {"unknown name", keys, "Held", {}, "error: unknown member `Held`"},
            {"pressed this frame", keys, "Pressed", {str("space")}, "TRUE"},
            {"pressed in the next frame",
             [](HostWorld& w) {
                 keys(w);
                 // Imitates the start of the next frame: the key is still held, but it no longer
                 // counts as having just gone down.
                 input_of(w).pressed.clear();
             },
             "Pressed",
             {str("space")},
             "FALSE"},
            {"down", keys, "Down", {str("Left")}, "TRUE"},
            {"released", keys, "Released", {str("Space")}, "FALSE"},
            {"pressed of a number",
             keys,
             "Pressed",
             {integer(32)},
             "error: Pressed(\"Key\") expects a key name"},
            {"axis", keys, "Axis", {str("Left"), str("Right")}, "-1.0"},
            {"axis of one name",
             keys,
             "Axis",
             {str("Left")},
             "error: Axis(\"Negative\", \"Positive\") expects two key names"},
            {"mouse", keys, "Mouse", {}, "(10.0, 20.0, 0.0)"},
            {"mouse delta", keys, "MouseDelta", {}, "(-1.0, 2.0, 0.0)"},
            {"scroll", keys, "Scroll", {}, "3.0"},
            {"screen size", keys, "ScreenSize", {}, "(800.0, 600.0, 0.0)"},
            {"left stick by default", keys, "Stick", {}, "(0.5, -0.25, 0.0)"},
            {"right stick in capitals", keys, "Stick", {str("RIGHT")}, "(1.0, 0.0, 0.0)"},
            {"a number picks the left stick", keys, "Stick", {integer(2)}, "(0.5, -0.25, 0.0)"},
            {"right trigger", keys, "Trigger", {str("Right")}, "0.75"},
            {"left trigger unset", keys, "Trigger", {}, "0.0"},
            {"touches", keys, "Touches", {}, "[(1.5, 2.0, 0.0), (3.0, 4.0, 0.0)]"},
            {"touch count", keys, "TouchCount", {}, "2"},
            {"no touches",
             [](HostWorld& w) { w.world.insert_resource(Input{}); },
             "Touches",
             {},
             "[]"},
            {"any pressed",
             [](HostWorld& w) {
                 w.world.insert_resource(Input{});
                 input_of(w).key_down("Space");
             },
             "AnyPressed",
             {},
             "\"space\""},
            {"nothing pressed",
             [](HostWorld& w) { w.world.insert_resource(Input{}); },
             "AnyPressed",
             {},
             "NULL"},
            {"bound of an unbound action", keys, "Bound", {str("Jump")}, "[]"},
            {"bind without an action",
             keys,
             "Bind",
             {integer(1), str("a")},
             "error: Bind(\"Action\", \"Key\", ...)"},
            {"unbind without an action", keys, "Unbind", {}, "error: Unbind(\"Action\")"},
            {"lock without an argument locks",
             keys,
             "LockMouse",
             {},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Input", "MouseLocked")), "TRUE"); }},
            {"show mouse FALSE hides the cursor",
             keys,
             "ShowMouse",
             {XValue::boolean(false)},
             "NULL",
             [](HostWorld& w) {
                 // The field is the reverse of the argument, so FALSE sets it. With no argument
                 // ShowMouse shows the cursor, just as LockMouse without one locks.
                 EXPECT_TRUE(input_of(w).cursor_hidden);
                 ASSERT_TRUE(w.call("Input", "ShowMouse"));
                 EXPECT_FALSE(input_of(w).cursor_hidden);
             }},
        });
}

TEST(HostInput, BindingsTakeListsAndTexts) {
    HostWorld w;
    keys(w);
    ASSERT_TRUE(
        w.call("Input", "Bind", {str("Jump"), list({str("Space"), str("KeyW")}), str("Up")}));
    // Lists and single texts are flattened into one sequence in argument order, and each name is
    // stored normalised: "KeyW" becomes "w".
    EXPECT_EQ(shown(w.call("Input", "Bound", {str("Jump")})), "[\"space\", \"w\", \"up\"]");
    // One bound key is enough: only Space went down in keys(), not W or Up.
    EXPECT_EQ(shown(w.call("Input", "Pressed", {str("Jump")})), "TRUE");
    // Numbers bind by their printed form.
    ASSERT_TRUE(w.call("Input", "Bind", {str("Two"), integer(2)}));
    EXPECT_EQ(shown(w.call("Input", "Bound", {str("Two")})), "[\"2\"]");
    // An action bound to no key is never down.
    ASSERT_TRUE(w.call("Input", "Bind", {str("space")}));
    // Space is held, but the name is now an action without keys, and an action takes precedence
    // over the key of the same name.
    EXPECT_EQ(shown(w.call("Input", "Down", {str("space")})), "FALSE");
    ASSERT_TRUE(w.call("Input", "Unbind", {str("space")}));
    // Unbind removes the action altogether, so the name means the held key again.
    EXPECT_EQ(shown(w.call("Input", "Down", {str("space")})), "TRUE");
}

}  // namespace
}  // namespace zuv_script
