#pragma once
// Key bindings of the editor's shortcut actions.

#include <optional>
#include <string>

namespace zuv_editor {

// One key combination: the key's name and the modifier flags.
struct Binding {
    std::string key;
    bool shift = false;
    bool alt = false;
    bool command = false;
    bool ctrl = false;
    bool operator==(const Binding&) const = default;
};

// An action's two bindings.
struct ShortcutBindings {
    std::optional<Binding> primary;
    std::optional<Binding> alternate;

    // Whether a present binding equals the candidate: the same key name
    // byte for byte and the same four flags.
    bool contains(const Binding& candidate) const;
};

// The editor's key bindings and mouse gestures, read from "controls.toml" by
// the editor program; the defaults until then.
struct Controls {};

}  // namespace zuv_editor
