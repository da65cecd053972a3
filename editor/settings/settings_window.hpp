#pragma once
// The Project Settings window's content: the "Project" and "Editor
// Controls" pages over the window's working copies, the Save and Cancel
// row, and the save that writes what changed and hands it to the running
// editor. The window's frame, title and close button are its dialog
// window's.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::settings_window {

// Whether the project has the MCP Circuit installed, enabled or not. The
// project's Circuit list is read again only when its lock file's
// modification time (or its absence) changes, or another folder is asked.
class McpCircuitCache {
  public:
    bool installed(const std::filesystem::path& project_folder);

  private:
    std::optional<std::filesystem::path> folder_;
    std::optional<std::filesystem::file_time_type> lock_time_;
    bool installed_ = false;
};

// The asset paths whose lower-cased text ends in ".zscene", in the asset
// list's order.
std::vector<std::string> scene_list(const EditorState& state);

// The pages' switches this frame: Save and Cancel raise them.
struct Requests {
    bool save = false;
    bool close = false;
};

// The tab bar, the current page and the button row, editing the window's
// copies in place; the Editor Controls page's list fills the room down to
// the button row. `show_mcp`: the project has the MCP Circuit.
void draw_pages(zuv_ui::Ui& ui, SettingsWindow& window, const std::vector<std::string>& scenes,
                bool show_mcp, Requests& requests);

// Writes what differs from the live controls and project: "controls.toml"
// first, then "zuv.project", each handed to the editor once written, with
// the status "Editor controls saved" or "Project settings saved". Nothing
// changed writes nothing and shows nothing.
zuv_base::Result<void> save(EditorState& state, const SettingsWindow& window,
                            const std::optional<std::filesystem::path>& settings_folder);

// One frame of the window while it is open: the pages, then the save
// (a failure reported, the window left open) and the close.
void show(zuv_ui::Ui& ui, EditorState& state, SettingsWindow& window,
          const std::optional<std::filesystem::path>& settings_folder, McpCircuitCache& mcp);

// The content of the "Project Settings" dialog window.
class SettingsPanel final : public Panel {
  public:
    explicit SettingsPanel(std::optional<std::filesystem::path> settings_folder)
        : settings_folder_(std::move(settings_folder)) {}
    std::string_view title() const override { return "Project Settings"; }
    std::string_view id() const override { return "project_settings"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;

  private:
    std::optional<std::filesystem::path> settings_folder_;
    McpCircuitCache mcp_;
};

}  // namespace zuv_editor::settings_window
