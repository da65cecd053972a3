#pragma once
// The editor's controls: the 28 shortcut actions with their built-in keys
// and the user's overrides, the pointer gestures, the matching of the
// frame's key events against bindings, and the per-user file
// "controls.toml" that holds the overrides and gestures.
//
// Keys are named by the controls file's 117 key names ("A", "F5", "Enter",
// "Backtick", ...), the names the UI layer reports keys under; a name
// outside that list may be stored and shown but never fires.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_editor {

// The editor actions that have key bindings, in declaration order, which is
// also the order of the override map and of the file.
enum class Shortcut : std::uint8_t {
    save,
    undo,
    redo,
    play,
    help,
    release,
    frame,
    wireframe,
    lighting,
    grid,
    colliders,
    canvas,
    volumes,
    diagram,
    mabo,
    rig,
    rotate,
    dimension,
    console,
    delete_,
    duplicate,
    rename,
    left,
    right,
    down,
    up,
    forward,
    back,
};

// Every action in declaration order.
std::span<const Shortcut> shortcuts();
// The action's word in "controls.toml" ("save", "delete", ...).
std::string_view shortcut_word(Shortcut action);
// The action's label in the controls list and in refusal messages.
std::string_view shortcut_label(Shortcut action);
// The action of a file word, compared byte for byte; none for any other.
std::optional<Shortcut> shortcut_from_word(std::string_view word);

// The modifiers held with a key, as the UI layer reports them.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;  // the Control key
    bool alt = false;
    bool command = false;  // the platform's command modifier (Control on this platform)
    bool operator==(const KeyModifiers&) const = default;
};

// One key event of the frame, as the UI layer hands it to the shortcut
// matcher.
struct KeyEvent {
    std::string key;      // the logical key's name
    bool pressed = true;  // false: released
    bool repeat = false;  // an automatic repeat of a held key
    KeyModifiers modifiers;
    bool operator==(const KeyEvent&) const = default;
};

// The keyboard now: the names of the keys held down and the modifiers held.
struct KeyboardState {
    std::span<const std::string_view> held;
    KeyModifiers modifiers;
};

// One key combination: the key's name and the modifier flags. The editor
// never sets `ctrl` itself (captured and built-in bindings use `command`),
// so a binding with `ctrl` read from the file never matches.
struct Binding {
    std::string key;
    bool shift = false;
    bool alt = false;
    bool command = false;
    bool ctrl = false;
    bool operator==(const Binding&) const = default;

    // The binding of a key pressed with `modifiers`: Control counts as the
    // command modifier, and `ctrl` stays off.
    static Binding from_key(std::string_view key, KeyModifiers modifiers);

    // "Ctrl" for `command`, "Ctrl" again for `ctrl`, "Alt", "Shift", then
    // the key, joined with "+": "Ctrl+Shift+Z".
    std::string text() const;

    // Whether `event` fires `action` bound to these two bindings: a key
    // press (a repeat only for undo and redo) whose combination equals the
    // primary or else the alternate binding.
    static bool matches_key_press(const KeyEvent& event, Shortcut action,
                                  const std::optional<Binding>& primary,
                                  const std::optional<Binding>& alternate);

    // Whether the binding's key is held and its modifiers match either the
    // current ones or `second`, a set the caller chose (the current ones
    // with a gesture's modifier taken away).
    static bool is_held(const KeyboardState& keyboard, KeyModifiers second, const Binding& binding);
};

// An action's two bindings; both empty means the action has no key.
struct ShortcutBindings {
    std::optional<Binding> primary;
    std::optional<Binding> alternate;
    bool operator==(const ShortcutBindings&) const = default;

    // Whether a present binding equals the candidate: the same key name
    // byte for byte and the same four flags.
    bool contains(const Binding& candidate) const;
};

// The built-in keys of an action.
ShortcutBindings default_bindings(Shortcut action);

enum class BindingSlot : std::uint8_t { primary, alternate };

enum class GestureButton : std::uint8_t { left, middle, right };
// "none" needs no modifier; "command" is the platform's command modifier.
enum class GestureModifier : std::uint8_t { none, shift, command, alt };

// The names the editor shows for gesture buttons ("Left", "Middle",
// "Right") and modifiers ("Off", "Shift", "Ctrl", "Alt"), in value order.
std::span<const std::string_view> gesture_button_names();
std::span<const std::string_view> gesture_modifier_names();
std::string_view gesture_button_name(GestureButton button);
std::string_view gesture_modifier_name(GestureModifier modifier);

// The pointer gestures, in the file's order.
struct Gestures {
    GestureButton select = GestureButton::left;
    GestureButton pan = GestureButton::left;
    GestureButton alternate_pan = GestureButton::middle;
    GestureButton orbit = GestureButton::right;
    GestureModifier alternate_orbit = GestureModifier::shift;
    GestureModifier fast_camera = GestureModifier::shift;
    GestureButton canvas_draw = GestureButton::left;
    GestureModifier canvas_restart = GestureModifier::shift;
    GestureButton sculpt = GestureButton::left;
    GestureModifier reverse_sculpt = GestureModifier::command;
    GestureButton gizmo = GestureButton::left;
    GestureModifier snap_gizmo = GestureModifier::command;
    GestureModifier diagram_multiselect = GestureModifier::shift;
    GestureButton diagram_picker = GestureButton::right;
    bool diagram_pan_left = true;
    bool diagram_pan_middle = true;
    bool diagram_pan_right = true;
    GestureButton close_script_tab = GestureButton::middle;
    bool scroll_zoom = true;
    bool invert_scroll = false;
    bool operator==(const Gestures&) const = default;
};

// The user's overrides; an action absent here uses its built-in keys, an
// action present uses exactly its pair, even an empty one.
using Bindings = std::map<Shortcut, ShortcutBindings>;

inline constexpr std::string_view controls_file_name = "controls.toml";
// The largest "controls.toml" read: every action bound twice over is a few KB.
inline constexpr std::uint64_t controls_file_limit = std::uint64_t{256} << 10;

// The editor's key bindings and mouse gestures, read from "controls.toml"
// once at start-up and written back by the settings window.
struct Controls {
    Bindings bindings;  // empty
    Gestures gestures;  // the defaults
    bool operator==(const Controls&) const = default;

    // The override when there is one, else the built-in pair.
    ShortcutBindings binding_pair(Shortcut action) const;

    // Whether the frame's events hold a press of the action; every matching
    // press is removed from the list, the other events keep their order.
    bool shortcut_pressed(std::vector<KeyEvent>& events, Shortcut action) const;
    // The same over any event list: `as_key(event)` gives the event's key
    // record, or none for an event that is no key event.
    template <typename Event, typename AsKey>
    bool shortcut_pressed(std::vector<Event>& events, Shortcut action, AsKey as_key) const;

    // Whether a binding of the action is held, as 1.0 or 0.0 for the camera
    // axes; holding the fast-camera modifier as well still counts.
    float shortcut_held(const KeyboardState& keyboard, Shortcut action) const;

    // The present bindings' texts, primary first, joined with " / ";
    // "Unbound" when there are none.
    std::string shortcut_text(Shortcut action) const;

    // Puts `combination` (none clears) into the action's slot and stores the
    // resulting pair as an override. A combination that another action
    // already answers to is refused, naming it and that action's label.
    zuv_base::Result<void> assign_binding(Shortcut action, BindingSlot slot,
                                          std::optional<Binding> combination);

    // The file in `settings_folder`, or the defaults when there is no
    // folder or the file is missing, unreadable or invalid in any part.
    static Controls load(const std::optional<std::filesystem::path>& settings_folder);
    // Writes the file into `settings_folder` (created when missing),
    // replacing the old one in one step; a failure leaves it untouched.
    zuv_base::Result<void> save(const std::optional<std::filesystem::path>& settings_folder) const;
};

// The file's text read into controls; unknown keys are skipped, every other
// fault fails the whole text.
zuv_base::Result<Controls> controls_from_toml(std::string_view text);
// The file's text: the overridden actions in declaration order, then all
// twenty gestures.
zuv_base::Result<std::string> controls_to_toml(const Controls& controls);

template <typename Event, typename AsKey>
bool Controls::shortcut_pressed(std::vector<Event>& events, Shortcut action, AsKey as_key) const {
    const ShortcutBindings pair = binding_pair(action);
    bool fired = false;
    std::erase_if(events, [&](const Event& event) {
        const std::optional<KeyEvent> key = as_key(event);
        if (!key || !Binding::matches_key_press(*key, action, pair.primary, pair.alternate)) {
            return false;
        }
        fired = true;
        return true;
    });
    return fired;
}

}  // namespace zuv_editor
