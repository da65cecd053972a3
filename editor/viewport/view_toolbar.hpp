#pragma once
// The rows of buttons over the Scene View: the display toggles of the
// bottom bar (wireframe, lighting, grid, colliders, canvas, rig, volumes,
// Diagram, assistant, game camera), the canvas tool's plane choice, and
// the view buttons at the top right (2D / 3D, frame selection,
// auto-rotate). They switch flags of the editor state directly.
//
// Main thread only, inside the UI pass.

#include <cstddef>
#include <span>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

struct ViewportToolbar {
    // The toggles into the current horizontal layout, `room` points wide
    // at most: those that do not fit fold into the menu of a last toggle
    // "⋯  More" (marked "view_toggles_more"). `rig_button`: the selection
    // belongs to a rig or is a model without one (and the game is not
    // playing).
    static void toggles(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, bool rig_button,
                        float room);
    // The canvas tool's drawing surface: the view plane or the ground.
    static void canvas_options(zuv_ui::Ui& ui, bool& canvas_on_ground);
    // "2D"/"3D", "⛶" and "↻"/"⟳" with their shortcut hover texts.
    static void view_buttons(zuv_ui::Ui& ui, EditorState& state);
};

// How many of a row of toggles `widths` wide, `spacing` apart, stand in
// `room`: all when they fit, else as many from the first as fit beside the
// menu button (`more_width`) that takes the rest.
std::size_t toggles_shown(std::span<const float> widths, float spacing, float room,
                          float more_width);

// Switches rig mode as its button does: off when on; else on, with canvas
// mode, the terrain tool and the 2D view left.
void toggle_rig_mode(EditorState& state);
// Switches the Scene View between 2D and 3D as its key does.
void toggle_view_dimension(EditorState& state);

}  // namespace zuv_editor
