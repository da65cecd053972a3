/*
 * Turns the argument list into a CommandLine in one left-to-right pass. A few options are tested
 * by hand; the others come from three tables that pair a name with the LaunchOptions member it
 * fills, so another option of those kinds needs only a member and a table row. Within the pass, a
 * shared index lets an option consume the argument after it.
 */
#include "zuv_editor_app/cli.hpp"

#include <array>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "zuv_buildid/build_id.hpp"

namespace zuv_editor {
namespace {

// A pointer to an optional member names a field without needing an object; the parser applies it
// to its own options with `.*`.
template <typename T>
using Field = std::optional<T> LaunchOptions::*;

struct Flag {
    std::string_view name;
    bool LaunchOptions::*field;
};
// Keep the size equal to the number of rows. A larger size would add entries with an empty name
// and a null member pointer, which an empty argument would match.
constexpr std::array<Flag, 8> kFlags{{
    {"--play", &LaunchOptions::play},
    {"--canvas", &LaunchOptions::canvas},
    {"--diagram", &LaunchOptions::diagram},
    {"--mabo", &LaunchOptions::mabo},
    {"--settings", &LaunchOptions::settings},
    {"--new-script", &LaunchOptions::new_script},
    {"--terrain", &LaunchOptions::terrain},
    {"--wizard", &LaunchOptions::wizard},
}};

struct PathOption {
    std::string_view name;
    Field<std::filesystem::path> field;
};
constexpr std::array<PathOption, 4> kPathOptions{{
    {"--screenshot", &LaunchOptions::screenshot},
    {"--export", &LaunchOptions::export_folder},
    {"--key", &LaunchOptions::key},
    {"--new-key", &LaunchOptions::new_key},
}};

struct TextOption {
    std::string_view name;
    Field<std::string> field;
};
constexpr std::array<TextOption, 8> kTextOptions{{
    {"--select", &LaunchOptions::select},
    {"--script", &LaunchOptions::script},
    {"--rig", &LaunchOptions::rig},
    {"--rename", &LaunchOptions::rename},
    {"--mabo-ask", &LaunchOptions::mabo_ask},
    {"--mabo-mode", &LaunchOptions::mabo_mode},
    {"--platform", &LaunchOptions::platform},
    {"--protect", &LaunchOptions::protect},
}};

}  // namespace

std::uint32_t parse_frame_count(std::string_view text) {
    // from_chars does not accept a plus sign, so one is removed first: "+12" gives 12, but "++12"
    // gives 0.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Checking ptr against end refuses trailing text, so "12x" is 0 and not 12.
    if (text.empty() || ec != std::errc{} || ptr != end) return 0;
    return value;
}

CommandLine parse_command_line(std::span<const std::string_view> args) {
    CommandLine line;
    LaunchOptions& o = line.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The value of an option, when one follows it.
        auto next = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= args.size()) return std::nullopt;
            // Moving `i` on keeps the loop from reading the value again as an argument: "--select
            // --play" selects "--play" and leaves play false.
            return args[++i];
        };
        if (arg == "-h" || arg == "--help") {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (arg == "-V" || arg == "--version") {
            line.action = CommandLine::Action::version;
            return line;
        }
        if (arg == "--light" || arg == "--dark") {
            o.light = arg == "--light";
            continue;
        }
        if (arg == "--frames") {
            const auto value = next();
            o.frames = value ? parse_frame_count(*value) : 0;
            continue;
        }
        bool known = false;
        for (const Flag& flag : kFlags) {
            // Assigns true to both `known` and the member that the row points to.
            if (arg == flag.name) o.*flag.field = known = true;
        }
        for (const PathOption& option : kPathOptions) {
            if (arg != option.name) continue;
            known = true;
            const auto value = next();
            // An option in last place has no value and clears an earlier one: "--key a --key"
            // leaves key empty.
            o.*option.field = value ? std::optional<std::filesystem::path>(*value) : std::nullopt;
        }
        for (const TextOption& option : kTextOptions) {
            if (arg != option.name) continue;
            known = true;
            const auto value = next();
            o.*option.field = value ? std::optional<std::string>(*value) : std::nullopt;
        }
        if (!known) line.project = std::filesystem::path(arg);
    }
    return line;
}

std::string version_text() {
    return fmt::format("zuv-editor {}\n", zuv_buildid::kEngineVersion);
}

std::string usage_text() {
    return version_text() + "usage: zuv-editor [project-folder]\n";
}

}  // namespace zuv_editor
