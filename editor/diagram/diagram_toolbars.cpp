/*
 * Draws the header rows above a Diagram and the hint text shown in place of one, and words the
 * counts and titles they use. Both headers share the caption, the "Frame all" and "+ Node" buttons
 * and the error label, then add their own parts: file_header tells who uses the file and can
 * assign it to the selected object, object_header adds warnings and the live mark. Edits go
 * straight into the view or the world, and the diagnostics are only read.
 */
#include "zuv_editor_diagram/diagram_toolbars.hpp"

#include <cmath>

#include <fmt/format.h>

#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_ui/fit_text.hpp"

namespace zuv_editor::diagram_view {
namespace {
using look::muted;
using look::strong;

using zuv_ui::Color32;
using zuv_ui::rgb;

// Chooses by the current theme at each call, so the colours follow a theme switch without being
// stored.
Color32 pick(Color32 dark, Color32 light) {
    return theme::is_light() ? light : dark;
}
Color32 error_colour() {
    return pick(rgb(255, 143, 163), rgb(196, 43, 75));
}
Color32 warning_colour() {
    return pick(rgb(255, 208, 138), rgb(160, 98, 0));
}
Color32 live_colour() {
    return pick(rgb(152, 117, 245), rgb(118, 81, 213));
}

// Messages of one severity, one per line with no trailing newline. With error "A", warning "B" and
// error "C", passing true gives "A", newline, "C", and passing false gives "B".
std::string joined(std::span<const zuv_diagram::Diagnostic> diagnostics, bool errors) {
    std::string text;
    for (const auto& d : diagnostics) {
        if (d.is_error() != errors) continue;
        if (!text.empty()) text += '\n';
        text += d.message;
    }
    return text;
}

void caption(zuv_ui::Ui& ui) {
    ui.label("DIAGRAM", {.size = 11.0f, .color = muted()});
}

// "Frame all" and "+ Node", shared by both toolbars.
void frame_and_add(zuv_ui::Ui& ui, DiagramView& view, bool with_tip) {
    // With the rectangle cleared, open_picker_from_toolbar falls back to the scene origin until a
    // new one is set.
    if (ui.button("Frame all").clicked) view.scene_rect.reset();
    ui.mark("diagram_frame_all");
    ui.same_line();
    const zuv_ui::Response add = ui.button("+ Node");
    ui.mark("diagram_add_node");
    if (with_tip) ui.hover_text(add, "Or right-click the canvas, or drag a wire into empty space");
    if (add.clicked) open_picker_from_toolbar(ui, view);
}

void error_label(zuv_ui::Ui& ui, std::span<const zuv_diagram::Diagnostic> diagnostics,
                 bool with_tip) {
    // An empty text means no errors; returning before same_line leaves the row's layout untouched.
    const std::string text = error_count_text(diagnostics);
    if (text.empty()) return;
    ui.same_line();
    const zuv_ui::Response r = ui.label(text, {.color = error_colour()});
    ui.mark("diagram_errors");
    if (with_tip) ui.hover_text(r, joined(diagnostics, true));
}

// The hint's lines, each centred in the available width when `centre`.
void hint_column(zuv_ui::Ui& ui, std::string_view message, std::optional<std::string_view> action,
                 bool& clicked, bool centre) {
    constexpr std::string_view line =
        "Diagrams are visual logic: events \u2192 actions, no code. (7 toggles this view)";
    // Width and left edge are taken once, before anything is drawn, so that each line is centred
    // against the same region.
    const float width = ui.available().x;
    const float left = ui.cursor().x;
    const auto place = [&](float line_width) {
        if (centre)
            ui.set_cursor({left + std::max(0.0f, (width - line_width) * 0.5f), ui.cursor().y});
    };
    // Starts the text 35% down the free height, rounded to a 32nd of a unit: a height of 333 gives
    // 116.55, which becomes 116.5625.
    ui.space(std::round(ui.available().y * 0.35f * 32.0f) / 32.0f);
    place(ui.measure(message).x);
    ui.label(message, {.color = muted()});
    ui.mark("diagram_hint");
    if (action) {
        ui.space(8);
        // A button is wider than its text by the padding on both sides, so that is added before
        // centring.
        place(ui.measure(*action).x + 2.0f * ui.context().style().button_padding.x);
        // Written only when there is an action; without one the caller's `clicked` keeps its
        // value.
        clicked = ui.button(*action).clicked;
        ui.mark("diagram_hint_action");
    }
    ui.space(6);
    // Measured at the same size 11 it is drawn with, or the centring would be off.
    place(ui.measure(line, {.size = 11.0f}).x);
    ui.label(line, {.size = 11.0f, .color = muted()});
}

}  // namespace

// Empty when there are no errors, which error_label relies on to draw nothing. One error reads "1
// error", three read "3 errors", each after a dot; warnings are not counted.
std::string error_count_text(std::span<const zuv_diagram::Diagnostic> diagnostics) {
    const auto errors = std::count_if(diagnostics.begin(), diagnostics.end(),
                                      [](const auto& d) { return d.is_error(); });
    if (errors == 0) return {};
    return fmt::format("\u25cf {} error{}", errors, errors == 1 ? "" : "s");
}

std::string object_title(const EditorState& state, zuv_ecs::Entity object, std::string_view path) {
    return fmt::format("{} \u203a {}", state.entity_name(object), path);
}

std::string usage_text(const EditorState& state, std::span<const zuv_ecs::Entity> owners) {
    if (owners.empty()) return "not used by any object";
    if (owners.size() == 1) return fmt::format("used by {}", state.entity_name(owners[0]));
    return fmt::format("used by {} objects", owners.size());
}

// Two positions are passed: the middle of the visible scene rectangle, or the origin when there is
// none, and the middle of the screen for the popup. On a 1920 by 1080 screen the popup's position
// is (960, 540).
void open_picker_from_toolbar(zuv_ui::Ui& ui, DiagramView& view) {
    const zuv_base::Vec2 at = view.scene_rect ? view.scene_rect->centre() : zuv_base::Vec2{};
    const zuv_ui::Vec2 screen = ui.context().input().screen_size;
    view.open_picker(std::nullopt, at, {screen.x * 0.5f, screen.y * 0.5f});
}

void file_header(zuv_ui::Ui& ui, EditorState& state, DiagramView& view, std::string_view path,
                 std::span<const zuv_ecs::Entity> owners,
                 std::span<const zuv_diagram::Diagnostic> diagnostics) {
    caption(ui);
    ui.same_line();
    ui.label(path, {.size = 12.0f, .color = strong()});
    ui.same_line();
    ui.label(usage_text(state, owners), {.size = 11.0f, .color = muted()});
    ui.mark("diagram_usage");
    frame_and_add(ui, view, false);
    // "Use on {}": the selected object takes this file as its Diagram.
    const std::optional<zuv_ecs::Entity> selected = state.selection;
    // The selection can outlive its entity, so it is checked for life before its name is read or a
    // component inserted. An object already among the owners gets no button, as it uses this file.
    if (selected && state.app.world.is_alive(*selected) &&
        std::find(owners.begin(), owners.end(), *selected) == owners.end()) {
        ui.same_line();
        ui.disabled(state.playing, [&](zuv_ui::Ui& ui) {
            const std::string name = zuv_ui::fit_text(ui, state.entity_name(*selected), 160.0f);
            // The path is copied into a string because the component outlives the view passed in.
            // The playing test backs up the disabled state, so the world isn't changed here during
            // play.
            if (ui.button(fmt::format("Use on {}", name)).clicked && !state.playing)
                state.app.world.insert(*selected, zuv_gamesys::bridge::Diagram{std::string(path)});
            ui.mark("diagram_use_on");
        });
    }
    error_label(ui, diagnostics, false);
}

void object_header(zuv_ui::Ui& ui, EditorState& state, DiagramView& view, zuv_ecs::Entity object,
                   std::string_view path, std::span<const zuv_diagram::Diagnostic> diagnostics,
                   bool live) {
    caption(ui);
    ui.same_line();
    ui.label(object_title(state, object, path), {.size = 12.0f, .color = strong()});
    ui.mark("diagram_title");
    frame_and_add(ui, view, true);
    error_label(ui, diagnostics, true);
    // Whatever is not an error counts as a warning, so each diagnostic lands in exactly one of the
    // two labels.
    const auto warnings = std::count_if(diagnostics.begin(), diagnostics.end(),
                                        [](const auto& d) { return !d.is_error(); });
    if (warnings > 0) {
        ui.same_line();
        const zuv_ui::Response r =
            ui.label(fmt::format("\u26a0 {}", warnings), {.color = warning_colour()});
        ui.mark("diagram_warnings");
        ui.hover_text(r, joined(diagnostics, false));
    }
    if (live) {
        ui.same_line();
        const zuv_ui::Response r = ui.label("\u25cf live", {.color = live_colour()});
        ui.hover_text(r, "Lit nodes just ran. Edits apply the next time you press Play.");
    }
}

void DiagramHint::show(zuv_ui::Ui& ui, std::string_view message,
                       std::optional<std::string_view> action, bool& clicked) {
    hint_column(ui, message, action, clicked, false);
}

void centered_hint(zuv_ui::Ui& ui, std::string_view message, std::optional<std::string_view> action,
                   bool& clicked) {
    hint_column(ui, message, action, clicked, true);
}

}  // namespace zuv_editor::diagram_view
