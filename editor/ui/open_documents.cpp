#include "zuv_editor_ui/open_documents.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_ui/views.hpp"

namespace zuv_editor {
namespace {

void rename_text(std::optional<std::string>& text, std::string_view from, std::string_view to) {
    if (text && *text == from) *text = std::string(to);
}

// What a Diagram knew its file held follows the editor's own rewrite of
// it; a file another program changed before stays told as changed.
void take_rewrite(zuv_diagram::Graph& graph, std::optional<std::string>& disk_text,
                  const FileRewrite& file, std::string_view from, std::string_view to) {
    rename_in_graph(graph, from, to);
    if (disk_text == file.before) disk_text = file.after;
}

}  // namespace

void follow_rename(UiState& ui_state, std::string_view old_path, std::string_view new_path,
                   std::span<const FileRewrite> rewritten) {
    if (ui_state.interface_editor && ui_state.interface_editor->path == old_path)
        ui_state.interface_editor->path = std::string(new_path);

    rename_text(ui_state.preview_path, old_path, new_path);
    rename_text(ui_state.diagram_preview_path, old_path, new_path);
    if (std::optional<AssetPreview>& preview = ui_state.preview) {
        if (preview->path == old_path) preview->path = std::string(new_path);
        const bool rewrote = std::ranges::any_of(
            rewritten, [&](const FileRewrite& file) { return file.name == preview->path; });
        // A script's text as a tab takes it: the quoted old path replaced.
        if (rewrote && preview->state == AssetPreview::State::text) {
            replace_quoted_path(preview->text, old_path, new_path);
            if (preview->saved_text) replace_quoted_path(*preview->saved_text, old_path, new_path);
        }
    }

    DiagramView& view = ui_state.diagram_view_state;
    rename_text(view.path, old_path, new_path);
    if (view.open_request && view.open_request->path == old_path)
        view.open_request->path = std::string(new_path);
    for (KeptDiagram& left : view.kept) {
        if (left.path == old_path) left.path = std::string(new_path);
    }
    for (const FileRewrite& file : rewritten) {
        if (view.path == file.name) {
            take_rewrite(view.graph, view.disk_text, file, old_path, new_path);
            // An undo must not bring the old path back.
            for (zuv_diagram::Graph& step : view.undo) rename_in_graph(step, old_path, new_path);
            for (zuv_diagram::Graph& step : view.redo) rename_in_graph(step, old_path, new_path);
        }
        for (KeptDiagram& left : view.kept) {
            if (left.path == file.name)
                take_rewrite(left.graph, left.disk_text, file, old_path, new_path);
        }
    }
}

zuv_base::Result<void> may_delete(const UiState& ui_state, std::string_view path) {
    const DiagramView& view = ui_state.diagram_view_state;
    const bool unwritten =
        (view.failed_save && view.path == path) ||
        std::ranges::any_of(view.kept, [&](const KeptDiagram& k) { return k.path == path; });
    if (unwritten)
        return zuv_base::fail(
            "{} has Diagram edits that are not saved yet. Delete it once they are.", path);
    return {};
}

void follow_delete(UiState& ui_state, EditorState& state, std::string_view path) {
    // The user chose to delete the file, whatever its preview was editing.
    if (ui_state.preview_path == path || ui_state.diagram_preview_path == path) {
        drop_preview(ui_state, state);
        ui_state.preview_path.reset();
    }
    if (ui_state.diagram_preview_path == path) ui_state.diagram_preview_path.reset();
    if (ui_state.interface_editor && ui_state.interface_editor->path == path)
        ui_state.interface_editor.reset();

    DiagramView& view = ui_state.diagram_view_state;
    if (view.open_request && view.open_request->path == path) view.open_request.reset();
    if (view.path == path) {
        // Nothing of it is left to write: a later load reads whatever the
        // view is asked for afresh.
        DiagramView closed;
        closed.kept = std::move(view.kept);
        closed.hovered = view.hovered;
        closed.open_request = std::move(view.open_request);
        view = std::move(closed);
    }
}

}  // namespace zuv_editor
