#include "player/run.hpp"

#include <fmt/format.h>

#include "zuv_base/log.hpp"

namespace zuv_player {

int run_game(const std::filesystem::path& folder, const Options&) {
    zuv_base::log_error("zuv_player", "cannot run {}: this build has no renderer", folder.string());
    return EXIT_FAILED;
}

}  // namespace zuv_player
