#pragma once
// The running game's keyboard, mouse-button, cursor, wheel and touch state,
// one resource per world, asked by name.
//
// Every name that enters the state or a query goes through normalize_name
// first, so "KeyA", "A" and " a " all name the key "a", and "ShiftLeft" and
// "ShiftRight" share "shift". Sharing a name means a left/right pair behaves
// as one key: the second one going down is not a new press, and either one
// going up releases the name.
//
// The input frame: the window glue feeds events between two frames, every
// system of the next frame sees them, and input_end_frame (stage Last, runs
// while paused) forgets this frame's presses, releases, cursor motion and
// wheel motion. Held keys, touches, bindings, the cursor position, the
// viewport and the cursor requests carry over.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_core {
class App;
}

namespace zuv_input {

using zuv_base::Vec2;

struct TouchPoint {
    std::uint64_t id = 0;  // the window system's identifier
    Vec2 position{};       // physical pixels relative to Input::viewport_origin
    bool operator==(const TouchPoint&) const = default;
};

class Input {
  public:
    // The touches on the screen, in the order each was last updated.
    std::vector<TouchPoint> touches;
    // Keys and mouse buttons down now.
    std::unordered_set<std::string> held;
    // Names that went down / up during this input frame. A name can be in
    // both, and a pressed name need not still be held.
    std::unordered_set<std::string> pressed;
    std::unordered_set<std::string> released;
    // Named analog values; nothing fills it yet, so analog() reads 0.
    std::unordered_map<std::string, float> analog_values;
    // Action name -> the keys bound to it, in binding order.
    std::unordered_map<std::string, std::vector<std::string>> bindings;
    // Physical window pixels relative to viewport_origin.
    Vec2 mouse_position{};
    // Cursor motion accumulated during this input frame.
    Vec2 mouse_delta{};
    Vec2 viewport_size{};
    // Top-left corner of the game view in physical window pixels.
    Vec2 viewport_origin{};
    // Vertical wheel motion of this input frame, in lines.
    float scroll = 0.0f;
    // The game's requests, carried out on the window by sync_cursor_capture.
    bool cursor_locked = false;
    bool cursor_hidden = false;

    // The one spelling of a key, button or action name:
    // - a single space is "space"; otherwise Unicode white space is trimmed;
    // - "KeyX" (exactly 4 bytes) drops "Key", "DigitN" (exactly 6 bytes)
    //   drops "Digit", "Arrow..." drops "Arrow" (these prefixes are matched
    //   case-sensitively, before lower-casing);
    // - ASCII letters are lower-cased, then aliases apply ("esc" -> "escape",
    //   "return" -> "enter", "cmd"/"meta"/"superleft" -> "super",
    //   "controlleft" -> "ctrl", "altright" -> "alt", "shiftleft" -> "shift"...).
    static std::string normalize_name(std::string_view text);

    // Feeding, from the window glue between frames.
    void key_down(std::string_view name);
    void key_up(std::string_view name);
    // The window lost the keyboard focus: every held name reads as released.
    void release_all_held();

    // The keys an action or key name stands for: the bound list, else the
    // name itself.
    std::vector<std::string> keys_for(std::string_view name) const;
    bool is_down(std::string_view name) const;
    bool was_pressed(std::string_view name) const;
    bool was_released(std::string_view name) const;
    // 1 with only `positive` down, -1 with only `negative`, else 0.
    float axis(std::string_view negative, std::string_view positive) const;
    float analog(std::string_view name) const;
    // One of the names pressed this frame; which one is unspecified when
    // several went down.
    std::optional<std::string> first_key_in_set() const;
    // Every name pressed this frame, in no particular order.
    std::vector<std::string> collect_names() const;

    // Binds an action to keys (normalised, order and duplicates kept),
    // replacing an earlier binding. An empty list is a binding that never
    // reads as down, even for a key that has the action's name.
    void bind_action(std::string_view action, const std::vector<std::string>& keys);
    // Empty for an unbound action as for an empty binding.
    std::vector<std::string> binding_keys(std::string_view action) const;
    void unbind_action(std::string_view action);

  private:
    bool any_in(const std::unordered_set<std::string>& set, std::string_view name) const;
};
ZUV_TYPE_NAME(Input, "zuv_input::Input")

// Closes the input frame (see above). Stops with "missing resource
// zuv_input::Input" when the world has no Input.
void input_end_frame(zuv_core::App& app);

// Inserts a new Input (replacing any held) and appends input_end_frame to
// Last, not pausable. Reached through App::add_module<InputModule>.
void install(zuv_core::App& app);

struct InputModule {
    static constexpr std::string_view name = "input";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(zuv_core::App& app) { zuv_input::install(app); }
};

}  // namespace zuv_input
