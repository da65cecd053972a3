#include "zuv_editor_shell/docked_views.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

constexpr float kSlideSeconds = 0.12f;  // a panel's open or close slide
constexpr float kSeparator = 6.0f;      // points between stacked panels
constexpr float kBarThickness = 4.0f;

// A panel's slide: 0 closed, 1 open. A panel seen for the first time starts
// where its flag is, so the first frame does not animate.
struct Slide {
    bool seen = false;
    float shown = 0.0f;
};

zuv_ui::Id size_key(std::string_view id) {
    return zuv_ui::child_id("dock_size", id);
}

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

struct BottomPanel {
    std::string_view id;
    bool* flag;
    float min;
    float max;
    float initial;
    const PanelBody* body;
};

void reset_main_view_if_closed(UiState& ui_state) {
    if (!ui_state.main_view_open) ui_state.reset_main_view();
}

}  // namespace

bool assistant_available(const EditorState& state) {
    return !state.project || state.project->config.mabo.enabled;
}

std::string_view view_label(const EditorState& state, ViewKind kind) {
    switch (kind) {
        case ViewKind::objects:
            return "Objects";
        case ViewKind::assets:
            return "Assets";
        case ViewKind::inspector:
            return "Inspector";
        case ViewKind::diagram:
            return "Diagram";
        case ViewKind::game_view:
            return "Game View";
        case ViewKind::console:
            return "Console";
        case ViewKind::assistant:
            return !state.project || state.project->config.mabo.friendly ? "Mabo"
                                                                         : "Editor Assistant";
    }
    return {};
}

bool view_is_open(const UiState& ui_state, const EditorState& state, ViewKind kind) {
    switch (kind) {
        case ViewKind::objects:
            return ui_state.left_dock_open && ui_state.objects_open;
        case ViewKind::assets:
            return ui_state.left_dock_open && ui_state.assets_open;
        case ViewKind::inspector:
            return ui_state.inspector_open;
        case ViewKind::diagram:
            return state.diagram_view;
        case ViewKind::game_view:
            return ui_state.main_view_open;
        case ViewKind::console:
            return state.console_view;
        case ViewKind::assistant:
            return assistant_available(state) && state.mabo_panel;
    }
    return false;
}

int open_view_count(const UiState& ui_state, const EditorState& state) {
    return static_cast<int>(std::ranges::count_if(
        kViewKinds, [&](ViewKind kind) { return view_is_open(ui_state, state, kind); }));
}

void open_view(UiState& ui_state, EditorState& state, ViewKind kind) {
    if (kind == ViewKind::assistant && !assistant_available(state)) return;
    if (!view_is_open(ui_state, state, kind)) {
        switch (kind) {
            case ViewKind::objects:
            case ViewKind::assets:
                (kind == ViewKind::objects ? ui_state.objects_open : ui_state.assets_open) = true;
                ui_state.left_dock_open = true;
                ui_state.left_dock_tab = kind == ViewKind::objects ? 0 : 1;
                break;
            case ViewKind::inspector:
                ui_state.inspector_open = true;
                break;
            case ViewKind::diagram:
                state.diagram_view = true;
                break;
            case ViewKind::game_view:
                ui_state.main_view_open = true;
                break;
            case ViewKind::console:
                state.console_view = true;
                break;
            case ViewKind::assistant:
                state.mabo_panel = true;
                ui_state.mabo_opened = true;
                break;
        }
    } else {
        if (open_view_count(ui_state, state) <= 1) {
            state.set_status(kKeepOneView);
            return;
        }
        switch (kind) {
            case ViewKind::objects:
                ui_state.objects_open = false;
                break;
            case ViewKind::assets:
                ui_state.assets_open = false;
                break;
            case ViewKind::inspector:
                ui_state.inspector_open = false;
                break;
            case ViewKind::diagram:
                state.diagram_view = false;
                break;
            case ViewKind::game_view:
                ui_state.main_view_open = false;
                break;
            case ViewKind::console:
                state.console_view = false;
                break;
            case ViewKind::assistant:
                state.mabo_panel = false;
                break;
        }
    }
    reset_main_view_if_closed(ui_state);
}

void keep_last_view(bool& flag, bool was_open, const UiState& ui_state, EditorState& state) {
    if (!was_open || flag || open_view_count(ui_state, state) > 0) return;
    flag = true;
    state.set_status(kKeepOneView);
}

void forget_panel_sizes(zuv_ui::Context& context) {
    for (std::string_view id : kRememberedPanels) context.forget(size_key(id));
}

void docked_views(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state, zuv_ui::Rect area,
                  const DockedBodies& bodies) {
    float bottom = area.max.y;
    const auto height_left = [&] { return std::max(0.0f, bottom - area.min.y); };
    const float width = area.width();

    const auto place = [&](const BottomPanel& panel, bool shown) {
        const float slide = advance_slide(ui, panel.id, shown && *panel.flag);
        if (slide <= 0.0f) return;
        float& size = ui.context().memory<float>(size_key(panel.id));
        if (size <= 0.0f) size = panel.initial;
        size = std::clamp(size, panel.min, panel.max);
        const float visible = size * slide;
        const float top = bottom - visible;
        const bool was_open = *panel.flag;
        // The separator above the panel: dragging it trades height with the
        // area above.
        float above = std::max(0.0f, top - kSeparator - area.min.y);
        float below = size;
        const zuv_ui::Rect bar{{area.min.x, top - kSeparator + 1.0f},
                               {area.max.x, top - kSeparator + 1.0f + kBarThickness}};
        const zuv_ui::Response r = ui.splitter(panel.id, bar, false, above, below, 0.0f, panel.min);
        widgets::mark(ui, fmt::format("dock_separator {}", panel.id));
        if (slide >= 1.0f) size = std::clamp(below, panel.min, panel.max);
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
            const float max = std::max(min, main ? 0.85f * h : h);
            const float initial = std::clamp(main ? 0.6f * h : h, min, max);
            place({"diagram", &state.diagram_view, min, max, initial, &bodies.diagram},
                  ui_state.diagram_open_before_preview == 2);
        }
    }

    // The main view takes what is left along the top edge; its separator
    // does not resize it, but a double-click there still closes it.
    const bool was_open = ui_state.main_view_open;
    const float slide = advance_slide(ui, "game_view", ui_state.main_view_open);
    if (slide > 0.0f) {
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
    reset_main_view_if_closed(ui_state);
}

void card_header(zuv_ui::Ui& ui, std::string_view caption, const PanelBody& button) {
    ui.horizontal([&](zuv_ui::Ui& row) {
        widgets::caps_label(row, caption);
        row.same_line();
        row.with_id(zuv_ui::child_id("card_header", caption), [&](zuv_ui::Ui& inner) {
            if (button) button(inner);
        });
    });
}

}  // namespace zuv_editor
