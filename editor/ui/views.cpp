/*
 * Opens and closes the editor's views by changing flags that are split between UiState and
 * EditorState, and moves the main view between the scene, an asset preview and an interface
 * document. The toggles depend on view_is_open, whose count decides whether a view may close. The
 * ways out of a preview save first and drop second, so that a failed save leaves the preview
 * standing. Replacing an interface document follows the same pattern: what can fail runs before
 * the present document is touched.
 */
#include "zuv_editor_ui/views.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor {
namespace {

// Called at the end of open_view whichever view was toggled, so a main view that was already
// closed is reset again as well.
void reset_main_view_if_closed(UiState& ui_state) {
    if (!ui_state.main_view_open) ui_state.reset_main_view();
}

// The document's element list and its "+ Panel…" buttons stand in the
// left panel's Objects tab.
void show_element_list(UiState& ui_state) {
    ui_state.objects_open = true;
    ui_state.left_dock_tab = 0;
}

}  // namespace

bool assistant_available(const EditorState& state) {
    // The project test comes first because the config can only be read through an existing
    // project.
    return !state.project || state.project->config.mabo.enabled;
}

std::string_view view_label(const EditorState& state, ViewKind kind) {
    switch (kind) {
        case ViewKind::objects:
            return "Objects";
        case ViewKind::assets:
            return "Assets";
        case ViewKind::inspector:
            return "Inspector";
        case ViewKind::diagram:
            return "Diagram";
        case ViewKind::game_view:
            return "Game View";
        case ViewKind::console:
            return "Console";
        case ViewKind::assistant:
            return !state.project || state.project->config.mabo.friendly ? "Mabo"
                                                                         : "Editor Assistant";
    }
    // Reached only by a value outside the enumerators, which gets an empty label.
    return {};
}

bool view_is_open(const UiState& ui_state, const EditorState& state, ViewKind kind) {
    switch (kind) {
        case ViewKind::objects:
            // Both flags survive the closing of the dock: with the dock closed and both set,
            // Objects and Assets still count as 0 open views.
            return ui_state.left_dock_open && ui_state.objects_open;
        case ViewKind::assets:
            return ui_state.left_dock_open && ui_state.assets_open;
        case ViewKind::inspector:
            return ui_state.inspector_open;
        case ViewKind::diagram:
            return state.diagram_view;
        case ViewKind::game_view:
            return ui_state.main_view_open;
        case ViewKind::console:
            return state.console_view;
        case ViewKind::assistant:
            // mabo_panel can stay set while the project disables the assistant. It then does not
            // count, so a hidden panel cannot pass for the last open view.
            return assistant_available(state) && state.mabo_panel;
    }
    return false;
}

int open_view_count(const UiState& ui_state, const EditorState& state) {
    // Counts over kViewKinds, so a new ViewKind has to be added to that array too, or the rule of
    // the last view overlooks it.
    return static_cast<int>(std::ranges::count_if(
        kViewKinds, [&](ViewKind kind) { return view_is_open(ui_state, state, kind); }));
}

void open_view(UiState& ui_state, EditorState& state, ViewKind kind) {
    // An unavailable assistant reads as closed, so without this return the toggle would take the
    // opening branch and set mabo_panel.
    if (kind == ViewKind::assistant && !assistant_available(state)) return;
    if (!view_is_open(ui_state, state, kind)) {
        switch (kind) {
            case ViewKind::objects:
            case ViewKind::assets:
                (kind == ViewKind::objects ? ui_state.objects_open : ui_state.assets_open) = true;
                // The dock may have been closed with its flags still set. Opening Objects while
                // assets_open is true then brings both back, and the open count goes from 0 to 2.
                ui_state.left_dock_open = true;
                ui_state.left_dock_tab = kind == ViewKind::objects ? 0 : 1;
                break;
            case ViewKind::inspector:
                ui_state.inspector_open = true;
                break;
            case ViewKind::diagram:
                state.diagram_view = true;
                break;
            case ViewKind::game_view:
                ui_state.main_view_open = true;
                break;
            case ViewKind::console:
                state.console_view = true;
                break;
            case ViewKind::assistant:
                state.mabo_panel = true;
                ui_state.mabo_opened = true;
                break;
        }
    } else {
        // The view to be closed is still in the count, so 1 means that it is the last one.
        if (open_view_count(ui_state, state) <= 1) {
            state.set_status(kKeepOneView);
            return;
        }
        // Clears the view's own flag and nothing else: closing Objects leaves Assets, the dock and
        // its chosen tab as they were.
        switch (kind) {
            case ViewKind::objects:
                ui_state.objects_open = false;
                break;
            case ViewKind::assets:
                ui_state.assets_open = false;
                break;
            case ViewKind::inspector:
                ui_state.inspector_open = false;
                break;
            case ViewKind::diagram:
                state.diagram_view = false;
                break;
            case ViewKind::game_view:
                ui_state.main_view_open = false;
                break;
            case ViewKind::console:
                state.console_view = false;
                break;
            case ViewKind::assistant:
                state.mabo_panel = false;
                break;
        }
    }
    reset_main_view_if_closed(ui_state);
}

// Sets the flags outright instead of toggling, so a repeated call changes nothing. Unlike
// show_element_list it also opens the dock.
void bring_objects_to_front(UiState& ui_state) {
    ui_state.left_dock_open = true;
    ui_state.objects_open = true;
    ui_state.left_dock_tab = 0;
}

void keep_last_view(bool& flag, bool was_open, const UiState& ui_state, EditorState& state) {
    // `flag` has to be the very field that view_is_open reads, already cleared by the caller. If
    // it was the only open view the count is now 0, and the write through the reference reopens
    // it.
    if (!was_open || flag || open_view_count(ui_state, state) > 0) return;
    flag = true;
    state.set_status(kKeepOneView);
}

namespace {

// The one write of a previewed script: its text over the file, then the
// saved copy and the status line follow.
zuv_base::Result<void> write_previewed_script(AssetPreview& preview, EditorState& state) {
    // save_script has ruled this out before it calls, but save_preview_edit has not and passes
    // this error on.
    if (!state.project)
        return zuv_base::fail("Could not save {}: no project is open", preview.path);
    // The text editing began with is the file as the preview read it, or
    // as its last save wrote it.
    const std::optional<std::string_view> known =
        preview.saved_text ? std::optional<std::string_view>(*preview.saved_text) : std::nullopt;
    // An error here ends the save before write_file is reached. Without a saved text, `known` is
    // empty instead of an empty string.
    if (auto unchanged = check_before_save(state.project->resources, preview.path, known,
                                           preview.text, preview.refused);
        !unchanged)
        return std::unexpected(
            std::move(unchanged.error()).with_context("Could not save {}", preview.path));
    auto written = state.write_file(preview.path, preview.text);
    if (!written)
        return std::unexpected(
            std::move(written.error()).with_context("Could not save {}", preview.path));
    // Updated only after a successful write. After a failure the text still differs from
    // saved_text, so the next way out of the preview tries again.
    preview.saved_text = preview.text;
    state.set_status(fmt::format("Saved {}", preview.path));
    return {};
}

}  // namespace

bool save_script(AssetPreview& preview, EditorState& state) {
    if (preview.state != AssetPreview::State::text || !state.project) return false;
    // A cut text would write its first 256 KiB over the whole file.
    if (preview.truncated) return false;
    auto written = write_previewed_script(preview, state);
    state.report_error(written);
    return written.has_value();
}

zuv_base::Result<void> save_preview_edit(UiState& ui_state, EditorState& state) {
    if (!ui_state.preview || !ui_state.preview->editing) return {};
    AssetPreview& preview = *ui_state.preview;
    // An empty optional equals no string, so a preview without a saved text counts as changed even
    // when its text is empty.
    if (preview.saved_text == preview.text) return {};
    // Checked after the comparison, so a cut text that nobody changed leaves without trouble, and
    // only a changed one stops the program.
    if (preview.state != AssetPreview::State::text || preview.truncated)
        zuv_base::fatal("the preview of {} is editing a text it cannot write", preview.path);
    return write_previewed_script(preview, state);
}

bool close_preview(UiState& ui_state, EditorState& state) {
    if (auto saved = save_preview_edit(ui_state, state); !saved) {
        state.report_error(saved.error());
        return false;
    }
    drop_preview(ui_state, state);
    return true;
}

void drop_preview(UiState& ui_state, EditorState& state) {
    ui_state.show_preview = false;
    // The exchange empties the preview and tells whether there was one, so the sound is stopped
    // only when a preview really closes.
    if (std::exchange(ui_state.preview, std::nullopt)) state.stop_audio_preview();
    // The remembered value 2 stands for nothing to restore, 1 for an open Diagram, and other
    // values for a closed one. Setting it back to 2 below keeps a second call from moving the
    // Diagram again.
    if (ui_state.diagram_open_before_preview != 2)
        state.diagram_view = ui_state.diagram_open_before_preview == 1;
    ui_state.diagram_open_before_preview = 2;
    ui_state.main_view_open = true;
}

void return_to_scene(UiState& ui_state, EditorState& state, bool game_camera) {
    // The tab is left before the checks, so it is no longer shown even when one of them refuses
    // the return.
    state.active_tab.reset();
    if (ui_state.interface_editor && ui_state.interface_editor->unsaved()) {
        state.set_status(kInterfaceDirtyReturning);
        return;
    }
    // Comes before the interface editor is reset, so a failed script save keeps the document open
    // too.
    if (!close_preview(ui_state, state)) return;
    ui_state.interface_editor.reset();
    ui_state.interface_collapsed.clear();
    ui_state.main_view_open = true;
    state.game_view_active = game_camera;
}

void open_interface_document(EditorState& state, UiState& ui_state, std::string_view path) {
    std::optional<InterfaceEditor>& open = ui_state.interface_editor;
    // Compared in normal form, so another spelling of the open document's path still finds it. A
    // path without a normal form matches nothing and goes on to InterfaceEditor::open.
    const auto name = zuv_resource::normal_path(path);
    if (open && name && open->path == *name) {
        // Shown again as it is: nothing is reloaded, no edit is lost.
        if (!close_preview(ui_state, state)) return;
        show_element_list(ui_state);
        state.active_tab.reset();
        return;
    }
    if (open && open->unsaved()) {
        state.set_status(kInterfaceDirtyOpening);
        return;
    }
    // The Preview's edit is saved before anything is read, so a failure
    // changes nothing.
    if (auto saved = save_preview_edit(ui_state, state); !saved) {
        state.report_error(saved.error());
        return;
    }
    // Opened into a local first: if this fails, the present document and the preview are both
    // still in place.
    auto opened = InterfaceEditor::open(state, path);
    if (!opened) {
        state.report_error(opened.error());
        return;
    }
    // The edit was saved above, so the preview is dropped here without a second save.
    drop_preview(ui_state, state);
    state.active_tab.reset();
    open = std::move(*opened);
    ui_state.interface_collapsed.clear();
    show_element_list(ui_state);
}

}  // namespace zuv_editor
