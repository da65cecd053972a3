#include "zuv_editor_app/dialog_requests.hpp"

#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_assets/preview.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_editor_ui/open_documents.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_export_security/writer/publisher_key.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;

namespace {

// Said for the requests whose targets this editor does not have yet.

// The one chosen path, none when the dialog was cancelled; a dialog that
// could not be shown is reported and counts as cancelled.
std::optional<fs::path> choose_one(EditorState& state, FileDialogs& dialogs,
                                   const FileDialog& dialog) {
    auto chosen = dialogs.show(dialog);
    if (!chosen) {
        state.report_error(std::move(chosen.error()).with_context("showing \"{}\"", dialog.title));
        return std::nullopt;
    }
    if (chosen->empty()) return std::nullopt;
    return std::move(chosen->front());
}

// What belongs to the project that was open, in the UI state: its names,
// the running asset preview, the Diagram toggle a preview saved, the
// interface draft; the main view goes back to the game.
void reset_for_project(EditorApp& app) {
    UiState& ui = app.ui;
    EditorState& state = app.state;
    ui.interface_editor.reset();
    ui.project_names.clear();
    drop_preview(ui, state);
    ui.preview_path.reset();
}

void import_publisher_key(EditorApp& app, FileDialogs& dialogs) {
    EditorState& state = app.state;
    const std::optional<fs::path> file = choose_one(
        state, dialogs,
        FileDialog{.kind = FileDialogKind::pick_file, .title = "Import a Zuv publisher key"});
    if (!file) return;
    auto fingerprint = install_publisher_key(*file, app.settings);
    if (fingerprint) {
        state.set_status(fmt::format("Imported publisher key {}", *fingerprint));
    } else {
        state.report_error(fingerprint.error());
    }
    // The wizard's key row shows the new key, or the new problem.
    if (app.export_panel) export_::refresh_key_status(*app.export_panel);
}

// A chosen cover replaces the form's; a screenshot joins its list.
void choose_store_image(EditorApp& app, FileDialogs& dialogs, bool screenshot) {
    if (!app.publish_form) return;
    const std::optional<fs::path> image = choose_one(app.state, dialogs, store_image_dialog());
    if (!image) return;
    if (screenshot) {
        app.publish_form->add_screenshot(*image);
    } else {
        app.publish_form->cover_art = image->string();
    }
}

// The chosen folder replaces the platform's default until the platform
// changes.
void choose_export_folder(EditorApp& app, FileDialogs& dialogs) {
    if (!app.export_panel) return;
    const std::optional<fs::path> folder = choose_one(
        app.state, dialogs,
        FileDialog{.kind = FileDialogKind::pick_folder,
                   .title = "Export the game into\u2026",
                   .start_folder = export_::output_folder(*app.export_panel, app.state)});
    if (folder) app.export_panel->chosen_folder = *folder;
}

// Only while the wizard is open: it may have closed since it asked.
void choose_project_parent(EditorApp& app, FileDialogs& dialogs) {
    if (!app.ui.new_project_wizard) return;
    const std::string_view entered = zuv_base::trim(app.ui.new_project_wizard->parent_folder);
    const std::optional<fs::path> folder =
        choose_one(app.state, dialogs,
                   FileDialog{.kind = FileDialogKind::pick_folder,
                              .title = "Choose a parent folder for the Zuv project",
                              .start_folder = entered.empty()
                                                  ? std::nullopt
                                                  : std::optional<fs::path>(std::string(entered))});
    if (folder && app.ui.new_project_wizard) app.ui.new_project_wizard->set_parent_folder(*folder);
}

// The wizard closes once the project is made and open; a failure stays in
// the wizard for the user to see and mend.
void create_from_wizard(EditorApp& app, const dialog_request::CreateProject& request) {
    auto created = create_and_open_project(app, request.folder, request.choices);
    if (!app.ui.new_project_wizard) {
        app.state.report_error(std::move(created));
    } else if (created) {
        app.ui.new_project_wizard.reset();
    } else {
        app.ui.new_project_wizard->error = created.error().text();
    }
}

// The files chosen in the import dialog, each imported as if dropped;
// a failure is reported and the next file still comes in.
void import_chosen_files(EditorApp& app, FileDialogs& dialogs) {
    EditorState& state = app.state;
    if (!state.project || !app.links.import_dropped_file) return;
    auto chosen = dialogs.show(import_files_dialog(state.project->resources.root()));
    if (!chosen) {
        state.report_error(std::move(chosen.error()).with_context("showing \"Import files\""));
        return;
    }
    for (const fs::path& file : *chosen) {
        if (auto imported = app.links.import_dropped_file(state, file); !imported)
            state.report_error(imported.error());
    }
}

void serve(EditorApp& app, FileDialogs& dialogs, DialogRequest& request) {
    EditorState& state = app.state;
    std::visit(
        [&](auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, dialog_request::ChooseProjectParent>) {
                choose_project_parent(app, dialogs);
            } else if constexpr (std::is_same_v<R, dialog_request::CreateProject>) {
                create_from_wizard(app, r);
            } else if constexpr (std::is_same_v<R, dialog_request::OpenProject>) {
                const std::optional<fs::path> folder =
                    choose_one(state, dialogs,
                               FileDialog{.kind = FileDialogKind::pick_folder,
                                          .title = "Open a Zuv project folder"});
                if (folder) switch_project(app, *folder);
            } else if constexpr (std::is_same_v<R, dialog_request::ImportFiles>) {
                import_chosen_files(app, dialogs);
            } else if constexpr (std::is_same_v<R, dialog_request::OpenProjectAt>) {
                switch_project(app, r.folder);
            } else if constexpr (std::is_same_v<R, dialog_request::ChooseExportFolder>) {
                choose_export_folder(app, dialogs);
            } else if constexpr (std::is_same_v<R, dialog_request::ImportPublisherKey>) {
                import_publisher_key(app, dialogs);
            } else if constexpr (std::is_same_v<R, dialog_request::SaveTheme>) {
                save_theme(app.settings, theme::is_light());
            } else {
                static_assert(std::is_same_v<R, dialog_request::ChooseStoreImage>);
                choose_store_image(app, dialogs, r.screenshot);
            }
        },
        request);
}

}  // namespace

zuv_base::Result<std::string> install_publisher_key(const fs::path& file,
                                                    const std::optional<fs::path>& settings) {
    auto bytes =
        zuv_resource::read_file(file, zuv_export_security::PublisherSigningKey::file_limit);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto key = zuv_export_security::PublisherSigningKey::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!key) return std::unexpected(std::move(key.error()));
    const std::optional<fs::path> destination = publisher_key_path(settings);
    if (!destination) return zuv_base::fail("no settings folder");
    // save() refuses too, but the user is told what to do about it.
    std::error_code code;
    if (fs::exists(*destination, code))
        return zuv_base::fail(
            "A publisher key already exists at {}. Move it away (keep a backup) to import "
            "another.",
            destination->string());
    if (auto saved = key->save(*destination); !saved)
        return std::unexpected(std::move(saved.error()));
    return zuv_export_security::key_fingerprint(*key);
}

void handle_dialogs(EditorApp& app, FileDialogs& dialogs) {
    std::vector<DialogRequest> requests = std::exchange(app.ui.pending_requests, {});
    for (DialogRequest& request : requests) serve(app, dialogs, request);
}

zuv_base::Result<void> save_open_work(EditorApp& app) {
    EditorState& state = app.state;
    // The scene written is the one from before Play, which Stop puts back.
    if (state.playing) state.stop_play();
    // No view saves a text older than the editor's own last write of its
    // file.
    follow_own_writes(app.ui, state);
    // A tab opened on the script the Preview edits holds its text now, so
    // the tab's save and the Preview's never write over each other.
    hand_preview_edit_to_tab(app.ui, state);
    std::vector<std::string> failures;
    const auto keep = [&](zuv_base::Result<void> saved) {
        if (!saved) failures.push_back(saved.error().text());
    };
    if (state.is_scene_dirty()) {
        const std::string scene = state.scene_display_name();
        auto saved = state.save_scene();
        if (!saved)
            saved =
                std::unexpected(std::move(saved.error()).with_context("Could not save {}", scene));
        keep(std::move(saved));
    }
    // A save never closes a tab, so the indices hold.
    for (std::size_t i = 0; i < state.script_tabs.size(); ++i) {
        const ScriptTab& tab = state.script_tabs[i];
        if (tab.text == tab.saved_text) continue;
        auto saved = state.save_script_tab(i);
        if (!saved)
            keep(std::unexpected(
                std::move(saved.error()).with_context("Could not save {}", tab.path)));
        else if (tab.text != tab.saved_text)
            keep(zuv_base::fail("Could not save {}", tab.path));
    }
    keep(save_preview_edit(app.ui, state));
    // The Diagram view writes each edit as it is made: only one whose
    // write failed holds work the file lacks.
    DiagramView& diagram = app.ui.diagram_view_state;
    if (diagram.failed_save && diagram.path) {
        diagram.save_diagram(state);
        if (diagram.failed_save)
            keep(std::unexpected(
                diagram.failed_save->with_context("Could not save {}", *diagram.path)));
    }
    diagram.save_kept(state);
    for (const KeptDiagram& left : diagram.kept)
        keep(std::unexpected(left.failed_save.with_context("Could not save {}", left.path)));
    if (failures.empty()) return {};
    return zuv_base::fail("{}", fmt::join(failures, "; "));
}

OpenWorkMark open_work_mark(const EditorApp& app) {
    const EditorState& state = app.state;
    OpenWorkMark mark;
    mark.scene_edits = state.baseline.revision();
    mark.scene_saves = state.saved.revision();
    mark.tabs = state.script_tabs;
    if (const std::optional<AssetPreview>& preview = app.ui.preview; preview && preview->editing)
        mark.preview =
            OpenWorkMark::Text{preview->path, preview->text, preview->saved_text.value_or("")};
    const DiagramView& diagram = app.ui.diagram_view_state;
    if (diagram.failed_save && diagram.path)
        mark.diagrams.push_back({*diagram.path, diagram.graph});
    for (const KeptDiagram& left : diagram.kept) mark.diagrams.push_back({left.path, left.graph});
    return mark;
}

bool switch_project(EditorApp& app, const fs::path& folder) {
    if (app.ui.interface_editor && app.ui.interface_editor->unsaved()) {
        app.state.set_status(kInterfaceDirtySwitching);
        return false;
    }
    if (auto saved = save_open_work(app); !saved) {
        app.state.report_error(saved.error());
        return false;
    }
    auto opened = app.state.open_project(folder);
    if (!opened) {
        app.state.report_error(opened.error());
        return false;
    }
    reset_for_project(app);
    remember_recent(app.ui.recent_projects, folder, app.settings);
    app.poll_tool_processes();
    return true;
}

zuv_base::Result<void> create_and_open_project(EditorApp& app, const fs::path& folder,
                                               const NewProjectChoices& choices) {
    EditorState& state = app.state;
    if (app.ui.interface_editor && app.ui.interface_editor->unsaved())
        return zuv_base::fail("{}", kInterfaceDirtySwitching);
    if (auto saved = save_open_work(app); !saved) return saved;
    if (auto created = state.create_project(folder, choices); !created) return created;
    reset_for_project(app);
    remember_recent(app.ui.recent_projects, folder, app.settings);
    app.poll_tool_processes();
    return {};
}

}  // namespace zuv_editor
