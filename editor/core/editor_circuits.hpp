#pragma once
// What the editor knows of the open project's Circuits.

#include <string>
#include <string_view>
#include <vector>

namespace zuv_editor {

// One installed and enabled Circuit as the editor's menus ask about it.
struct InstalledCircuit {
    std::string id;
    std::vector<std::string> permissions;
    // The targets ("linux-x86_64", ...) it carries a native editor library for.
    std::vector<std::string> native_editor_targets;
};

// The project's installed, enabled Circuits: the one Circuit cache every
// area reads. Until the Circuit Manager fills it in, the list is what the
// program put there (nothing).
struct EditorCircuits {
    std::vector<InstalledCircuit> installed;

    // A Circuit with exactly this id (byte comparison).
    const InstalledCircuit* find(std::string_view id) const;
    bool has(std::string_view id) const { return find(id) != nullptr; }
    // Some Circuit declares "network.client" (the "+1 player" button).
    bool wants_network() const;
    // The Circuit declares "native" and "editor.ui" and carries a native
    // editor library for the running build's target.
    bool has_native_editor(std::string_view id) const;
};

}  // namespace zuv_editor
