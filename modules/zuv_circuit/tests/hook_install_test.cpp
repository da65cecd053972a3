/*
 * Runs Hooks through install, update, listing and removal in a real temporary folder, and checks
 * the receipt text, exporter record and requirement rules without touching the disk. `hook_text`
 * writes a manifest, `make_hook` packs it and builds a release whose size, digest and signature
 * match, and `put` installs the pair. Tests then spoil one part at a time and compare the error
 * text. The fixture's folder is shared by all steps of one test, so later steps see what earlier
 * ones installed.
 */
#include "zuv_circuit/hook_install.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "release_maker.hpp"

namespace zuv_circuit {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Signer;
using testing::TarBuilder;

// A valid hook.toml; `exporter` adds an export section running `command`.
std::string hook_text(std::string_view version, bool exporter = true,
                      std::string_view command = "bin/{target}/tool", std::string_view extra = "") {
    // `extra` goes in before `[export]`, because TOML would read keys after that heading as part
    // of the export table. Two tests replace text by length: `schema = 1` and `id = "web"` are ten
    // characters each.
    std::string text = fmt::format(R"(schema = 1
id = "web"
name = "Web"
group = "web"
access = "open"
version = "{}"
zuv = ">=0.1.0"
platforms = ["linux", "windows"]
permissions = ["process.spawn"]
{}
)",
                                   version, extra);
    // `command` is passed as an argument, so fmt leaves its `{target}` as it is.
    if (exporter) text += fmt::format("[export]\ncommand = \"{}\"\n", command);
    return text;
}

// A package and the release that describes it. They agree when made; tests change one side to
// break the match.
struct MadeHook {
    Bytes package;
    HookReleaseManifest release;
};

// A package of `files` whose release carries `manifest` (the package's own
// hook.toml unless `packaged` says otherwise), signed under "k1".
MadeHook make_hook(const std::string& manifest, const Signer* signer,
                   std::vector<std::pair<std::string, std::string>> files = {},
                   std::optional<std::string> packaged = std::nullopt) {
    TarBuilder builder;
    // Passing `packaged` puts a different hook.toml in the archive than the one the release
    // carries, with digest and signature still right.
    builder.file("hook.toml", packaged.value_or(manifest));
    for (const auto& [name, content] : files) builder.file(name, content);
    MadeHook made;
    made.package = builder.gzip();
    // The text has to parse, or `value()` throws. The `schema = 2` case depends on this step
    // accepting it, so that the refusal comes from `install_hook`.
    made.release.manifest = zuv_hook::HookManifest::parse_toml(manifest).value();
    made.release.package.file = "web.zuvhook";
    made.release.package.size = made.package.size();
    // The digest as a publisher may write it: upper case passes, and is
    // recorded as published.
    std::string digest = sha256_hex(made.package);
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    made.release.package.sha256 = digest;
    if (signer) {
        made.release.package.key_id = "k1";
        // The signed text holds the lower-case digest although the release publishes it in upper
        // case, so a signature check has to use the lower-case form. The id `web` is fixed here: a
        // manifest with another id would not match its signature.
        made.release.package.signature = signer->sign(fmt::format(
            "zuv-hook/v1\nweb\n{}\n{}\n", made.release.manifest.version, sha256_hex(made.package)));
    }
    return made;
}

// The tests that install an exporter need `{target}` to resolve to `linux-x86_64`, the one build
// packed here.
const std::vector<std::pair<std::string, std::string>> tool = {
    {"bin/linux-x86_64/tool", "#!/bin/sh\n"}};

class HookInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so tests don't share one. It is cleared first in
        // case an aborted run left files behind.
        settings_ = fs::path(::testing::TempDir()) /
                    ("hooks_" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(settings_);
        hooks_ = hooks_folder(settings_);
    }
    void TearDown() override { fs::remove_all(settings_); }

    // Installs with no Hook Manager version given. The outcome comes back as one string,
    // "installed" or the error, so a table can hold both.
    std::string put(const MadeHook& h, const std::vector<PublisherKey>& keys) {
        auto r = install_hook(hooks_, h.release, h.package, keys, "https://r/hook/web/versions/v",
                              engine_version(), std::nullopt);
        return r ? "installed" : r.error().text();
    }
    // Lists whatever lies in the folder, dot names included, so a side folder left by an install
    // would show. Sorted because directory order is unspecified. The folder must exist, or the
    // iterator throws.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(hooks_)) {
            names.push_back(e.path().filename().string());
        }
        std::ranges::sort(names);
        return names;
    }
    // Reads the version from the files on disk. An unreadable manifest gives its error text, which
    // then shows in the failed comparison.
    std::string installed_version() const {
        auto m = zuv_hook::read_manifest(hooks_ / "web");
        return m ? m->version : m.error().text();
    }

    // Must stay declared before `keys_`, whose initializer uses it.
    Signer signer_{9};
    std::vector<PublisherKey> keys_{signer_.key("k1")};
    fs::path settings_;
    fs::path hooks_;
};

TEST(HookReceipt, IsWrittenPrettyInItsKeyOrder) {
    // The quote inside `sha256` is there to show that values are escaped.
    const Receipt receipt{.id = "web",
                          .version = "1.0.0",
                          .sha256 = "AB\"c",
                          .source = "https://r/hook/web/versions/1.0.0/download",
                          .installed_at = 1};
    const std::string text = write_hook_receipt(receipt);
    // An exact comparison: key order, two-space indent and the lack of a final newline all count.
    EXPECT_EQ(text,
              "{\n  \"id\": \"web\",\n  \"version\": \"1.0.0\",\n  \"sha256\": \"AB\\\"c\",\n"
              "  \"source\": \"https://r/hook/web/versions/1.0.0/download\",\n"
              "  \"installed_at\": 1\n}");
    EXPECT_EQ(hooks_folder("/home/u/.config/zuv"), fs::path("/home/u/.config/zuv/hook"));
}

TEST(HookExporterRecord, CarriesTheExportCommandForThisComputer) {
    InstalledHook hook;
    hook.folder = "/hooks/steam";
    hook.manifest.id = "steam";
    // Without an export section there is no exporter record.
    EXPECT_FALSE(hook_exporter(hook));
    zuv_hook::ExportCommand command;
    command.command = "bin/{target}/zuv-hook-steam";
    command.builds = {"linux"};
    command.builds_setting = "platforms.targets";
    command.protocol = 1;
    hook.manifest.export_ = command;
    hook.manifest.config_schema = "schemas/config.toml";
    const auto exporter = hook_exporter(hook);
    ASSERT_TRUE(exporter);
    // The program has `{target}` filled in but stays relative to the Hook's folder, while the
    // schema path below is joined to that folder.
    EXPECT_EQ(exporter->program, "bin/" + zuv_hook::this_computer_target() + "/zuv-hook-steam");
    EXPECT_EQ(exporter->builds, std::vector<std::string>{"linux"});
    EXPECT_EQ(exporter->builds_setting, "platforms.targets");
    EXPECT_EQ(exporter->config_schema, fs::path("/hooks/steam/schemas/config.toml"));
    EXPECT_EQ(exporter->manifest.id, "steam");
}

TEST(HookRequirements, FirstUnmetRuleGivesTheSentence) {
    // The defaults describe a Hook that fits this computer, so a case names only what it changes.
    // No `want` means that the requirements are met.
    struct Case {
        std::string zuv = ">=0.1.0";
        std::string hook_manager = "";
        std::string platforms = "";  // empty: this computer's platform
        std::string architectures = "";
        std::optional<std::string> installed_manager = std::nullopt;
        std::optional<std::string> want = std::nullopt;
    };
    const std::string here = this_platform();
    // The fifth case shows that a Hook Manager requirement passes when none is installed; a
    // version is compared only if there is one, though the text must be readable either way. The
    // `0.1.5` in the expected sentence is the engine's own version and has to change with it.
    const Case cases[] = {
        {},
        {.zuv = "garbage", .want = "has an unreadable Zuv requirement `garbage`"},
        {.zuv = ">=9.0", .want = "needs Zuv >=9.0 (this is 0.1.5)"},
        {.hook_manager = "what", .want = "has an unreadable Hook Manager requirement `what`"},
        {.hook_manager = ">=2.0"},
        {.hook_manager = ">=2.0",
         .installed_manager = "1.4.0",
         .want = "needs Hook Manager >=2.0 (installed: 1.4.0)"},
        {.hook_manager = ">=1.0", .installed_manager = "1.4.0"},
        {.platforms = R"("macos", "zx")",
         .want = fmt::format("doesn't run on {} (supports macos, zx)", here)},
        {.architectures = R"("riscv")",
         .want = fmt::format("doesn't run on {} (supports riscv)", this_architecture())},
    };
    for (const Case& c : cases) {
        // Case text goes into the TOML array as written, so it brings its own quotes and commas.
        // An empty architecture list sets no limit.
        const std::string platforms = c.platforms.empty() ? "\"" + here + "\"" : c.platforms;
        auto manifest = zuv_hook::HookManifest::parse_toml(
            fmt::format("zuv = \"{}\"\nhook_manager = \"{}\"\nplatforms = [{}]\n"
                        "architectures = [{}]\n",
                        c.zuv, c.hook_manager, platforms, c.architectures));
        ASSERT_TRUE(manifest) << manifest.error().text();
        std::optional<Version> manager;
        if (c.installed_manager) manager = parse_version(*c.installed_manager).value();
        EXPECT_EQ(check_hook_requirements(*manifest, engine_version(), manager), c.want)
            << c.zuv << " " << c.hook_manager << " " << platforms;
    }
}

TEST_F(HookInstall, SigningRulesDependOnTheExporter) {
    struct Case {
        const char* what;
        bool exporter;
        bool signed_;
        bool publisher_keys;
        std::string want;
    };
    // Two things call for a signature: an exporter, or a publisher that has keys. With neither, an
    // unsigned Hook installs; a signature without a publisher key to check it is refused.
    const Case cases[] = {
        {"no exporter, unsigned, keyless publisher", false, false, false, "installed"},
        {"no exporter, unsigned, publisher with keys", false, false, true,
         "this publisher signs its releases but this one has no signature"},
        {"exporter, unsigned", true, false, false,
         "Hooks with an exporter must be signed by their publisher"},
        {"exporter, signed, no keys", true, true, false,
         "the registry has no signing key for this Hook's publisher"},
        {"exporter, signed", true, true, true, "installed"},
    };
    for (const Case& c : cases) {
        const MadeHook h =
            make_hook(hook_text("1.0.0", c.exporter), c.signed_ ? &signer_ : nullptr, tool);
        // The key list is the registry's side of the case and is separate from whether the package
        // was signed.
        EXPECT_EQ(put(h, c.publisher_keys ? keys_ : std::vector<PublisherKey>{}), c.want) << c.what;
    }

    MadeHook h = make_hook(hook_text("1.0.0"), &signer_, tool);
    // Only the stated size is changed; the message gives the real size first, then the claimed
    // one.
    h.release.package.size += 1;
    EXPECT_EQ(put(h, keys_), fmt::format("the download is {} bytes but the release says {}",
                                         h.package.size(), h.package.size() + 1));
    h = make_hook(hook_text("1.0.0"), &signer_, tool);
    // Flipping a bit keeps the length, so the size check passes and the digest has to catch it.
    h.package.back() ^= 1;
    EXPECT_TRUE(put(h, keys_).starts_with("checksum mismatch: expected ")) << put(h, keys_);
}

TEST_F(HookInstall, InstallsUpdatesAndListsWithAReceipt) {
    // The first install makes the second one an update, so replacing an existing folder is
    // covered.
    ASSERT_EQ(put(make_hook(hook_text("1.0.0"), &signer_, tool), keys_), "installed");
    const MadeHook update = make_hook(hook_text("1.1.0"), &signer_, tool);
    ASSERT_EQ(put(update, keys_), "installed");
    // Just `web` remains, so neither the old version nor a working folder is left beside it.
    EXPECT_EQ(entries(), std::vector<std::string>{"web"});
    EXPECT_EQ(installed_version(), "1.1.0");

    const auto listed = installed_hooks(hooks_);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].folder, hooks_ / "web");
    ASSERT_TRUE(listed[0].receipt);
    EXPECT_EQ(listed[0].receipt->id, "web");
    EXPECT_EQ(listed[0].receipt->version, "1.1.0");
    // The digest is kept as the release wrote it, here in upper case.
    EXPECT_EQ(listed[0].receipt->sha256, update.release.package.sha256);
    EXPECT_EQ(listed[0].receipt->source, "https://r/hook/web/versions/v");
    // Only a lower bound, since the time of the run can't be known beforehand.
    EXPECT_GT(listed[0].receipt->installed_at, 1'700'000'000u);
}

// Each refusal leaves the installed version and no side folder behind.
TEST_F(HookInstall, RefusalsKeepThePreviousVersion) {
    // The version that has to survive every refusal below.
    ASSERT_EQ(put(make_hook(hook_text("1.0.0"), &signer_, tool), keys_), "installed");
    struct Case {
        const char* what;
        MadeHook hook;
        std::string want;  // the error's beginning
    };
    // Each package is signed and has the right size and digest, so the refusal comes from its
    // content or manifest. In the folder case the command `bin/{target}` names the directory that
    // holds the tool. The last case swaps the first ten characters to change the schema number.
    const Case cases[] = {
        {"other version inside", make_hook(hook_text("1.0.1"), &signer_, tool, hook_text("1.0.2")),
         "the package contains web 1.0.2, not web 1.0.1"},
        {"other fields inside",
         make_hook(hook_text("1.0.1"), &signer_, tool,
                   hook_text("1.0.1", true, "bin/{target}/tool", "summary = \"changed\"")),
         "the package's hook.toml doesn't match its release manifest"},
        {"no exporter for this computer", make_hook(hook_text("1.0.1"), &signer_, {}),
         "Web has no exporter for this computer: "},
        {"exporter is a folder",
         make_hook(hook_text("1.0.1", true, "bin/{target}"), &signer_, tool),
         "the exporter is not a regular file"},
        {"requirement not met",
         make_hook(hook_text("1.0.1", true, "bin/{target}/tool", "hook_manager = \"nope\""),
                   &signer_, tool),
         "Web 1.0.1 has an unreadable Hook Manager requirement `nope`"},
        {"invalid manifest",
         make_hook(hook_text("1.0.1", true, "bin/{target}/tool").replace(0, 10, "schema = 2"),
                   &signer_, tool),
         "unsupported Hook manifest schema 2"},
    };
    for (const Case& c : cases) {
        const std::string got = put(c.hook, keys_);
        // Compared by beginning, because a message may go on with details such as a path.
        EXPECT_TRUE(got.starts_with(c.want)) << c.what << ": " << got;
        EXPECT_EQ(installed_version(), "1.0.0") << c.what;
        EXPECT_EQ(entries(), std::vector<std::string>{"web"}) << c.what;
    }
}

TEST_F(HookInstall, ListsOnlyFoldersNamedForTheirHook) {
    ASSERT_EQ(put(make_hook(hook_text("1.0.0"), &signer_, tool), keys_), "installed");
    // Writes a folder directly, without an install, so it gets a manifest but no receipt.
    auto copy_in = [&](const std::string& name, const std::string& manifest) {
        fs::create_directories(hooks_ / name);
        std::ofstream(hooks_ / name / "hook.toml") << manifest;
    };
    std::string other = hook_text("2.0.0", false);
    // The id has to match the folder name `abc`, or the Hook would be left out like `zzz`.
    other.replace(other.find("id = \"web\""), 10, "id = \"abc\"");
    copy_in("abc", other);                      // by hand: listed without receipt
    copy_in("zzz", hook_text("1.0.0", false));  // names another id
    copy_in(".web.old", hook_text("1.0.0", false));
    copy_in("broken", "schema = ");
    // The link leads to a good Hook folder but is still left out.
    fs::create_directory_symlink(hooks_ / "abc", hooks_ / "linked");
    const auto listed = installed_hooks(hooks_);
    // Of the folders made above only `abc` and `web` are listed, in name order; the indexes below
    // rely on that.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].manifest.id, "abc");
    EXPECT_FALSE(listed[0].receipt);
    EXPECT_EQ(listed[1].manifest.id, "web");
    // A hooks folder that doesn't exist yet gives an empty list, not an error.
    EXPECT_TRUE(installed_hooks(settings_ / "missing").empty());

    // The folders left out say why; a folder without a manifest is no Hook.
    fs::create_directories(hooks_ / "empty");
    std::vector<std::string> read;
    for (const HookFolderRead& folder : read_hook_folders(hooks_)) {
        read.push_back(folder.folder.filename().string() + " " +
                       (folder.hook ? "ok" : folder.hook.error().text()));
    }
    // Four results for seven folders: `.web.old`, `linked` and `empty` are passed over silently,
    // while `broken` and `zzz` are reported with their reason.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0], "abc ok");
    EXPECT_TRUE(read[1].starts_with("broken hook.toml: ")) << read[1];
    EXPECT_EQ(read[2], "web ok");
    EXPECT_EQ(read[3], "zzz its id `web` doesn't match its folder `zzz`");
}

TEST_F(HookInstall, RemovesOnlyWhatItInstalled) {
    ASSERT_EQ(put(make_hook(hook_text("1.0.0"), &signer_, tool), keys_), "installed");
    fs::create_directories(hooks_ / "hand");
    // Has a manifest but no receipt, as a Hook copied in by hand would.
    std::ofstream(hooks_ / "hand" / "hook.toml") << hook_text("1.0.0", false);
    struct Case {
        std::string id;
        std::string want;
    };
    // `web/bin` lies inside an installed Hook, yet the id is refused for its form.
    const Case cases[] = {
        {"hand",
         fmt::format("hand was installed by hand; remove {} yourself", (hooks_ / "hand").string())},
        {"missing", "missing is not installed"},
        {"web/bin", "not a Hook id: web/bin"},
    };
    for (const Case& c : cases) {
        auto r = uninstall_hook(hooks_, c.id);
        ASSERT_FALSE(r) << c.id;
        EXPECT_EQ(r.error().text(), c.want);
    }
    // An id that would climb out of the hooks folder must fail; the wording isn't checked.
    EXPECT_FALSE(uninstall_hook(hooks_, "../web"));
    ASSERT_TRUE(uninstall_hook(hooks_, "web"));
    // The refused removals left `hand` in place, and removing `web` took its whole folder.
    EXPECT_EQ(entries(), std::vector<std::string>{"hand"});
}

}  // namespace
}  // namespace zuv_circuit
