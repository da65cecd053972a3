#pragma once
// The welcome window the main window shows while no project is open: the
// logo and version, a tagline, the New and Open project buttons, the
// recently opened projects and the GPU in use. It keeps no state: the
// recent list is read fresh each frame, and its clicks become requests
// served after the frame. Main thread only.

#include <string>
#include <string_view>

#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

inline constexpr std::string_view kWelcomeTagline =
    "Zuv builds 2D and 3D games with Vulkan and the x scripting language. Start a new project "
    "or open an existing one.";
// The recent projects the welcome screen lists, of the ten remembered.
inline constexpr std::size_t kWelcomeRecentRows = 6;

// The screen's column, 440 points wide.
void welcome_screen(zuv_ui::Ui& ui, UiState& ui_state);
// The logo at 36 points, then the title.
void welcome_logo_block(zuv_ui::Ui& ui);
// "Zuv" and the version line.
void welcome_title(zuv_ui::Ui& ui);
// "v0.1.5  ·  modular game engine": two spaces either side of the dot.
std::string welcome_version_line();
// "New project…" opens the wizard with its defaults; "Open project…" asks
// for a folder after the frame.
void welcome_project_buttons(zuv_ui::Ui& ui, UiState& ui_state);

// The screen in its window, centred above the panels while no project is
// open; neither a click beside it nor Escape hides it.
void welcome_window(zuv_ui::Ui& ui, UiState& ui_state);

}  // namespace zuv_editor
