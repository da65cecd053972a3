#pragma once
// The glue between the game's window and Input: window events become key,
// button, cursor, wheel and touch changes, raw mouse motion counts while the
// cursor is locked, positions are made relative to the game view, and the
// game's cursor lock and hide requests are carried out on the window.
//
// The window shell's events arrive here as the plain values below, so the
// glue works (and is tested) without a display; sdl_window.hpp converts the
// window library's events into them and wraps its window.
//
// Everything runs on the main thread between frames. Input is borrowed
// exclusively for the length of each call; nothing happens without it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "zuv_ecs/world.hpp"

namespace zuv_input {

enum class ElementState : std::uint8_t { Pressed, Released };

// A physical key, named by its W3C UI Events `code` value ("KeyA",
// "Digit1", "ArrowUp", "ShiftLeft", "Numpad0"...). An empty code is a key
// the window shell could not identify; `native` then holds its scan code.
struct PhysicalKey {
    std::string code;
    std::uint32_t native = 0;
};

struct MouseButton {
    enum class Kind : std::uint8_t { Left, Right, Middle, Back, Forward, Other };
    Kind kind = Kind::Left;
    std::uint16_t number = 0;  // for Other only
};

struct FocusChanged {
    bool focused = false;
};
struct KeyboardInput {
    PhysicalKey key;
    ElementState state = ElementState::Pressed;
};
// Position in physical window pixels.
struct CursorMoved {
    double x = 0.0, y = 0.0;
};
struct LineDelta {
    float x = 0.0f, y = 0.0f;
};
struct PixelDelta {
    double x = 0.0, y = 0.0;
};
struct MouseWheel {
    std::variant<LineDelta, PixelDelta> delta;
};
struct MouseInput {
    MouseButton button;
    ElementState state = ElementState::Pressed;
};
enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };
struct TouchEvent {
    std::uint64_t id = 0;
    TouchPhase phase = TouchPhase::Started;
    double x = 0.0, y = 0.0;  // physical window pixels
};
// Anything else the window reports; it changes nothing.
struct OtherWindowEvent {};

using WindowEvent = std::variant<FocusChanged, KeyboardInput, CursorMoved, MouseWheel, MouseInput,
                                 TouchEvent, OtherWindowEvent>;

// Raw motion of the mouse device, not bound to the cursor.
struct MouseMotion {
    double dx = 0.0, dy = 0.0;
};
struct OtherDeviceEvent {};
using DeviceEvent = std::variant<MouseMotion, OtherDeviceEvent>;

enum class CursorGrab : std::uint8_t { None, Confined, Locked };

// The window operations cursor capture needs.
class CursorWindow {
  public:
    virtual ~CursorWindow() = default;
    // False when the window system refuses the grab.
    virtual bool set_cursor_grab(CursorGrab grab) = 0;
    virtual void set_cursor_visible(bool visible) = 0;
};

// What the window's owner has applied to the window so far; kept by the
// owner between sync_cursor_capture calls, starting as {false, false}.
struct CursorCaptureState {
    bool lock_applied = false;
    bool hidden_applied = false;
    bool operator==(const CursorCaptureState&) const = default;
};

// "MouseLeft", "MouseRight", "MouseMiddle", "MouseBack", "MouseForward",
// or "Mouse" followed by the number of any other button.
std::string mouse_button_name(MouseButton button);

// The key's normalised name ("KeyA" -> "a", "ShiftRight" -> "shift"); none
// for an unidentified key.
std::optional<std::string> key_code_name(const PhysicalKey& key);

// Applies one event of the game window to Input.
void translate_window_event(zuv_ecs::World& world, const WindowEvent& event);

// Adds raw mouse motion to mouse_delta while the game has the cursor
// locked; ignored otherwise.
void apply_device_motion(zuv_ecs::World& world, const DeviceEvent& event);

// Where the game view lies in the window, in physical pixels.
void set_input_viewport(zuv_ecs::World& world, float x, float y, float width, float height);

// Makes the window's grab and cursor visibility follow Input's requests
// while `focused`, and undoes them otherwise. A locked cursor is always
// hidden; a refused lock falls back to confining the cursor. The window is
// touched only when what should be applied differs from `state`.
void sync_cursor_capture(CursorWindow& window, zuv_ecs::World& world, bool focused,
                         CursorCaptureState& state);

}  // namespace zuv_input
