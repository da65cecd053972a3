#pragma once
// The editor's main window, drawn once per UI pass: it keeps a few pieces
// of state in step with the selection and play mode, carries out the
// keyboard shortcuts, lays out the header, the status bar, the two side
// panels and the central docked stack, takes files dropped on the window,
// sets the bright-viewport flag, shows the status notice for 4 seconds and
// draws the modal windows in their fixed order, above everything else.
//
// Panels of the other areas reach it as registered `Panel`s, slotted by
// their ids, and their windows and menu entries through the program's
// AreaLinks; those of areas that have not landed are empty entries, drawn
// disabled with their normal hover texts.
// Main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_shell/new_project.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_shadow/plan.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The modal windows in their drawing order; later ones draw above earlier
// ones. The keyboard-shortcuts window, last, is the main window's own.
enum class ModalWindow : std::uint8_t {
    new_asset,
    rename_asset,
    delete_asset,
    settings,
    circuit_manager,
    hook_manager,
    publish,
    circuit_settings,
    export_window,
    new_project,
};
inline constexpr std::size_t kModalWindowCount = 10;

// The registered panels by their ids: "objects", "assets", "inspector",
// "console", "diagram", "mabo", "game_view" (the main view's body under
// its tab strip), "preview" (the main view's body while the Preview tab is
// chosen), "script_tab" (its body while a script tab is shown),
// "rig_timeline", and the interface editor's
// "interface_hierarchy", "interface_properties" and "interface_canvas"
// (the side cards and the main view's body while a document is open). A
// slot without a panel stays empty.
struct MainWindowPanels {
    Panel* objects = nullptr;
    Panel* assets = nullptr;
    Panel* inspector = nullptr;
    Panel* console = nullptr;
    Panel* diagram = nullptr;
    Panel* assistant = nullptr;
    Panel* main_view = nullptr;
    Panel* preview = nullptr;
    Panel* script_tab = nullptr;
    Panel* rig_timeline = nullptr;
    Panel* interface_hierarchy = nullptr;
    Panel* interface_properties = nullptr;
    Panel* interface_canvas = nullptr;
};

// The main window's own state, beside EditorState and UiState.
struct MainWindow {
    explicit MainWindow(const AreaLinks& area_links) : links(area_links) {
        modals[static_cast<std::size_t>(ModalWindow::new_project)] = new_project_modal;
    }

    // The program's links to the areas, kept by the program.
    const AreaLinks& links;
    MainWindowPanels panels;
    std::array<std::function<void(zuv_ui::Ui&, EditorState&, UiState&)>, kModalWindowCount> modals;
    // The per-user settings folder, none without one.
    std::optional<std::filesystem::path> settings_folder;
    // The program the Shaders button starts as the native Circuit host.
    std::filesystem::path editor_program = "/proc/self/exe";
    // The player "+1 player" starts; empty: found beside the editor, else
    // the build's player (player_program()).
    std::filesystem::path player_program;
    // The last frame's shadow-volume figures of the main view, while the
    // renderer produces them.
    std::optional<zuv_shadow::VolumeStats> volume_stats;
    // The notice's clock.
    std::chrono::steady_clock::time_point (*now)() = &std::chrono::steady_clock::now;
    // Set by the program, whose dialog windows host the modal windows and
    // the keyboard-shortcuts window; the main window then draws none.
    bool suppress_modals = false;
    std::optional<Entity> last_selection;
    // Points: the least window the last frame's layout fits in, its
    // header's and status bar's rows whole; the program keeps the window
    // at least this large.
    zuv_ui::Vec2 needed_size{};
};

// Puts each panel into the slot its id names; panels of other ids are
// left out.
void assign_panels(MainWindow& window, std::span<const std::unique_ptr<Panel>> panels);

// The sizes of the window's panels, points.
inline constexpr float kHeaderHeight = 64.0f;
inline constexpr float kStatusBarHeight = 40.0f;
inline constexpr float kNoticeTop = 76.0f;
// The notice's text wraps at this width at most and stops after so many lines.
inline constexpr float kNoticeWidthMost = 720.0f;
inline constexpr int kNoticeLines = 6;
inline constexpr auto kNoticeLifetime = std::chrono::seconds(4);

// The whole window for this frame. With `leave_out_panels` only the modal
// windows are drawn.
void draw_main_window(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window,
                      bool leave_out_panels = false);

// Carries out the frame's shortcuts (the key events are taken from the
// context's input as the controls bind them).
void dispatch_shortcuts(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                        const AreaLinks& links);
// Whether the key fires one of the shortcuts the editor still reads while
// the running game has the keyboard (save, play, help and release); every
// other key is the game's alone then.
bool read_during_play(const Controls& controls, const zuv_ui::KeyEvent& key);
// Whether the frame's input of the window `ui` draws holds a press of one
// of the action's bindings.
bool shortcut_pressed(const zuv_ui::Ui& ui, const Controls& controls, Shortcut action);

// Whether the viewport's light-background flag is set: only in the light
// theme while the scene view shows, from the luminance of the scene's
// background (the editor's default dark background counts as white).
bool viewport_is_bright(const EditorState& state, bool light_theme);

}  // namespace zuv_editor
