/*
 * Draws the start window anew each frame. welcome_window places it by the size measured the frame
 * before, and welcome_screen fills it from the logo down to the GPU line. The size of that content
 * then goes back into the context's memory for the next frame. A click on a recent folder or on
 * Open project is queued in pending_requests, while New project opens its wizard at once.
 */
#include "zuv_editor_shell/welcome.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zuv_buildid/build_id.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_shell/new_project.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

namespace {

using zuv_ui::Color32;
using zuv_ui::Ui;

// Shared by the empty label that holds the column open, the wrap of the tagline and the first
// guess of the window's width.
constexpr float kColumnWidth = 440.0f;

Color32 tagline_color() {
    return theme::is_light() ? zuv_ui::rgb(0x68, 0x64, 0x73) : zuv_ui::rgb(0xb5, 0xb1, 0xc0);
}
Color32 gpu_line_color() {
    return look::muted();
}

void recent_rows(Ui& ui, UiState& ui_state) {
    const std::size_t shown = std::min(kWelcomeRecentRows, ui_state.recent_projects.size());
    for (std::size_t i = 0; i < shown; ++i) {
        // A copy: a click queues it while the list may change after the frame.
        const std::filesystem::path folder = ui_state.recent_projects[i];
        // The button shows just the folder's last name, which two projects can share, so the index
        // scopes the ids and keeps the rows apart.
        ui.with_id(i, [&](Ui& ui) {
            const zuv_ui::Response row =
                ui.button(file_name_text(folder), {.size = 12, .color = tagline_color()},
                          Ui::ButtonLook{.frame = false});
            widgets::mark(ui, fmt::format("welcome_recent {}", i));
            ui.hover_text(row, folder.string());
            if (row.clicked)
                ui_state.pending_requests.emplace_back(dialog_request::OpenProjectAt{folder});
        });
    }
}

}  // namespace

void welcome_title(Ui& ui) {
    ui.label("Zuv", {.size = 22});
    ui.label(welcome_version_line(), {.size = 11, .color = widgets::muted_color()});
}

std::string welcome_version_line() {
    return fmt::format("v{}  \u00b7  modular game engine", zuv_buildid::kEngineVersion);
}

void welcome_logo_block(Ui& ui) {
    ui.horizontal([](Ui& ui) {
        widgets::logo(ui, 36);
        ui.same_line();
        // Grouped so that the two lines of the title stack as one item beside the logo.
        ui.group(welcome_title);
    });
}

void welcome_project_buttons(Ui& ui, UiState& ui_state) {
    ui.horizontal([&](Ui& ui) {
        if (widgets::title_with_note(ui, "New project\u2026", std::nullopt).clicked)
            open_new_project_wizard(ui_state);
        widgets::mark(ui, "welcome_new_project");
        ui.same_line();
        if (widgets::tinted_button(ui, "Open project\u2026").clicked)
            ui_state.pending_requests.emplace_back(dialog_request::OpenProject{});
        widgets::mark(ui, "welcome_open_project");
    });
}

void welcome_screen(Ui& ui, UiState& ui_state) {
    // The column's width: the window sizes itself to what it holds.
    ui.label_in({kColumnWidth, 1}, "");
    ui.group(welcome_logo_block);
    ui.space(10);
    const zuv_ui::TextRun tagline{kWelcomeTagline, {.color = tagline_color()}};
    ui.text({&tagline, 1}, kColumnWidth);
    ui.space(14);
    ui.group([&](Ui& ui) { welcome_project_buttons(ui, ui_state); });
    if (!ui_state.recent_projects.empty()) {
        ui.space(14);
        widgets::caps_label(ui, "RECENT");
        recent_rows(ui, ui_state);
    }
    ui.space(8);
    ui.label(fmt::format("GPU: {}", ui_state.gpu_name), {.size = 10.5f, .color = gpu_line_color()});
    widgets::mark(ui, "welcome_gpu");
}

void welcome_window(Ui& ui, UiState& ui_state) {
    // A window above the panels rather than a modal: nothing dismisses it
    // (it stays until a project is open) and the header stays usable
    // beside it. Centred by the size it had last frame.
    constexpr float kPadding = 26.0f;
    // A reference into the context's memory: the write in the window's body below is what the next
    // frame reads here.
    zuv_ui::Vec2& size = ui.context().memory<zuv_ui::Vec2>(zuv_ui::id_from_text("welcome_size"));
    // Nothing measured yet: 440 + 2 × 26 = 492 wide and a guessed 360 high.
    if (size.x <= 0.0f) size = {kColumnWidth + 2.0f * kPadding, 360.0f};
    const zuv_ui::Vec2 screen = ui.context().input().screen_size;
    // Rounded down to whole points: a screen 1281 wide and a window 492 wide give 394.5, so 394. A
    // screen narrower than the window gives a negative position, which cuts both sides about
    // equally.
    const zuv_ui::Vec2 at{std::floor((screen.x - size.x) * 0.5f),
                          std::floor((screen.y - size.y) * 0.5f)};
    ui.window(
        "##welcome_window",
        {.position = at,
         .scroll_bars = false,
         .padding = kPadding,
         .auto_size = true,
         .fill = look::modal_fill(),
         .rounding = 10.0f,
         .stroke = 1.0f,
         .stroke_color = look::card_stroke()},
        [&](Ui& ui) {
            const zuv_ui::Response column = ui.group([&](Ui& ui) { welcome_screen(ui, ui_state); });
            // The group's rectangle leaves out the window's padding, so it is added for both
            // sides: a column of 440 × 300 is stored as 492 × 352.
            size = {column.rect.width() + 2.0f * kPadding, column.rect.height() + 2.0f * kPadding};
            widgets::mark(ui, "welcome_window");
        });
}

}  // namespace zuv_editor
