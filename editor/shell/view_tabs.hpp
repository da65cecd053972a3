#pragma once
// The strip at the top of the main view: the Game View, Scene View and
// Preview tabs, a tab for each open script, and the tab of the mode that
// fills the area (a previewed Diagram, an interface document).

#include <cstdint>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_shell/main_window.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The tab whose body the main view shows, the one highlighted.
enum class MainViewTab : std::uint8_t {
    game_view,
    scene_view,
    preview,
    diagram,
    interface,
    script
};

// A shown script tab while editing, then a previewed Diagram, then the
// Preview, then an interface document while editing; otherwise the view
// through the game's camera or the editor's.
// While the game plays the view shows over an open interface.
MainViewTab shown_main_view_tab(const UiState& ui_state, const EditorState& state);

void main_view_tabs(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state,
                    const MainWindow& window);

}  // namespace zuv_editor
