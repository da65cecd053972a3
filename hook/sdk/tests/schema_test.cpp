/*
 * Checks how a hook's manifest is read from hook.toml and then judged. Text enters through
 * read_manifest, which takes a folder, or straight through HookManifest::parse_toml; both give a
 * manifest in which absent keys hold defaults. The rules come afterwards: check_basics covers the
 * part that a built-in manifest must meet too, and validate adds the rest. The steam text is the
 * shared valid example, read whole in one test and altered copy by copy in another, so a change to
 * it reaches both. The last tests cover the path, target and mode name helpers that work without a
 * manifest.
 */
#include "zuv_hook/schema.hpp"

#include <fstream>

#include <gtest/gtest.h>

namespace zuv_hook {
namespace {

// A Hook with an exporter, four detailed permissions and capabilities.
constexpr std::string_view steam_manifest = R"(schema = 1
id = "steam"
name = "Steam"
icon = "♨"
group = "desktop"   # desktop | web | mobile | console
access = "request"
summary = "Windows, Mac and Linux builds for Steam."
request_url = "https://partner.example.com"
request_label = "Join Steamworks"
requirements = ["An account", "An app id", "SteamPipe (Steamworks SDK) to upload builds"]
version = "0.1.4"
zuv = ">=0.1.4, <0.2.0"
hook_manager = ">=0.1.4"
category = "game-platforms"
platforms = ["windows", "linux", "macos"]
architectures = ["x86_64", "aarch64"]
config_schema = "schemas/config.toml"
permissions = [
  { id = "project.read", reason = "Reads the exported game." },
  { id = "process.spawn", reason = "Runs SteamCMD." },
  { id = "network.client", reason = "Uploads builds." },
  { id = "credentials.platform", reason = "Signs in.", sensitive = true },
]

[[optional_dependencies]]
id = "steamcmd"
description = "Valve's command-line tool"
url = "https://example.com/steamcmd"

[capabilities.authentication]
mabo = true
platform_identity = true
publishing = true

[capabilities.export]
targets = ["steam"]
formats = ["steampipe"]

[[capabilities.publishing.actions]]
id = "prepare-store"
mode = "local-preparation"
description = "Check your store text."

[[capabilities.publishing.actions]]
id = "validate-build"
mode = "official-command"
description = "Preview a build."

[[capabilities.publishing.actions]]
id = "upload-build"
mode = { official-command = {} }
description = "Upload a build."

[[capabilities.publishing.actions]]
id = "release"
mode = "guided-action"
description = "Release in Steamworks."

[export]
command = "bin/{target}/zuv-hook-steam"
protocol = 1
builds = ["windows", "linux", "mac"]
builds_setting = "platforms.targets"
)";

// The built-in Windows text: no schema, no version.
constexpr std::string_view windows_manifest =
    "id = \"windows\"\r\nname = \"Windows\"\r\nicon = \"⊞\"\r\ngroup = \"desktop\"\r\n"
    "access = \"open\"\r\nsummary = \"A Windows build.\" # shipped as is\r\n";

// Gives each test its own folder, named after the test, under GoogleTest's temporary directory, so
// that no test reads the hook.toml of another.
class ManifestFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The name comes from the running test, which GoogleTest knows by the time SetUp is
        // called.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("hook_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before its TearDown may have left; a stale hook.toml would
        // also make create_symlink fail in the link test.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes the text as the folder's hook.toml and reads it back through the file system. Opening
    // the stream truncates an earlier file, so a test can call this repeatedly with different
    // texts.
    zuv_base::Result<HookManifest> read(std::string_view text) {
        // Binary mode keeps line endings and invalid bytes exactly as given. The stream is a
        // temporary, so it is flushed and closed at the end of this statement, before
        // read_manifest opens the file.
        std::ofstream(folder_ / "hook.toml", std::ios::binary) << text;
        return read_manifest(folder_);
    }

    std::filesystem::path folder_;
};

// For tests that need no file. A text that doesn't parse marks the test as failed and yields a
// default manifest, so that the caller can go on.
HookManifest parsed(std::string_view text) {
    auto manifest = HookManifest::parse_toml(text);
    if (!manifest) ADD_FAILURE() << manifest.error().text();
    return manifest.value_or(HookManifest{});
}

TEST_F(ManifestFolder, ReadsTheWholeManifest) {
    auto manifest = read(steam_manifest);
    ASSERT_TRUE(manifest) << manifest.error().text();
    EXPECT_EQ(manifest->schema, 1u);
    EXPECT_EQ(manifest->icon, "♨");
    EXPECT_EQ(manifest->request_label, "Join Steamworks");
    ASSERT_EQ(manifest->requirements.size(), 3u);
    ASSERT_EQ(manifest->permissions.size(), 4u);
    EXPECT_EQ(manifest->permissions[3].name(), "credentials.platform");
    // std::get throws if the entry was read as a plain string, so this line checks the detailed
    // form along with the flag.
    EXPECT_TRUE(std::get<Permission::Detailed>(manifest->permissions[3].form).sensitive);
    ASSERT_EQ(manifest->optional_dependencies.size(), 1u);
    // The dependency in the text has no version. That reads as an empty string, not as an error.
    EXPECT_EQ(manifest->optional_dependencies[0].version, "");
    EXPECT_EQ(manifest->optional_dependencies[0].url, "https://example.com/steamcmd");
    EXPECT_TRUE(manifest->capabilities.authentication.mabo);
    EXPECT_EQ(manifest->capabilities.export_.formats, std::vector<std::string>{"steampipe"});
    const auto& actions = manifest->capabilities.publishing.actions;
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].mode, PublishingMode::LocalPreparation);
    // This action writes its mode as { official-command = {} }, which must read the same as the
    // plain string used by the action before it.
    EXPECT_EQ(actions[2].mode, PublishingMode::OfficialCommand);
    // wire_name goes the other way, from the enum back to the spelling used in the manifest.
    EXPECT_EQ(wire_name(actions[3].mode), "guided-action");
    ASSERT_TRUE(manifest->export_);
    // Reading leaves {target} in place; filling it in is the work of expand_target.
    EXPECT_EQ(manifest->export_->command, "bin/{target}/zuv-hook-steam");
    EXPECT_EQ(manifest->export_->builds_setting, "platforms.targets");
    // The rules test further down needs this to hold: it breaks one thing at a time in this
    // manifest and expects everything else to pass.
    EXPECT_TRUE(manifest->validate()) << manifest->validate().error().text();
}

// Covers failures that come before any TOML is parsed. Their messages start with "reading " and
// the path, unlike parse errors, which start with "hook.toml: ".
TEST_F(ManifestFolder, AFileThatDoesNotReadNamesItsPath) {
    auto missing = read_manifest(folder_ / "nowhere");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().text().starts_with("reading ")) << missing.error().text();
    // Just the file name and the colon are checked, because the reason that follows comes from the
    // operating system and its wording varies.
    EXPECT_NE(missing.error().text().find("hook.toml: "), std::string::npos);

    // The byte 0xff can't occur in UTF-8, so the file is refused as unreadable text and not as a
    // TOML fault.
    auto not_utf8 = read("name = \"\xff\"\n");
    ASSERT_FALSE(not_utf8);
    EXPECT_TRUE(not_utf8.error().text().starts_with("reading ")) << not_utf8.error().text();
}

TEST_F(ManifestFolder, AManifestLinkedFromOutsideIsRefused) {
    // A sibling of the test's folder: outside it, as the test needs, yet still named after this
    // test.
    const auto elsewhere = folder_.parent_path() / (folder_.filename().string() + "_elsewhere");
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "hook.toml", std::ios::binary) << steam_manifest;
    std::filesystem::create_symlink(elsewhere / "hook.toml", folder_ / "hook.toml");
    // The first path is the one that was asked for, while the link's target and the folder are
    // reported resolved. They differ where the temporary directory is itself reached through a
    // link. canonical() needs existing files, so this text has to be built before the outside
    // folder is removed.
    const std::string expected = "reading " + (folder_ / "hook.toml").string() +
                                 ": hook.toml links to " +
                                 std::filesystem::canonical(elsewhere / "hook.toml").string() +
                                 ", outside " + std::filesystem::canonical(folder_).string();
    auto manifest = read_manifest(folder_);
    // Removed before the assertions, because a failing ASSERT leaves the test at once and TearDown
    // clears only folder_.
    std::filesystem::remove_all(elsewhere);
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error().text(), expected);
}

// The largest accepted value is 2^32 - 1. One more, a negative number, a float with a whole value
// and a number in quotes are all refused, without wrapping or conversion.
TEST_F(ManifestFolder, SchemaIsAnUnsigned32BitInteger) {
    auto largest = read("schema = 4294967295\n");
    ASSERT_TRUE(largest) << largest.error().text();
    EXPECT_EQ(largest->schema, 4294967295u);
    for (std::string_view text :
         {"schema = 4294967296\n", "schema = -1\n", "schema = 1.0\n", "schema = \"1\"\n"}) {
        auto refused = read(text);
        ASSERT_FALSE(refused) << text;
        // The file itself could be read here, so the message names hook.toml and the line in it
        // instead of starting with "reading ".
        EXPECT_TRUE(refused.error().text().starts_with("hook.toml: TOML parse error at line 1"))
            << refused.error().text();
    }
}

// Reading demands no top-level key, not even the id. An absent schema becomes 0, which validate()
// refuses later, so a missing key is a matter for the rules and not for the reader.
TEST(HookManifest, AnEmptyTextReadsAtItsDefaults) {
    HookManifest manifest = parsed("# nothing here\n");
    EXPECT_EQ(manifest.schema, 0u);
    EXPECT_TRUE(manifest.id.empty());
    EXPECT_FALSE(manifest.request_url);
    EXPECT_FALSE(manifest.config_schema);
    EXPECT_FALSE(manifest.export_);
    EXPECT_TRUE(manifest.capabilities.publishing.actions.empty());
}

// Key names are case-sensitive and exact: "Name" and "platform" don't fill name and platforms. The
// value of an undeclared key isn't judged either, so an integer far beyond 64 bits does no harm
// there. The same holds inside nested tables, where the declared keys beside an unknown one are
// still read.
TEST(HookManifest, UndeclaredKeysArePassedOverWhateverTheyHold) {
    HookManifest manifest = parsed(
        "Name = \"x\"\nplatform = [\"windows\"]\nhuge = 1234567890123456789012345678901234567890\n"
        "[capabilities]\nfuture = { deep = [1, 2] }\n[capabilities.authentication]\n"
        "mabo = true\nother = \"x\"\n");
    EXPECT_TRUE(manifest.name.empty());
    EXPECT_TRUE(manifest.platforms.empty());
    EXPECT_TRUE(manifest.capabilities.authentication.mabo);
    EXPECT_FALSE(manifest.capabilities.authentication.publishing);
}

// A record may be written as an array whose items fill its fields in order. Surplus items are
// dropped, as with the fifth item of the first dependency, and fields past the end of a short
// array keep their defaults, as with ["b"], which sets just the id.
TEST(HookManifest, RecordsReadByPosition) {
    HookManifest manifest = parsed(
        "export = [\"run\", [], 1]\n"
        "optional_dependencies = [[\"a\", \"1\", \"d\", \"u\", \"surplus\"], [\"b\"]]\n"
        "[capabilities]\nauthentication = [true, false, true, false]\n"
        "publishing = { actions = [[\"release\", \"guided-action\", \"Release.\", 4]] }\n");
    ASSERT_TRUE(manifest.export_);
    EXPECT_EQ(manifest.export_->command, "run");
    EXPECT_EQ(manifest.export_->protocol, 1u);
    EXPECT_TRUE(manifest.export_->builds.empty());
    ASSERT_EQ(manifest.optional_dependencies.size(), 2u);
    EXPECT_EQ(manifest.optional_dependencies[0].url, "u");
    EXPECT_FALSE(manifest.optional_dependencies[1].url);
    EXPECT_TRUE(manifest.capabilities.authentication.mabo);
    // The third item of the array; the fourth has no field and is ignored.
    EXPECT_TRUE(manifest.capabilities.authentication.publishing);
    ASSERT_EQ(manifest.capabilities.publishing.actions.size(), 1u);
    EXPECT_EQ(manifest.capabilities.publishing.actions[0].description, "Release.");
}

// Reading faults: the TOML reader's message and the key path to the fault.
TEST(HookManifest, ReadingFaultsNameTheirKey) {
    struct Case {
        std::string_view text;
        std::string_view message;
        // The path holds keys and no array positions, so a fault in the mode of an action ends in
        // "actions", "mode" whichever action it was.
        std::vector<std::string> path;
    };
    // A permission may be a string or a table, and whatever is wrong with it gives the same
    // message, with a path that stops at "permissions" even when the fault lies in "sensitive".
    // Other records name the inner key. An empty array fails for a dependency because its first
    // field, the id, has no default; an action needs all three of its fields, so two items are too
    // few.
    const Case cases[] = {
        {"permissions = [{ id = \"project.read\", sensitive = \"yes\" }]",
         permission_mismatch,
         {"permissions"}},
        {"permissions = [{ reason = \"x\" }]", permission_mismatch, {"permissions"}},
        {"permissions = [5]", permission_mismatch, {"permissions"}},
        {"permissions = [[\"project.read\"]]", permission_mismatch, {"permissions"}},
        {"dependencies = \"steamcmd\"",
         "invalid type: string \"steamcmd\", expected a sequence",
         {"dependencies"}},
        {"dependencies = [\"steamcmd\"]",
         "invalid type: string \"steamcmd\", expected struct Dependency",
         {"dependencies"}},
        {"dependencies = [[]]",
         "invalid length 0, expected struct Dependency with 4 elements",
         {"dependencies"}},
        {"dependencies = [{ id = \"x\", version = 2 }]",
         "invalid type: integer `2`, expected a string",
         {"dependencies", "version"}},
        {"[capabilities.authentication]\nmabo = \"true\"",
         "invalid type: string \"true\", expected a boolean",
         {"capabilities", "authentication", "mabo"}},
        {"[[capabilities.publishing.actions]]\nid = \"x\"\nmode = \"Official-API\"\n"
         "description = \"d\"",
         "unknown variant `Official-API`, expected one of `official-api`, `official-command`, "
         "`local-preparation`, `guided-action`, `unsupported`",
         {"capabilities", "publishing", "actions", "mode"}},
        {"[[capabilities.publishing.actions]]\nmode = { guided-action = true }\nid = \"x\"\n"
         "description = \"d\"",
         "invalid type: boolean `true`, expected unit variant",
         {"capabilities", "publishing", "actions", "mode"}},
        {"[[capabilities.publishing.actions]]\nmode = 3\nid = \"x\"\ndescription = \"d\"",
         "invalid type: integer `3`, expected string or map",
         {"capabilities", "publishing", "actions", "mode"}},
        {"[[capabilities.publishing.actions]]\nid = \"x\"\nmode = \"unsupported\"",
         "missing field `description`",
         {"capabilities", "publishing", "actions"}},
        {"[capabilities.publishing]\nactions = [[\"release\", \"guided-action\"]]",
         "invalid length 2, expected struct PublishingAction with 3 elements",
         {"capabilities", "publishing", "actions"}},
        {"[export]\nprotocol = 4294967296",
         "invalid value: integer `4294967296`, expected u32",
         {"export", "protocol"}},
        {"[export]\nbuilds = \"windows\"",
         "invalid type: string \"windows\", expected a sequence",
         {"export", "builds"}},
    };
    for (const Case& c : cases) {
        auto manifest = HookManifest::parse_toml(c.text);
        ASSERT_FALSE(manifest) << c.text;
        EXPECT_EQ(manifest.error().message, c.message) << c.text;
        EXPECT_EQ(manifest.error().key_path, c.path) << c.text;
        // The error must also carry the text and the place of the fault in it; without both, a
        // message can't point at the line.
        EXPECT_TRUE(manifest.error().source && manifest.error().span) << c.text;
    }
}

// The plain and the detailed form give the same name(), so rules that look for a permission
// needn't care how it was written. An empty name still reads; judging names is left to validate().
TEST(HookManifest, PermissionFormsShareTheirName) {
    HookManifest manifest = parsed(
        "permissions = [\"project.read\", { id = \"project.read\", note = \"dropped\" }, \"\"]");
    ASSERT_EQ(manifest.permissions.size(), 3u);
    EXPECT_EQ(manifest.permissions[0].name(), manifest.permissions[1].name());
    // Compares the whole form, not just the name: the unknown "note" is gone, the absent reason is
    // empty and sensitive is false.
    EXPECT_EQ(manifest.permissions[1].form, (std::variant<std::string, Permission::Detailed>(
                                                Permission::Detailed{"project.read", "", false})));
    EXPECT_EQ(manifest.permissions[2].name(), "");
}

// The manifest rules stop at the first that fails.
TEST(HookManifest, RulesInTheirOrder) {
    // The valid starting point. Changes that write through export_ rely on this text having an
    // [export] table.
    HookManifest steam = parsed(steam_manifest);
    struct Case {
        std::string_view what;
        // A lambda without captures converts to this plain function pointer, so a change can
        // depend on nothing but the manifest it is given.
        void (*change)(HookManifest&);
        std::string_view basics;  // empty: passes
        // Where basics holds a message, this holds the same one, since validate() reports the
        // basic rules first. Where just this one is set, the rule belongs to validate() alone.
        std::string_view validate;
    };
    constexpr std::string_view id_message =
        "Hook id must contain lowercase letters, digits, '-' or '_'";
    // With both id and group wrong, the id is reported. Builds and platforms use different words
    // for the same system: a build is "mac" and a platform "macos", and each is unknown in the
    // other's place. Of "macos" and "ios" the first is named. An empty platform list is refused,
    // an empty architecture list isn't. Protocol 2 is too new, while 0 passes. process.spawn is
    // demanded only while there is an exporter, and the plain form of the permission is enough.
    const Case cases[] = {
        {"valid", [](HookManifest&) {}, "", ""},
        {"bad id and bad group",
         [](HookManifest& m) {
             m.id = "Steam";
             m.group = "Desktop";
         },
         id_message, id_message},
        {"empty id", [](HookManifest& m) { m.id.clear(); }, id_message, id_message},
        {"non-ASCII id", [](HookManifest& m) { m.id = "stéam"; }, id_message, id_message},
        {"digit and dash id", [](HookManifest& m) { m.id = "-9_"; }, "", ""},
        {"blank name", [](HookManifest& m) { m.name = " \u3000 "; }, "Hook name is required",
         "Hook name is required"},
        {"empty group", [](HookManifest& m) { m.group.clear(); }, "unknown Hook group ``",
         "unknown Hook group ``"},
        {"access case", [](HookManifest& m) { m.access = "Open"; }, "unknown Hook access `Open`",
         "unknown Hook access `Open`"},
        {"command outside", [](HookManifest& m) { m.export_->command = "../run"; },
         "a Hook's export command must be a program inside its folder",
         "a Hook's export command must be a program inside its folder"},
        {"protocol 2", [](HookManifest& m) { m.export_->protocol = 2; },
         "Hook protocol 2 needs a newer Zuv", "Hook protocol 2 needs a newer Zuv"},
        {"protocol 0", [](HookManifest& m) { m.export_->protocol = 0; }, "", ""},
        {"build macos",
         [](HookManifest& m) {
             m.export_->builds = {"linux", "macos", "ios"};
         },
         "unknown Zuv build `macos`", "unknown Zuv build `macos`"},
        {"schema outside", [](HookManifest& m) { m.config_schema = "/etc/schema.toml"; },
         "config_schema must be a file inside the Hook",
         "config_schema must be a file inside the Hook"},
        {"schema 0", [](HookManifest& m) { m.schema = 0; }, "",
         "unsupported Hook manifest schema 0"},
        {"blank version", [](HookManifest& m) { m.version = " "; }, "",
         "Hook version and Zuv compatibility are required"},
        {"no platform", [](HookManifest& m) { m.platforms.clear(); }, "",
         "Hook must declare at least one platform"},
        {"platform mac",
         [](HookManifest& m) {
             m.platforms = {"windows", "mac"};
         },
         "", "unknown Hook platform `mac`"},
        {"no architecture", [](HookManifest& m) { m.architectures.clear(); }, "", ""},
        {"architecture", [](HookManifest& m) { m.architectures = {"arm64"}; }, "",
         "unknown Hook architecture `arm64`"},
        {"permission", [](HookManifest& m) { m.permissions.push_back(Permission{"disk.all"}); }, "",
         "unknown Hook permission `disk.all`"},
        {"exporter without spawn", [](HookManifest& m) { m.permissions.clear(); }, "",
         "a Hook with an exporter must declare the process.spawn permission"},
        {"no exporter, no spawn",
         [](HookManifest& m) {
             m.permissions.clear();
             m.export_.reset();
         },
         "", ""},
        {"plain spawn", [](HookManifest& m) { m.permissions = {Permission{"process.spawn"}}; }, "",
         ""},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one change can't leak into the next.
        HookManifest manifest = steam;
        c.change(manifest);
        auto basics = manifest.check_basics();
        auto valid = manifest.validate();
        // An empty string stands for success on both sides, which lets passing and failing cases
        // share one comparison.
        EXPECT_EQ(basics ? "" : basics.error().text(), c.basics) << c.what;
        EXPECT_EQ(valid ? "" : valid.error().text(), c.validate) << c.what;
    }
}

// The text uses CRLF line endings and a comment after the summary, and neither may end up in the
// values. It gives no schema, so the schema is 0: check_basics doesn't look at that, while
// validate() stops at it before it gets to the missing version.
TEST(HookManifest, TheBuiltInTextWithoutSchemaPassesOnlyTheBasics) {
    HookManifest windows = parsed(windows_manifest);
    EXPECT_EQ(windows.summary, "A Windows build.");
    EXPECT_TRUE(windows.check_basics());
    ASSERT_FALSE(windows.validate());
    EXPECT_EQ(windows.validate().error().text(), "unsupported Hook manifest schema 0");
}

// The path is judged as text, without touching the disk. An empty part, "." or ".." refuses it
// wherever it stands, so "./x", "a//b" and "a/" fail although they would stay inside. A leading
// slash, a drive prefix and a backslash are refused as well.
TEST(Targets, InsideFolder) {
    for (std::string_view path :
         {"./x", "../x", "/x", "C:x", "a\\b", "a//b", "a/", "", "a/./b", "a/../b"}) {
        EXPECT_FALSE(is_inside_folder(path)) << path;
    }
    // The placeholder is accepted as an ordinary folder name, since the manifest rules check the
    // command before it is expanded.
    for (std::string_view path : {"bin/{target}/zuv-hook-steam", "schemas/config.toml", "run"}) {
        EXPECT_TRUE(is_inside_folder(path)) << path;
    }
}

// Every {target} in the text is replaced. The result gets ".exe" when the text had a placeholder,
// the target starts with "windows" and the ending isn't there yet. So "bin/{target}/run" for
// windows-aarch64 gives "bin/windows-aarch64/run.exe", while "bin/run" names no target and stays
// as it is. The ending is compared with its case, which is why RUN.EXE gets a second one.
TEST(Targets, ExpandTarget) {
    struct Case {
        std::string_view text, target, expanded;
    };
    const Case cases[] = {
        {"bin/{target}/run", "windows-aarch64", "bin/windows-aarch64/run.exe"},
        {"bin/{target}/run.exe", "windows-aarch64", "bin/windows-aarch64/run.exe"},
        {"bin/run", "windows-aarch64", "bin/run"},
        {"{target}/{target}", "windows-x86_64", "windows-x86_64/windows-x86_64.exe"},
        {"bin/{target}/RUN.EXE", "windows-aarch64", "bin/windows-aarch64/RUN.EXE.exe"},
        {"bin/{target}/run", "linux-x86_64", "bin/linux-x86_64/run"},
        {"{target}", "windows", "windows.exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expand_target(c.text, c.target), c.expanded) << c.text << " " << c.target;
    }
}

// The exact name is checked on the two Linux architectures below. The last check runs on every
// system and builds its expectation from the target itself, with ".exe" on Windows.
TEST(Targets, ThisComputer) {
    std::string target = this_computer_target();
#if defined(__x86_64__) && defined(__linux__)
    EXPECT_EQ(target, "linux-x86_64");
#elif defined(__aarch64__) && defined(__linux__)
    EXPECT_EQ(target, "linux-aarch64");
#endif
    EXPECT_EQ(expand_target("bin/{target}/zuv-hook-steam", target),
              "bin/" + target + "/zuv-hook-steam" + (target.starts_with("windows") ? ".exe" : ""));
}

// Names are matched exactly, with no trimming and no underscore for the hyphen. The error quotes
// the name in backticks, so that an empty name or a stray space can be seen in the message.
TEST(PublishingMode, FromName) {
    ASSERT_TRUE(publishing_mode_from_name("unsupported"));
    EXPECT_EQ(*publishing_mode_from_name("unsupported"), PublishingMode::Unsupported);
    for (std::string_view name : {"official_api", " official-api", ""}) {
        auto mode = publishing_mode_from_name(name);
        ASSERT_FALSE(mode) << name;
        EXPECT_NE(mode.error().text().find(fmt::format("`{}`", name)), std::string::npos);
    }
}

}  // namespace
}  // namespace zuv_hook
