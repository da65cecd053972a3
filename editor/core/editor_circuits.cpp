#include "zuv_editor_core/editor_circuits.hpp"

#include <algorithm>

#include "zuv_hook/schema.hpp"

namespace zuv_editor {

const InstalledCircuit* EditorCircuits::find(std::string_view id) const {
    const auto it =
        std::ranges::find_if(installed, [&](const InstalledCircuit& c) { return c.id == id; });
    return it == installed.end() ? nullptr : &*it;
}

bool EditorCircuits::wants_network() const {
    return std::ranges::any_of(installed, [](const InstalledCircuit& c) {
        return std::ranges::find(c.permissions, "network.client") != c.permissions.end();
    });
}

bool EditorCircuits::has_native_editor(std::string_view id) const {
    const InstalledCircuit* circuit = find(id);
    if (!circuit) return false;
    const auto declares = [&](std::string_view permission) {
        return std::ranges::find(circuit->permissions, permission) != circuit->permissions.end();
    };
    return declares("native") && declares("editor.ui") &&
           std::ranges::find(circuit->native_editor_targets, zuv_hook::this_computer_target()) !=
               circuit->native_editor_targets.end();
}

}  // namespace zuv_editor
