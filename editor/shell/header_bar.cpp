/*
 * Draws the header as one row and acts on each click where the button is drawn. header_bar draws
 * the logo and, with a project, its names, Save and the theme button, then passes the same row on
 * to header_toolbar, which also takes the row's top from the cursor. Items have different heights,
 * so each is preceded by one of the centring helpers, all of which work from that shared top. An
 * open interface document takes over Save, Undo and Redo from the scene.
 */
#include "zuv_editor_shell/header_bar.hpp"

#include <system_error>

#include <fmt/format.h>

#include "zuv_editor_core/player_program.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_editor_shell/object_menus.hpp"
#include "zuv_editor_shell/project_menu.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_ui/fit_text.hpp"

namespace zuv_editor {
namespace {

void new_menu(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    // Each opens the asset browser's naming dialog, or says on the status
    // line why it cannot.
    const auto item = [&](std::string_view label, std::string_view mark, std::uint8_t kind) {
        // The popup closes in either case, also when begin_new_asset could not start the dialog,
        // so the status line's message is not left behind an open menu.
        if (ui.button(label).clicked) {
            begin_new_asset(state, ui_state, kind);
            ui.close_popup();
        }
        // An empty mark means that the entry gets none, as with Interface below.
        if (!mark.empty()) widgets::mark(ui, mark);
    };
    item("Scene\u2026", "header_new_scene", kNewScene);
    item("Script\u2026", "header_new_script", kNewScript);
    item("Interface\u2026", "", kNewInterface);
    ui.separator();
    object_submenu_button(ui, !state.playing, state);
}

// Every item of the header's row stands on the row's middle line, each as
// high as it is: the row is as high as the Play button, the tallest.
constexpr float kRowHeight = 36.0f;
// The widest the project's title and the scene's name stand in the row.
constexpr float kHeaderNameMost = 280.0f;

// Keeps the cursor's x and sets only its y, so it has to come after same_line and right before the
// item. An item 30 high starts 3 points below row_top; one of 36 starts on it.
void centre_next(zuv_ui::Ui& ui, float row_top, float height) {
    ui.set_cursor({ui.cursor().x, row_top + (kRowHeight - height) * 0.5f});
}
// A button of the style's height.
void centre_button(zuv_ui::Ui& ui, float row_top) {
    centre_next(ui, row_top, ui.context().style().interact_height);
}

zuv_ui::Response centred_label(zuv_ui::Ui& ui, float row_top, std::string_view text,
                               const zuv_ui::TextStyle& style) {
    // Measured with the same style that draws the text; another size would put the label off the
    // middle line.
    centre_next(ui, row_top, ui.measure(text, style).y);
    return ui.label(text, style);
}

}  // namespace

void toggle_theme(zuv_ui::Context& context, UiState& ui_state) {
    // The new look is applied at once, while saving it is only queued as a request.
    theme::apply(context, !theme::is_light());
    ui_state.pending_requests.emplace_back(dialog_request::SaveTheme{});
}

void header_bar(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        // Read before the first item, since centring moves the cursor's y away from the row's top.
        const float top = ui.cursor().y;
        centre_next(ui, top, 30.0f);
        widgets::logo(ui, 30.0f);
        ui.same_line();
        ui.skip(4.0f);
        centred_label(ui, top, "Zuv", {.size = 21.0f, .color = look::button_text()});
        ui.same_line();
        ui.skip(14.0f);
        // Without a project this whole block is left out, the theme button included, and the
        // toolbar follows the logo and the name.
        if (state.project) {
            // Names the user typed take a bounded room, however long.
            const zuv_ui::TextStyle title{.color = look::muted()};
            centred_label(
                ui, top,
                zuv_ui::fit_text(ui, state.project->config.project.title, kHeaderNameMost, title),
                title);
            ui.same_line();
            centred_label(ui, top, "\u203A", {.color = look::muted()});
            ui.same_line();
            const zuv_ui::TextStyle scene{.color = look::strong()};
            centred_label(ui, top,
                          zuv_ui::fit_text(ui, state.scene_display_name(), kHeaderNameMost, scene),
                          scene);
            widgets::mark(ui, "header_scene");
            ui.same_line();
            // is_scene_dirty is false while playing. The dot's room stays
            // when it is hidden, so that the row does not move with it.
            const zuv_ui::TextStyle dot_style{.size = 9.0f, .color = look::accent()};
            if (state.is_scene_dirty()) {
                const zuv_ui::Response dot = centred_label(ui, top, "\u25CF", dot_style);
                widgets::mark(ui, "unsaved_dot");
                ui.hover_text(dot, "Unsaved changes");
                ui.same_line();
            } else {
                // The dot's measured width plus one item spacing, which stands for the gap that
                // same_line leaves in the other branch.
                ui.skip(ui.measure("\u25CF", dot_style).x + ui.context().style().item_spacing.x);
            }
            ui.skip(14.0f);
            centre_button(ui, top);
            const zuv_ui::Response save = widgets::tinted_button(ui, "Save");
            widgets::mark(ui, "header_save");
            ui.hover_text(save,
                          fmt::format("Save ({})", state.controls.shortcut_text(Shortcut::save)));
            // Both kinds of save pass their result to report_error, so neither outcome is dropped.
            if (save.clicked) {
                // An open interface document is saved instead of the scene.
                if (ui_state.interface_editor) {
                    state.report_error(ui_state.interface_editor->save(state));
                } else {
                    state.report_error(state.save_scene());
                }
            }
            ui.same_line();
            // Read once, so that the icon and the hover text agree within the frame. The icon
            // shows the mode a click leads to: the moon while the theme is light.
            const bool light = theme::is_light();
            centre_button(ui, top);
            const zuv_ui::Response toggle =
                widgets::tinted_button(ui, light ? "\U0001F319" : "\u2600");
            widgets::mark(ui, "theme_toggle");
            ui.hover_text(toggle, light ? "Switch to dark mode" : "Switch to light mode");
            if (toggle.clicked) toggle_theme(ui.context(), ui_state);
            ui.same_line();
        }
        // The toolbar's row starts where this one does.
        ui.set_cursor({ui.cursor().x, top});
        header_toolbar(ui, state, ui_state, window);
    });
}

void header_toolbar(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window) {
    const float top = ui.cursor().y;
    // Held in a local because the button receives only a view of this text.
    const std::string note = state.controls.shortcut_text(Shortcut::play);
    centre_next(ui, top, kRowHeight);
    const zuv_ui::Response play = widgets::title_with_note(
        ui, state.playing ? "\u25A0  Stop" : "\u25B6  Play", std::string_view(note));
    widgets::mark(ui, "header_play");
    ui.same_line();
    // Acted on in the middle of the row, so the items after it, Undo and Redo among them, already
    // see what starting or stopping play has changed. The button's own caption follows in the next
    // frame.
    if (play.clicked) {
        if (state.playing) {
            state.stop_play();
        } else {
            state.start_play();
        }
    }
    // Offered in play as well as while editing, as long as the circuits ask for the network.
    if (state.project && state.circuits.wants_network()) {
        centre_button(ui, top);
        const zuv_ui::Response r = widgets::tinted_button(ui, "\U0001F465 +1 player");
        widgets::mark(ui, "header_extra_player");
        ui.hover_text(r,
                      "Open another game window that joins the same world (to test multiplayer)");
        if (r.clicked) open_another_player(state, player_program(window.player_program));
        ui.same_line();
    }
    if (state.project) {
        centre_button(ui, top);
        // Without an export link the button keeps its place but is disabled, and the call inside
        // relies on a disabled button reporting no click.
        ui.disabled(!window.links.export_window, [&](zuv_ui::Ui& ui) {
            const zuv_ui::Response r = widgets::tinted_button(ui, "\U0001F4E4 Export");
            widgets::mark(ui, "header_export");
            ui.hover_text(r, "Export your game for Windows, macOS, Linux\u2026");
            if (r.clicked) window.links.export_window(state, ui_state);
        });
        ui.same_line();
    }
    const zuv_ui::TextStyle label{.color = look::button_text()};
    centre_button(ui, top);
    // The first callback draws the button in the row, the second fills the menu that belongs to
    // it.
    look::menu_button(
        ui, "header_new", "header_new", [&](zuv_ui::Ui& ui) { return ui.button("+  New", label); },
        [&](zuv_ui::Ui& ui) { new_menu(ui, state, ui_state); });
    ui.same_line();
    centre_button(ui, top);
    look::menu_button(
        ui, "project_menu", "project_menu",
        [&](zuv_ui::Ui& ui) { return ui.button("Project", label); },
        [&](zuv_ui::Ui& ui) { project_menu(ui, state, ui_state, window); });
    ui.same_line();
    // An open interface document steps its own histories, also in play.
    const InterfaceEditor* editor =
        ui_state.interface_editor ? &*ui_state.interface_editor : nullptr;
    // With a document open only its own stack counts. Otherwise the scene's stack counts, and only
    // outside play: three steps on it still give false while playing.
    const bool undo =
        editor ? !editor->undo_stack.empty() : !state.playing && !state.undo_stack.empty();
    const bool redo =
        editor ? !editor->redo_stack.empty() : !state.playing && !state.redo_stack.empty();
    // Undo before Redo, as the user reads the row.
    centre_button(ui, top);
    undo_button(ui, undo, state, ui_state);
    ui.same_line();
    centre_button(ui, top);
    redo_button(ui, redo, state, ui_state);
}

// Starts the player on the current project's folder. Failures after the project check end on the
// status line, and the editor goes on without the extra window.
void open_another_player(EditorState& state, const std::filesystem::path& player) {
    if (!state.project) return;
    // With an error code the check does not throw; a path that cannot be examined gives false and
    // gets the same message as a missing file.
    std::error_code ec;
    // is_regular_file follows links: a link to a folder is a folder.
    if (!std::filesystem::is_regular_file(player, ec)) {
        state.set_status(
            "zuv-player wasn't found next to the editor. Reinstall Zuv (or build it with "
            "cmake --build build --target zuv_player).");
        return;
    }
    ProcessOptions options;
    // The program's own path comes first, then the project's root folder as its one argument.
    options.arguments = {player.string(), state.project->resources.root().string()};
    // The player shares the editor's standard streams, so what it prints appears where the
    // editor's own output goes.
    options.input = Stdio::inherit;
    options.output = Stdio::inherit;
    options.errors = Stdio::inherit;
    auto started = Process::spawn(options);
    if (!started) {
        state.set_status(fmt::format("Couldn't start zuv-player: {}", started.error().text()));
        return;
    }
    // Reached only after a successful start. The handle is local, so the editor keeps no hold on
    // the player once this function returns.
    started->detach();
    // The new player reads the project from disk, which is why unsaved changes are mentioned.
    // Since is_scene_dirty is false while playing, a window opened during play gets the short
    // message.
    state.set_status(state.is_scene_dirty()
                         ? "Opened another player window. It uses the saved scene, so save to "
                           "include your latest changes."
                         : "Opened another player window.");
}

}  // namespace zuv_editor
