#include "zuv_editor_ui/open_documents.hpp"

#include <algorithm>
#include <map>
#include <utility>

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

void follow_write(UiState& ui_state, EditorState& state, std::string_view path,
                  const std::string& text) {
    for (ScriptTab& tab : state.script_tabs) {
        if (tab.path != path || tab.cut || tab.saved_text == text) continue;
        if (tab.text == tab.saved_text) take_written_text(tab, text);
    }

    // The world is the scene's view: a scene without unsaved changes is
    // read again; while the game plays the world is the game's.
    if (state.scene_path == path && state.scene_text != text && !state.playing &&
        !state.is_scene_dirty())
        state.report_error(state.open_scene(path));

    if (ui_state.preview && ui_state.preview->path == path &&
        ui_state.preview->state == AssetPreview::State::text) {
        AssetPreview& preview = *ui_state.preview;
        // The text is the whole file the editor wrote, not a cut start.
        if (!preview.editing) {
            preview.text = text;
            preview.truncated = false;
        } else if (preview.text == preview.saved_text && preview.saved_text != text) {
            preview.text = text;
            preview.saved_text = text;
            preview.refused.reset();
        }
    }

    if (std::optional<InterfaceEditor>& open = ui_state.interface_editor;
        open && open->path == path && !open->unsaved() && open->saved_source != text)
        open->take_written_text(text);

    DiagramView& view = ui_state.diagram_view_state;
    if (view.path == path && !view.failed_save) {
        if (view.disk_text != text) {
            view.take_written_text(state, text);
        } else {
            view.know_own_write(state);
        }
    }
}

void follow_own_writes(UiState& ui_state, EditorState& state) {
    const std::map<std::string, std::string, std::less<>> writes =
        std::exchange(state.own_writes, {});
    for (const auto& [path, text] : writes) follow_write(ui_state, state, path, text);
}

void follow_rename(UiState& ui_state, EditorState& state, std::string_view old_path,
                   std::string_view new_path, std::span<const FileRewrite> rewritten) {
    // A write noted under the old name went with the file.
    if (auto moved = state.own_writes.find(old_path); moved != state.own_writes.end()) {
        std::string text = std::move(moved->second);
        state.own_writes.erase(moved);
        state.note_own_write(new_path, text);
    }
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
    // The files the rename rewrote, under the names they have now.
    follow_own_writes(ui_state, state);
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
    if (auto written = state.own_writes.find(path); written != state.own_writes.end())
        state.own_writes.erase(written);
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
