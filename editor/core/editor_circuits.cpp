/*
 * Keeps the project's Circuit manifests in a list and answers questions about them by scanning it.
 * The refresh step decides from the folder and lock time whether to reload; the queries read only
 * the stored list, so they answer as of the last refresh. A pointer from a lookup holds until a
 * refresh replaces that list.
 */
#include "zuv_editor_core/editor_circuits.hpp"

#include <algorithm>
#include <system_error>

#include "zuv_circuit/lock.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_editor {

namespace {

bool declares(const zuv_circuit::Manifest& circuit, std::string_view permission) {
    const auto& permissions = circuit.circuit.permissions;
    return std::ranges::find(permissions, permission) != permissions.end();
}

}  // namespace

void EditorCircuits::refresh(const EditorState& state) {
    std::optional<std::filesystem::path> folder;
    std::optional<std::filesystem::file_time_type> modified;
    if (state.project) {
        folder = state.project->resources.root();
        std::error_code error;
        const auto time = std::filesystem::last_write_time(*folder / "circuits.lock", error);
        if (!error) modified = time;
    }
    if (folder == project && modified == lock_modified) return;
    std::vector<zuv_circuit::Manifest> order;
    if (folder) {
        // A failed load leaves the list empty, yet the folder and time are still stored below, so
        // it is not tried again until one of them changes.
        if (auto loaded = zuv_circuit::load_order(*folder)) order = std::move(*loaded);
    }
    project = std::move(folder);
    lock_modified = modified;
    circuits = std::move(order);
}

const zuv_circuit::Manifest* EditorCircuits::find(std::string_view id) const {
    const auto it = std::ranges::find_if(
        circuits, [&](const zuv_circuit::Manifest& c) { return c.circuit.id == id; });
    return it == circuits.end() ? nullptr : &*it;
}

bool EditorCircuits::wants_network() const {
    return std::ranges::any_of(
        circuits, [](const zuv_circuit::Manifest& c) { return declares(c, "network.client"); });
}

bool EditorCircuits::has_native_editor(std::string_view id) const {
    const zuv_circuit::Manifest* circuit = find(id);
    // All three conditions must hold; an unknown id gives false through the null check.
    return circuit && declares(*circuit, "native") && declares(*circuit, "editor.ui") &&
           circuit->entry.native.contains(zuv_hook::this_computer_target());
}

}  // namespace zuv_editor
