/*
 * Turns the player's command line into an Options value, or into an error text for the user. One
 * pass over the arguments handles options, their values and the project folder, and stops at the
 * first mistake. A final check then rejects options that make sense only together with
 * --screenshot. The hard part is telling a screenshot file from a project folder, since the path
 * after --screenshot may be left out.
 */
#include "player/cli.hpp"

#include <charconv>
#include <optional>
#include <utility>

namespace zuv_player {
namespace {

// Reads a whole number from 1 up to the 32-bit limit. The full text must be digits: from_chars
// stops at the first other character, so "10x" is caught by comparing end, and a number too large
// is caught by ec.
std::optional<std::uint32_t> parse_count(std::string_view text) {
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

// The optional path of --screenshot is taken only when the next argument
// names a file with an extension, so `--screenshot examples/starter` keeps
// the folder as the project.
bool looks_like_image_path(std::string_view arg) {
    // The empty test has to come first, as front() on an empty view is undefined.
    if (arg.empty() || arg.front() == '-') return false;
    return !std::filesystem::path(arg).extension().empty();
}

}  // namespace

std::string usage_text() {
    // The defaults are written out by hand here, so a change to kDefaultScreenshot or to the size
    // limit in the parser must be made in this text too.
    return "Usage: zuv-player [project-folder] [options]\n"
           "\n"
           "Runs a Zuv game: the given project folder, else \"game\" beside the program,\n"
           "else \"../Resources/game\", else the current folder.\n"
           "\n"
           "Options:\n"
           "  -h, --help            show this help and exit\n"
           "  -V, --version         show the engine version and exit\n"
           "      --build-id        show the build id and exit\n"
           "      --protection      show how this player's game is protected and exit\n"
           "      --screenshot [p]  render headless and write the last frame to p\n"
           "                        (default \"screenshot.png\"; the extension picks the format)\n"
           "      --frames N        frames to render before the screenshot (default 1)\n"
           "      --size WxH        image size of the screenshot (default 1280x720)\n"
           "Options with a value also take it as --name=value.\n"
           "\n"
           "Environment:\n"
           "  ZUV_LOG         log filter: a comma-separated list of `level` or\n"
           "                  `target=level` (levels error, warn, info, debug, trace,\n"
           "                  off; default info), e.g. ZUV_LOG=warn,zuv_script=debug\n"
           "  ZUV_VALIDATION  1 turns on the Vulkan validation layer\n"
           "\n"
           "Exit codes:\n"
           "  0  the game ended normally (or an informational option ran)\n"
           "  1  a bad command line, or the game failed to open, to run or to write the\n"
           "     screenshot\n"
           "  2  no game folder found\n"
           "  3  a protected game that cannot start\n";
}

// Expects the arguments without the program name, which would otherwise be taken as the project
// folder. An option given twice keeps its last value, but a second folder is an error.
zuv_base::Result<Options> parse_command_line(std::span<const std::string_view> args) {
    Options options;
    // With a second folder-like argument and one of the two right after a
    // bare --screenshot, that one was meant as the screenshot's file, and
    // the mistake is its missing extension.
    bool after_bare_screenshot = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // Reads the flag and clears it in one step, so it is true only for the argument directly
        // after a bare --screenshot.
        const bool follows_bare_screenshot = std::exchange(after_bare_screenshot, false);
        std::string_view arg = args[i];
        // --name=value gives the value in the same argument.
        std::optional<std::string_view> inline_value;
        if (arg.starts_with("--")) {
            // Splits at the first '=', so a value may contain more of them. From here on arg is
            // the bare name, and args[i] still has the full text.
            if (size_t eq = arg.find('='); eq != std::string_view::npos) {
                inline_value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // Call this at most once per option, because without an inline value it moves i past the
        // next argument. That argument is taken even if it starts with a dash: in `--frames
        // --size` the value is "--size", which then fails as a number.
        auto value = [&](std::string_view option) -> zuv_base::Result<std::string_view> {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size()) return zuv_base::fail("option {} needs a value", option);
            return args[++i];
        };
        if (inline_value && (arg == "--help" || arg == "--version" || arg == "--build-id")) {
            return zuv_base::fail("option {} takes no value", arg);
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "-V" || arg == "--version") {
            options.version = true;
        } else if (arg == "--build-id") {
            options.build_id = true;
        } else if (arg == "--protection") {
            options.protection = true;
        } else if (arg == "--screenshot") {
            // With '=' there is no doubt which text is the path, so it needs no extension to be
            // accepted.
            if (inline_value) {
                if (inline_value->empty())
                    return zuv_base::fail("option --screenshot= needs a path");
                options.screenshot = std::filesystem::path(*inline_value);
            } else if (i + 1 < args.size() && looks_like_image_path(args[i + 1])) {
                // Moving i on keeps the loop from reading the path again as the project folder.
                options.screenshot = std::filesystem::path(args[++i]);
            } else {
                options.screenshot = std::filesystem::path(kDefaultScreenshot);
                after_bare_screenshot = true;
            }
        } else if (arg == "--frames") {
            auto text = value(arg);
            if (!text) return std::unexpected(text.error());
            auto count = parse_count(*text);
            if (!count)
                return zuv_base::fail("--frames needs a positive whole number, got `{}`", *text);
            options.frames = *count;
        } else if (arg == "--size") {
            auto text = value(arg);
            if (!text) return std::unexpected(text.error());
            // "1280x720" splits into 1280 and 720. Without an 'x' both halves are empty and fail
            // below, and "1x2x3" fails because "2x3" is not a number.
            size_t x = text->find('x');
            auto w = x == std::string_view::npos ? std::nullopt : parse_count(text->substr(0, x));
            auto h = x == std::string_view::npos ? std::nullopt : parse_count(text->substr(x + 1));
            // The null tests must stay in front, since *w and *h may be read only when both
            // numbers parsed.
            if (!w || !h || *w > 16384 || *h > 16384) {
                return zuv_base::fail("--size needs WIDTHxHEIGHT in pixels (1 to 16384), got `{}`",
                                      *text);
            }
            options.width = *w;
            options.height = *h;
        } else if (!arg.empty() && arg.front() == '-') {
            return zuv_base::fail("unknown option `{}` (see --help)", args[i]);
        } else if (options.project) {
            // Covers both orders. In `game --screenshot shot` the current argument was meant as
            // the file. In `--screenshot shot game` it was the first folder, "shot", which is
            // remembered through project_after_screenshot.
            if (follows_bare_screenshot || options.project_after_screenshot) {
                const std::string meant =
                    follows_bare_screenshot ? std::string(arg) : options.project->string();
                return zuv_base::fail(
                    "the screenshot file `{}` needs an image extension (.png, .bmp, .tga or .jpg)",
                    meant);
            }
            return zuv_base::fail("more than one project folder given: `{}` and `{}`",
                                  options.project->string(), arg);
        } else {
            options.project = std::filesystem::path(arg);
            options.project_after_screenshot = follows_bare_screenshot;
        }
    }
    // Checked after the loop so that `--frames 3 --screenshot` works in either order. Width and
    // height are set together, so testing the width covers both.
    if ((options.frames || options.width) && !options.screenshot) {
        return zuv_base::fail("--frames and --size apply to --screenshot only");
    }
    return options;
}

}  // namespace zuv_player
