/*
 * Checks that a push reaches both the stored lines and the log, and that filtering one does not
 * affect the other. The ConsoleLog fixture swaps in a sink that copies log records, so tests can
 * compare them whole with the expected list. The plain Console tests look only at the stored
 * lines, the revision and the error count.
 */
#include "zuv_core/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zuv_base/log.hpp"

namespace zuv_core {
namespace {

// Owns its strings because the sink receives only views; the default comparison lets whole lists
// be compared at once.
struct Record {
    zuv_base::LogLevel level;
    std::string target;
    std::string text;
    bool operator==(const Record&) const = default;
};

// Captures log records for one test and restores the default afterwards.
class ConsoleLog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The filter is shared by the whole program, so each test starts from a known one and
        // TearDown puts it back.
        zuv_base::set_log_filter("info");
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
                records.push_back({level, std::string(target), std::string(text)});
            });
    }
    void TearDown() override {
        // The sink points into this fixture and must be gone before the fixture is destroyed.
        zuv_base::reset_log_sink();
        zuv_base::set_log_filter("info");
    }
    std::vector<Record> records;
};

TEST_F(ConsoleLog, EveryPushIsOneRecordAtTheLineLevel) {
    Console console;
    console.push(ConsoleLevel::Info, "x", "hello");
    console.push(ConsoleLevel::Warning, "audio", "no device");
    console.push(ConsoleLevel::Error, "debug", "first\nsecond");
    using L = zuv_base::LogLevel;
    // The line break inside the third text stays within one record.
    EXPECT_EQ(records, (std::vector<Record>{{L::Info, "zuv_script", "[x] hello"},
                                            {L::Warn, "zuv_audio", "[audio] no device"},
                                            {L::Error, "zuv_core", "[debug] first\nsecond"}}));
    ASSERT_EQ(console.lines().size(), 3u);
    EXPECT_EQ(console.lines()[2], (ConsoleLine{"debug", "first\nsecond", ConsoleLevel::Error}));
}

// A module's lines reach the log under that module's target, so that
// ZUV_LOG=warn,zuv_render=info shows the renderer's and nothing else's.
TEST_F(ConsoleLog, EachSourceIsLoggedUnderItsModule) {
    // The last two rows are not in the table and take the fallback target.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"audio", "zuv_audio"},    {"cinematics", "zuv_cinematics"},
        {"debug", "zuv_core"},     {"diagram", "zuv_diagram"},
        {"grass", "zuv_engine"},   {"multiplayer", "zuv_multiplayer"},
        {"render", "zuv_render"},  {"x", "zuv_script"},
        {"elsewhere", "zuv_core"}, {"", "zuv_core"},
    };
    for (const auto& [source, target] : rows)
        EXPECT_EQ(console_log_target(source), target) << source;
    for (std::string_view target : {"zuv_audio", "zuv_cinematics", "zuv_core", "zuv_diagram",
                                    "zuv_engine", "zuv_multiplayer", "zuv_render", "zuv_script"}) {
        // Kept in a variable so that both iterators belong to one sequence; the binary search also
        // relies on that list being sorted.
        const auto known = zuv_base::log_targets();
        EXPECT_TRUE(std::binary_search(known.begin(), known.end(), target)) << target;
    }
    // Info passes for zuv_render alone, so of the three pushes below only the first is recorded;
    // the last is dropped by its explicit target.
    zuv_base::set_log_filter("warn,zuv_render=info");
    Console console;
    console.push(ConsoleLevel::Info, "render", "textures/brick.png: not in the game files");
    console.push(ConsoleLevel::Info, "audio", "hidden");
    console.push(ConsoleLevel::Info, "x", "said", "zuv_script");
    using L = zuv_base::LogLevel;
    EXPECT_EQ(records,
              (std::vector<Record>{
                  {L::Info, "zuv_render", "[render] textures/brick.png: not in the game files"}}));
}

TEST_F(ConsoleLog, FilteredOffLogStillStoresAndCounts) {
    zuv_base::set_log_filter("off");
    Console console;
    console.push(ConsoleLevel::Error, "render", "lost device");
    // The filter stops the record only: the line, the error count and the revision still change.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.error_count(), 1u);
    EXPECT_EQ(console.revision(), 1u);
}

TEST(Console, KeepsTheNewestThousandLines) {
    Console console;
    // Pushes "0" to "1000". The last push makes 1001 lines, so "0" is dropped and "1" becomes the
    // front, while the revision counts all 1001 pushes.
    for (int i = 0; i < 1001; ++i) console.push(ConsoleLevel::Info, "x", std::to_string(i));
    ASSERT_EQ(console.lines().size(), 1000u);
    EXPECT_EQ(console.lines().front().text, "1");
    EXPECT_EQ(console.lines().back().text, "1000");
    EXPECT_EQ(console.revision(), 1001u);
}

TEST(Console, ErrorCountSurvivesClear) {
    Console console;
    console.push(ConsoleLevel::Warning, "x", "w");
    EXPECT_EQ(console.error_count(), 0u);
    for (int i = 0; i < 3; ++i) console.push(ConsoleLevel::Error, "x", "e");
    EXPECT_EQ(console.error_count(), 3u);
    // Four pushes so far, one warning and three errors, so the revision goes from 4 to 5 on clear.
    const auto before = console.revision();
    console.clear();
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(console.revision(), before + 1);
    EXPECT_EQ(console.error_count(), 3u);
}

}  // namespace
}  // namespace zuv_core
