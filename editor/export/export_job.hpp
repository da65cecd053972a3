#pragma once
// The editor's one export at a time: checked and started on the main
// thread, run on the thread "zuv-export" over a copy of everything it
// needs, its one result collected by the frame each frame.

#include <filesystem>
#include <optional>
#include <string>

#include "zuv_base/channel.hpp"
#include "zuv_base/error.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_export/hook_registry.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_export_security/protection.hpp"

namespace zuv_editor::export_ {

// How the last export ended.
struct ExportOutcome {
    std::string platform;                       // the platform's name
    std::optional<std::filesystem::path> done;  // the finished folder
    std::string failure;                        // when not done
};

// The running export's slot and the last outcome: the export window's.
struct ExportSlot {
    using Channel = zuv_base::Channel<zuv_base::Result<std::filesystem::path>>;
    struct Running {
        Channel::Receiver result;
        std::string platform;
    };
    std::optional<Running> running;
    std::optional<ExportOutcome> outcome;
};

// Refuses a second export and a protection the platform can't have, checks
// that a protected export has its key, saves a changed scene (not while
// playing), then starts the export's thread. The platform's status is
// worked out for the editor in `editor` (this one unless given).
zuv_base::Result<void> start_export(EditorState& state, ExportSlot& slot, const HookEntry& platform,
                                    const std::filesystem::path& output,
                                    zuv_export_security::Protection protection,
                                    const std::filesystem::path& editor = editor_folder());

// Collects a finished export into the outcome, the status line and (a
// failure) the Console; true while it runs.
bool poll_export(EditorState& state, ExportSlot& slot);

// The games a Hook job may have built for the open project by the editor
// in `editor_folder`: the desktop words ("windows", "linux", "mac") whose
// platform is ready there, each with its job prepared now; the build runs
// a copy of that job into the folder it is given, on any thread. A Hook's
// builds are the editor's own games, never another Hook's export.
HookBuilds hook_builds(const EditorState& state, const std::filesystem::path& editor_folder);

}  // namespace zuv_editor::export_

namespace zuv_editor {

// Fills `hook_builds` (export_::hook_builds for this editor).
void fill_export_links(AreaLinks& links);

}  // namespace zuv_editor
