/*
 * Decides which log records pass and where they go. A filter string such as `info,zuv_ui=debug` is
 * parsed into a default level and per-target rules, which log_enabled looks up and set_log_filter
 * replaces as a whole. log_write does no filtering of its own: it hands a record to the installed
 * sink or, without one, to an spdlog logger on stderr built on demand. All of this shares one
 * mutex-guarded state, and the lock is released before a record is delivered. Filter mistakes come
 * in two grades: bad syntax falls back to info, while an unknown target only yields a warning.
 */
#include "zuv_base/log.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <expected>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/ranges.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "zuv_base/text.hpp"
#include "zuv_base/utf8.hpp"

namespace zuv_base {
namespace {

// One per module folder (modules/zuv_<name>, the Hook and Circuit
// libraries) and program; log_test reads the source tree so that a new
// module cannot be left out.
constexpr std::array<std::string_view, 45> kLogTargets{
    "zuv_audio",         "zuv_base",     "zuv_buildid",     "zuv_cinematics",
    "zuv_circuit",       "zuv_collider", "zuv_core",        "zuv_diagram",
    "zuv_ecs",           "zuv_editor",   "zuv_engine",      "zuv_export_security",
    "zuv_fog",           "zuv_gamedata", "zuv_gamesys",     "zuv_graphics",
    "zuv_hook",          "zuv_http",     "zuv_input",       "zuv_json",
    "zuv_localization",  "zuv_mabo",     "zuv_multiplayer", "zuv_particles",
    "zuv_path",          "zuv_player",   "zuv_post",        "zuv_preview",
    "zuv_project_check", "zuv_radiance", "zuv_realtime",    "zuv_render",
    "zuv_render_frame",  "zuv_resource", "zuv_rigg",        "zuv_scene",
    "zuv_script",        "zuv_shadow",   "zuv_shell",       "zuv_sky",
    "zuv_toml",          "zuv_ui",       "zuv_voxel",       "zuv_x",
    "zuv_xui",
};

struct TargetRule {
    std::string target;
    LogLevel level;
};

// The mutex guards every other member. An empty sink means records go to stderr.
struct LogState {
    std::mutex mutex;
    LogLevel default_level = LogLevel::Info;
    std::vector<TargetRule> rules;  // longest target first
    LogSink sink;
    LogStyle style = LogStyle::Automatic;
    std::shared_ptr<spdlog::logger> logger;  // made by the first record of a style
};

// A function-local static is built on first use, so logging from another file's static initialiser
// finds it ready.
LogState& state() {
    static LogState s;
    return s;
}

// Matches exact lower-case words only; an empty word, as in `zuv_ui=`, gives nullopt too.
std::optional<LogLevel> parse_level(std::string_view word) {
    if (word == "error") return LogLevel::Error;
    if (word == "warn" || word == "warning") return LogLevel::Warn;
    if (word == "info") return LogLevel::Info;
    if (word == "debug") return LogLevel::Debug;
    if (word == "trace") return LogLevel::Trace;
    if (word == "off") return LogLevel::Off;
    return std::nullopt;
}

// Only spaces and tabs: what a shell line puts around an entry.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A rule covers its own target and what lies below it: `zuv_ui` covers `zuv_ui` and `zuv_ui::menu`
// but not `zuv_uix`, whose next characters are not "::".
bool covers(std::string_view rule, std::string_view target) {
    if (target.size() < rule.size() || target.substr(0, rule.size()) != rule) return false;
    return target.size() == rule.size() || target.substr(rule.size(), 2) == "::";
}

// A piece of ZUV_LOG as a message shows it: the environment can hold any
// bytes, and the message must stay one line of valid text.
std::string shown(std::string_view text) {
    return escape_control(utf8_lossy(text));
}

struct ParsedFilter {
    LogLevel default_level = LogLevel::Info;
    std::vector<TargetRule> rules;  // longest target first
};

// The filter's levels, or which entry is wrong.
std::expected<ParsedFilter, std::string> parse_filter(std::string_view filter) {
    ParsedFilter parsed;
    while (!filter.empty()) {
        size_t comma = filter.find(',');
        std::string_view entry = trim_blanks(filter.substr(0, comma));
        // The last entry needs its own case: npos + 1 wraps to 0, so substr would return the same
        // filter again and the loop would never end.
        filter = comma == std::string_view::npos ? std::string_view{} : filter.substr(comma + 1);
        // Blank entries are allowed, so `info,,zuv_ui=debug,` parses, and an empty filter leaves
        // the default at info.
        if (entry.empty()) continue;
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos) {
            auto level = parse_level(entry);
            if (!level) return std::unexpected(fmt::format("`{}` is not a level", shown(entry)));
            // A later bare level replaces an earlier one: `warn,debug` ends at debug.
            parsed.default_level = *level;
            continue;
        }
        std::string_view target = trim_blanks(entry.substr(0, eq));
        std::string_view word = trim_blanks(entry.substr(eq + 1));
        auto level = parse_level(word);
        // Tested before the level, so `=loud` is reported as lacking a target.
        if (target.empty())
            return std::unexpected(fmt::format("`{}` names no target", shown(entry)));
        if (!level) return std::unexpected(fmt::format("`{}` is not a level", shown(word)));
        parsed.rules.push_back({std::string(target), *level});
    }
    // Longest first lets log_enabled stop at its first match, which is then the most specific:
    // `zuv_ui::menu=debug` beats `zuv_ui=warn` in either order. Stability keeps equal lengths as
    // written, so when a target is named twice the first entry wins.
    std::stable_sort(
        parsed.rules.begin(), parsed.rules.end(),
        [](const TargetRule& a, const TargetRule& b) { return a.target.size() > b.target.size(); });
    return parsed;
}

spdlog::level::level_enum to_spdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Warn:
            return spdlog::level::warn;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Trace:
            return spdlog::level::trace;
        case LogLevel::Off:
            return spdlog::level::off;
    }
    return spdlog::level::info;
}

}  // namespace

std::optional<std::string> set_log_filter(std::string_view filter) {
    auto parsed = parse_filter(filter);
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // A bad filter also discards the rules in force before it, leaving plain info.
    s.default_level = parsed ? parsed->default_level : LogLevel::Info;
    s.rules = parsed ? std::move(parsed->rules) : std::vector<TargetRule>{};
    if (!parsed) return std::move(parsed.error());
    return std::nullopt;
}

void init_logging_from_env() {
    const char* env = std::getenv("ZUV_LOG");
    // An unset variable becomes `info`, which parses, so a fault implies that env is not null and
    // can be shown below.
    if (auto fault = set_log_filter(env ? env : "info")) {
        log_warn("zuv_base",
                 "ZUV_LOG=\"{}\" is not a log filter ({}); logging at info instead. A filter is a "
                 "comma-separated list of `level` or `target=level`, the levels being error, "
                 "warn, info, debug, trace and off",
                 shown(env), *fault);
        return;
    }
    if (env) {
        for (const std::string& warning : log_target_warnings(env))
            log_warn("zuv_base", "{}", warning);
    }
}

std::span<const std::string_view> log_targets() {
    return kLogTargets;
}

std::vector<std::string> log_target_warnings(std::string_view filter) {
    std::vector<std::string> warnings;
    // A filter that does not parse is reported whole by set_log_filter's error, so it gets no
    // target warnings.
    if (!parse_filter(filter)) return warnings;
    while (!filter.empty()) {
        const size_t comma = filter.find(',');
        const std::string_view entry = trim_blanks(filter.substr(0, comma));
        filter = comma == std::string_view::npos ? std::string_view{} : filter.substr(comma + 1);
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view target = trim_blanks(entry.substr(0, eq));
        // Only the part before "::" is checked: `zuv_ui::menu` is looked up as `zuv_ui`. Without a
        // "::" the whole target is taken.
        const std::string_view top = target.substr(0, target.find("::"));
        // The binary search needs kLogTargets in ascending order; an entry added out of place
        // could make valid targets draw warnings.
        if (top.empty() || std::binary_search(kLogTargets.begin(), kLogTargets.end(), top))
            continue;
        std::string text = fmt::format(
            "ZUV_LOG names the log target `{}`, which nothing logs under", shown(target));
        if (auto near = closest_name(top, kLogTargets))
            text += fmt::format(" (did you mean `{}`?)", *near);
        text += fmt::format("; the targets are {}", fmt::join(kLogTargets, ", "));
        // A target named again is the same mistake, told once.
        if (std::find(warnings.begin(), warnings.end(), text) == warnings.end())
            warnings.push_back(std::move(text));
    }
    return warnings;
}

bool log_enabled(LogLevel level, std::string_view target) {
    if (level == LogLevel::Off) return false;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    LogLevel limit = s.default_level;
    for (const TargetRule& rule : s.rules) {
        if (covers(rule.target, target)) {
            limit = rule.level;
            break;
        }
    }
    // Off is tested apart from the ordering. The comparison lets a record through when its level
    // is no further along the enum than the limit, so a warn limit passes error and warn.
    return limit != LogLevel::Off && level <= limit;
}

void set_log_sink(LogSink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void reset_log_sink() {
    set_log_sink(nullptr);
}

LogStyle parse_log_style(std::string_view text) {
    if (text == "always") return LogStyle::Always;
    if (text == "never") return LogStyle::Never;
    return LogStyle::Automatic;
}

void set_log_style(LogStyle style) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Setting the same style again keeps the existing logger.
    if (style == s.style) return;
    s.style = style;
    // The next log_write without a sink builds a logger in the new style. A thread already writing
    // holds its own shared pointer, so the old logger lives until that write ends.
    s.logger.reset();
}

void log_write(LogLevel level, std::string_view target, std::string_view text) {
    LogState& s = state();
    LogSink sink;
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(s.mutex);
        // Sink and logger are copied under the lock and called after it, so a sink may itself log
        // or change the sink without deadlocking on this mutex. In return, a sink just replaced
        // may still get a record, and several threads may call one at once.
        sink = s.sink;
        if (!sink) {
            if (!s.logger) {
                const spdlog::color_mode mode =
                    s.style == LogStyle::Always  ? spdlog::color_mode::always
                    : s.style == LogStyle::Never ? spdlog::color_mode::never
                                                 : spdlog::color_mode::automatic;
                // Not in spdlog's registry: a new style makes a new logger.
                s.logger = std::make_shared<spdlog::logger>(
                    "zuv", std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode));
                s.logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %v",
                                      spdlog::pattern_time_type::utc);
                // spdlog loggers start at info, which would drop debug and trace records that
                // log_enabled had let through.
                s.logger->set_level(spdlog::level::trace);
            }
            logger = s.logger;
        }
    }
    if (sink) {
        sink(level, target, text);
        return;
    }
    // The text is passed as an argument, not as the format, so braces in it are printed as they
    // are.
    logger->log(to_spdlog(level), "{}: {}", target, text);
}

}  // namespace zuv_base
