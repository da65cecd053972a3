#include "player/find_game.hpp"

namespace zuv_player {

std::vector<std::filesystem::path> game_folder_candidates(
    const std::optional<std::filesystem::path>& argument, const std::filesystem::path& executable,
    const std::filesystem::path& current_dir) {
    std::vector<std::filesystem::path> out;
    if (argument) out.push_back(*argument);
    std::filesystem::path beside = executable.parent_path();
    out.push_back(beside / "game");
    out.push_back(beside / ".." / "Resources" / "game");
    out.push_back(current_dir);
    return out;
}

std::optional<std::filesystem::path> find_game_folder(
    const std::optional<std::filesystem::path>& argument, const std::filesystem::path& executable,
    const std::filesystem::path& current_dir) {
    for (const auto& folder : game_folder_candidates(argument, executable, current_dir)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder / "zuv.project", ec)) return folder;
    }
    return std::nullopt;
}

}  // namespace zuv_player
