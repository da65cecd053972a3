#include "zuv_base/log.hpp"

#include <gtest/gtest.h>

namespace zuv_base {
namespace {

struct Case {
    const char* filter;
    LogLevel level;
    const char* target;
    bool enabled;
};

TEST(LogFilter, TableOfFilters) {
    const Case cases[] = {
        {"", LogLevel::Info, "zuv_core", true},
        {"", LogLevel::Debug, "zuv_core", false},
        {"warn", LogLevel::Info, "zuv_core", false},
        {"warn", LogLevel::Error, "zuv_core", true},
        {"info,zuv_render=warn", LogLevel::Info, "zuv_render::vulkan", false},
        {"info,zuv_render=warn", LogLevel::Info, "zuv_renderer", true},
        {"error,zuv_render=warn,zuv_render::vulkan=debug", LogLevel::Debug, "zuv_render::vulkan",
         true},
        {"error,zuv_render=warn,zuv_render::vulkan=debug", LogLevel::Info, "zuv_render", false},
        {"off", LogLevel::Error, "zuv_core", false},
        {"nonsense", LogLevel::Info, "zuv_core", true},
        {"debug,nonsense", LogLevel::Debug, "zuv_core", false},
        {"zuv_core=loud", LogLevel::Debug, "zuv_core", false},
    };
    for (const Case& c : cases) {
        set_log_filter(c.filter);
        EXPECT_EQ(log_enabled(c.level, c.target), c.enabled) << c.filter << " / " << c.target;
    }
    set_log_filter("info");
}

// A filter that names no level is refused whole, so a typo never silences
// the log halfway.
TEST(LogFilter, AnInvalidFilterSaysWhyAndLeavesTheDefault) {
    const std::pair<const char*, const char*> cases[] = {
        {"nonsense", "`nonsense` is not a level"},
        {"warn,zuv_render=loud", "`loud` is not a level"},
        {"=debug", "`=debug` names no target"},
    };
    for (const auto& [filter, fault] : cases) {
        EXPECT_EQ(set_log_filter(filter), std::optional<std::string>(fault)) << filter;
        EXPECT_TRUE(log_enabled(LogLevel::Info, "zuv_render")) << filter;
        EXPECT_FALSE(log_enabled(LogLevel::Debug, "zuv_render")) << filter;
    }
    EXPECT_EQ(set_log_filter("warn, zuv_render = debug,"), std::nullopt);
    set_log_filter("info");
}

TEST(LogSink, ReceivesOnlyRecordsThatPassTheFilter) {
    std::vector<std::string> seen;
    set_log_sink([&](LogLevel, std::string_view target, std::string_view text) {
        seen.push_back(fmt::format("{}|{}", target, text));
    });
    set_log_filter("warn");
    log_info("zuv_core", "hidden {}", 1);
    log_warn("zuv_core", "shown {}", 2);
    reset_log_sink();
    set_log_filter("info");
    EXPECT_EQ(seen, std::vector<std::string>{"zuv_core|shown 2"});
}

}  // namespace
}  // namespace zuv_base
