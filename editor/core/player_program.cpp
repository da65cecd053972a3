/*
 * Picks the player's path by trying the configured one, then the staged one, then the build's.
 */
#include "zuv_editor_core/player_program.hpp"

#include <system_error>

#ifndef ZUV_PLAYER_PATH
#define ZUV_PLAYER_PATH "zuv_player"
#endif

namespace zuv_editor {

std::filesystem::path player_program(const std::filesystem::path& configured) {
    if (!configured.empty()) return configured;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, as on a system without /proc, the build's path is used.
    if (!ec) {
        const std::filesystem::path staged =
            self.parent_path() / "players" / "linux" / "zuv-player";
        if (std::filesystem::is_regular_file(staged, ec)) return staged;
    }
    return ZUV_PLAYER_PATH;
}

}  // namespace zuv_editor
