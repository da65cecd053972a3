#include "zuv_editor_circuits/circuit_manager.hpp"

#include <fmt/format.h>

namespace zuv_editor {

bool CircuitManager::installed_note(zuv_ui::Ui& ui, const zuv_circuit::Circuit& entry,
                                    const std::vector<zuv_circuit::InstalledCircuit>& installed,
                                    const std::optional<zuv_circuit::ReleaseManifest>& release,
                                    const std::function<void(zuv_ui::Ui&)>& actions) {
    const zuv_circuit::InstalledCircuit* found = nullptr;
    for (const auto& item : installed) {
        if (item.entry.id == entry.id) {
            found = &item;
            break;
        }
    }
    if (!found) return false;
    ui.label(fmt::format("Installed {} in this project", found->entry.version),
             {.color = installed_colour});
    if (release && release->notes) ui.label(*release->notes, {.color = note_colour});
    ui.horizontal(actions);
    return true;
}

}  // namespace zuv_editor
