#pragma once
// Where the player looks for its game folder. A folder named on the command
// line is the only one that counts: a typo must not fall back to whatever
// game the current folder holds. Without one, the player tries in order
// "game" beside the executable, "../Resources/game" relative to it (a macOS
// application layout), then the current folder; the first that holds
// "zuv.project" wins.

#include <filesystem>
#include <optional>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_player {

// The folders searched when the command line names none.
std::vector<std::filesystem::path> game_folder_candidates(const std::filesystem::path& executable,
                                                          const std::filesystem::path& current_dir);

// The game folder, or an error sentence (the player exits with code 2) that
// names the folder given and says whether it is missing, lacks the project
// file or holds something else under its name ("zuv.project is not a
// regular file").
zuv_base::Result<std::filesystem::path> find_game_folder(
    const std::optional<std::filesystem::path>& argument, const std::filesystem::path& executable,
    const std::filesystem::path& current_dir);

}  // namespace zuv_player
