#include "zuv_base/log.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace zuv_base {
namespace {

struct TargetRule {
    std::string target;
    LogLevel level;
};

struct LogState {
    std::mutex mutex;
    LogLevel default_level = LogLevel::Info;
    std::vector<TargetRule> rules;  // longest target first
    LogSink sink;
    std::shared_ptr<spdlog::logger> logger;
};

LogState& state() {
    static LogState s;
    return s;
}

std::optional<LogLevel> parse_level(std::string_view word) {
    if (word == "error") return LogLevel::Error;
    if (word == "warn" || word == "warning") return LogLevel::Warn;
    if (word == "info") return LogLevel::Info;
    if (word == "debug") return LogLevel::Debug;
    if (word == "trace") return LogLevel::Trace;
    if (word == "off") return LogLevel::Off;
    return std::nullopt;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool covers(std::string_view rule, std::string_view target) {
    if (target.size() < rule.size() || target.substr(0, rule.size()) != rule) return false;
    return target.size() == rule.size() || target.substr(rule.size(), 2) == "::";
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
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.default_level = LogLevel::Info;
    s.rules.clear();
    std::optional<std::string> fault;
    while (!filter.empty() && !fault) {
        size_t comma = filter.find(',');
        std::string_view entry = trim(filter.substr(0, comma));
        filter = comma == std::string_view::npos ? std::string_view{} : filter.substr(comma + 1);
        if (entry.empty()) continue;
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos) {
            if (auto level = parse_level(entry)) {
                s.default_level = *level;
            } else {
                fault = fmt::format("`{}` is not a level", entry);
            }
            continue;
        }
        std::string_view target = trim(entry.substr(0, eq));
        std::string_view word = trim(entry.substr(eq + 1));
        auto level = parse_level(word);
        if (target.empty()) {
            fault = fmt::format("`{}` names no target", entry);
        } else if (!level) {
            fault = fmt::format("`{}` is not a level", word);
        } else {
            s.rules.push_back({std::string(target), *level});
        }
    }
    if (fault) {
        s.default_level = LogLevel::Info;
        s.rules.clear();
        return fault;
    }
    std::stable_sort(s.rules.begin(), s.rules.end(), [](const TargetRule& a, const TargetRule& b) {
        return a.target.size() > b.target.size();
    });
    return std::nullopt;
}

void init_logging_from_env() {
    const char* env = std::getenv("ZUV_LOG");
    if (auto fault = set_log_filter(env ? env : "info")) {
        log_warn("zuv_base",
                 "ZUV_LOG=\"{}\" is not a log filter ({}); logging at info instead. A filter is a "
                 "comma-separated list of `level` or `target=level`, the levels being error, "
                 "warn, info, debug, trace and off",
                 env, *fault);
    }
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

void log_write(LogLevel level, std::string_view target, std::string_view text) {
    LogState& s = state();
    LogSink sink;
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(s.mutex);
        sink = s.sink;
        if (!sink) {
            if (!s.logger) {
                s.logger = spdlog::stderr_color_mt("zuv");
                s.logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %v",
                                      spdlog::pattern_time_type::utc);
                s.logger->set_level(spdlog::level::trace);
            }
            logger = s.logger;
        }
    }
    if (sink) {
        sink(level, target, text);
        return;
    }
    logger->log(to_spdlog(level), "{}: {}", target, text);
}

}  // namespace zuv_base
