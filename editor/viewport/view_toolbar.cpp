#include "zuv_editor_viewport/view_toolbar.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

// A toggle whose hover text shows the action's key binding. `first` is
// cleared by the first toggle; the others follow on its line.
bool toggle(zuv_ui::Ui& ui, bool& first, const EditorState& state, std::string_view icon,
            std::string_view label, bool on, std::string_view hover, std::optional<Shortcut> key,
            std::string_view mark = {}) {
    if (!first) ui.same_line();
    first = false;
    const zuv_ui::Response r = widgets::view_toggle(ui, icon, label, on);
    if (!mark.empty()) widgets::mark(ui, mark);
    if (!hover.empty()) {
        const std::string text =
            key ? fmt::format(fmt::runtime(hover), state.controls.shortcut_text(*key))
                : std::string(hover);
        ui.hover_text(r, text);
    }
    return r.clicked;
}

bool mabo_available(const EditorState& state) {
    return !state.project || state.project->config.mabo.enabled;
}

}  // namespace

void toggle_rig_mode(EditorState& state) {
    if (state.rig_mode) {
        state.rig_mode = false;
        return;
    }
    enter_rig_mode(state);
}

void toggle_view_dimension(EditorState& state) {
    state.camera.mode_2d = !state.camera.mode_2d;
    if (state.camera.mode_2d) {
        state.camera.height = std::clamp(0.8f * state.camera.distance, 2.0f, 200.0f);
        state.camera.goal_height = state.camera.height;
    }
}

void ViewportToolbar::toggles(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                              bool rig_button) {
    ui.with_spacing({4.0f, ui.context().style().item_spacing.y}, [&](zuv_ui::Ui& ui) {
        ui.horizontal([&](zuv_ui::Ui& ui) {
            bool first = true;
            if (toggle(ui, first, state, "\u25c7", "Wireframe", state.show_wireframe,
                       "Wireframe ({})", Shortcut::wireframe))
                state.show_wireframe = !state.show_wireframe;
            if (toggle(ui, first, state, "\u2600", "Lighting", state.show_lighting, "Lighting ({})",
                       Shortcut::lighting))
                state.show_lighting = !state.show_lighting;
            if (toggle(ui, first, state, "#", "Grid", state.show_grid, "Grid ({})", Shortcut::grid))
                state.show_grid = !state.show_grid;
            if (toggle(ui, first, state, "\u2b1a", "Colliders", state.show_colliders,
                       "Show collider outlines ({})", Shortcut::colliders))
                state.show_colliders = !state.show_colliders;
            if (!state.playing && toggle(ui, first, state, "\u270f", "Canvas", state.canvas_mode,
                                         "Sketch movement paths ({})", Shortcut::canvas)) {
                state.canvas_mode = !state.canvas_mode;
                if (state.canvas_mode) state.rig_mode = false;
            }
            if (!state.playing && rig_button &&
                toggle(ui, first, state, "\u25c7", "Rig", state.rig_mode,
                       "Edit character rigs ({})", Shortcut::rig, "toggle_rig"))
                toggle_rig_mode(state);
            if (toggle(ui, first, state, "\u2728", "Volumes", state.preview_volumes,
                       "Preview post-processing volumes ({})", Shortcut::volumes, "toggle_volumes"))
                state.preview_volumes = !state.preview_volumes;
            if (toggle(ui, first, state, "\u25eb", "Diagram", state.diagram_view,
                       "Visual logic for the selected object ({})", Shortcut::diagram,
                       "toggle_diagram"))
                open_view(ui_state, state, ViewKind::diagram);
            if (mabo_available(state)) {
                const bool friendly = !state.project || state.project->config.mabo.friendly;
                const std::string_view label = friendly ? "Mabo" : "Assistant";
                const std::string hover = fmt::format("{} ({{}})", label);
                if (toggle(ui, first, state, friendly ? "\u25cf" : "\u2727", label,
                           state.mabo_panel, hover, Shortcut::mabo, "toggle_mabo"))
                    open_view(ui_state, state, ViewKind::assistant);
            }
            if (state.playing && toggle(ui, first, state, "\U0001f3a5", "Game camera",
                                        state.game_view_active, {}, {}))
                state.game_view_active = !state.game_view_active;
        });
    });
}

void ViewportToolbar::canvas_options(zuv_ui::Ui& ui, bool& canvas_on_ground) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        ui.label("\u270f Canvas", {.size = 12.0f, .color = widgets::accent_color()});
        ui.same_line();
        const zuv_ui::Response plane =
            ui.selectable("View plane", !canvas_on_ground, {.size = 11.5f});
        widgets::mark(ui, "canvas_view_plane");
        ui.hover_text(plane, "A flat sheet facing the camera, through the end of the path");
        if (plane.clicked) canvas_on_ground = false;
        ui.same_line();
        const zuv_ui::Response ground = ui.selectable("Ground", canvas_on_ground, {.size = 11.5f});
        widgets::mark(ui, "canvas_ground");
        ui.hover_text(ground, "On the ground / terrain at the object's height");
        if (ground.clicked) canvas_on_ground = true;
    });
}

void ViewportToolbar::view_buttons(zuv_ui::Ui& ui, EditorState& state) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        const Controls& c = state.controls;
        const zuv_ui::Response dim =
            widgets::viewport_button(ui, state.camera.mode_2d ? "2D" : "3D");
        widgets::mark(ui, "view_dimension");
        ui.hover_text(dim,
                      fmt::format("Toggle 2D / 3D ({})", c.shortcut_text(Shortcut::dimension)));
        if (dim.clicked) toggle_view_dimension(state);
        ui.same_line();
        const zuv_ui::Response frame = widgets::viewport_button(ui, "\u26f6");
        widgets::mark(ui, "view_frame");
        ui.hover_text(frame, fmt::format("Frame selection ({})", c.shortcut_text(Shortcut::frame)));
        if (frame.clicked) state.frame_selection();
        ui.same_line();
        const zuv_ui::Response turn =
            widgets::viewport_button(ui, state.camera.turntable ? "\u27f3" : "\u21bb");
        widgets::mark(ui, "view_rotate");
        ui.hover_text(turn, fmt::format("Auto-rotate ({})", c.shortcut_text(Shortcut::rotate)));
        if (turn.clicked) state.camera.turntable = !state.camera.turntable;
    });
}

}  // namespace zuv_editor
