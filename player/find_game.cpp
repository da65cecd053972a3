/*
 * Settles on one folder, either by judging the folder the caller names or by probing a short
 * ordered list, and turns each refusal into a sentence for the user. The filesystem queries report
 * through an error_code, so a filesystem error steers the checks and does not throw. A returned
 * path held a regular zuv.project when it was looked at; nothing here opens or reads that file.
 */
#include "player/find_game.hpp"

namespace zuv_player {

std::vector<std::filesystem::path> game_folder_candidates(
    const std::filesystem::path& executable, const std::filesystem::path& current_dir) {
    // Paths are only joined, not resolved: for /opt/g/bin/player the second entry is
    // /opt/g/bin/../Resources/game.
    std::filesystem::path beside = executable.parent_path();
    return {beside / "game", beside / ".." / "Resources" / "game", current_dir};
}

zuv_base::Result<std::filesystem::path> find_game_folder(
    const std::optional<std::filesystem::path>& argument, const std::filesystem::path& executable,
    const std::filesystem::path& current_dir) {
    std::error_code ec;
    if (argument) {
        // A file must be caught before the next test, which would report it as a folder that does
        // not exist.
        if (std::filesystem::exists(*argument, ec) && !std::filesystem::is_directory(*argument, ec))
            return zuv_base::fail("no game found: `{}` is not a folder", argument->string());
        if (!std::filesystem::is_directory(*argument, ec))
            return zuv_base::fail("no game found: the folder `{}` does not exist",
                                  argument->string());
        const std::filesystem::path project = *argument / "zuv.project";
        // A link is followed: one to /dev/zero is no project, though it exists.
        if (std::filesystem::exists(project, ec) && !std::filesystem::is_regular_file(project, ec))
            return zuv_base::fail(
                "no game found: in the folder `{}`, zuv.project is not a regular "
                "file",
                argument->string());
        if (!std::filesystem::is_regular_file(project, ec))
            return zuv_base::fail("no game found: the folder `{}` holds no \"zuv.project\"",
                                  argument->string());
        return *argument;
    }
    // Keeps the first folder whose zuv.project is no regular file, while the search goes on: a
    // real project further down still wins.
    std::optional<std::filesystem::path> odd;
    for (const auto& folder : game_folder_candidates(executable, current_dir)) {
        if (std::filesystem::is_regular_file(folder / "zuv.project", ec)) return folder;
        if (!odd && std::filesystem::exists(folder / "zuv.project", ec)) odd = folder;
    }
    if (odd) {
        return zuv_base::fail(
            "no game found: in the folder `{}`, zuv.project is not a regular file", odd->string());
    }
    return zuv_base::fail(
        "no game found: none of \"game\" beside the player, \"../Resources/game\" or the current "
        "folder holds \"zuv.project\"");
}

}  // namespace zuv_player
