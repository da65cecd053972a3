/*
 * Stores pushed console lines and forwards each one to the log. The three-argument push finds a
 * log target by binary search in a sorted table and hands over to the four-argument push, which
 * logs, counts errors, appends the line and drops the oldest ones past the limit.
 */
#include "zuv_core/console.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "zuv_base/log.hpp"

namespace zuv_core {

namespace {

// Sorted by source. The source names are the pushers' own; the targets are
// those of the modules that push them (zuv_render_frame's missing textures
// are the renderer's lines, as its users see it).
constexpr std::pair<std::string_view, std::string_view> kSourceTargets[] = {
    {"audio", "zuv_audio"},   {"cinematics", "zuv_cinematics"},
    {"debug", "zuv_core"},    {"diagram", "zuv_diagram"},
    {"grass", "zuv_engine"},  {"multiplayer", "zuv_multiplayer"},
    {"render", "zuv_render"}, {"x", "zuv_script"},
};

zuv_base::LogLevel log_level_of(ConsoleLevel level) {
    switch (level) {
        case ConsoleLevel::Warning:
            return zuv_base::LogLevel::Warn;
        case ConsoleLevel::Error:
            return zuv_base::LogLevel::Error;
        case ConsoleLevel::Info:
            break;
    }
    return zuv_base::LogLevel::Info;
}
}  // namespace

std::string_view console_log_target(std::string_view source) {
    const auto* end = std::end(kSourceTargets);
    const auto* it =
        std::lower_bound(std::begin(kSourceTargets), end, source,
                         [](const auto& row, std::string_view s) { return row.first < s; });
    // The search stops at the first row not below the source, so an unlisted "elsewhere" lands on
    // "grass"; the equality check turns that into the fallback.
    return it != end && it->first == source ? it->second : std::string_view("zuv_core");
}

void Console::push(ConsoleLevel level, std::string_view source, std::string_view text) {
    push(level, source, text, console_log_target(source));
}

void Console::push(ConsoleLevel level, std::string_view source, std::string_view text,
                   std::string_view log_target) {
    ConsoleLine line{std::string(source), std::string(text), level};
    // Logging reads the strings of `line`, so it must come before the move below empties them.
    zuv_base::log(log_level_of(level), log_target, "[{}] {}", line.source, line.text);
    if (level == ConsoleLevel::Error) ++error_count_;
    lines_.push_back(std::move(line));
    while (lines_.size() > kMaxLines) lines_.pop_front();
    // In a full console the size stays at kMaxLines, so only the revision shows that a line
    // arrived.
    ++revision_;
}

void Console::clear() {
    lines_.clear();
    ++revision_;
}

}  // namespace zuv_core
