#pragma once
// Serving the requests panels queue during the UI pass (UiState's
// pending_requests): after the frame has been presented the whole list is
// taken and each request is served in order, showing the native dialog it
// needs (which blocks the main thread until the user answers) and applying
// the answer. A cancelled dialog changes nothing. Failures go to
// EditorState::report_error; none ends the editor.
//
// The export folder chosen goes to the export window's state, and a key
// import refreshes that window's key row. Files chosen for import go
// through AreaLinks::import_dropped_file, one by one.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_editor_app/frame.hpp"
#include "zuv_editor_core/templates.hpp"
#include "zuv_editor_export/export.hpp"
#include "zuv_editor_platform/file_dialogs.hpp"

namespace zuv_editor {

// The editor's publisher key is the export's.
using export_::publisher_key_path;

// Installs the publisher key file `file` as the editor's key and returns
// its fingerprint. An existing key is never replaced.
zuv_base::Result<std::string> install_publisher_key(
    const std::filesystem::path& file, const std::optional<std::filesystem::path>& settings);

// Serves and empties app.ui.pending_requests; requests added meanwhile wait
// for the next frame.
void handle_dialogs(EditorApp& app, FileDialogs& dialogs);

// Writes the work that leaving the project would drop: the scene when it
// has unsaved edits (a running game is stopped first, so the scene written
// is the one from before Play, its edits kept), each script tab with
// unsaved changes, the Preview's edited script, and each Diagram whose last
// write failed (the open one and those the Diagram view kept). Each is
// tried; the error names every file that could not be written, "Could not
// save <file>: <cause>" joined by "; ".
zuv_base::Result<void> save_open_work(EditorApp& app);

// What save_open_work would write, as it stands: equal marks taken at two
// moments say that nothing was edited or saved in between (the scene's
// documents count their changes; the texts and the graph are compared).
struct OpenWorkMark {
    struct Text {
        std::string path;
        std::string text;
        std::string saved_text;
        bool operator==(const Text&) const = default;
    };
    struct Diagram {
        std::string path;
        zuv_diagram::Graph graph;
        bool operator==(const Diagram&) const = default;
    };
    std::uint64_t scene_edits = 0;
    std::uint64_t scene_saves = 0;
    std::vector<ScriptTab> tabs;
    std::optional<Text> preview;    // while the Preview edits
    std::vector<Diagram> diagrams;  // the open one while its last write failed, the kept
    bool operator==(const OpenWorkMark&) const = default;
};
OpenWorkMark open_work_mark(const EditorApp& app);

// Saves the open work (save_open_work), then opens the project in
// `folder` in place of the open one, resets the per-project UI state and
// puts the folder at the front of the recent list. A failure, the save's
// included, is reported and leaves the old project open; false then.
bool switch_project(EditorApp& app, const std::filesystem::path& folder);

// Saves the open work as switch_project does, then creates the project
// from its template and opens it as switch_project does. A failure stops
// it, leaving the old project open; its error is returned, not reported.
zuv_base::Result<void> create_and_open_project(EditorApp& app, const std::filesystem::path& folder,
                                               const NewProjectChoices& choices);

}  // namespace zuv_editor
