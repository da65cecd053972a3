/*
 * Builds and draws two menus, the project menu and the list of views nested inside it. Each works
 * in two steps: one function only reads the state and returns plain rows with their enabled flags,
 * then a drawing function walks those rows and acts on a click. Project commands leave through the
 * window's links or as requests queued in the UI state. View changes act on the editor and UI
 * state, and the default layout also drops the panel sizes reached through the UI context.
 */
#include "zuv_editor_shell/project_menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_shell/docked_views.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

// Rows come back in display order. A command whose link is empty is still listed but disabled, and
// most also need an open project: with a settings link but no project, `false && true` leaves
// "Project settings…" greyed.
std::vector<ProjectMenuRow> project_menu_rows(const EditorState& state, const UiState& ui_state,
                                              const MainWindow& window) {
    const bool project = state.project.has_value();
    const AreaLinks& e = window.links;
    std::vector<ProjectMenuRow> rows;
    rows.push_back({ProjectMenuItem::new_project,
                    "New project\u2026",
                    bool(e.new_project),
                    {},
                    "new_project_menu"});
    rows.push_back({ProjectMenuItem::open_project, "Open project\u2026", true, {}, {}});
    rows.push_back({ProjectMenuItem::separator, {}, true, {}, {}});
    rows.push_back({ProjectMenuItem::view, "View", true, {}, {}});
    rows.push_back({ProjectMenuItem::project_settings,
                    "Project settings\u2026",
                    project && e.project_settings,
                    {},
                    {}});
    rows.push_back({ProjectMenuItem::circuit_manager,
                    "Circuit Manager\u2026",
                    project && e.circuit_manager,
                    "Install and update Circuits (extensions) for this project",
                    {}});
    // Without its Circuit this row is left out altogether, not greyed. With it, the row still
    // needs a project and a link to be enabled.
    if (state.circuits.has("zuv.hook-manager")) {
        rows.push_back({ProjectMenuItem::hook_manager, "Hook Manager\u2026",
                        project && e.hook_manager,
                        "Install and update platform Hooks such as Steam", "project_hook_manager"});
    }
    if (state.circuits.has("zuv.publish")) {
        rows.push_back({ProjectMenuItem::publish, "Publish\u2026", project && e.publish, {}, {}});
    }
    // This row has no label because the link draws the entries itself. It is added only when the
    // link is set, as project_menu calls it without a test.
    if (e.circuit_settings_entries)
        rows.push_back({ProjectMenuItem::circuit_settings, {}, true, {}, {}});
    if (!ui_state.recent_projects.empty()) {
        rows.push_back({ProjectMenuItem::separator, {}, true, {}, {}});
        const std::size_t n = std::min(kRecentProjectRows, ui_state.recent_projects.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::filesystem::path& folder = ui_state.recent_projects[i];
            // The label is just the folder's name, so the full path in the hover text tells apart
            // two projects of the same name.
            rows.push_back({ProjectMenuItem::recent_project,
                            file_name_text(folder),
                            true,
                            folder.string(),
                            {},
                            folder});
        }
    }
    return rows;
}

void project_menu(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window) {
    // The rows are a copy: an action cannot disturb the loop.
    const std::vector<ProjectMenuRow> rows = project_menu_rows(state, ui_state, window);
    std::size_t recent_index = 0;
    for (const ProjectMenuRow& row : rows) {
        switch (row.item) {
            case ProjectMenuItem::separator:
                ui.separator();
                // Goes on to the next row; a `break` here would leave only the switch and draw a
                // button for the separator.
                continue;
            case ProjectMenuItem::view:
                ui.menu(row.label, [&](zuv_ui::Ui& ui) { view_menu(ui, state, ui_state); });
                widgets::mark(ui, "project_menu_view");
                continue;
            case ProjectMenuItem::circuit_settings:
                window.links.circuit_settings_entries(ui, state, ui_state);
                continue;
            default:
                break;
        }
        bool clicked = false;
        ui.disabled(!row.enabled, [&](zuv_ui::Ui& ui) {
            // The counter keeps ids distinct when folder names repeat: two folders named "game"
            // become "game##recent0" and "game##recent1".
            const std::string id = row.item == ProjectMenuItem::recent_project
                                       ? fmt::format("{}##recent{}", row.label, recent_index++)
                                       : row.label;
            const zuv_ui::Response r = ui.button(id);
            clicked = r.clicked;
            widgets::mark(ui,
                          row.mark.empty() ? fmt::format("project_menu {}", row.label) : row.mark);
            if (!row.hover.empty()) ui.hover_text(r, row.hover);
        });
        // The links below are called without a test. That relies on a row with an empty link
        // having been built disabled, and on a disabled button reporting no click.
        if (!clicked) continue;
        const AreaLinks& e = window.links;
        switch (row.item) {
            case ProjectMenuItem::new_project:
                e.new_project(state, ui_state);
                break;
            case ProjectMenuItem::open_project:
                ui_state.pending_requests.emplace_back(dialog_request::OpenProject{});
                break;
            case ProjectMenuItem::project_settings:
                e.project_settings(state, ui_state);
                break;
            case ProjectMenuItem::circuit_manager:
            case ProjectMenuItem::hook_manager:
                if (!state.project) {
                    state.set_status(kOpenProjectFirst);
                } else {
                    (row.item == ProjectMenuItem::circuit_manager
                         ? e.circuit_manager
                         : e.hook_manager)(state, ui_state);
                }
                break;
            case ProjectMenuItem::publish:
                e.publish(state, ui_state);
                break;
            case ProjectMenuItem::recent_project:
                // Only queued here, so the project is not replaced while its menu is still being
                // drawn.
                ui_state.pending_requests.emplace_back(dialog_request::OpenProjectAt{row.folder});
                break;
            default:
                break;
        }
        // Reached only after a clicked command; the rows that draw themselves have already moved
        // on.
        ui.close_popup();
    }
}

std::vector<ViewMenuRow> view_menu_rows(const EditorState& state, const UiState& ui_state) {
    const int open = open_view_count(ui_state, state);
    std::vector<ViewMenuRow> rows;
    for (ViewKind kind : kViewKinds) {
        if (kind == ViewKind::assistant && !assistant_available(state)) continue;
        const bool ticked = view_is_open(ui_state, state, kind);
        // The last open view cannot be unticked: with one open, its ticked row gives `false || 1 >
        // 1`, so disabled, while each unticked row stays enabled.
        rows.push_back({kind, std::string(view_label(state, kind)), ticked, !ticked || open > 1});
    }
    return rows;
}

void view_menu(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    for (const ViewMenuRow& row : view_menu_rows(state, ui_state)) {
        ui.disabled(!row.enabled, [&](zuv_ui::Ui& ui) {
            bool ticked = row.ticked;
            // The checkbox changes a local copy that is then dropped. Ticking and unticking both
            // make this same call, which is not told the new value.
            if (ui.checkbox(row.label, ticked).changed) open_view(ui_state, state, row.kind);
            widgets::mark(ui, fmt::format("view_menu {}", row.label));
        });
    }
    ui.separator();
    const zuv_ui::Response r = ui.button("Default");
    widgets::mark(ui, "view_menu_default");
    ui.hover_text(r, "Restore the default panel layout");
    if (r.clicked) {
        restore_default_layout(ui.context(), state, ui_state);
        ui.close_popup();
    }
}

// Resets just the flags listed here and the panel sizes. A view or dock flag added elsewhere keeps
// its value through "Default" unless it is set here too.
void restore_default_layout(zuv_ui::Context& context, EditorState& state, UiState& ui_state) {
    state.console_view = false;
    state.diagram_view = false;
    state.mabo_panel = false;
    ui_state.left_dock_open = true;
    ui_state.objects_open = true;
    ui_state.assets_open = true;
    ui_state.left_dock_tab = 0;
    ui_state.inspector_open = true;
    ui_state.main_view_open = true;
    forget_panel_sizes(context);
}

}  // namespace zuv_editor
