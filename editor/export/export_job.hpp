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
// playing), then starts the export's thread.
zuv_base::Result<void> start_export(EditorState& state, ExportSlot& slot, const HookEntry& platform,
                                    const std::filesystem::path& output,
                                    zuv_export_security::Protection protection);

// Collects a finished export into the outcome, the status line and (a
// failure) the Console; true while it runs.
bool poll_export(EditorState& state, ExportSlot& slot);

}  // namespace zuv_editor::export_

namespace zuv_editor {

// Fills `hook_builds`: the build of one platform word into a folder, on
// the calling thread, for the open project as it is on disk.
void fill_export_links(AreaLinks& links);

}  // namespace zuv_editor
