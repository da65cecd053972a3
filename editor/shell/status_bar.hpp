#pragma once
// The bottom strip: what is being edited (the selected object with its
// kind badge, or the scene with SCENE or PLAYING), the entity count, the
// frame rate and the shadow-volume figures, then the tools: the Shaders
// launcher, the key hint, the badge of console lines that came while the
// console was hidden, and the Console toggle.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_editor_shell/main_window.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_shadow/plan.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

inline constexpr std::string_view kShaderCircuit = "zuv.shader";

// Returns the row's least width, points: as drawn, its name cut to the
// least room. The name (the selected object's, else the scene's) is cut
// with "…" to the room the rest of the row leaves it, so no name widens
// the bar past the window.
float status_bar(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window);
void status_bar_tools(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MainWindow& window);

// The status line's name takes what the rest of the row leaves of the
// bar's width, though never less than the least nor more than the most.
inline constexpr float kStatusNameLeast = 120.0f;
inline constexpr float kStatusNameMost = 360.0f;
float status_name_room(float bar_width, float rest_of_row);

// "60 fps" for 59.6.
std::string frame_rate_text(float frames_per_second);
// "◐ {volumes} volumes · {gpu_ms:.2} ms".
std::string volume_summary_text(const zuv_shadow::VolumeStats& stats);
// The seven lines of the figures' hover text.
std::string volume_tooltip(const zuv_shadow::VolumeStats& stats);

// "{help} shortcuts", or while the game plays with the keyboard
// "{release} release input · {play} stop".
std::string key_hint_text(const EditorState& state, const UiState& ui_state);

// The console lines that came since the console was last seen, updating
// what was seen: while the console shows, nothing is new. A counter below
// the one seen is a fresh Console (another project's world) and counts
// from 0.
std::uint64_t new_console_lines(const EditorState& state, UiState& ui_state);

// The native Circuit host's start: this program with "--native-circuit-host",
// the project folder and "zuv.shader", the theme and the settings folder in
// its environment.
ProcessOptions native_host_command(const std::filesystem::path& program,
                                   const std::filesystem::path& project_folder, bool light_theme,
                                   const std::optional<std::filesystem::path>& settings_folder);
// Starts the host, left to run on its own and reaped when it ends; with no
// project nothing happens. A failure sets the status "Could not open
// Shaders: …".
void open_shaders(EditorState& state, const MainWindow& window);

}  // namespace zuv_editor
