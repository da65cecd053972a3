// Hook settings by dotted key, their fingerprint, and the project's
// "hooks.settings.toml".

#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "zuv_editor_hooks/hook_settings.hpp"
#include "zuv_toml/parser.hpp"

namespace zuv_editor {
namespace {

using testing::ScratchFolder;

// Uses EXPECT because ASSERT can't be used in a function that returns a value. On bad TOML the
// test is marked failed and goes on with an empty table.
zuv_toml::Table toml(std::string_view text) {
    auto table = zuv_toml::parse_document(text);
    EXPECT_TRUE(table) << table.error().text();
    return table ? *table : zuv_toml::Table();
}

TEST(HookSettingValues, LookupByDottedKey) {
    const auto settings = toml("[platforms]\ntargets = [\"linux\"]\n\"a.b\" = 1\nplain = \"x\"\n");
    // A key is split at its first dot alone: "platforms.a.b" means the key "a.b" in the section
    // platforms. A name without a dot finds nothing, even when a section has that name.
    EXPECT_NE(lookup_setting(settings, "platforms.targets"), nullptr);
    EXPECT_EQ(lookup_setting(settings, "platforms"), nullptr);
    EXPECT_NE(lookup_setting(settings, "platforms.a.b"), nullptr);
    EXPECT_EQ(lookup_setting(settings, "platforms.missing"), nullptr);
    const auto flat = toml("platforms = \"text\"\n");
    // A plain value where a section is expected counts as not found, not as an error.
    EXPECT_EQ(lookup_setting(flat, "platforms.targets"), nullptr);
}

TEST(HookSettingValues, StoreCreatesSectionsAndRemoves) {
    zuv_toml::Table settings;
    store_setting(settings, "app.name", zuv_toml::Value::of_string("Orchard"));
    ASSERT_NE(lookup_setting(settings, "app.name"), nullptr);
    // Storing nullopt removes the key.
    store_setting(settings, "app.name", std::nullopt);
    EXPECT_EQ(lookup_setting(settings, "app.name"), nullptr);
    // Taken after the removal, so the comparison below doesn't depend on whether an emptied
    // section stays behind.
    const zuv_toml::Table before = settings;
    // Removing from a section that doesn't exist must not create it, and a key without a dot is
    // ignored.
    store_setting(settings, "other.missing", std::nullopt);
    store_setting(settings, "nodot", zuv_toml::Value::of_bool(true));
    EXPECT_EQ(settings, before);
    auto flat = toml("app = \"text\"\n");
    const auto flat_before = flat;
    // The text under "app" is kept: store_setting doesn't replace a plain value with a section.
    store_setting(flat, "app.name", zuv_toml::Value::of_bool(true));
    EXPECT_EQ(flat, flat_before);
}

TEST(HookSettingValues, HashIgnoresOrderAndSeesValues) {
    zuv_toml::Table a;
    store_setting(a, "s.one", zuv_toml::Value::of_string("1"));
    store_setting(a, "t.two", zuv_toml::Value::of_bool(true));
    zuv_toml::Table b;
    // Adds the sections in the opposite order to a, so equal hashes mean the order of sections has
    // no influence.
    b.set("t", zuv_toml::Value(zuv_toml::Table()));
    b.set("s", zuv_toml::Value(zuv_toml::Table()));
    store_setting(b, "t.two", zuv_toml::Value::of_bool(true));
    store_setting(b, "s.one", zuv_toml::Value::of_string("1"));
    EXPECT_EQ(settings_hash(a), settings_hash(b));
    EXPECT_EQ(settings_hash(a).size(), 16u);
    store_setting(b, "s.one", zuv_toml::Value::of_string("2"));
    EXPECT_NE(settings_hash(a), settings_hash(b));
    // The empty table hashes the empty text.
    EXPECT_EQ(settings_hash(zuv_toml::Table()), "e3b0c44298fc1c14");
}

TEST(HookSettingValues, ProjectVersion) {
    const ScratchFolder project;
    EXPECT_EQ(project_version(std::nullopt), "");
    EXPECT_EQ(project_version(project.path()), "");
    project.write("zuv.project", "[project]\nversion = \"1.2.0\"\n");
    EXPECT_EQ(project_version(project.path()), "1.2.0");
    // A version that is a number, a missing file and broken TOML all give the empty text, so
    // callers have no error to handle.
    project.write("zuv.project", "[project]\nversion = 3\n");
    EXPECT_EQ(project_version(project.path()), "");
    project.write("zuv.project", "[project\n");
    EXPECT_EQ(project_version(project.path()), "");
}

TEST(HookSettingsFile, TwoHooksShareTheFileSortedAndOthersSurvive) {
    const ScratchFolder project;
    // Saving rebuilds the file from its parsed tables. The foreign table therefore survives, while
    // the comment is lost.
    project.write("hooks.settings.toml", "# mine\n[zz.keep]\nvalue = 1\n");
    zuv_toml::Table steam;
    store_setting(steam, "platforms.targets",
                  zuv_toml::Value(zuv_toml::Array({zuv_toml::Value::of_string("linux")})));
    zuv_toml::Table itch;
    store_setting(itch, "app.name", zuv_toml::Value::of_string("Orchard"));
    // Steam is saved before itch, so finding itch first in the file shows sorting and not the
    // order of saving.
    ASSERT_TRUE(write_hook_settings(project.path(), "steam", steam));
    ASSERT_TRUE(write_hook_settings(project.path(), "itch", itch));
    const std::string text = project.read("hooks.settings.toml");
    EXPECT_EQ(text.rfind(hook_settings_header, 0), 0u) << text;
    EXPECT_EQ(text.find("# mine"), std::string::npos);
    const auto itch_at = text.find("[itch.app]");
    const auto steam_at = text.find("[steam.platforms]");
    const auto kept_at = text.find("[zz.keep]");
    EXPECT_LT(itch_at, steam_at);
    EXPECT_LT(steam_at, kept_at);
    // Needed beside the comparisons above: a missing section has the position npos, the largest
    // value, and would pass as coming last.
    EXPECT_NE(kept_at, std::string::npos);
    // Reading takes the hook's name off again, so [steam.platforms] comes back as platforms.
    EXPECT_EQ(read_hook_settings(project.path(), "steam"), steam);
    EXPECT_FALSE(read_hook_settings(project.path(), "absent"));
}

TEST(HookSettingsFile, AFileThatIsNotTomlIsNeverOverwritten) {
    const ScratchFolder project;
    project.write("hooks.settings.toml", "this is [not toml\n");
    // Even an empty table is refused, because overwriting would destroy text the user may still
    // want to repair.
    const auto saved = write_hook_settings(project.path(), "steam", zuv_toml::Table());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().contexts().at(0),
              (project.path() / "hooks.settings.toml").string() + " is not valid TOML");
    EXPECT_EQ(project.read("hooks.settings.toml"), "this is [not toml\n");
    EXPECT_FALSE(read_hook_settings(project.path(), "steam"));
}

}  // namespace
}  // namespace zuv_editor
