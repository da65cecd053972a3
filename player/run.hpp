#pragma once
// Running a game folder: the App with the runtime assembly, then the frame
// loop in a window or the headless screenshot mode.

#include <filesystem>

#include "player/cli.hpp"

namespace zuv_player {

// Exit codes of the player.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_NO_PROJECT = 2;

int run_game(const std::filesystem::path& folder, const Options& options);

}  // namespace zuv_player
