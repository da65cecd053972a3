#pragma once
// The player's command line:
//   zuv-player [project-folder] [-h|--help] [-V|--version] [--build-id] [--protection]
//              [--screenshot [path]] [--frames N] [--size WxH]

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"

namespace zuv_player {

struct Options {
    std::optional<std::filesystem::path> project;  // none: search the usual places
    bool help = false;
    bool version = false;
    bool build_id = false;
    bool protection = false;  // print the protection mode of this player and exit
    std::optional<std::filesystem::path> screenshot;  // headless mode when set
    std::optional<std::uint32_t> frames;              // frames to render before the shot
    std::optional<std::uint32_t> width, height;       // --size WxH
    // The project argument came right after a bare --screenshot, so it may
    // have been meant as the screenshot's file.
    bool project_after_screenshot = false;
};

inline constexpr std::string_view kDefaultScreenshot = "screenshot.png";

// Parses argv[1..]; a bad option is an error whose text is shown with exit 1.
zuv_base::Result<Options> parse_command_line(std::span<const std::string_view> args);

std::string usage_text();

}  // namespace zuv_player
