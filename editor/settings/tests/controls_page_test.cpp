/*
 * Tests the Editor Controls page: first two free functions by themselves, then the page as a user
 * drives it. The fixture opens the window on that tab, scrolls to a marked cell, clicks it and
 * taps a key. The checks read the window's working copy and, where saving or cancelling matters,
 * the live controls and controls.toml as well. Rectangles and new items exist only once drawn, so
 * tests run frames before they look for them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings_fixture.hpp"
#include "zuv_editor_settings/controls_page.hpp"

namespace zuv_editor::testing {
namespace {

class ControlsPageTest : public SettingsWindowTest {
  protected:
    ControlsPageTest() { window.controls_tab = true; }

    // Scrolls the list until the mark's row is wholly inside it.
    void scroll_to(std::string_view mark) {
        ui.frames(2);
        const zuv_ui::Rect list = ui.rect_of("editor_controls_list");
        // Scrolls down only, so a row above the current view is not brought back: a test has to go
        // through the list from top to bottom. The 200 steps bound the loop if the row does not
        // come into view.
        for (int i = 0; i < 200 && ui.rect_of(mark).max.y > list.max.y - 4.0f; ++i) {
            ui.move_to(list.center());
            ui.wheel({0.0f, -3.0f});
            ui.frame();
        }
    }
    void click_in_list(std::string_view mark) {
        scroll_to(mark);
        ui.click(mark);
    }
    // The click on the cell starts the capture and the key tap ends it, both by way of the drawn
    // page, so a test can read the copy straight afterwards.
    void capture(std::string_view cell, std::string_view key, zuv_ui::Modifiers mods = {}) {
        click_in_list(cell);
        ui.tap_key(key, mods);
    }
};

// A Ctrl press sets both flags, but the binding made from it carries only command, as the Z case
// below shows.
constexpr zuv_ui::Modifiers kCtrl{.ctrl = true, .command = true};

TEST(KeyPress, TheFirstFreshPressOfAKeyIsTheCombination) {
    using zuv_ui::InputEvent;
    using zuv_ui::KeyEvent;
    struct Case {
        std::string_view name;
        std::vector<InputEvent> events;
        std::optional<Binding> expected;
    };
    // In the last case F5 is passed over as a repeat, F6 is taken with Alt, and F7 is not reached.
    // Escape counts as an ordinary key, so it does not serve as a way out of a capture.
    const std::vector<Case> cases{
        {"nothing", {}, std::nullopt},
        {"a release", {KeyEvent{"S", false, false, {}}}, std::nullopt},
        {"a repeat", {KeyEvent{"S", true, true, {}}}, std::nullopt},
        {"a modifier alone", {KeyEvent{"ControlLeft", true, false, kCtrl}}, std::nullopt},
        {"Escape", {KeyEvent{"Escape", true, false, {}}}, Binding{.key = "Escape"}},
        {"Control is the command modifier",
         {KeyEvent{"ShiftLeft", true, false, {.shift = true}},
          KeyEvent{"Z", true, false, {.shift = true, .ctrl = true, .command = true}}},
         Binding{.key = "Z", .shift = true, .command = true}},
        {"the first of two",
         {KeyEvent{"F5", true, true, {}}, KeyEvent{"F6", true, false, {.alt = true}},
          KeyEvent{"F7", true, false, {}}},
         Binding{.key = "F6", .alt = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controls_page::take_key_press(c.events), c.expected);
    }
}

TEST(ListHeight, TheScrollBoxTakesTheRoomLeftButNeverUnder100) {
    // Exact comparison holds because the room is handed back unrounded: 240.5 stays 240.5, and 100
    // is the point where the lower limit stops mattering.
    const std::vector<std::pair<float, float>> cases{
        {-40.0f, 100.0f}, {0.0f, 100.0f}, {100.0f, 100.0f}, {240.5f, 240.5f}, {2000.0f, 2000.0f}};
    for (const auto& [room, height] : cases) EXPECT_EQ(controls_page::list_height(room), height);
}

TEST_F(ControlsPageTest, ListsEveryActionInOrder) {
    ui.frames(2);
    float above = -1.0f;
    for (Shortcut action : shortcuts()) {
        const std::string mark = fmt::format("action {}", shortcut_word(action));
        ASSERT_TRUE(ui.has_mark(mark)) << mark;
        EXPECT_GT(ui.rect_of(mark).min.y, above) << mark;
        above = ui.rect_of(mark).min.y;
    }
    EXPECT_EQ(shortcuts().size(), 28u);
}

TEST_F(ControlsPageTest, ACombinationAnotherActionHoldsIsRefused) {
    capture("binding save primary", "Y", kCtrl);
    EXPECT_EQ(window.message, "Ctrl+Y is already assigned to Redo. Clear that binding first.");
    EXPECT_FALSE(window.capture);
    EXPECT_EQ(window.controls.binding_pair(Shortcut::save), default_bindings(Shortcut::save));
    // An empty override list shows that the refusal stored nothing, not even a copy of the default
    // pair.
    EXPECT_TRUE(window.controls.bindings.empty());
    ui.frame();
    EXPECT_TRUE(ui.has_mark("controls_message"));

    // A capture that succeeds clears the refusal.
    capture("binding save alternate", "F12");
    EXPECT_FALSE(window.message);
    EXPECT_EQ(window.controls.binding_pair(Shortcut::save).alternate, Binding{.key = "F12"});
}

TEST_F(ControlsPageTest, EscapeIsCapturedAsAKey) {
    // Release holds Escape already: its own other slot may hold it too.
    capture("binding release alternate", "Escape");
    EXPECT_FALSE(window.capture);
    EXPECT_FALSE(window.message);
    EXPECT_EQ(window.controls.binding_pair(Shortcut::release),
              (ShortcutBindings{Binding{.key = "Escape"}, Binding{.key = "Escape"}}));
}

TEST_F(ControlsPageTest, AModifierAloneKeepsTheCaptureWaiting) {
    click_in_list("binding undo alternate");
    ui.tap_key("ShiftLeft", {.shift = true});
    ASSERT_TRUE(window.capture);
    EXPECT_EQ(window.capture->action, Shortcut::undo);
    EXPECT_EQ(window.capture->slot, 1);
    ui.click("cancel_capture");
    EXPECT_FALSE(window.capture);
    EXPECT_TRUE(window.controls.bindings.empty());
}

TEST_F(ControlsPageTest, ClearingTheAlternateOfDeleteKeepsDelete) {
    click_in_list("clear binding delete alternate");
    const ShortcutBindings pair = window.controls.binding_pair(Shortcut::delete_);
    EXPECT_EQ(pair.primary, Binding{.key = "Delete"});
    EXPECT_FALSE(pair.alternate);
    // The clear button goes with its binding, which shows once the page is drawn again.
    ui.frame();
    EXPECT_FALSE(ui.has_mark("clear binding delete alternate"));
}

TEST_F(ControlsPageTest, ResetThenCancelLeavesTheFileAsItWas) {
    Controls saved;
    saved.gestures.orbit = GestureButton::middle;
    // Both a gesture and a binding differ from the defaults, so the reset has something to change
    // and the live controls can be told from the reset copy.
    ASSERT_TRUE(saved.assign_binding(Shortcut::play, BindingSlot::primary, Binding{.key = "F9"}));
    ASSERT_TRUE(saved.save(settings_folder).has_value());
    state().controls = saved;
    const std::optional<std::string> before = bytes(controls_file());
    // The fixture opened the window on the controls as they were before, so it is opened again to
    // copy the saved ones, and the tab is chosen anew.
    SettingsWindow::open(window, state());
    window.controls_tab = true;
    ui.frames(2);
    ui.click("reset_controls");
    EXPECT_EQ(window.controls, Controls{});
    ui.click("settings_cancel");
    EXPECT_FALSE(window.is_open());
    EXPECT_EQ(bytes(controls_file()), before);
    EXPECT_EQ(state().controls, saved);
}

TEST_F(ControlsPageTest, GestureDropDownsStoreTheChosenValue) {
    ui.frames(2);
    for (std::string_view label :
         {"Select / focus viewport", "Pan", "Alternate pan", "Orbit", "Draw Canvas paths",
          "Sculpt terrain", "Drag transform gizmo", "Open Diagram node picker", "Close script tab",
          "Alternate orbit", "Fast camera", "Restart Canvas path", "Reverse terrain brush",
          "Snap transform gizmo", "Diagram multi-select"}) {
        EXPECT_TRUE(ui.has_mark(fmt::format("gesture {}", label))) << label;
    }
    // "Ctrl" is the value the file writes as "command".
    click_in_list("gesture Fast camera");
    // The drop-down's entries need a frame before one of them can be clicked.
    ui.frame();
    ui.click("gesture_choice Ctrl");
    EXPECT_EQ(window.controls.gestures.fast_camera, GestureModifier::command);
    auto text = controls_to_toml(window.controls);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("fast_camera = \"command\""), std::string::npos) << *text;
}

TEST_F(ControlsPageTest, InvertScrollIsInertWhileScrollZoomIsOff) {
    scroll_to("invert_scroll");
    // Scroll zoom starts on, so this click turns it off, and the click on the inverting switch
    // must then change nothing.
    ui.click("scroll_zoom");
    EXPECT_FALSE(window.controls.gestures.scroll_zoom);
    ui.click("invert_scroll");
    EXPECT_FALSE(window.controls.gestures.invert_scroll);
    ui.click("diagram_pan Middle");
    EXPECT_FALSE(window.controls.gestures.diagram_pan_middle);
    EXPECT_TRUE(window.controls.gestures.diagram_pan_left);
}

TEST_F(ControlsPageTest, SavedControlsReadBackEqual) {
    capture("binding rename primary", "F3", {.shift = true});
    window.controls.gestures.snap_gizmo = GestureModifier::alt;
    window.controls.gestures.diagram_pan_right = false;
    ui.click("settings_save");
    EXPECT_FALSE(window.is_open());
    EXPECT_EQ(status(), "Editor controls saved");
    // Compares the whole set as read from the file with the live one, so a value lost on the way
    // would show.
    EXPECT_EQ(Controls::load(settings_folder), state().controls);
    EXPECT_EQ(state().controls.binding_pair(Shortcut::rename).primary,
              (Binding{.key = "F3", .shift = true}));
}

TEST_F(ControlsPageTest, SwitchingTabsKeepsTheCaptureAndTakesNoKey) {
    click_in_list("binding grid primary");
    ui.click("settings_tab Project");
    // G goes unused because the page that looks for key presses is not drawn. The capture lives in
    // the window, so it is still waiting when H is tapped.
    ui.tap_key("G");
    ASSERT_TRUE(window.capture);
    ui.click("settings_tab Editor Controls");
    ui.tap_key("H");
    EXPECT_EQ(window.controls.binding_pair(Shortcut::grid).primary, Binding{.key = "H"});
}

}  // namespace
}  // namespace zuv_editor::testing
