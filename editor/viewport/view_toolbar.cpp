/*
 * Builds the button rows over the Scene View afresh on each draw and applies clicks straight to
 * the editor state. The toggle row is first gathered as a list of icons, flags and actions, then
 * measured, then split at the index toggles_shown returns: the front part is drawn in line, the
 * rest inside a menu. Both parts go through the same show helper, so a folded toggle acts as it
 * does in the row. The rig and dimension switches are free functions, so other code can make the
 * same change as the buttons.
 */
#include "zuv_editor_viewport/view_toolbar.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

// Used both to measure the menu button and to draw it, so the width reserved for it matches what
// appears.
constexpr std::string_view kMoreIcon = "\u22ef";
constexpr std::string_view kMoreLabel = "More";

// One toggle of the row: its hover text names the action's key binding.
struct Toggle {
    // Views, not copies: the text must outlive the row. The labels used here are string literals.
    std::string_view icon;
    std::string_view label;
    bool on = false;
    std::string hover;  // empty: none
    std::string_view mark{};
    // Must be set for every toggle: show calls it without a test, and an empty std::function
    // throws.
    std::function<void()> act;
};

// Draws the toggle and runs its action when clicked.
void show(zuv_ui::Ui& ui, const Toggle& t) {
    const zuv_ui::Response r = widgets::view_toggle(ui, t.icon, t.label, t.on);
    if (!t.mark.empty()) widgets::mark(ui, t.mark);
    if (!t.hover.empty()) ui.hover_text(r, t.hover);
    if (r.clicked) t.act();
}

// With no project open the assistant counts as available; the test order also keeps the null
// project from being dereferenced.
bool mabo_available(const EditorState& state) {
    return !state.project || state.project->config.mabo.enabled;
}

}  // namespace

// Leaving only clears the flag, while entering goes through enter_rig_mode, which has more to
// change than the flag.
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
        // The 2D height follows the 3D distance, so the zoom stays comparable: distance 10 gives
        // 8, distance 1 gives 0.8 raised to 2, and 300 gives 240 cut to 200. The goal gets the
        // same value, so no gap is left between the two. Going back to 3D leaves both heights as
        // they are.
        state.camera.height = std::clamp(0.8f * state.camera.distance, 2.0f, 200.0f);
        state.camera.goal_height = state.camera.height;
    }
}

// With widths 50, 50, 50, spacing 4, room 120 and a menu button of 40, the full row needs 158 and
// does not fit. Starting from 40, the first toggle brings the sum to 94 and the second would make
// 148, so the result is 1.
std::size_t toggles_shown(std::span<const float> widths, float spacing, float room,
                          float more_width) {
    float all = 0.0f;
    for (std::size_t i = 0; i < widths.size(); ++i) all += widths[i] + (i > 0 ? spacing : 0.0f);
    // The menu button's width is left out here, since a row that fits whole has no menu.
    if (all <= room) return widths.size();
    std::size_t shown = 0;
    float used = more_width;
    // Stops at the first toggle that does not fit, even if a later one is narrower, so the folded
    // ones are always the tail of the row. Each toggle adds one spacing, the gap to its right. The
    // result can be 0.
    while (shown < widths.size() && used + widths[shown] + spacing <= room) {
        used += widths[shown] + spacing;
        ++shown;
    }
    return shown;
}

void ViewportToolbar::toggles(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                              bool rig_button, float room) {
    // The hover text is a runtime format string, so it needs a placeholder for the key that fmt
    // accepts; a malformed one throws here instead of failing to compile.
    const auto keyed = [&](std::string_view hover, Shortcut key) {
        return fmt::format(fmt::runtime(hover), state.controls.shortcut_text(key));
    };
    // The action refers to the caller's flag itself, not a copy, so the flag must outlive the row.
    const auto flip = [](bool& flag) { return [&flag] { flag = !flag; }; };
    std::vector<Toggle> row;
    // clang-format off
    row.push_back({"\u25c7", "Wireframe", state.show_wireframe, keyed("Wireframe ({})", Shortcut::wireframe), {}, flip(state.show_wireframe)});
    row.push_back({"\u2600", "Lighting", state.show_lighting, keyed("Lighting ({})", Shortcut::lighting), {}, flip(state.show_lighting)});
    row.push_back({"#", "Grid", state.show_grid, keyed("Grid ({})", Shortcut::grid), {}, flip(state.show_grid)});
    row.push_back({"\u2b1a", "Colliders", state.show_colliders, keyed("Show collider outlines ({})", Shortcut::colliders), {}, flip(state.show_colliders)});
    // Canvas and rig mode exclude each other: switching canvas on clears rig mode, while switching
    // it off leaves rig mode alone.
    if (!state.playing)
        row.push_back({"\u270f", "Canvas", state.canvas_mode, keyed("Sketch movement paths ({})", Shortcut::canvas), {}, [&] {
            state.canvas_mode = !state.canvas_mode;
            if (state.canvas_mode) state.rig_mode = false;
        }});
    if (!state.playing && rig_button)
        row.push_back({"\u25c7", "Rig", state.rig_mode, keyed("Edit character rigs ({})", Shortcut::rig), "toggle_rig", [&] { toggle_rig_mode(state); }});
    row.push_back({"\u2728", "Volumes", state.preview_volumes, keyed("Preview post-processing volumes ({})", Shortcut::volumes), "toggle_volumes", flip(state.preview_volumes)});
    // Opens through open_view instead of flipping the flag; diagram_view only decides whether the
    // toggle looks on.
    row.push_back({"\u25eb", "Diagram", state.diagram_view, keyed("Visual logic for the selected object ({})", Shortcut::diagram), "toggle_diagram", [&] { open_view(ui_state, state, ViewKind::diagram); }});
    // clang-format on
    if (mabo_available(state)) {
        const bool friendly = !state.project || state.project->config.mabo.friendly;
        const std::string_view label = friendly ? "Mabo" : "Assistant";
        row.push_back({friendly ? "\u25cf" : "\u2727", label, state.mabo_panel,
                       fmt::format("{} ({})", label, state.controls.shortcut_text(Shortcut::mabo)),
                       "toggle_mabo", [&] { open_view(ui_state, state, ViewKind::assistant); }});
    }
    // clang-format off
    if (state.playing)
        row.push_back({"\U0001f3a5", "Game camera", state.game_view_active, {}, {}, flip(state.game_view_active)});
    // clang-format on

    constexpr float kSpacing = 4.0f;
    std::vector<float> widths;
    for (const Toggle& t : row) widths.push_back(widgets::view_toggle_width(ui, t.icon, t.label));
    const std::size_t shown = toggles_shown(widths, kSpacing, room,
                                            widgets::view_toggle_width(ui, kMoreIcon, kMoreLabel));
    // The spacing must be the one given to toggles_shown, or the row could outgrow the room it was
    // measured for.
    ui.with_spacing({kSpacing, ui.context().style().item_spacing.y}, [&](zuv_ui::Ui& ui) {
        ui.horizontal([&](zuv_ui::Ui& ui) {
            for (std::size_t i = 0; i < shown; ++i) {
                if (i > 0) ui.same_line();
                show(ui, row[i]);
            }
            // Leaves only this layout callback; nothing is folded, so no menu button is drawn.
            if (shown == row.size()) return;
            if (shown > 0) ui.same_line();
            // What does not fit folds into a menu, a toggle's look each.
            const bool any_on = std::any_of(row.begin() + static_cast<std::ptrdiff_t>(shown),
                                            row.end(), [](const Toggle& t) { return t.on; });
            // The button looks on when any folded toggle is on, so an active mode is not hidden by
            // a narrow view.
            look::menu_button(
                ui, "view_toggles_more", "view_toggles_more",
                [&](zuv_ui::Ui& ui) {
                    return widgets::view_toggle(ui, kMoreIcon, kMoreLabel, any_on);
                },
                [&](zuv_ui::Ui& ui) {
                    for (std::size_t i = shown; i < row.size(); ++i) show(ui, row[i]);
                });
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
        // Each choice sets its own value rather than flipping, so clicking the selected one
        // changes nothing.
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
        // The label was chosen before this click is applied, so the new mode's name appears on the
        // next draw.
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
