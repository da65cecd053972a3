#pragma once
// Logging: records carry a level and a target named after the module
// ("zuv_core", "zuv_render::vulkan"). The filter is read from ZUV_LOG:
// a comma-separated list of `level` or `target=level` entries, where a
// target entry also covers the targets below it ("zuv_render" covers
// "zuv_render::vulkan"). The default is info.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace zuv_base {

enum class LogLevel : unsigned char {
    Error = 0,
    Warn = 1,
    Info = 2,
    Debug = 3,
    Trace = 4,
    Off = 255
};

// Parses a filter in ZUV_LOG's syntax and makes it the process's filter.
// A filter with an entry that names no level (or no target) is refused as a
// whole: the filter becomes the default, and the result says which entry
// is wrong.
std::optional<std::string> set_log_filter(std::string_view filter);
// Reads ZUV_LOG (default "info") into the filter; an invalid one gives one
// warning and the default. A valid one naming a target no library logs
// under is kept, with one warning per such target (log_target_warnings).
void init_logging_from_env();

// The top-level log targets of the engine's libraries and programs, sorted:
// a record's target is one of them or one below it ("zuv_render::vulkan").
std::span<const std::string_view> log_targets();
// One text per target that entries of `filter` name (once however often
// they name it) whose top level is none of log_targets(), with the nearest
// name and the whole list; empty for a filter that is fine or is refused by
// set_log_filter.
std::vector<std::string> log_target_warnings(std::string_view filter);
bool log_enabled(LogLevel level, std::string_view target);

// Whether the default output colours its records: always, never, or
// when standard error is a terminal.
enum class LogStyle : unsigned char { Automatic, Always, Never };
// "always" and "never"; any other text (none too) is automatic.
LogStyle parse_log_style(std::string_view text);
// The default output's style from the next record on (automatic until set).
void set_log_style(LogStyle style);

// Receives every record that passes the filter; the default writes to
// standard error through spdlog. Tests install their own to see records.
using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view text)>;
void set_log_sink(LogSink sink);
void reset_log_sink();

void log_write(LogLevel level, std::string_view target, std::string_view text);

template <typename... Args>
void log(LogLevel level, std::string_view target, fmt::format_string<Args...> format,
         Args&&... args) {
    if (!log_enabled(level, target)) return;
    log_write(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void log_error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(LogLevel::Error, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(LogLevel::Warn, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void log_info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    log(LogLevel::Info, target, format, std::forward<Args>(args)...);
}

}  // namespace zuv_base
