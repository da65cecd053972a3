#pragma once
// What the editor knows of the open project's Circuits: one cache of the
// project's load order, read from circuits.lock and every circuit.toml only
// when the open project or the lock's modification time changes. Every
// install, update, uninstall and switch rewrites the lock, so the next
// refresh sees it; the header bar, the menus and the inspector ask many
// times per frame and never touch the disk. Main thread only.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "zuv_circuit/manifest.hpp"

namespace zuv_editor {

class EditorState;

struct EditorCircuits {
    // The project folder the cache was built for, and its circuits.lock's
    // modification time then (none when the file's metadata did not read).
    std::optional<std::filesystem::path> project;
    std::optional<std::filesystem::file_time_type> lock_modified;
    // The project's usable, enabled Circuits in load order.
    std::vector<zuv_circuit::Manifest> circuits;

    // Rebuilds the cache when the open project or its lock's modification
    // time differs from what it was built for. A lock or manifest that does
    // not read leaves an empty list; the Circuit Manager reports it.
    void refresh(const EditorState& state);

    // A copy of the load order.
    std::vector<zuv_circuit::Manifest> installed() const { return circuits; }
    // A Circuit with exactly this id (byte comparison).
    const zuv_circuit::Manifest* find(std::string_view id) const;
    bool has(std::string_view id) const { return find(id) != nullptr; }
    // Some Circuit declares "network.client" (the "+1 player" button).
    bool wants_network() const;
    // The Circuit declares "native" and "editor.ui" and carries a native
    // editor library for the running build's target.
    bool has_native_editor(std::string_view id) const;
};

}  // namespace zuv_editor
