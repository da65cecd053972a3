#pragma once
// The Circuit Manager's pieces that the package manager supplies: the
// installed-version note under a registry entry.

#include <functional>
#include <optional>
#include <vector>

#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/registry_records.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

class CircuitManager {
  public:
    inline static constexpr zuv_ui::Color32 installed_colour = zuv_ui::rgb(98, 214, 160);
    inline static constexpr zuv_ui::Color32 note_colour = zuv_ui::rgb(255, 207, 102);

    // For a Circuit installed in the project: "Installed {} in this
    // project" (the lock's version), the release's note below it when it
    // has one, then a row holding what `actions` draws (the entry's
    // buttons). A Circuit that is not installed draws nothing; the result
    // says whether it is installed.
    static bool installed_note(zuv_ui::Ui& ui, const zuv_circuit::Circuit& entry,
                               const std::vector<zuv_circuit::InstalledCircuit>& installed,
                               const std::optional<zuv_circuit::ReleaseManifest>& release,
                               const std::function<void(zuv_ui::Ui&)>& actions);
};

}  // namespace zuv_editor
