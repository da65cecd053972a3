#pragma once
// The Hook host's entries in the table of links between areas: the Hook
// jobs panel the export window draws, and the save of its settings.

#include <memory>
#include <optional>

#include "zuv_circuit/hook_install.hpp"
#include "zuv_editor_hooks/hook_jobs_panel.hpp"
#include "zuv_editor_ui/area_links.hpp"

namespace zuv_editor {

// The panel's state for the editor's run and the Hook it shows.
struct HookArea {
    HookJobsPanel panel;
    // The Hook the export window shows; none: the first installed Hook
    // with an exporter.
    std::optional<zuv_circuit::HookExporter> hook;
};

// Fills draw_hook_panel and save_hook_settings. The games a job builds
// come from `links.hook_builds` (the export pipeline's), asked when a job
// is prepared; while it is empty nothing is buildable. `links` outlives
// the panel.
void fill_hook_links(AreaLinks& links, std::shared_ptr<HookArea> area);

}  // namespace zuv_editor
