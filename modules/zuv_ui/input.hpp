#pragma once
// One frame's input as the program hands it to a UI context: the pointer,
// keys, typed text, the wheel and dropped files, in the order they came.
// The UI library sees one state per frame, so a press and a release that
// arrive in the same frame are spread over two: the press shows in this
// frame and the release in the next (a tap is latched for a frame). Typing
// is spread the same way where one frame would change its order: a text
// field takes a frame's characters before its keys and one key a frame, so
// a key it acts on ends the frame's share and what follows comes in the
// next frames, in the order typed.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_ui/types.hpp"

namespace zuv_ui {

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool command = false;  // the platform's command modifier (Control here)
    bool super = false;
    bool operator==(const Modifiers&) const = default;
};

enum class PointerButton : std::uint8_t { primary, secondary, middle };

struct PointerMoved {
    Vec2 position;
};
struct PointerLeft {};
struct PointerPressed {
    PointerButton button = PointerButton::primary;
    bool pressed = true;  // false: released
    // The press's place in a quick run of presses as the window system
    // counts them (2: a double click), timed by when the presses came
    // rather than by frames; 0 where it does not count.
    int clicks = 0;
};
// A key by its name in the controls file's list ("A", "Enter", "F5", ...).
struct KeyEvent {
    std::string key;
    bool pressed = true;
    bool repeat = false;  // a held key's auto-repeat
    Modifiers modifiers;
};
struct TextTyped {
    std::string text;  // UTF-8
};
struct WheelScrolled {
    Vec2 delta;  // points; positive y scrolls up (content moves down)
};
struct FileDropped {
    std::string path;
};

using InputEvent = std::variant<PointerMoved, PointerLeft, PointerPressed, KeyEvent, TextTyped,
                                WheelScrolled, FileDropped>;

struct FrameInput {
    double time = 0.0;            // seconds since any fixed start, rising
    float delta = 1.0f / 60.0f;   // seconds since the last frame, > 0
    Vec2 screen_size{1280, 720};  // points
    float pixels_per_point = 1.0f;
    Modifiers modifiers;  // held at the end of the frame's events
    std::vector<InputEvent> events;
    // Set while another part of the program has the keyboard (a running
    // game): the keys the UI still acts on, a few shortcuts. No field can
    // take a key then, so every other key and character passes by at once:
    // the UI sees it, but it holds nothing behind it and hands the keyboard
    // to no field. Empty: the UI has the keyboard.
    std::function<bool(const KeyEvent&)> keyboard_elsewhere;
};

// The 117 key names, in the controls file's order; a key's index in this
// list is its slot in the UI library's key state.
std::span<const std::string_view> key_names();
// The slot of a key name, or none for a name not in the list.
std::optional<std::size_t> key_slot(std::string_view name);
// Whether a key only types its character (which comes as text) while no
// Control, Alt or Super is held: Space, punctuation, digits and letters.
bool key_types_text(std::string_view name);
// Whether a key is one of the modifiers: Shift, Control, Alt or Super.
bool key_is_modifier(std::string_view name);

}  // namespace zuv_ui
