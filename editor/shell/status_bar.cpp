/*
 * Draws the strip along the editor's bottom edge as one horizontal row, words its texts, counts
 * new console errors and launches the shader host. status_bar places the name, badge and figures,
 * then hands the row to status_bar_tools, which takes the cursor's height as the row's top, so the
 * cursor must be back there before that call. The name's room depends on what the other items took
 * in the previous frame, kept in the context's memory. The error badge rests on
 * console_seen_count, which new_console_lines updates as it reads.
 */
#include "zuv_editor_shell/status_bar.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_ui/fit_text.hpp"

namespace zuv_editor {
namespace {

zuv_ui::Color32 badge_outline() {
    return look::pick(zuv_ui::rgb(0xd7, 0xcd, 0xf5), zuv_ui::rgb(0x4a, 0x3f, 0x6b));
}
zuv_ui::Color32 badge_text() {
    return look::pick(zuv_ui::rgb(0x59, 0x34, 0xae), zuv_ui::rgb(0xc2, 0xad, 0xff));
}

// The bar's row is as high as a button, its tallest item. Boxes (buttons,
// the badge) stand on the row's middle line; texts of every size on the
// baseline of the buttons' texts.
float row_height(zuv_ui::Ui& ui) {
    return ui.context().style().interact_height;
}
// Changes the cursor's height and keeps its x. In a row 24 points high, an item 16 high starts 4
// below row_top; the height passed must be the one the item is then drawn with, or it stands off
// the middle line.
void centre_next(zuv_ui::Ui& ui, float row_top, float height) {
    ui.set_cursor({ui.cursor().x, row_top + (row_height(ui) - height) * 0.5f});
}
// Finds the baseline of a button's text, then goes up by this style's own ascent. With a row of 24
// and button text 16 high with ascent 12, the baseline lies 4 + 12 = 16 below row_top, and a
// smaller text with ascent 9 starts at 7.
zuv_ui::Response centred_label(zuv_ui::Ui& ui, float row_top, std::string_view text,
                               const zuv_ui::TextStyle& style) {
    const zuv_ui::FontStyle& button = ui.context().style().fonts.body;
    const zuv_ui::TextStyle button_text{.family = button.family, .size = button.size};
    const float baseline = row_top + (row_height(ui) - ui.measure("Ag", button_text).y) * 0.5f +
                           ui.ascent(button_text);
    ui.set_cursor({ui.cursor().x, baseline - ui.ascent(style)});
    return ui.label(text, style);
}

// A small outlined frame: 1-point outline, radius 4, margins 6 and 2.
void badge(zuv_ui::Ui& ui, float row_top, std::string_view text) {
    const zuv_ui::TextStyle style{.family = "Inter SemiBold", .size = 10.5f, .color = badge_text()};
    const zuv_ui::Vec2 size = ui.measure(text, style);
    centre_next(ui, row_top, size.y + 4.0f);
    // Both sides' margins are added: a text of 40 by 13 gets a frame of 52 by 17. The outline
    // comes second because its rectangle is the label's response.
    const zuv_ui::Response r = ui.label_in({size.x + 12.0f, size.y + 4.0f}, text, style);
    ui.stroke_rect(r.rect, badge_outline(), 4.0f, 1.0f);
}

// Error lines ever pushed: the badge announces new errors, so the info
// lines of an ordinary start (or a cleared console) raise no alarm.
std::uint64_t console_counter(const EditorState& state) {
    const auto console = state.app.world.get_resource<zuv_core::Console>();
    return console ? console->error_count() : 0;
}

}  // namespace

std::string frame_rate_text(float frames_per_second) {
    return fmt::format("{:.0f} fps", frames_per_second);
}

std::string volume_summary_text(const zuv_shadow::VolumeStats& stats) {
    return fmt::format("\u25D0 {} volumes \u00B7 {:.2f} ms", stats.volumes, stats.gpu_ms);
}

// The placeholders are filled by position, so a figure moved in the text needs its argument moved
// too. Dividing by 1024 twice shows 1572864 as 1.5 MB.
std::string volume_tooltip(const zuv_shadow::VolumeStats& s) {
    const double mebibytes = static_cast<double>(s.gpu_memory) / (1024.0 * 1024.0);
    return fmt::format(
        "Volume shadows (main view)\n"
        "{} lights, {} casters\n"
        "{} volumes ({} cached, {} regenerated)\n"
        "{} triangles, {} draw calls, {} dispatches\n"
        "GPU {:.3f} ms \u00B7 {:.1f} MB\n"
        "Culled: {} layer, {} range, {} distance, {} frustum, {} small\n"
        "Fallbacks: {} transparent, {} alpha-tested, {} budget, {} invalid, {} over light budget",
        s.lights, s.casters, s.volumes, s.cached, s.regenerated, s.triangles, s.draws, s.dispatches,
        s.gpu_ms, mebibytes, s.layer, s.range, s.distance, s.frustum, s.small, s.transparent,
        s.alpha_tested, s.budget, s.invalid, s.over_light_budget);
}

namespace {

// Takes the keyboard's state as a flag so that status_bar_tools can measure both wordings,
// whichever one is on show.
std::string hint_text(const EditorState& state, bool game_has_keys) {
    if (game_has_keys) {
        return fmt::format("{} release input \u00B7 {} stop",
                           state.controls.shortcut_text(Shortcut::release),
                           state.controls.shortcut_text(Shortcut::play));
    }
    return fmt::format("{} shortcuts", state.controls.shortcut_text(Shortcut::help));
}

}  // namespace

std::string key_hint_text(const EditorState& state, const UiState& ui_state) {
    return hint_text(state, state.playing && ui_state.game_keyboard_focus);
}

// The reset must precede the subtraction, as both counts are unsigned: with 5 seen and a counter
// of 2, 2 − 5 would wrap to a huge number, while counting from 0 gives 2. While the console is
// hidden the seen count is otherwise left alone, so the result adds up over frames.
std::uint64_t new_console_lines(const EditorState& state, UiState& ui_state) {
    const std::uint64_t counter = console_counter(state);
    // A new project's world brings a Console counting from 0 again.
    if (counter < ui_state.console_seen_count) ui_state.console_seen_count = 0;
    if (state.console_view) {
        ui_state.console_seen_count = counter;
        return 0;
    }
    return counter - ui_state.console_seen_count;
}

// In a bar of 900 points, a rest of 700 gives the name 200; a rest of 850 leaves 50 and gives 120;
// a rest of 300 leaves 600 and gives 360.
float status_name_room(float bar_width, float rest_of_row) {
    return std::clamp(bar_width - rest_of_row, kStatusNameLeast, kStatusNameMost);
}

float status_bar(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window) {
    // What the row takes besides the name, as last frame drew it.
    float& rest = ui.context().memory<float>(zuv_ui::id_from_text("status_bar_rest"));
    // The bar keeps on its right the margin it starts at on its left.
    const float bar_width = ui.available().x - ui.cursor().x;
    float name_width = 0.0f;
    const zuv_ui::Response row = ui.horizontal([&](zuv_ui::Ui& ui) {
        const float top = ui.cursor().y;
        const zuv_ecs::World& world = state.app.world;
        const zuv_ui::TextStyle strong{.size = 12.0f, .color = look::strong()};
        const zuv_ui::TextStyle muted{.size = 11.0f, .color = look::muted()};
        // A selection can outlive its object; a dead one falls back to the scene's name and badge.
        const bool selected = state.selection && world.is_alive(*state.selection);
        // Here rest still holds last frame's value, since the items after the name are not drawn
        // yet. When they change width, the name's room follows one frame later.
        const std::string name = zuv_ui::fit_text(
            ui, selected ? state.entity_name(*state.selection) : state.scene_display_name(),
            status_name_room(bar_width, rest), strong);
        name_width = centred_label(ui, top, name, strong).rect.width();
        widgets::mark(ui, "status_name");
        ui.same_line();
        if (selected) {
            badge(ui, top, state.object_kind_label(*state.selection));
        } else {
            badge(ui, top, state.playing ? "PLAYING" : "SCENE");
        }
        ui.same_line();
        centred_label(ui, top, fmt::format("{} entities", world.entity_count()), muted);
        ui.same_line();
        centred_label(ui, top, frame_rate_text(ui_state.frame_rate), muted);
        ui.same_line();
        if (window.volume_stats) {
            const zuv_ui::Response r =
                centred_label(ui, top, volume_summary_text(*window.volume_stats), muted);
            ui.hover_text(r, volume_tooltip(*window.volume_stats));
            ui.same_line();
        }
        // The tools' row starts where this one does.
        ui.set_cursor({ui.cursor().x, top});
        status_bar_tools(ui, state, ui_state, window);
    });
    // Kept for the next frame's name. The returned width counts the name at 120 at most: with a
    // rest of 600, a name drawn 200 wide gives 720 and one 80 wide gives 680.
    rest = row.rect.width() - name_width;
    return rest + std::min(name_width, kStatusNameLeast);
}

void status_bar_tools(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window) {
    const float top = ui.cursor().y;
    if (state.circuits.has_native_editor(kShaderCircuit)) {
        centre_next(ui, top, row_height(ui));
        const zuv_ui::Response r = ui.button("Shaders");
        widgets::mark(ui, "open_shaders");
        ui.hover_text(r, "Open the Shaders Circuit editor");
        if (r.clicked) open_shaders(state, window);
        ui.same_line();
    }
    const zuv_ui::TextStyle hint_style{.size = 11.0f, .color = look::muted()};
    const std::string hint = key_hint_text(state, ui_state);
    centred_label(ui, top, hint, hint_style);
    widgets::mark(ui, "key_hint");
    ui.same_line();
    // While playing, a press outside the game takes its keyboard and the
    // hint shortens: it keeps the room of its longer text, so the Console
    // button a click began on is still under the pointer when it ends.
    float room = 6.0f;
    if (state.playing) {
        const float longest = std::max(ui.measure(hint_text(state, true), hint_style).x,
                                       ui.measure(hint_text(state, false), hint_style).x);
        // If the longer wording takes 150 points and the current one 90, the gap is 6 + 60 = 66,
        // so hint and gap together come to 156 with either wording.
        room += longest - ui.measure(hint, hint_style).x;
    }
    ui.skip(room);
    const std::uint64_t n = new_console_lines(state, ui_state);
    if (n > 0) {
        const std::string count = fmt::format("\u25CF {}", n);
        const zuv_ui::TextStyle alert{.size = 11.0f, .color = look::alert()};
        centre_next(ui, top, ui.measure(count, alert).y);
        const zuv_ui::Response r = ui.selectable(count, false, alert);
        widgets::mark(ui, "console_badge");
        ui.hover_text(r, fmt::format("{} new error{} in the console", n, n == 1 ? "" : "s"));
        if (r.clicked) {
            state.console_view = true;
            // Marks the errors as seen at the click itself. The toggle below is drawn afterwards,
            // so it already has the open console's caption in this frame.
            ui_state.console_seen_count = console_counter(state);
        }
        ui.same_line();
    }
    centre_next(ui, top, row_height(ui));
    const zuv_ui::Response toggle =
        widgets::tinted_button(ui, state.console_view ? "Console \u25BE" : "Console \u25B8");
    widgets::mark(ui, "console_toggle");
    // Unlike the badge, this click can also ask to close the console, so it goes through
    // open_view, which refuses to close the last open view.
    if (toggle.clicked) open_view(ui_state, state, ViewKind::console);
}

// Builds the command without starting anything. With no settings folder, ZUV_CIRCUIT_CONFIG_DIR is
// not added at all, rather than added empty.
ProcessOptions native_host_command(const std::filesystem::path& program,
                                   const std::filesystem::path& project_folder, bool light_theme,
                                   const std::optional<std::filesystem::path>& settings_folder) {
    ProcessOptions options;
    options.arguments = {program.string(), "--native-circuit-host", project_folder.string(),
                         std::string(kShaderCircuit)};
    options.environment.emplace_back("ZUV_CIRCUIT_THEME", light_theme ? "light" : "dark");
    if (settings_folder)
        options.environment.emplace_back("ZUV_CIRCUIT_CONFIG_DIR", settings_folder->string());
    options.input = Stdio::inherit;
    options.output = Stdio::inherit;
    options.errors = Stdio::inherit;
    return options;
}

void open_shaders(EditorState& state, const MainWindow& window) {
    // This check has to come first: the command below needs the project's resource root.
    if (!state.project) return;
    auto started =
        Process::spawn(native_host_command(window.editor_program, state.project->resources.root(),
                                           theme::is_light(), window.settings_folder));
    if (!started) {
        state.set_status(fmt::format(
            "Could not open Shaders: {}",
            std::move(started.error()).with_context("starting the native Circuit host").text()));
        return;
    }
    // The host runs apart from the editor; the process layer's reaper
    // thread waits for it.
    started->detach();
}

}  // namespace zuv_editor
