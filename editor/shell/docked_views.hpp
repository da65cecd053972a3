#pragma once
// The docked stack of the central area: the assistant, Console and Diagram
// panels along its bottom edge (each new one above the ones before,
// resizable on its separator) and the main view taking the rest at the top.
//
// The library has no docking, so the stack is laid out here: every panel's
// height is remembered in the UI context's memory under its id (forgotten
// by forget_panel_sizes), panels slide open and closed over a short time,
// and a double-click on a panel's separator closes its view.

#include <array>
#include <string_view>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The panel ids whose sizes the layout remembers.
inline constexpr std::array<std::string_view, 6> kRememberedPanels{
    "hierarchy", "inspector", "diagram", "console", "game_view", "mabo"};

// The remembered sizes of kRememberedPanels dropped: their next frame
// starts from the default sizes.
void forget_panel_sizes(zuv_ui::Context& context);

struct DockedBodies {
    PanelBody assistant;
    PanelBody console;
    PanelBody diagram;
    PanelBody main_view;
    // The rig editor's animation timeline, shown in rig mode's Pose step
    // while its "Animation" tab is on.
    PanelBody rig_timeline;
};

// The docked stack inside `area` (screen points) for this frame.
void docked_views(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state, zuv_ui::Rect area,
                  const DockedBodies& bodies);

}  // namespace zuv_editor
