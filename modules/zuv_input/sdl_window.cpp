/*
 * Translates SDL events into the window and device events of the input glue, and drives SDL's
 * cursor grab and visibility. handle_window_event is the entry point: it converts one event in two
 * ways, as a window event and as raw device motion, and passes both results on to the world. Scan
 * codes become names through tables for the contiguous ranges and a switch for the rest. Positions
 * are multiplied by a scale read from the window for each event, so no size is kept that a resize
 * could make stale.
 */
#include "zuv_input/sdl_window.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zuv_input {

namespace {

// Indexed by the distance from the first scan code of the range, so the order must stay that of
// SDL's enumeration. The same holds for the tables below.
constexpr std::array<std::string_view, 26> kLetters{
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
    "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
    "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
// SDL orders the digit row 1..9, 0.
constexpr std::array<std::string_view, 10> kDigits{"Digit1", "Digit2", "Digit3", "Digit4",
                                                   "Digit5", "Digit6", "Digit7", "Digit8",
                                                   "Digit9", "Digit0"};
// The keypad digits also run 1 to 9 and then 0 in SDL.
constexpr std::array<std::string_view, 10> kNumpadDigits{"Numpad1", "Numpad2", "Numpad3", "Numpad4",
                                                         "Numpad5", "Numpad6", "Numpad7", "Numpad8",
                                                         "Numpad9", "Numpad0"};
// F1 to F12 and F13 to F24 are two separate runs of scan codes in SDL, so one table with one
// offset could not serve both.
constexpr std::array<std::string_view, 12> kF1ToF12{"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                    "F7", "F8", "F9", "F10", "F11", "F12"};
constexpr std::array<std::string_view, 12> kF13ToF24{"F13", "F14", "F15", "F16", "F17", "F18",
                                                     "F19", "F20", "F21", "F22", "F23", "F24"};

// Gives the name at the offset of code from first: SDL_SCANCODE_C lies 2 after SDL_SCANCODE_A,
// which picks "KeyC". The index is not checked, so the caller must have tested that code lies in
// the range the table covers.
template <std::size_t N>
std::string_view from_range(const std::array<std::string_view, N>& names, int code, int first) {
    return names[static_cast<std::size_t>(code - first)];
}

// The number is carried only by Kind::Other, where it tells the extra buttons apart: SDL button 8
// becomes {Other, 8}. The named kinds hold 0.
MouseButton button_of(std::uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return {MouseButton::Kind::Left, 0};
        case SDL_BUTTON_MIDDLE:
            return {MouseButton::Kind::Middle, 0};
        case SDL_BUTTON_RIGHT:
            return {MouseButton::Kind::Right, 0};
        case SDL_BUTTON_X1:
            return {MouseButton::Kind::Back, 0};
        case SDL_BUTTON_X2:
            return {MouseButton::Kind::Forward, 0};
        default:
            return {MouseButton::Kind::Other, sdl_button};
    }
}

// Window points to physical pixels.
struct Scale {
    // Physical pixels per window unit; 1 leaves mouse positions as SDL gives them.
    double x = 1.0, y = 1.0;
    double width = 1.0, height = 1.0;  // pixel size, for touch fractions
};

// Reads both sizes of the window and derives the factors. A window of 800 by 600 units with 1600
// by 1200 pixels gives x = 2, y = 2, width = 1600 and height = 1200.
Scale scale_of(SDL_Window* window) {
    Scale s;
    if (!window) return s;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    // A size that is zero, or was never filled in, would cause a division by zero or collapse
    // positions to 0, so the neutral scale of 1 stays in place.
    if (w > 0 && h > 0 && pw > 0 && ph > 0) {
        s.x = static_cast<double>(pw) / w;
        s.y = static_cast<double>(ph) / h;
        s.width = pw;
        s.height = ph;
    }
    return s;
}

// A null window accepts events of every window, which lets events be converted with no window at
// all.
bool for_window(SDL_Window* window, std::uint32_t window_id) {
    return !window || SDL_GetWindowID(window) == window_id;
}

ElementState state_of(std::uint8_t sdl_state) {
    return sdl_state == SDL_PRESSED ? ElementState::Pressed : ElementState::Released;
}

}  // namespace

// Tests the contiguous ranges first and leaves single codes to the switch. Every result views a
// string literal or a table of them, so it stays valid for the whole run and may be kept without a
// copy.
std::string_view scancode_code_name(SDL_Scancode code) {
    const int c = static_cast<int>(code);
    if (c >= SDL_SCANCODE_A && c <= SDL_SCANCODE_Z) return from_range(kLetters, c, SDL_SCANCODE_A);
    // SDL_SCANCODE_0 is the upper bound because SDL places it after 9: its offset is 9, the last
    // entry, "Digit0".
    if (c >= SDL_SCANCODE_1 && c <= SDL_SCANCODE_0) return from_range(kDigits, c, SDL_SCANCODE_1);
    if (c >= SDL_SCANCODE_KP_1 && c <= SDL_SCANCODE_KP_0)
        return from_range(kNumpadDigits, c, SDL_SCANCODE_KP_1);
    if (c >= SDL_SCANCODE_F1 && c <= SDL_SCANCODE_F12)
        return from_range(kF1ToF12, c, SDL_SCANCODE_F1);
    if (c >= SDL_SCANCODE_F13 && c <= SDL_SCANCODE_F24)
        return from_range(kF13ToF24, c, SDL_SCANCODE_F13);
    switch (code) {
        case SDL_SCANCODE_RETURN:
            return "Enter";
        case SDL_SCANCODE_ESCAPE:
            return "Escape";
        case SDL_SCANCODE_BACKSPACE:
            return "Backspace";
        case SDL_SCANCODE_TAB:
            return "Tab";
        case SDL_SCANCODE_SPACE:
            return "Space";
        case SDL_SCANCODE_MINUS:
            return "Minus";
        case SDL_SCANCODE_EQUALS:
            return "Equal";
        case SDL_SCANCODE_LEFTBRACKET:
            return "BracketLeft";
        case SDL_SCANCODE_RIGHTBRACKET:
            return "BracketRight";
        case SDL_SCANCODE_BACKSLASH:
            return "Backslash";
        // Shares its name with SDL_SCANCODE_BACKSLASH, so the mapping cannot be reversed from name
        // to scan code. "BrowserStop" and "AudioVolumeMute" are also given by two codes each.
        case SDL_SCANCODE_NONUSHASH:
            return "Backslash";
        case SDL_SCANCODE_SEMICOLON:
            return "Semicolon";
        case SDL_SCANCODE_APOSTROPHE:
            return "Quote";
        case SDL_SCANCODE_GRAVE:
            return "Backquote";
        case SDL_SCANCODE_COMMA:
            return "Comma";
        case SDL_SCANCODE_PERIOD:
            return "Period";
        case SDL_SCANCODE_SLASH:
            return "Slash";
        case SDL_SCANCODE_CAPSLOCK:
            return "CapsLock";
        case SDL_SCANCODE_PRINTSCREEN:
            return "PrintScreen";
        case SDL_SCANCODE_SCROLLLOCK:
            return "ScrollLock";
        case SDL_SCANCODE_PAUSE:
            return "Pause";
        case SDL_SCANCODE_INSERT:
            return "Insert";
        case SDL_SCANCODE_HOME:
            return "Home";
        case SDL_SCANCODE_PAGEUP:
            return "PageUp";
        case SDL_SCANCODE_DELETE:
            return "Delete";
        case SDL_SCANCODE_END:
            return "End";
        case SDL_SCANCODE_PAGEDOWN:
            return "PageDown";
        case SDL_SCANCODE_RIGHT:
            return "ArrowRight";
        case SDL_SCANCODE_LEFT:
            return "ArrowLeft";
        case SDL_SCANCODE_DOWN:
            return "ArrowDown";
        case SDL_SCANCODE_UP:
            return "ArrowUp";
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return "NumLock";
        case SDL_SCANCODE_KP_DIVIDE:
            return "NumpadDivide";
        case SDL_SCANCODE_KP_MULTIPLY:
            return "NumpadMultiply";
        case SDL_SCANCODE_KP_MINUS:
            return "NumpadSubtract";
        case SDL_SCANCODE_KP_PLUS:
            return "NumpadAdd";
        case SDL_SCANCODE_KP_ENTER:
            return "NumpadEnter";
        case SDL_SCANCODE_KP_PERIOD:
            return "NumpadDecimal";
        case SDL_SCANCODE_KP_EQUALS:
            return "NumpadEqual";
        case SDL_SCANCODE_KP_COMMA:
            return "NumpadComma";
        case SDL_SCANCODE_KP_LEFTPAREN:
            return "NumpadParenLeft";
        case SDL_SCANCODE_KP_RIGHTPAREN:
            return "NumpadParenRight";
        case SDL_SCANCODE_KP_BACKSPACE:
            return "NumpadBackspace";
        case SDL_SCANCODE_KP_HASH:
            return "NumpadHash";
        case SDL_SCANCODE_KP_MEMSTORE:
            return "NumpadMemoryStore";
        case SDL_SCANCODE_KP_MEMRECALL:
            return "NumpadMemoryRecall";
        case SDL_SCANCODE_KP_MEMCLEAR:
            return "NumpadMemoryClear";
        case SDL_SCANCODE_KP_MEMADD:
            return "NumpadMemoryAdd";
        case SDL_SCANCODE_KP_MEMSUBTRACT:
            return "NumpadMemorySubtract";
        case SDL_SCANCODE_KP_CLEAR:
            return "NumpadClear";
        case SDL_SCANCODE_KP_CLEARENTRY:
            return "NumpadClearEntry";
        case SDL_SCANCODE_NONUSBACKSLASH:
            return "IntlBackslash";
        case SDL_SCANCODE_INTERNATIONAL1:
            return "IntlRo";
        case SDL_SCANCODE_INTERNATIONAL2:
            return "KanaMode";
        case SDL_SCANCODE_INTERNATIONAL3:
            return "IntlYen";
        case SDL_SCANCODE_INTERNATIONAL4:
            return "Convert";
        case SDL_SCANCODE_INTERNATIONAL5:
            return "NonConvert";
        case SDL_SCANCODE_LANG1:
            return "Lang1";
        case SDL_SCANCODE_LANG2:
            return "Lang2";
        case SDL_SCANCODE_LANG3:
            return "Lang3";
        case SDL_SCANCODE_LANG4:
            return "Lang4";
        case SDL_SCANCODE_LANG5:
            return "Lang5";
        case SDL_SCANCODE_APPLICATION:
            return "ContextMenu";
        case SDL_SCANCODE_POWER:
            return "Power";
        case SDL_SCANCODE_HELP:
            return "Help";
        case SDL_SCANCODE_AGAIN:
            return "Again";
        case SDL_SCANCODE_UNDO:
            return "Undo";
        case SDL_SCANCODE_CUT:
            return "Cut";
        case SDL_SCANCODE_COPY:
            return "Copy";
        case SDL_SCANCODE_PASTE:
            return "Paste";
        case SDL_SCANCODE_FIND:
            return "Find";
        case SDL_SCANCODE_SELECT:
            return "Select";
        case SDL_SCANCODE_STOP:
            return "BrowserStop";
        case SDL_SCANCODE_MUTE:
            return "AudioVolumeMute";
        case SDL_SCANCODE_VOLUMEUP:
            return "AudioVolumeUp";
        case SDL_SCANCODE_VOLUMEDOWN:
            return "AudioVolumeDown";
        case SDL_SCANCODE_LCTRL:
            return "ControlLeft";
        case SDL_SCANCODE_LSHIFT:
            return "ShiftLeft";
        case SDL_SCANCODE_LALT:
            return "AltLeft";
        case SDL_SCANCODE_LGUI:
            return "SuperLeft";
        case SDL_SCANCODE_RCTRL:
            return "ControlRight";
        case SDL_SCANCODE_RSHIFT:
            return "ShiftRight";
        case SDL_SCANCODE_RALT:
            return "AltRight";
        case SDL_SCANCODE_RGUI:
            return "SuperRight";
        case SDL_SCANCODE_AUDIONEXT:
            return "MediaTrackNext";
        case SDL_SCANCODE_AUDIOPREV:
            return "MediaTrackPrevious";
        case SDL_SCANCODE_AUDIOSTOP:
            return "MediaStop";
        case SDL_SCANCODE_AUDIOPLAY:
            return "MediaPlayPause";
        case SDL_SCANCODE_AUDIOMUTE:
            return "AudioVolumeMute";
        case SDL_SCANCODE_MEDIASELECT:
            return "MediaSelect";
        case SDL_SCANCODE_MAIL:
            return "LaunchMail";
        case SDL_SCANCODE_CALCULATOR:
            return "LaunchApp2";
        case SDL_SCANCODE_COMPUTER:
            return "LaunchApp1";
        case SDL_SCANCODE_AC_SEARCH:
            return "BrowserSearch";
        case SDL_SCANCODE_AC_HOME:
            return "BrowserHome";
        case SDL_SCANCODE_AC_BACK:
            return "BrowserBack";
        case SDL_SCANCODE_AC_FORWARD:
            return "BrowserForward";
        case SDL_SCANCODE_AC_STOP:
            return "BrowserStop";
        case SDL_SCANCODE_AC_REFRESH:
            return "BrowserRefresh";
        case SDL_SCANCODE_AC_BOOKMARKS:
            return "BrowserFavorites";
        case SDL_SCANCODE_EJECT:
            return "Eject";
        case SDL_SCANCODE_SLEEP:
            return "Sleep";
        // Unnamed codes give an empty view; window_event_from_sdl still passes their number along.
        default:
            return {};
    }
}

// Walks the whole scan code range through scancode_code_name, so a name added there shows up here
// without a second list to maintain.
std::vector<std::string_view> key_code_names() {
    std::vector<std::string_view> names;
    for (int c = 0; c < SDL_NUM_SCANCODES; ++c) {
        const std::string_view name = scancode_code_name(static_cast<SDL_Scancode>(c));
        // Skips codes without a name and names already listed. A shared name keeps the place of
        // its lowest scan code, so "Backslash" appears once.
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// The event type decides which member of the SDL union may be read, so each case touches only its
// own. An event that is filtered out breaks from the switch and reaches the OtherWindowEvent at
// the end.
WindowEvent window_event_from_sdl(const SDL_Event& event, SDL_Window* window) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (!for_window(window, event.window.windowID)) break;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return FocusChanged{true};
            // Other window events, such as moves and resizes, are not translated and end as
            // OtherWindowEvent.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return FocusChanged{false};
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (!for_window(window, event.key.windowID)) break;
            const SDL_Scancode code = event.key.keysym.scancode;
            // The number goes along with the name so that keys whose name is empty can still be
            // told apart.
            PhysicalKey key{std::string(scancode_code_name(code)),
                            static_cast<std::uint32_t>(code)};
            // Auto-repeat is not filtered here: a repeated SDL_KEYDOWN yields Pressed again.
            // Input::key_down ignores a name that is already held.
            return KeyboardInput{std::move(key), state_of(event.key.state)};
        }
        case SDL_MOUSEMOTION: {
            // SDL marks mouse events made up from touches with SDL_TOUCH_MOUSEID. Letting them
            // through would report one finger both as a touch and as the mouse.
            if (!for_window(window, event.motion.windowID) ||
                event.motion.which == SDL_TOUCH_MOUSEID)
                break;
            const Scale s = scale_of(window);
            // With a scale of 2, a cursor at (100, 50) in window coordinates is reported at (200,
            // 100).
            return CursorMoved{event.motion.x * s.x, event.motion.y * s.y};
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!for_window(window, event.button.windowID) ||
                event.button.which == SDL_TOUCH_MOUSEID)
                break;
            return MouseInput{button_of(event.button.button), state_of(event.button.state)};
        case SDL_MOUSEWHEEL: {
            if (!for_window(window, event.wheel.windowID) || event.wheel.which == SDL_TOUCH_MOUSEID)
                break;
            // With flipped ("natural") scrolling SDL reports the opposite sign. Undoing it gives
            // one direction for both settings: a flipped preciseY of -1.5 becomes 1.5.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // The precise values keep the fractions of smooth wheels and touchpads, which the
            // whole-number x and y of the event would lose.
            return MouseWheel{LineDelta{event.wheel.preciseX * flip, event.wheel.preciseY * flip}};
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // A finger event may carry window id 0 when SDL ties it to no window. It is accepted;
            // only an event that names a different window is dropped.
            if (window && event.tfinger.windowID != 0 &&
                !for_window(window, event.tfinger.windowID))
                break;
            const Scale s = scale_of(window);
            // The case labels admit three types, so whatever is neither down nor motion is
            // SDL_FINGERUP.
            const TouchPhase phase = event.type == SDL_FINGERDOWN     ? TouchPhase::Started
                                     : event.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                                      : TouchPhase::Ended;
            // SDL gives finger positions as fractions of the window, hence the pixel size as
            // factor and not the unit scale: x = 0.25 on a window 1600 pixels wide gives 400. The
            // signed finger id is cast to unsigned, which keeps different ids different.
            return TouchEvent{static_cast<std::uint64_t>(event.tfinger.fingerId), phase,
                              event.tfinger.x * s.width, event.tfinger.y * s.height};
        }
        default:
            break;
    }
    return OtherWindowEvent{};
}

// Uses xrel and yrel as SDL gives them, without the pixel scale applied to cursor positions. The
// window id is not compared, so the caller has to pass in only events of its own window.
DeviceEvent device_event_from_sdl(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION && event.motion.which != SDL_TOUCH_MOUSEID)
        return MouseMotion{static_cast<double>(event.motion.xrel),
                           static_cast<double>(event.motion.yrel)};
    return OtherDeviceEvent{};
}

void handle_window_event(zuv_ecs::World& world, const SDL_Event& event, SDL_Window* window) {
    // Both conversions run for every event. Mouse motion yields a CursorMoved with the position
    // and a MouseMotion with the distance; for other events the second call gets an
    // OtherDeviceEvent.
    translate_window_event(world, window_event_from_sdl(event, window));
    apply_device_motion(world, device_event_from_sdl(event));
}

// The result says whether the requested grab took effect, so that a caller can react to a refusal.
bool SdlCursorWindow::set_cursor_grab(CursorGrab grab) {
    switch (grab) {
        case CursorGrab::None:
            // Either kind of grab may be active, so releasing the cursor has to end both.
            SDL_SetRelativeMouseMode(SDL_FALSE);
            SDL_SetWindowMouseGrab(window_, SDL_FALSE);
            return true;
        case CursorGrab::Confined:
            SDL_SetWindowMouseGrab(window_, SDL_TRUE);
            // SDL_SetWindowMouseGrab returns nothing, so the state is read back to learn whether
            // the grab holds.
            return SDL_GetWindowMouseGrab(window_) == SDL_TRUE;
        case CursorGrab::Locked:
            // SDL returns 0 on success and a negative value when relative mode is not supported.
            return SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
    }
    // Reached only by a value that matches none of the cases, which counts as not granted.
    return false;
}

void SdlCursorWindow::set_cursor_visible(bool visible) {
    // SDL's cursor visibility belongs to the whole application and not to one window, so window_
    // plays no part here.
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

zuv_base::Vec2 SdlCursorWindow::inner_size() const {
    // Start at 0 so that the result is defined even if SDL leaves them unwritten.
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace zuv_input
