#pragma once
// The header's Project menu and its View submenu. The rows are computed
// first (what is shown, enabled, hovered and marked), then drawn and acted
// on; every action but the View check boxes closes the whole menu.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_shell/main_window.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

inline constexpr std::size_t kRecentProjectRows = 6;

enum class ProjectMenuItem : std::uint8_t {
    new_project,
    open_project,
    separator,
    view,
    project_settings,
    circuit_manager,
    hook_manager,
    publish,
    circuit_settings,  // the Circuit settings entries, drawn by their area
    recent_project,
};

struct ProjectMenuRow {
    ProjectMenuItem item;
    std::string label;
    bool enabled = true;
    std::string hover;               // empty: none
    std::string mark;                // empty: marked "project_menu {label}"
    std::filesystem::path folder{};  // a recent project's
};

// The rows in order for the current project, installed Circuits and recent
// list: "Hook Manager…" only with "zuv.hook-manager", "Publish…" only with
// "zuv.publish", the project items disabled without a project (and while
// their area has no entry point), then a separator and at most six recent
// projects, their full paths as hover texts.
std::vector<ProjectMenuRow> project_menu_rows(const EditorState& state, const UiState& ui_state,
                                              const MainWindow& window);

void project_menu(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window);

struct ViewMenuRow {
    ViewKind kind;
    std::string label;
    bool ticked = false;
    bool enabled = true;  // a ticked box only while another view is open
};
// The check boxes: six, and the assistant's while it is available.
std::vector<ViewMenuRow> view_menu_rows(const EditorState& state, const UiState& ui_state);

// The boxes, then "Default".
void view_menu(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// The default layout: Console, Diagram and the assistant closed, the left
// dock with Objects and Assets on the Objects tab, Inspector and Game View
// shown, the remembered panel sizes forgotten.
void restore_default_layout(zuv_ui::Context& context, EditorState& state, UiState& ui_state);

}  // namespace zuv_editor
