/*
 * Checks what the export panel can say about each platform before an export: whether it is ready,
 * lacks a player, can be built from source, needs access or is not available. The answer comes
 * from a platform's entry together with the editor's folder, and for installed Hooks from the
 * project as well. A player file counts only if it carries this build's id, and an editor that
 * runs inside a build tree yields a command to build the player instead. The tests work on files
 * in scratch folders, and those that depend on environment variables set them for a limited scope.
 */
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "export_fixture.hpp"
#include "zuv_editor_export/hook_registry.hpp"
#include "zuv_editor_export/platform_status.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;
using Kind = PlatformStatus::Kind;

TEST(HookRegistry, BuiltInPlatformsComeInTheirFixedOrder) {
    ScratchFolder empty;
    // The folder doesn't exist; that counts as no installed Hooks and is not an error.
    const auto hooks = HookRegistry::build({empty.path() / "none"});
    std::vector<std::string> ids;
    for (const HookEntry& entry : hooks) {
        ids.push_back(entry.id);
        EXPECT_FALSE(entry.exporter) << entry.id;
        // The request link and its label come together or not at all.
        EXPECT_EQ(entry.request_label.has_value(), entry.request_url.has_value()) << entry.id;
    }
    // The order is part of the contract: the next test expects Steam at index 3.
    EXPECT_EQ(ids, (std::vector<std::string>{"linux", "windows", "mac", "steam", "web", "android",
                                             "ios", "xbox", "ps5", "ps4", "switch"}));
}

constexpr std::string_view kSteamHook = R"(schema = 1
id = "steam"
name = "Steam"
icon = ""
group = "desktop"
access = "request"
summary = "Steam exports."
version = "0.1.4"

[export]
command = "bin/{target}/zuv-hook-steam"
protocol = 1
builds = ["windows", "linux", "mac"]
)";

TEST(HookRegistry, AnInstalledHookReplacesTheBuiltInOfItsIdInPlace) {
    ScratchFolder hooks;
    hooks.write("user/steam/hook.toml", kSteamHook);
    hooks.write("user/other/hook.toml", std::string(kSteamHook));  // names another folder
    hooks.write("beside/.hidden/hook.toml", kSteamHook);
    // Of the three manifests one is used. The one in "other" names a different id than its folder,
    // and the one in ".hidden" lies in a folder starting with a dot.
    const auto list = HookRegistry::build({hooks.path() / "beside", hooks.path() / "user"});
    // Still 11, since the Hook takes the built-in entry's place instead of being added at the end.
    ASSERT_EQ(list.size(), 11u);
    const HookEntry& steam = list[3];
    EXPECT_EQ(steam.id, "steam");
    EXPECT_EQ(steam.icon, "\u25C7");
    ASSERT_TRUE(steam.exporter);
    EXPECT_EQ(steam.exporter->folder, hooks.path() / "user" / "steam");
    // {target} in the command has already been filled in for the machine at hand, so this line
    // expects the test to run on Linux.
    EXPECT_TRUE(steam.exporter->program.starts_with("bin/linux-")) << steam.exporter->program;

    // Without a project the Hook's exporter alone decides. The call below also passes a project
    // folder, and then the Hook Manager Circuit counts too.
    EXPECT_EQ(platform_status(steam, hooks.path()).kind, Kind::HookExport);
    // A project without the Hook Manager Circuit doesn't use the Hook, and
    // says what it needs rather than asking for the platform's access.
    const PlatformStatus waiting = platform_status(steam, hooks.path(), hooks.path());
    EXPECT_EQ(waiting.kind, Kind::Unavailable);
    EXPECT_TRUE(waiting.needs_hook_manager);
    EXPECT_EQ(waiting.message,
              "The Steam Hook is installed, but Hooks export only with the Hook Manager Circuit. "
              "Install and enable it for this project in Project \u2192 Circuit Manager, then "
              "choose Steam again.");
}

using PlatformStatusTest = ExportFixture;

TEST_F(PlatformStatusTest, EachPlatformGetsItsStatus) {
    // A player that is there but carries another id, so the Mac reports a version mismatch rather
    // than an absent file.
    scratch.write("editor/players/mac/zuv-player", fake_player("0123456789abcdef"));
    const auto hooks = builtin_hooks();
    struct Case {
        const char* id;
        Kind kind;
        const char* message;
    };
    for (const Case& c : {
             Case{"linux", Kind::Ready, ""},
             Case{"web", Kind::Ready, ""},
             Case{"mac", Kind::Missing, "built from a different Zuv version"},
             // Not the installer's own words: this editor runs elsewhere.
             Case{"windows", Kind::Missing,
                  "Zuv needs its Windows player to build this. Copy zuv-player.exe from the Zuv "
                  "Windows release into "},
             Case{"steam", Kind::NeedsAccess, ""},
             Case{"xbox", Kind::NeedsAccess, ""},
             Case{"android", Kind::Unavailable, "Coming later: needs touch input"},
         }) {
        const PlatformStatus status = platform_status(*find_hook(hooks, c.id), editor);
        EXPECT_EQ(status.kind, c.kind) << c.id;
        // Looked for as a part of the message, because the Windows text goes on with a folder that
        // differs from run to run.
        EXPECT_NE(status.message.find(c.message), std::string::npos)
            << c.id << ": " << status.message;
    }
    // A ready platform also says which player file the export will use.
    EXPECT_EQ(platform_status(*find_hook(hooks, "linux"), editor).player,
              editor / "players" / "linux" / "zuv-player");
}

TEST_F(PlatformStatusTest, APlayerMatchesOnlyWithThisBuildsId) {
    const fs::path player = editor / "players" / "linux" / "zuv-player";
    EXPECT_TRUE(player_matches_editor(player));
    // Another id first, this one later: still a match.
    scratch.write("twice", fake_player("0123456789abcdef") + fake_player());
    EXPECT_TRUE(player_matches_editor(scratch.path() / "twice"));
    scratch.write("other", fake_player("0123456789abcdef"));
    EXPECT_FALSE(player_matches_editor(scratch.path() / "other"));
    // The remembered answer follows a changed file.
    scratch.write("other", fake_player() + "longer");
    // The path is the same as before, so an answer remembered by path alone would still be false.
    EXPECT_TRUE(player_matches_editor(scratch.path() / "other"));
    // An absent file is no match, not an error.
    EXPECT_FALSE(player_matches_editor(scratch.path() / "absent"));
}

TEST_F(PlatformStatusTest, ASourceCheckoutBuildsTheHostPlayer) {
    scratch.write("src/CMakeLists.txt", "");
    fs::create_directories(scratch.path() / "src" / "player");
    // The cache ties the build tree to its source folder. Together with CMakeLists.txt and the
    // player folder this makes up the checkout that the editor recognises.
    scratch.write("tree/CMakeCache.txt",
                  "CMAKE_HOME_DIRECTORY:INTERNAL=" + (scratch.path() / "src").string() + "\n");
    // Two folders below the one with the cache, so the build tree has to be found from further
    // down.
    const fs::path editor_in_tree = scratch.path() / "tree" / "editor" / "app";
    fs::create_directories(editor_in_tree);
    const auto hooks = builtin_hooks();
    const PlatformStatus status = platform_status(*find_hook(hooks, "linux"), editor_in_tree);
    ASSERT_EQ(status.kind, Kind::BuildFromSource);
    ASSERT_TRUE(status.build);
    EXPECT_EQ(status.build->arguments.back(), "zuv_player_staged");
    // Compared in canonical form, as the scratch folder's path may lead through a symbolic link.
    EXPECT_EQ(status.build->working_folder, fs::canonical(scratch.path() / "tree"));
    // Only the host's player is built here, and no web player at all.
    EXPECT_EQ(platform_status(*find_hook(hooks, "windows"), editor_in_tree).kind, Kind::Missing);
    EXPECT_EQ(platform_status(*find_hook(hooks, "web"), editor_in_tree).message,
              "This build of Zuv has no web player (zuv_web.wasm), so it can't export for the "
              "web.");
    // The fixture's ordinary editor folder belongs to no such build tree, so there is nothing to
    // run.
    EXPECT_FALSE(source_build_command(editor));
}

TEST(BuildTool, TheNamedToolThenTheOneInHomeThenTheSearchPath) {
    // This only puts the path together; whether a program is there is for build_tool() to check.
    EXPECT_EQ(export_::build_tool_in_home("/home/ada"), fs::path("/home/ada/.local/bin/cmake"));

    ScratchFolder homes;
    homes.write("with/.local/bin/cmake", "#!/bin/sh\n");
    fs::create_directories(homes.path() / "folder/.local/bin/cmake");  // not a program
    const fs::path in_home = homes.path() / "with/.local/bin/cmake";
    struct Case {
        std::optional<std::string> named;
        std::optional<fs::path> home;
        std::string want;
    };
    // The named tool wins even though the home folder has one too. With no name, a home without
    // the file, or with a folder in its place, falls back to plain "cmake", which is left to the
    // search path.
    for (const Case& c : {
             Case{"/opt/cmake/bin/cmake", homes.path() / "with", "/opt/cmake/bin/cmake"},
             Case{std::nullopt, homes.path() / "with", in_home.string()},
             Case{std::nullopt, homes.path() / "none", "cmake"},
             Case{std::nullopt, homes.path() / "folder", "cmake"},
             Case{std::nullopt, std::nullopt, "cmake"},
         }) {
        EXPECT_EQ(export_::build_tool(c.named, c.home), c.want)
            << c.named.value_or("-") << " " << c.home.value_or("-");
    }
}

// The source build reads the tool from the environment when it is asked.
TEST_F(PlatformStatusTest, TheSourceBuildRunsTheToolTheEnvironmentNames) {
    scratch.write("src/CMakeLists.txt", "");
    fs::create_directories(scratch.path() / "src" / "player");
    scratch.write("tree/CMakeCache.txt",
                  "CMAKE_HOME_DIRECTORY:INTERNAL=" + (scratch.path() / "src").string() + "\n");
    scratch.write("home/.local/bin/cmake", "#!/bin/sh\n");
    const fs::path tree = scratch.path() / "tree";
    // The test's own environment, whatever the one that runs it names.
    const ScopedEnv home("HOME", (scratch.path() / "home").c_str());
    // Called on the spot, so the changed variable lasts for this one command and is restored
    // before the next is asked for.
    const auto in_home = [&] {
        const ScopedEnv unnamed("ZUV_CMAKE", nullptr);
        return source_build_command(tree);
    }();
    // HOME still leads to a tool, so this shows that ZUV_CMAKE comes first. The named file doesn't
    // exist and is taken as given.
    const auto named = [&] {
        const ScopedEnv tool("ZUV_CMAKE", "/opt/fake/cmake");
        return source_build_command(tree);
    }();
    // Both commands must be there before their arguments are read.
    ASSERT_TRUE(in_home && named);
    EXPECT_EQ(in_home->arguments.front(), (scratch.path() / "home/.local/bin/cmake").string());
    EXPECT_EQ(named->arguments.front(), "/opt/fake/cmake");
}

// No note means there is nothing to tell the user. For the web, Signed passes without one while
// Encrypted gets the advice to use Signed; for Steam, Standard passes and Signed is answered with
// a note.
TEST(ProtectionNote, OnlyDesktopAndSignedWebExportsAreProtected) {
    using zuv_export_security::Protection;
    const auto hooks = builtin_hooks();
    EXPECT_FALSE(protection_note(*find_hook(hooks, "windows"), Protection::Encrypted));
    EXPECT_FALSE(protection_note(*find_hook(hooks, "web"), Protection::Signed));
    EXPECT_FALSE(protection_note(*find_hook(hooks, "steam"), Protection::Standard));
    EXPECT_NE(protection_note(*find_hook(hooks, "web"), Protection::Encrypted)->find("Use Signed"),
              std::string::npos);
    EXPECT_EQ(*protection_note(*find_hook(hooks, "steam"), Protection::Signed),
              "Steam builds don't support protected exports yet");
}

}  // namespace
}  // namespace zuv_editor::testing
