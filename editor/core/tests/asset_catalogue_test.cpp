/*
 * Pins down how asset paths map to categories and how the file helpers around them behave: display
 * names, path replacement in JSON, copying under a free name, and finding the settings folder and
 * account token. Lookup tests run tables of cases, with the failing input named in the message.
 * Tests that copy files build a small project in a ScratchFolder, and the settings test replaces
 * the environment variables for each case. Several checks address categories by index, so they
 * depend on the order the first test fixes.
 */
#include "zuv_editor_core/asset_catalogue.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchFolder;

TEST(AssetCategories, TableOrderIsTheAssetsViewOrder) {
    std::vector<std::string_view> names;
    for (const AssetCategory& category : asset_categories()) names.push_back(category.name);
    // Comparing the whole list catches a renamed, added or moved category, which would also shift
    // the indices used below.
    EXPECT_EQ(names, (std::vector<std::string_view>{"Scenes", "Fabs", "Scripts", "Diagrams",
                                                    "Interface", "Sprites", "Models", "Sounds",
                                                    "Videos", "Fonts", "Data"}));
    // Counting from zero, 5 is Sprites, 6 is Models and 9 is Fonts.
    EXPECT_EQ(asset_categories()[5].extensions.size(), 18u);
    EXPECT_FALSE(asset_categories()[6].tile);
    EXPECT_FALSE(asset_categories()[9].tile);
}

TEST(AssetCategories, CategoryFollowsTheLowerCasedExtension) {
    struct Case {
        std::string_view path;
        std::optional<std::string_view> category;
    };
    // Only the last extension of the file name counts: "archive.tar.gz" is judged by "gz", and the
    // dot in the folder "sprites.d" gives "tree" no extension. None of these files exist, so the
    // answer has to come from the path text alone.
    const Case cases[] = {
        {"sprites/Tree.PNG", "Sprites"},
        {"sprites/tree", std::nullopt},
        {"models/ship.zmodel", "Models"},
        {"models/ship.gltf", "Models"},
        {"scenes/main.zscene", "Scenes"},
        {"fabs/Door _2.zfab", "Fabs"},
        {"scripts/spinner.x", "Scripts"},
        {"interfaces/pause.XUI", "Interface"},
        {"sounds/hit.oga", "Sounds"},
        {"fonts/Inter.otf", "Fonts"},
        {"notes/readme.md", "Data"},
        {"clips/intro.webm", "Videos"},
        {"diagrams/door.zdiagram", "Diagrams"},
        // The grass shader's two scripts stay hidden; its other files do not.
        {"circuits/zuv.shader/grass/GrassWind.x", std::nullopt},
        {"circuits/zuv.shader/grass/GrassField.x", std::nullopt},
        {"circuits/zuv.shader/grass/Other.x", "Scripts"},
        {"zuv.project", std::nullopt},
        {"archive.tar.gz", std::nullopt},
        {"sprites.d/tree", std::nullopt},
        {"trailing.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const AssetCategory* found = asset_category(c.path);
        // A null result becomes an empty optional, so a path without a category compares like the
        // others and the name is read only when there is a record.
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.category);
    }
    // A lookup hands out the table's own record.
    EXPECT_EQ(asset_category("a.png"), &asset_categories()[5]);
}

TEST(FileNameText, TheLastPlainNameElseTheWholePath) {
    // A trailing slash doesn't hide the folder's name, while ".." and "/" offer no plain name and
    // come back whole. The byte 0xff can't occur in UTF-8, so it is shown as U+FFFD.
    const std::pair<const char*, const char*> cases[] = {
        {"/games/Orchard", "Orchard"},
        {"/games/Orchard/", "Orchard"},
        {"scenes/main.zscene", "main.zscene"},
        {"/games/..", "/games/.."},
        {"/", "/"},
        {"", ""},
        {"/games/Bad\xff", "Bad\uFFFD"},
    };
    for (const auto& [path, text] : cases) EXPECT_EQ(file_name_text(path), text) << path;
}

TEST(ReplacePathInJson, ReplacesWholeStringValuesAtAnyDepth) {
    auto tree = zuv_json::Value::parse(R"({
        "sprites/a.png": "sprites/a.png",
        "list": ["sprites/a.png", ["sprites/a.png", 1, null], "sprites/a.png.bak"],
        "deep": {"inner": {"texture": "sprites/a.png", "size": 2}},
        "mention": "see sprites/a.png"
    })");
    ASSERT_TRUE(tree);
    // The four are the value under the equal key, the first list item, the nested list's first
    // item and the inner texture. The key itself, the ".bak" path and the sentence mentioning the
    // path stay, because a string must match in full.
    EXPECT_EQ(replace_path_in_json(*tree, "sprites/a.png", "sprites/b.png"), 4u);
    const auto expected = zuv_json::Value::parse(R"({
        "sprites/a.png": "sprites/b.png",
        "list": ["sprites/b.png", ["sprites/b.png", 1, null], "sprites/a.png.bak"],
        "deep": {"inner": {"texture": "sprites/b.png", "size": 2}},
        "mention": "see sprites/a.png"
    })");
    EXPECT_EQ(tree->to_text(), expected->to_text());
    // A second pass finds nothing left to replace, so the count tells a caller whether the tree
    // changed.
    EXPECT_EQ(replace_path_in_json(*tree, "sprites/a.png", "sprites/b.png"), 0u);
}

TEST(CopyIntoProjectUnique, TakesTheFirstFreeName) {
    ScratchFolder scratch;
    const fs::path project = scratch.path() / "game";
    scratch.write("outside/tree.png", "new tree");
    scratch.write("game/sprites/tree.png", "first");
    scratch.write("game/sprites/tree-2.png", "second");
    const fs::path source = scratch.path() / "outside/tree.png";

    // Numbering starts at 2, and both "tree.png" and "tree-2.png" are taken, so the copy becomes
    // number 3.
    auto copied = copy_into_project_unique(project, "sprites", "tree.png", source);
    ASSERT_TRUE(copied) << copied.error().text();
    EXPECT_EQ(*copied, "sprites/tree-3.png");
    EXPECT_EQ(scratch.read("game/sprites/tree-3.png"), "new tree");
    EXPECT_EQ(scratch.read("game/sprites/tree.png"), "first");
    EXPECT_EQ(scratch.read("game/sprites/tree-2.png"), "second");

    // A name without a dot keeps a trailing one in its numbered forms.
    scratch.write("outside/LICENSE", "terms");
    // Nothing has made the data folder yet, so the first copy must create it. The second finds the
    // name taken and moves on to number 2, although the contents are identical.
    EXPECT_EQ(
        copy_into_project_unique(project, "data", "LICENSE", scratch.path() / "outside/LICENSE"),
        "data/LICENSE");
    EXPECT_EQ(
        copy_into_project_unique(project, "data", "LICENSE", scratch.path() / "outside/LICENSE"),
        "data/LICENSE-2.");
    EXPECT_EQ(scratch.read("game/data/LICENSE-2."), "terms");
}

TEST(CopyIntoProjectUnique, AFileAlreadyInPlaceIsNotCopied) {
    ScratchFolder scratch;
    scratch.write("game/sprites/tree.png", "tree");
    const fs::path project = scratch.path() / "game";
    // The source is the very file the copy would aim at, given as a canonical path with symbolic
    // links resolved. It has to be recognised as already in the project; otherwise its own name
    // would count as taken and a "tree-2.png" would appear.
    const fs::path inside = fs::canonical(project / "sprites/tree.png");
    EXPECT_EQ(copy_into_project_unique(project, "sprites", "tree.png", inside), "sprites/tree.png");
    EXPECT_FALSE(scratch.exists("game/sprites/tree-2.png"));
}

TEST(CopyIntoProjectUnique, FailuresCreateNothing) {
    ScratchFolder scratch;
    // A plain file holds the folder's name, so the sprites folder can't be created and the copy
    // fails before any file is placed.
    scratch.write("game/sprites", "a file where the folder should be");
    const fs::path project = scratch.path() / "game";
    scratch.write("tree.png", "tree");
    auto blocked =
        copy_into_project_unique(project, "sprites", "tree.png", scratch.path() / "tree.png");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().contexts().empty()) << blocked.error().text();

    auto unreadable =
        copy_into_project_unique(project, "models", "gone.obj", scratch.path() / "gone.obj");
    ASSERT_FALSE(unreadable);
    // The unreadable source is reported with its full path and the system's own message, unlike
    // the folder failure above, which carries no added context.
    EXPECT_EQ(unreadable.error().text(), fmt::format("reading {}: No such file or directory",
                                                     (scratch.path() / "gone.obj").string()));
    // No empty destination file may be left behind when the source can't be read.
    EXPECT_FALSE(scratch.exists("game/models/gone.obj"));
}

TEST(SettingsFolder, ConfigHomeThenHome) {
    struct Case {
        const char* config_home;
        const char* home;
        std::optional<fs::path> settings;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", fs::path("/cfg/Zuv")},
        {nullptr, "/home/u", fs::path("/home/u/.config/Zuv")},
        {"", "/home/u", fs::path("/home/u/.config/Zuv")},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config_home ? c.config_home : "(unset)");
        // Both variables are set or cleared on every pass, so the result doesn't depend on the
        // environment the tests run in.
        ScopedEnv config("XDG_CONFIG_HOME", c.config_home);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(settings_folder(), c.settings);
        // The cache hangs below the settings folder, as in /cfg/Zuv/circuits/cache, and is absent
        // whenever that folder is.
        EXPECT_EQ(circuit_cache_folder(),
                  c.settings ? std::optional(*c.settings / "circuits" / "cache") : std::nullopt);
    }
}

TEST(AccountToken, ReadFromTheSettingsFolder) {
    const fs::path folder = fs::path(::testing::TempDir()) / "token_settings";
    fs::create_directories(folder);
    // No folder and a folder without the token file both read as no token. These checks must come
    // before the file is written below.
    EXPECT_EQ(load_account_token(std::nullopt), std::nullopt);
    EXPECT_EQ(load_account_token(folder), std::nullopt);
    const std::string token = "zmt_" + std::string(40, 'q');
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load. The line break written after the token must not appear in the result.
    std::ofstream(folder / "mabo_token") << token << "\n";
    EXPECT_EQ(load_account_token(folder), token);
    // Clears the fixed folder name, so that the next run again starts without a token file.
    fs::remove_all(folder);
}

}  // namespace
}  // namespace zuv_editor
