#pragma once
// The Circuit settings panel: the Project menu's entry per Circuit that has
// something to set, and the dialog in which the user edits one Circuit's
// settings and saves them into circuits.settings.toml and, for secret
// fields, the protected per-machine secrets file. Only one panel exists at
// a time; its edits live here until they are saved.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zuv_circuit/manifest.hpp"
#include "zuv_circuit/settings.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// Keeps the Circuits that have settings fields or a hosted service, in
// their order, never "zuv.publish" (it has a window of its own).
void circuits_with_settings(std::vector<zuv_circuit::Manifest>& circuits);

class CircuitSettingsPanel {
  public:
    struct Open {
        zuv_circuit::Manifest manifest;
        zuv_circuit::SettingValues values;
        std::optional<std::string> error;
    };
    std::optional<Open> open;

    // The open project's secrets file; none without a project or a
    // settings folder.
    static std::optional<std::filesystem::path> secrets_file(const EditorState& state);

    // The Project menu's entries, one per Circuit with settings. Choosing
    // one reads its values and opens the panel on them; a read error goes
    // to the status line.
    void menu_entries(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);
    // Reads the Circuit's values and opens the panel on them (replacing any
    // other); false with the error on the status line.
    bool open_for(EditorState& state, UiState& ui_state, const zuv_circuit::Manifest& manifest);

    // The dialog's content. A panel whose dialog was closed drops its
    // edits.
    void show(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

  private:
    void save(EditorState& state, UiState& ui_state);
};

}  // namespace zuv_editor
