#pragma once
// A Circuit manifest as the editor's cache holds it, with only what its
// readers look at: the id, the permissions and the native library targets.

#include <string>
#include <vector>

#include "zuv_circuit/manifest.hpp"
#include "zuv_editor_core/state.hpp"

namespace zuv_editor::testing {

inline zuv_circuit::Manifest circuit_manifest(std::string id,
                                              std::vector<std::string> permissions = {},
                                              const std::vector<std::string>& native_targets = {}) {
    zuv_circuit::Manifest m;
    m.schema = 1;
    m.circuit.name = id;
    m.circuit.id = std::move(id);
    m.circuit.permissions = std::move(permissions);
    for (const std::string& target : native_targets) m.entry.native[target] = "editor.so";
    return m;
}

// Brings the cache up to date for the open project first, so the next
// frame's refresh keeps `circuits` in place of what the lock holds.
inline void hold_circuits(EditorState& state, std::vector<zuv_circuit::Manifest> circuits) {
    state.circuits.refresh(state);
    state.circuits.circuits = std::move(circuits);
}

}  // namespace zuv_editor::testing
