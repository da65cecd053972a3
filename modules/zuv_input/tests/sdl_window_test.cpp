// The SDL event conversion on synthetic events; no window or display is
// opened (a null window skips the window filter and the pixel scaling).
#include "zuv_input/sdl_window.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuv_input/input.hpp"

namespace zuv_input {
namespace {

// Sends each scan code through scancode_code_name and then key_code_name, so one row checks both
// steps at once. Left and right modifiers have to end in the same name: both shift keys give
// "shift".
TEST(SdlKeys, ScanCodesReachInputNames) {
    struct Case {
        SDL_Scancode code;
        // Empty when the key must have no name, which key_code_name reports for an empty code.
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {SDL_SCANCODE_A, "a"},
        {SDL_SCANCODE_Z, "z"},
        {SDL_SCANCODE_1, "1"},
        {SDL_SCANCODE_0, "0"},
        {SDL_SCANCODE_KP_0, "numpad0"},
        {SDL_SCANCODE_F12, "f12"},
        {SDL_SCANCODE_F13, "f13"},
        {SDL_SCANCODE_UP, "up"},
        {SDL_SCANCODE_LSHIFT, "shift"},
        {SDL_SCANCODE_RSHIFT, "shift"},
        {SDL_SCANCODE_RCTRL, "ctrl"},
        {SDL_SCANCODE_LALT, "alt"},
        {SDL_SCANCODE_LGUI, "super"},
        {SDL_SCANCODE_RETURN, "enter"},
        {SDL_SCANCODE_ESCAPE, "escape"},
        {SDL_SCANCODE_SPACE, "space"},
        {SDL_SCANCODE_BACKSPACE, "backspace"},
        {SDL_SCANCODE_GRAVE, "backquote"},
        {SDL_SCANCODE_UNKNOWN, std::nullopt},
    };
    for (const Case& c : cases) {
        // The native value can stay 0 because key_code_name looks only at the code. The cast makes
        // a failing row print its scan code as a number.
        EXPECT_EQ(key_code_name({std::string(scancode_code_name(c.code)), 0}), c.name)
            << static_cast<int>(c.code);
    }
}

TEST(SdlEvents, Conversion) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    WindowEvent converted = window_event_from_sdl(e, nullptr);
    ASSERT_TRUE(std::holds_alternative<KeyboardInput>(converted));
    EXPECT_EQ(std::get<KeyboardInput>(converted).key.code, "KeyW");
    EXPECT_EQ(std::get<KeyboardInput>(converted).state, ElementState::Released);

    // Zeroing the union between blocks keeps fields of the previous event from deciding the next
    // result.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.state = SDL_PRESSED;
    e.button.button = SDL_BUTTON_X1;
    converted = window_event_from_sdl(e, nullptr);
    ASSERT_TRUE(std::holds_alternative<MouseInput>(converted));
    EXPECT_EQ(mouse_button_name(std::get<MouseInput>(converted).button), "MouseBack");
    // The press from above with only the button changed: a number that has no kind of its own must
    // survive into the name.
    e.button.button = 8;
    EXPECT_EQ(mouse_button_name(std::get<MouseInput>(window_event_from_sdl(e, nullptr)).button),
              "Mouse8");
    // Only `which` differs from the event just accepted, so it alone must turn the press into
    // OtherWindowEvent. Fingers already arrive as TouchEvent, and a mouse press on top would feed
    // one touch twice.
    e.button.which = SDL_TOUCH_MOUSEID;  // made up from a touch
    EXPECT_TRUE(std::holds_alternative<OtherWindowEvent>(window_event_from_sdl(e, nullptr)));

    e = {};
    e.type = SDL_MOUSEWHEEL;
    // The integer wheel field stays 0, so the result can come only from preciseY. The flipped
    // direction negates it: 1.5 becomes -1.5.
    e.wheel.preciseY = 1.5f;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    converted = window_event_from_sdl(e, nullptr);
    ASSERT_TRUE(std::holds_alternative<MouseWheel>(converted));
    EXPECT_EQ(std::get<LineDelta>(std::get<MouseWheel>(converted).delta).y, -1.5f);

    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    converted = window_event_from_sdl(e, nullptr);
    ASSERT_TRUE(std::holds_alternative<FocusChanged>(converted));
    EXPECT_FALSE(std::get<FocusChanged>(converted).focused);

    e = {};
    e.type = SDL_FINGERUP;
    e.tfinger.fingerId = 4;
    converted = window_event_from_sdl(e, nullptr);
    ASSERT_TRUE(std::holds_alternative<TouchEvent>(converted));
    EXPECT_EQ(std::get<TouchEvent>(converted).phase, TouchPhase::Ended);
    EXPECT_EQ(std::get<TouchEvent>(converted).id, 4u);

    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 5;
    e.motion.yrel = -2;
    // Raw motion has its own converter, which reads the relative fields and keeps their signs.
    const DeviceEvent motion = device_event_from_sdl(e);
    ASSERT_TRUE(std::holds_alternative<MouseMotion>(motion));
    EXPECT_EQ(std::get<MouseMotion>(motion).dx, 5.0);
    EXPECT_EQ(std::get<MouseMotion>(motion).dy, -2.0);
}

// The one path from an SDL event to the game's Input, the player's and the
// editor's: keys, and mouse motion both as the cursor and, while the game
// has the cursor locked, as raw motion.
TEST(SdlEvents, HandledEventsReachInput) {
    zuv_ecs::World world;
    world.insert_resource(Input{});
    // A plain reference into the resource, so the checks below see each change without holding a
    // guard while handle_window_event borrows Input.
    const Input& input = world.resource_cell<Input>()->value;

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_RIGHT;
    handle_window_event(world, e, nullptr);
    EXPECT_TRUE(input.is_down("right"));

    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 30;
    e.motion.y = 40;
    e.motion.xrel = 5;
    e.motion.yrel = -2;
    handle_window_event(world, e, nullptr);
    EXPECT_EQ(input.mouse_position, (zuv_base::Vec2{30.0f, 40.0f}));
    // Taken before locking, so the checks below measure only what the second call adds.
    const Vec2 unlocked = input.mouse_delta;
    world.resource_cell<Input>()->value.cursor_locked = true;
    // The same event again leaves the cursor where it was, so a cursor move would add nothing
    // anyway. The difference of (5, -2) can come only from xrel and yrel.
    handle_window_event(world, e, nullptr);
    EXPECT_EQ(input.mouse_delta.x - unlocked.x, 5.0f) << "raw motion counts while locked";
    EXPECT_EQ(input.mouse_delta.y - unlocked.y, -2.0f);
}

}  // namespace
}  // namespace zuv_input
