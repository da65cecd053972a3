// zuv_player: runs a Zuv game folder in a window, or headless to a screenshot.

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "player/cli.hpp"
#include "player/find_game.hpp"
#include "player/protected_game.hpp"
#include "player/run.hpp"
#include "zuv_base/log.hpp"
#include "zuv_buildid/build_id.hpp"
#include "zuv_export_security/trust_slot.hpp"

// Answers the first request that applies and returns: a parse error, then help, version, build id
// and protection, and after these a protected game or a folder. With both -h and -V only the help
// is printed.
int main(int argc, char** argv) {
    zuv_base::init_logging_from_env();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = zuv_player::parse_command_line(args);
    if (!options) {
        fmt::print(stderr, "zuv-player: {}\n", options.error().text());
        return zuv_player::kExitFailed;
    }
    if (options->help) {
        fmt::print("{}", zuv_player::usage_text());
        return zuv_player::kExitOk;
    }
    if (options->version) {
        fmt::print("zuv-player {}\n", zuv_buildid::kEngineVersion);
        return zuv_player::kExitOk;
    }
    if (options->build_id) {
        fmt::print("{}\n", zuv_buildid::build_id());
        return zuv_player::kExitOk;
    }
    if (options->protection) {
        fmt::print("{}\n", zuv_export_security::TrustSlot::own().protection().word());
        return zuv_player::kExitOk;
    }

    std::error_code ec;
    // The link names the running binary itself, while argv[0] may be a bare name found through
    // PATH. Both game searches start from the parent of this path.
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) executable = std::filesystem::absolute(argv[0]);
    // A protected player runs its sealed game and never looks at a folder.
    if (auto code = zuv_player::run_protected_game(*options, executable)) return *code;
    // Only a standard player gets here.
    auto folder =
        zuv_player::find_game_folder(options->project, executable, std::filesystem::current_path());
    // The hint needs both conditions: the path came right after a bare --screenshot, and nothing
    // exists there. An existing folder without a project gets the plain error, since it was
    // probably meant as the game.
    if (!folder) {
        // `--screenshot shots/noext` reads the path as the game's folder.
        const std::string_view hint =
            options->project_after_screenshot && options->project &&
                    !std::filesystem::exists(*options->project, ec)
                ? " (as the screenshot's file, it needs an image extension: .png, .bmp, .tga or "
                  ".jpg)"
                : "";
        fmt::print(stderr, "zuv-player: {}{}\n", folder.error().text(), hint);
        return zuv_player::kExitNoProject;
    }
    return zuv_player::run_game(*folder, *options);
}
