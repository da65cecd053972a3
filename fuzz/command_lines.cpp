// Both command lines, the arguments being the input cut at NUL bytes: the
// player's (first byte even) and the editor's (odd).
// - The player takes "--frames N" and "--size WxH" as it takes
//   "--frames=N" and "--size=WxH": the same options or the same refusal,
//   a sentence. What it takes holds its bounds: a width only with a height,
//   each from 1 to 16384, frames from 1, and either only with a screenshot.
// - The editor rejects nothing; --help and --version act as soon as they
//   are read, so nothing after them changes the answer; the project is one
//   of the arguments; a frame count is a decimal u32 with an optional "+",
//   else 0.

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "check.hpp"
#include "player/cli.hpp"
#include "zuv_editor_app/cli.hpp"

namespace {

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> args;
    if (text.empty()) return args;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find('\0', at);
        args.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return args;
        at = end + 1;
    }
}

std::string shown(const zuv_base::Result<zuv_player::Options>& parsed) {
    if (!parsed) return "error: " + parsed.error().text();
    const zuv_player::Options& o = *parsed;
    const auto number = [](const std::optional<std::uint32_t>& n) {
        return n ? std::to_string(*n) : std::string("-");
    };
    return fmt::format(
        "{} {} {} {} {} {} {} {}x{} {}", zuv_fuzz::quoted(o.project ? o.project->string() : "-"),
        o.help, o.version, o.build_id, o.protection,
        zuv_fuzz::quoted(o.screenshot ? o.screenshot->string() : "-"), number(o.frames),
        number(o.width), number(o.height), o.project_after_screenshot);
}

void player(std::span<const std::string_view> args) {
    const auto parsed = zuv_player::parse_command_line(args);
    if (!parsed) {
        ZUV_FUZZ_CHECK(!parsed.error().text().empty());
    } else {
        ZUV_FUZZ_CHECK(parsed->width.has_value() == parsed->height.has_value());
        if (parsed->width)
            ZUV_FUZZ_CHECK(*parsed->width >= 1 && *parsed->width <= 16384 && *parsed->height >= 1 &&
                           *parsed->height <= 16384);
        if (parsed->frames) ZUV_FUZZ_CHECK(*parsed->frames >= 1);
        if (parsed->frames || parsed->width) ZUV_FUZZ_CHECK(parsed->screenshot.has_value());
        if (parsed->project)
            ZUV_FUZZ_CHECK(std::ranges::find(args, parsed->project->string()) != args.end());
    }
    // The same line with each value joined to its option by "=".
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--frames" || args[i] == "--size") && i + 1 < args.size()) {
            joined.push_back(fmt::format("{}={}", args[i], args[i + 1]));
            ++i;
        } else {
            joined.emplace_back(args[i]);
        }
    }
    const std::vector<std::string_view> joined_args(joined.begin(), joined.end());
    const auto again = zuv_player::parse_command_line(joined_args);
    ZUV_FUZZ_CHECK(shown(parsed) == shown(again), "{}\n{}", shown(parsed), shown(again));
}

// A decimal u32 with an optional leading "+", as the editor's frame count
// is defined; anything else 0.
std::uint32_t frame_count_by_rule(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::uint64_t value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

void editor(std::span<const std::string_view> args) {
    const zuv_editor::CommandLine line = zuv_editor::parse_command_line(args);
    if (line.project) ZUV_FUZZ_CHECK(std::ranges::find(args, line.project->string()) != args.end());
    if (line.action != zuv_editor::CommandLine::Action::run) {
        std::vector<std::string_view> more(args.begin(), args.end());
        more.insert(more.end(), {"--play", "--frames", "7", "--light", "folder"});
        const auto again = zuv_editor::parse_command_line(more);
        ZUV_FUZZ_CHECK(again.action == line.action && again.project == line.project &&
                       again.options.frames == line.options.frames &&
                       again.options.play == line.options.play);
    }
    for (const std::string_view arg : args)
        ZUV_FUZZ_CHECK(zuv_editor::parse_frame_count(arg) == frame_count_by_rule(arg), "{}",
                       zuv_fuzz::quoted(arg));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto args = split(zuv_fuzz::as_text(data + 1, size - 1));
    if (data[0] % 2 == 0)
        player(args);
    else
        editor(args);
    return 0;
}
