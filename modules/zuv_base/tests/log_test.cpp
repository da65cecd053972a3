/*
 * Drives the logger through its public calls: a filter text is set, then log_enabled, a collecting
 * sink or captured standard error shows which records pass and how they look. Filter, sink and
 * style are state shared by the whole process, so a test that changes one puts it back before it
 * ends. The warnings about unknown targets are checked from the filter text alone. One test reads
 * the source tree instead, comparing log_targets() with the module folders and the layers file.
 */
#include "zuv_base/log.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace zuv_base {
namespace {

struct Case {
    const char* filter;
    LogLevel level;
    const char* target;
    bool enabled;
};

// The entry for the nested target decides over its parent's: with zuv_render=warn and
// zuv_render::vulkan=debug, a Debug record passes for the second but Info is refused for the
// first. A name that merely begins with the same letters, such as zuv_renderer, falls back to the
// general level.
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
    // The order of the rows matters for one case: "nonsense" comes straight after "off", yet Info
    // passes again, so a refused filter brings back the default instead of keeping the filter set
    // before it.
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
        // What the environment holds is shown on one line, as valid text.
        {"zuv_core=de\nbug", "`de\\x0abug` is not a level"},
        {"\xffloud", "`\uFFFDloud` is not a level"},
    };
    for (const auto& [filter, fault] : cases) {
        // The fault text is compared whole. It quotes just the part at fault, `loud` out of
        // "warn,zuv_render=loud", while an entry without a target is quoted with its equals sign.
        EXPECT_EQ(set_log_filter(filter), std::optional<std::string>(fault)) << filter;
        // Info passing and Debug failing pin the level to exactly info. For "warn,zuv_render=loud"
        // this also proves that the valid `warn` was dropped with the rest.
        EXPECT_TRUE(log_enabled(LogLevel::Info, "zuv_render")) << filter;
        EXPECT_FALSE(log_enabled(LogLevel::Debug, "zuv_render")) << filter;
    }
    // No fault means the filter was accepted: blanks around names and signs, and a comma at the
    // end, are allowed.
    EXPECT_EQ(set_log_filter("warn, zuv_render = debug,"), std::nullopt);
    set_log_filter("info");
}

// A suggestion appears just for near misses: zuv_rendr lacks one letter and zuv_audoi has two
// swapped, judged without its ::mixer part, but `render` is four insertions away from zuv_render
// and gets the list alone.
TEST(LogFilter, AnUnknownTargetWarnsWithTheNearestAndTheList) {
    // Built from log_targets(), so the expected messages follow the list when a target is added.
    const std::string list = fmt::format("; the targets are {}", fmt::join(log_targets(), ", "));
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"warn,zuv_render=info,zuv_render::vulkan=debug,zuv_multiplayer=off", {}},
        {"zuv_rendr=info",
         {"ZUV_LOG names the log target `zuv_rendr`, which nothing logs under (did you mean "
          "`zuv_render`?)" +
          list}},
        {"debug, zuv_audoi::mixer = trace, render=warn",
         {"ZUV_LOG names the log target `zuv_audoi::mixer`, which nothing logs under (did you "
          "mean `zuv_audio`?)" +
              list,
          "ZUV_LOG names the log target `render`, which nothing logs under" + list}},
        {"nonsense", {}},
        // A filter that is refused warns of nothing more.
        {"zuv_rendr=loud", {}},
        {"x\ny=info", {"ZUV_LOG names the log target `x\\x0ay`, which nothing logs under" + list}},
        // A target named again is told of once, where it is first named.
        {"zuv_rendr=info, zuv_rendr=debug,render=off, zuv_rendr = off",
         {"ZUV_LOG names the log target `zuv_rendr`, which nothing logs under (did you mean "
          "`zuv_render`?)" +
              list,
          "ZUV_LOG names the log target `render`, which nothing logs under" + list}},
    };
    for (const auto& [filter, warnings] : cases)
        EXPECT_EQ(log_target_warnings(filter), warnings) << filter;
}

// Every module folder and every library of the floors table logs under a
// listed target (a library such as zuv_xui_frame under its module's).
TEST(LogFilter, TheTargetListCoversEveryLibrary) {
    namespace fs = std::filesystem;
    const auto targets = log_targets();
    // The binary search below gives a meaningful answer only on a sorted list.
    EXPECT_TRUE(std::is_sorted(targets.begin(), targets.end()));
    // Accepts a target itself or a longer name that goes on with an underscore: zuv_xui covers
    // zuv_xui_frame, but would not cover zuv_xuiframe.
    auto listed = [&](std::string_view name) {
        return std::any_of(targets.begin(), targets.end(), [&](std::string_view t) {
            return name == t || (name.starts_with(t) && name.substr(t.size(), 1) == "_");
        });
    };
    const fs::path root = ZUV_SOURCE_DIR;
    for (const auto& entry : fs::directory_iterator(root / "modules")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || !name.starts_with("zuv_")) continue;
        // A module folder must be listed under its exact name; the looser prefix rule is for
        // libraries.
        EXPECT_TRUE(std::binary_search(targets.begin(), targets.end(), name)) << name;
    }
    std::ifstream layers(root / "cmake" / "layers.txt");
    ASSERT_TRUE(layers);
    std::string line;
    int libraries = 0;
    while (std::getline(layers, line)) {
        std::istringstream words(line);
        std::string name;
        // Only the first word of a line counts; blank lines and lines that start with anything but
        // zuv_ are passed over.
        if (!(words >> name) || !name.starts_with("zuv_")) continue;
        ++libraries;
        EXPECT_TRUE(listed(name)) << name;
    }
    // Without this, a layers file in which no line matched would let the test pass having checked
    // nothing.
    EXPECT_GT(libraries, 0);
}

TEST(LogSink, ReceivesOnlyRecordsThatPassTheFilter) {
    std::vector<std::string> seen;
    // The sink holds a reference to `seen`, so it has to be removed before this test returns, or a
    // later record would write to a dead vector.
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

// The match is exact: a capital letter or a trailing blank is enough to fall back to Automatic.
TEST(LogStyle, OnlyAlwaysAndNeverChooseTheStyle) {
    const std::pair<const char*, LogStyle> cases[] = {
        {"always", LogStyle::Always},    {"never", LogStyle::Never},
        {"", LogStyle::Automatic},       {"auto", LogStyle::Automatic},
        {"Always", LogStyle::Automatic}, {"never ", LogStyle::Automatic},
    };
    for (const auto& [text, style] : cases) EXPECT_EQ(parse_log_style(text), style) << text;
}

TEST(LogStyle, ColoursTheDefaultOutputOnlyWhenAsked) {
    // Standard error is captured into a file here: no terminal, so the
    // automatic style would not colour either.
    auto written = [](LogStyle style) {
        set_log_style(style);
        ::testing::internal::CaptureStderr();
        log_warn("zuv_core", "styled");
        return ::testing::internal::GetCapturedStderr();
    };
    const std::string always = written(LogStyle::Always);
    const std::string never = written(LogStyle::Never);
    set_log_style(LogStyle::Automatic);
    // "\x1b[" opens a terminal colour sequence. The next check needs target and text in one
    // unbroken piece, so no sequence may fall between them even when colours are on.
    EXPECT_NE(always.find("\x1b["), std::string::npos) << always;
    EXPECT_NE(always.find("zuv_core: styled"), std::string::npos) << always;
    EXPECT_EQ(never.find("\x1b["), std::string::npos) << never;
    EXPECT_NE(never.find("zuv_core: styled"), std::string::npos) << never;
}

}  // namespace
}  // namespace zuv_base
