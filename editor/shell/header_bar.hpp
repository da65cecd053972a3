#pragma once
// The header strip: the logo and wordmark, the open project and scene with
// the unsaved dot, Save and the theme switch, then the play toolbar (Play
// or Stop, "+1 player", Export, "+  New", Project, Redo and Undo).

#include <filesystem>
#include <optional>
#include <string>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_shell/main_window.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The header's row.
void header_bar(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window);
// The toolbar part of the row.
void header_toolbar(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window);

// Flips the theme of the context and queues the theme file's rewrite.
void toggle_theme(zuv_ui::Context& context, UiState& ui_state);

// Starts the player on the open project, detached, and says on the status
// line what happened; without a project nothing happens. A player that is
// missing or is a folder counts as not found.
void open_another_player(EditorState& state, const std::filesystem::path& player);

}  // namespace zuv_editor
