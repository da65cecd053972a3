/*
 * Writes Hook manifests into scratch folders, builds the platform list from them and compares the
 * entries field by field. HookRegistry::build starts from the built-in platforms and adds a Hook
 * with a new id at the end; a folder it can't use costs a warning, not the whole list. The full
 * manifest below serves both as the good example and as the base for the faulty ones, so a change
 * to its id or group reaches several tests. The warnings are caught through the process-wide log
 * sink, which has to be put back before a test ends.
 */
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "zuv_base/log.hpp"
#include "zuv_editor_export/hook_registry.hpp"

namespace zuv_editor::testing {
namespace {

using zuv_hook::PublishingMode;

// The three compared fields of a publishing action, with an equality, so a whole list can be
// checked at once, its order included.
struct ActionText {
    std::string id;
    PublishingMode mode;
    std::string description;
    bool operator==(const ActionText&) const = default;
};

std::vector<ActionText> actions_of(const HookEntry& entry) {
    std::vector<ActionText> out;
    for (const zuv_hook::PublishingAction& action : entry.actions) {
        out.push_back({action.id, action.mode, action.description});
    }
    return out;
}

using Texts = std::vector<std::string>;

// Sets each field to a value that can be told apart in the entry. The texts id = "full" and
// "mobile" are searched for and replaced by a later test.
constexpr std::string_view kFullHook = R"(schema = 1
id = "full"
name = "Full"
icon = "F"
group = "mobile"
access = "open"
summary = "Every field."
request_url = "https://example.test/join"
request_label = "Join"
requirements = ["one", "two"]
version = "1.2.3"
zuv = ">=0.1.0"
hook_manager = ">=0.1.0"
category = "game-platforms"
platforms = ["linux", "windows"]
architectures = ["x86_64"]
permissions = ["project.read", { id = "network.client", reason = "uploads", sensitive = true }]

[capabilities.authentication]
mabo = true
platform_identity = false
publishing = true

[capabilities.export]
targets = ["full-store"]
formats = ["zip", "tar"]

[capabilities.runtime]
services = ["achievements", "leaderboards"]

[[capabilities.publishing.actions]]
id = "upload"
mode = "official-api"
description = "Upload it."

[[capabilities.publishing.actions]]
id = "check"
mode = "local-preparation"
description = "Check it."

[export]
command = "bin/{target}/export"
args = ["--out", "{out}"]
protocol = 1
builds = ["linux"]
builds_setting = "platforms.targets"
)";

TEST(HookRegistry, AnInstalledManifestReadsIntoTheEntryFieldByField) {
    ScratchFolder hooks;
    hooks.write("user/full/hook.toml", kFullHook);
    const auto list = HookRegistry::build({hooks.path() / "user"});
    // The 11 built-in platforms and this Hook. Its id matches none of them, so it goes to the end,
    // where back() finds it.
    ASSERT_EQ(list.size(), 12u);
    const HookEntry& full = list.back();
    EXPECT_EQ(full.id, "full");
    EXPECT_EQ(full.name, "Full");
    EXPECT_EQ(full.icon, "F");
    EXPECT_EQ(full.group, HookGroup::Mobile);
    EXPECT_EQ(full.access, HookAccess::Open);
    EXPECT_EQ(full.summary, "Every field.");
    EXPECT_EQ(full.request_url, "https://example.test/join");
    EXPECT_EQ(full.request_label, "Join");
    // The extra parentheses keep the macro from splitting the list at its comma; a list of one
    // text needs none.
    EXPECT_EQ(full.requirements, (Texts{"one", "two"}));
    EXPECT_EQ(full.version, "1.2.3");
    // The manifest's zuv range goes by the name compatibility in the entry.
    EXPECT_EQ(full.compatibility, ">=0.1.0");
    EXPECT_EQ(full.platforms, (Texts{"linux", "windows"}));
    // A detailed permission gives its id.
    EXPECT_EQ(full.permissions, (Texts{"project.read", "network.client"}));
    EXPECT_EQ(full.targets, Texts{"full-store"});
    EXPECT_EQ(full.formats, (Texts{"zip", "tar"}));
    EXPECT_EQ(full.services, (Texts{"achievements", "leaderboards"}));
    EXPECT_EQ(actions_of(full),
              (std::vector<ActionText>{{"upload", PublishingMode::OfficialApi, "Upload it."},
                                       {"check", PublishingMode::LocalPreparation, "Check it."}}));
    EXPECT_TRUE(full.mabo_sign_in);
    EXPECT_FALSE(full.platform_identity);
    EXPECT_TRUE(full.publishing);
    ASSERT_TRUE(full.exporter);
    EXPECT_EQ(full.exporter->folder, hooks.path() / "user" / "full");
    EXPECT_EQ(full.exporter->args, (Texts{"--out", "{out}"}));
    EXPECT_EQ(full.exporter->builds, Texts{"linux"});
    EXPECT_EQ(full.exporter->builds_setting, "platforms.targets");
}

TEST(HookRegistry, TheBuiltInSteamEntryIsACompleteHookWithoutExporter) {
    const auto hooks = builtin_hooks();
    // The entry is a reference into hooks, so the list has to stay alive as long as it is used.
    const HookEntry& steam = *find_hook(hooks, "steam");
    EXPECT_EQ(steam.version, "0.1.4");
    EXPECT_EQ(steam.compatibility, ">=0.1.4, <0.2.0");
    EXPECT_EQ(steam.platforms, (Texts{"windows", "linux", "macos"}));
    EXPECT_EQ(steam.permissions,
              (Texts{"project.read", "process.spawn", "network.client", "credentials.platform"}));
    EXPECT_EQ(steam.targets, Texts{"steam"});
    EXPECT_EQ(steam.formats, Texts{"steampipe"});
    EXPECT_TRUE(steam.services.empty());
    EXPECT_EQ(actions_of(steam),
              (std::vector<ActionText>{
                  {"prepare-store", PublishingMode::LocalPreparation,
                   "Check your store text and artwork against Steam's published requirements."},
                  {"validate-build", PublishingMode::OfficialCommand,
                   "Preview a SteamPipe build with your SteamCMD (nothing is uploaded)."},
                  {"upload-build", PublishingMode::OfficialCommand,
                   "Upload an authorized build with your SteamCMD."},
                  {"release", PublishingMode::GuidedAction,
                   "Store submission, review and release in Steamworks."}}));
    EXPECT_TRUE(steam.mabo_sign_in);
    EXPECT_TRUE(steam.platform_identity);
    EXPECT_TRUE(steam.publishing);
    // The built-in entry describes what Steam needs but can't run an export; an installed Hook
    // brings the exporter.
    EXPECT_FALSE(steam.exporter);
    // The platforms the editor exports itself are not Hooks.
    const HookEntry& linux = *find_hook(hooks, "linux");
    EXPECT_FALSE(linux.version);
    EXPECT_TRUE(linux.actions.empty());
    EXPECT_FALSE(linux.mabo_sign_in || linux.platform_identity || linux.publishing);
}

TEST(HookRegistry, AFolderThatCantBeListedIsSkippedWithOneWarning) {
    ScratchFolder hooks;
    hooks.write("user/broken/hook.toml", "schema = ");
    hooks.write("user/other/hook.toml", kFullHook);  // says it is "full"
    std::string bad_group(kFullHook);
    // The first match is the id at the top of the manifest, and 11 is the length of id = "full".
    // The new id equals the folder's name, so the unknown group "tablet" is the only thing wrong.
    bad_group.replace(bad_group.find("id = \"full\""), 11, "id = \"bad-group\"");
    bad_group.replace(bad_group.find("\"mobile\""), 8, "\"tablet\"");
    hooks.write("user/bad-group/hook.toml", bad_group);   // reads, fails the checks
    hooks.write("user/.staging/hook.toml", "schema = ");  // the installer's work
    hooks.write("user/no-manifest/readme.txt", "");

    std::vector<std::pair<std::string, std::string>> warnings;
    // The sink gets string views, so each warning is copied into strings that outlast the call.
    zuv_base::set_log_sink(
        [&](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
            if (level == zuv_base::LogLevel::Warn) warnings.emplace_back(target, text);
        });
    const auto list = HookRegistry::build({hooks.path() / "user"});
    // Put back before the first assertion: an ASSERT that fails leaves the function at once, and
    // the sink would go on pointing at a list that is gone.
    zuv_base::reset_log_sink();

    EXPECT_EQ(list.size(), 11u);
    // Five folders, three warnings: the one whose name starts with a dot and the one without a
    // manifest are passed over silently.
    ASSERT_EQ(warnings.size(), 3u);
    for (const auto& [target, text] : warnings) EXPECT_EQ(target, "zuv_editor::hooks");
    const std::string folder = (hooks.path() / "user").string();
    // The warnings come in the order of the folder names, bad-group, broken, other, and not in the
    // order the folders were written.
    EXPECT_TRUE(warnings[0].second.starts_with("hook " + folder + "/bad-group: "))
        << warnings[0].second;
    EXPECT_TRUE(warnings[1].second.starts_with("hook " + folder + "/broken: hook.toml: "))
        << warnings[1].second;
    // The manifest itself is the good one; it is refused because a Hook's id must equal the name
    // of its folder.
    EXPECT_EQ(warnings[2].second,
              "hook " + folder + "/other: its id `full` doesn't match its folder `other`");
}

}  // namespace
}  // namespace zuv_editor::testing
