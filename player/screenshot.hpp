#pragma once
// The headless mode writes its last frame with the shell's screenshot writer.

#include "zuv_shell/screenshot.hpp"

namespace zuv_player {

using zuv_shell::check_screenshot_path;
using zuv_shell::write_screenshot;

}  // namespace zuv_player
