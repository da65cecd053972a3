#pragma once
// Where the player looks for its game folder, in order: the folder given on
// the command line, "game" beside the executable, "../Resources/game"
// relative to it (a macOS application layout), then the current folder.
// The first that holds "zuv.project" wins.

#include <filesystem>
#include <optional>
#include <vector>

namespace zuv_player {

std::vector<std::filesystem::path> game_folder_candidates(
    const std::optional<std::filesystem::path>& argument, const std::filesystem::path& executable,
    const std::filesystem::path& current_dir);

std::optional<std::filesystem::path> find_game_folder(
    const std::optional<std::filesystem::path>& argument, const std::filesystem::path& executable,
    const std::filesystem::path& current_dir);

}  // namespace zuv_player
