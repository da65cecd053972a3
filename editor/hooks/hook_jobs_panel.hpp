#pragma once
// The Hook jobs panel of the export window: one installed Hook for the
// open project, with its settings form, readiness checks and job history,
// the stage buttons that start jobs, the running job's progress, log and
// Cancel, the newest job's result and the upload consent.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zuv_circuit/hook_install.hpp"
#include "zuv_editor_hooks/hook_host.hpp"
#include "zuv_editor_hooks/hook_jobs.hpp"
#include "zuv_hook/config.hpp"
#include "zuv_toml/value.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

class EditorState;

enum class HookJobsTab : std::uint8_t { Settings, Readiness, History };

// How long an edit rests before the settings are written.
inline constexpr auto settings_save_delay = std::chrono::milliseconds(600);

struct HookJobsPanel {
    HookJobsTab tab = HookJobsTab::Settings;
    std::optional<std::string> focused_setting;
    bool upload_consent = false;
    bool details_open = false;
    std::optional<std::chrono::steady_clock::time_point> pending_edit;
    zuv_toml::Table settings;        // the working values
    zuv_toml::Table saved_settings;  // as last read or written
    std::optional<std::string> error;
    std::optional<RunningHookJob> running;
    std::vector<JobRecord> jobs;  // newest first

    // Which Hook and project the state belongs to.
    std::string hook_id;
    std::optional<std::filesystem::path> project_folder;
    std::optional<zuv_hook::ConfigSchema> schema;
    bool shown = false;  // drawn at least once for hook_id and project_folder

    // The settings the job thread reads its per-user folders from; the
    // editor's own unless a test names another.
    std::optional<std::filesystem::path> settings_folder;

    // Writes the working settings into "hooks.settings.toml" when an edit
    // is pending; a failure becomes the error text.
    void save_settings();

    // Takes the running job's messages; a finished job empties the slot
    // and reloads the job list. The status text of a finished upload, if any.
    std::optional<std::string> poll_job();

    // Starts showing `hook` for the project: pending settings written,
    // schema and saved settings read with defaults filled, jobs loaded.
    void show(const zuv_circuit::HookExporter& hook,
              const std::optional<std::filesystem::path>& project, const std::string& title,
              const std::string& version);
};

// Draws the panel for one frame (applying job messages and a change of
// Hook or project first).
void draw_hook_panel(zuv_ui::Ui& ui, HookJobsPanel& panel, const zuv_circuit::HookExporter& hook,
                     EditorState& state, const HookBuildsSource& builds);

}  // namespace zuv_editor
