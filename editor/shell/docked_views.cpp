/*
 * Stacks the panels from the bottom edge upwards and then gives the main view the height that is
 * left. The running value is bottom: each panel placed moves it above its own separator, so the
 * order of the place calls is the order of the stack, and later panels measure their limits from
 * what earlier ones left. Slides and sizes live in the UI context's memory under the panel's id,
 * while the open flags belong to the editor's and the UI's state.
 */
#include "zuv_editor_shell/docked_views.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

constexpr float kSlideSeconds = 0.12f;  // a panel's open or close slide
constexpr float kSeparator = 6.0f;      // points between stacked panels
// Leaves one point free above and below the bar within the 6 points of kSeparator.
constexpr float kBarThickness = 4.0f;

// A panel's slide: 0 closed, 1 open. A panel seen for the first time starts
// where its flag is, so the first frame does not animate.
struct Slide {
    bool seen = false;
    float shown = 0.0f;
};

// Used both for reading a size and for forgetting it, so the two cannot drift apart.
zuv_ui::Id size_key(std::string_view id) {
    return zuv_ui::child_id("dock_size", id);
}

// Moves the slide by the frame's share of kSlideSeconds: a frame of 0.03 seconds adds 0.25, so
// opening takes four such frames. The min and max make it land exactly on 0 or 1, which lets the
// plain comparison with target end the animation.
float advance_slide(zuv_ui::Ui& ui, std::string_view id, bool open) {
    Slide& slide = ui.context().memory<Slide>(zuv_ui::child_id("dock_slide", id));
    const float target = open ? 1.0f : 0.0f;
    if (!slide.seen) {
        slide = {true, target};
        return target;
    }
    if (slide.shown != target) {
        const float step = ui.context().input().delta / kSlideSeconds;
        slide.shown =
            open ? std::min(1.0f, slide.shown + step) : std::max(0.0f, slide.shown - step);
        // The next frames carry the slide on without input.
        if (slide.shown != target) ui.request_repaint_after(0.0);
    }
    return slide.shown;
}

// The sizes are those of the fully open panel, in points. flag and body point at the caller's data
// and are only used during the place call.
struct BottomPanel {
    std::string_view id;
    bool* flag;
    float min;
    float max;
    float initial;
    const PanelBody* body;
};

}  // namespace

void forget_panel_sizes(zuv_ui::Context& context) {
    for (std::string_view id : kRememberedPanels) context.forget(size_key(id));
}

void docked_views(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state, zuv_ui::Rect area,
                  const DockedBodies& bodies) {
    float bottom = area.max.y;
    const auto height_left = [&] { return std::max(0.0f, bottom - area.min.y); };
    const float width = area.width();

    const auto place = [&](const BottomPanel& panel, bool shown) {
        // When shown turns false the panel slides shut but its flag keeps the user's choice, so it
        // returns once the condition holds again.
        const float slide = advance_slide(ui, panel.id, shown && *panel.flag);
        if (slide <= 0.0f) return;
        float& size = ui.context().memory<float>(size_key(panel.id));
        // Zero or less counts as not chosen yet. The clamp runs each frame because the limits of
        // some panels follow the height left.
        if (size <= 0.0f) size = panel.initial;
        size = std::clamp(size, panel.min, panel.max);
        const float visible = size * slide;
        const float top = bottom - visible;
        // Read before the double-click can flip the flag, so keep_last_view can compare both
        // values.
        const bool was_open = *panel.flag;
        // The separator above the panel: dragging it trades height with the
        // area above.
        float above = std::max(0.0f, top - kSeparator - area.min.y);
        float below = size;
        const zuv_ui::Rect bar{{area.min.x, top - kSeparator + 1.0f},
                               {area.max.x, top - kSeparator + 1.0f + kBarThickness}};
        const zuv_ui::Response r = ui.splitter(panel.id, bar, false, above, below, 0.0f, panel.min);
        widgets::mark(ui, fmt::format("dock_separator {}", panel.id));
        // During a slide the bar moves by itself, so the splitter's result is only kept once the
        // panel is fully open.
        if (slide >= 1.0f) size = std::clamp(below, panel.min, panel.max);
        // A toggle: on a panel still sliding shut the flag is already off, and a double-click
        // opens it again.
        if (r.double_clicked) *panel.flag = !*panel.flag;
        ui.set_cursor({area.min.x, top});
        ui.child(panel.id, {width, visible}, false, [&](zuv_ui::Ui& inner) {
            if (*panel.body) (*panel.body)(inner);
        });
        keep_last_view(*panel.flag, was_open, ui_state, state);
        bottom = top - kSeparator;
    };

    if (!ui_state.interface_editor) {
        if (assistant_available(state)) {
            const float h = height_left();
            // The floor of 240 keeps the maximum above the minimum of 230: with 250 points left,
            // 0.8 of them is 200, and 240 is used.
            const float max = std::max(0.8f * h, 240.0f);
            place(
                {"mabo", &state.mabo_panel, 230.0f, max, std::min(max, 380.0f), &bodies.assistant},
                true);
        }
        place({"console", &state.console_view, 80.0f, 500.0f, 150.0f, &bodies.console}, true);
        {
            const float h = height_left();
            const bool main = ui_state.main_view_open;
            const float min = main ? 180.0f : 100.0f;
            // std::clamp needs min not above max. With the main view open and 200 points left,
            // 0.85 of them is 170, so max is raised to 180; with 500 left, max is 425 and the
            // initial height 300.
            const float max = std::max(min, main ? 0.85f * h : h);
            const float initial = std::clamp(main ? 0.6f * h : h, min, max);
            place({"diagram", &state.diagram_view, min, max, initial, &bodies.diagram},
                  ui_state.diagram_open_before_preview == 2);
        }
        const bool rig_timeline = state.rig_mode && !state.playing && ui_state.rig.pose &&
                                  selected_rig_owner(state).has_value();
        place({"rig_timeline", &ui_state.rig.timeline.shown, 130.0f, 360.0f, 170.0f,
               &bodies.rig_timeline},
              rig_timeline);
    }

    // The main view takes what is left along the top edge; its separator
    // does not resize it, but a double-click there still closes it.
    const bool was_open = ui_state.main_view_open;
    const float slide = advance_slide(ui, "game_view", ui_state.main_view_open);
    if (slide > 0.0f) {
        // At least 140 points when fully open, even if the panels below leave less.
        const float h = std::max(height_left(), 140.0f) * slide;
        ui.set_cursor(area.min);
        ui.child("game_view", {width, h}, false, [&](zuv_ui::Ui& inner) {
            if (bodies.main_view) bodies.main_view(inner);
        });
        float above = h;
        float below = 0.0f;
        const zuv_ui::Rect bar{{area.min.x, area.min.y + h + 1.0f},
                               {area.max.x, area.min.y + h + 1.0f + kBarThickness}};
        const zuv_ui::Response r = ui.splitter("game_view", bar, false, above, below, h, 0.0f);
        widgets::mark(ui, "dock_separator game_view");
        if (r.double_clicked) ui_state.main_view_open = !ui_state.main_view_open;
        keep_last_view(ui_state.main_view_open, was_open, ui_state, state);
    }
    // Runs on each frame in which the view is closed, its closing slide included, and after the
    // double-click above had its say.
    if (!ui_state.main_view_open) ui_state.reset_main_view();
}

}  // namespace zuv_editor
