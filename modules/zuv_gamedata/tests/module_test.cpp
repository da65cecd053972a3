/*
 * Checks how the game tables enter the World and what survives a failed load. The tests put an
 * in-memory game file into a fresh App, call install or reload, and then look at the GameData
 * version and at the log records captured meanwhile. The version tells the outcomes apart: 0 for
 * tables that were never loaded, 1 for a project without the file, 3 and 4 for the two good
 * documents.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_data.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_gamedata/module.hpp"

namespace {

using gamedata_test::game_data_file;
using zuv_core::App;
using zuv_gamedata::GameData;
using zuv_gamedata::GameDataModule;
using zuv_resource::Resources;

// Stands in for the runtime's "resource" module, which the tables need first.
struct ResourceModule {
    // Has to equal the entry in GameDataModule's prerequisites, or adding that module stops
    // fatally.
    static constexpr std::string_view name = "resource";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(App&) {}
};

struct LogRecord {
    zuv_base::LogLevel level;
    std::string target;
    std::string text;
};

// Captures the log records written while it lives.
class CapturedLog {
  public:
    CapturedLog() {
        // The sink keeps a pointer to this object, so a CapturedLog must stay where it was built;
        // the tests declare it before the App, which is therefore destroyed while the sink is
        // still in place.
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
                // Records of other targets are dropped, so the counts in the tests are not
                // disturbed by them.
                if (target.starts_with("zuv_gamedata"))
                    records.push_back({level, std::string(target), std::string(text)});
            });
    }
    ~CapturedLog() { zuv_base::reset_log_sink(); }
    std::vector<LogRecord> records;
};

constexpr std::string_view good =
    R"({"version": 3, "constants": [{"id": "lives", "name": "Lives", "value": {"Int": 3}}]})";
constexpr std::string_view changed =
    R"({"version": 4, "constants": [{"id": "lives", "name": "Lives", "value": {"Int": 9}}]})";
constexpr std::string_view malformed = "{\"version\": 3,\n \"constants\": [}";
constexpr std::string_view malformed_error =
    "reading game.zdata: expected value at line 2 column 16";

std::uint32_t version_of(const App& app) {
    // The borrow is a temporary that ends with this statement, so a reload may follow at once.
    return app.world.resource<GameData>()->version;
}

void use_files(App& app, std::string_view text) {
    app.world.insert_resource(Resources{game_data_file(text)});
}

TEST(GameDataModule, NeedsTheResourceModuleFirst) {
    App app;
    try {
        app.add_module<GameDataModule>();
        ADD_FAILURE() << "no fatal stop";
    } catch (const zuv_base::Fatal& f) {
        EXPECT_STREQ(f.what(), "module `gamedata` requires module `resource` to be added first");
    }
    EXPECT_FALSE(app.has_module("gamedata"));
}

TEST(GameDataModule, InstallLoadsTheProjectsTables) {
    CapturedLog log;
    App app;
    use_files(app, good);
    app.add_module<ResourceModule>();
    app.add_module<GameDataModule>();
    EXPECT_TRUE(app.has_module("gamedata"));
    auto data = app.world.resource<GameData>();
    EXPECT_EQ(data->version, 3u);
    ASSERT_NE(data->find_constant("lives"), nullptr);
    EXPECT_EQ(data->find_constant("lives")->value, zuv_gamedata::Value::integer(3));
    EXPECT_TRUE(log.records.empty());
    for (int stage = 0; stage <= 5; ++stage) {
        EXPECT_TRUE(app.stage_systems(static_cast<zuv_core::Stage>(stage)).empty());
    }
}

// The empty tables of the module (version 0) differ from those of a
// project without the file (version 1).
TEST(GameDataModule, InstallWithoutTablesToLoad) {
    struct Case {
        const char* what;
        std::optional<std::string_view> file;  // none: no Resources at all
        std::uint32_t version;
        std::size_t log_records;
    };
    // Both end with version 0; the log tells them apart, since missing Resources are not an error
    // and a malformed file is.
    const Case cases[] = {
        {"no Resources", std::nullopt, 0, 0},
        {"malformed file", malformed, 0, 1},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        App app;
        if (c.file) use_files(app, *c.file);
        // Called directly, install skips the prerequisite check of add_module, so the case without
        // Resources can be reached.
        zuv_gamedata::install(app);
        EXPECT_EQ(version_of(app), c.version) << c.what;
        EXPECT_TRUE(app.world.resource<GameData>()->datasets.empty()) << c.what;
        ASSERT_EQ(log.records.size(), c.log_records) << c.what;
    }

    // The captures of the loop have ended by now; one that ended later would reset the sink under
    // this one.
    CapturedLog log;
    App app;
    app.world.insert_resource(Resources{gamedata_test::pack_of({})});
    zuv_gamedata::install(app);
    EXPECT_EQ(version_of(app), 1u);
    EXPECT_EQ(app.world.resource<GameData>()->find_dataset("anything"), nullptr);
    EXPECT_TRUE(log.records.empty());
}

TEST(GameDataModule, AFailedLoadIsOneErrorRecord) {
    CapturedLog log;
    App app;
    use_files(app, malformed);
    zuv_gamedata::install(app);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].level, zuv_base::LogLevel::Error);
    EXPECT_EQ(log.records[0].target, "zuv_gamedata");
    EXPECT_EQ(log.records[0].text, malformed_error);
}

TEST(GameDataModule, InstallReplacesTablesAlreadyHeld) {
    App app;
    GameData old;
    // 42 matches no document here, so it shows if the old tables stay.
    old.version = 42;
    app.world.insert_resource(std::move(old));
    use_files(app, good);
    zuv_gamedata::install(app);
    EXPECT_EQ(version_of(app), 3u);
}

TEST(GameDataReload, KeepsTheLastGoodTablesWhenTheFileBreaks) {
    CapturedLog log;
    App app;
    use_files(app, good);
    zuv_gamedata::install(app);

    // The file breaks before Play: the earlier tables stay in use.
    use_files(app, malformed);
    zuv_gamedata::reload(app);
    EXPECT_EQ(version_of(app), 3u);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].text, malformed_error);

    // Mended and changed: the new tables replace them.
    use_files(app, changed);
    zuv_gamedata::reload(app);
    EXPECT_EQ(version_of(app), 4u);
    EXPECT_EQ(app.world.resource<GameData>()->find_constant("lives")->value,
              zuv_gamedata::Value::integer(9));

    // Removed: a project without the file has empty tables of version 1.
    app.world.insert_resource(Resources{gamedata_test::pack_of({})});
    zuv_gamedata::reload(app);
    EXPECT_EQ(version_of(app), 1u);
    EXPECT_TRUE(app.world.resource<GameData>()->constants.empty());
    // Still the one record from the broken file: neither the good load nor the missing file logs
    // anything.
    EXPECT_EQ(log.records.size(), 1u);
}

TEST(GameDataReload, FailedLoadAfterAFailedInstallKeepsTheEmptyTables) {
    CapturedLog log;
    App app;
    use_files(app, malformed);
    zuv_gamedata::install(app);
    zuv_gamedata::reload(app);
    // A reload after a failed install has no good tables to fall back on; the version stays 0 and
    // each attempt logs once.
    EXPECT_EQ(version_of(app), 0u);
    EXPECT_EQ(log.records.size(), 2u);
}

TEST(GameDataReload, WithoutResourcesNothingHappens) {
    CapturedLog log;
    App app;
    zuv_gamedata::install(app);
    zuv_gamedata::reload(app);
    EXPECT_EQ(version_of(app), 0u);

    // Not even a missing GameData is filled in.
    App bare;
    // This App never had install called, so a reload that inserted tables would show up.
    zuv_gamedata::reload(bare);
    EXPECT_FALSE(bare.world.get_resource<GameData>());
    EXPECT_TRUE(log.records.empty());
}

TEST(GameDataReload, AHeldBorrowOfTheTablesIsAFatalStop) {
    App app;
    use_files(app, good);
    zuv_gamedata::install(app);
    auto held = app.world.resource<GameData>();
    // The borrow in held is still alive when reload replaces GameData, and the World stops that
    // fatally.
    EXPECT_THROW(zuv_gamedata::reload(app), zuv_base::Fatal);
}

}  // namespace
