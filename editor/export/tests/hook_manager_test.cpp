// The Hook Manager against the fake registry: which release it installs,
// how versions compare, the list with installed Hooks the search did not
// return, a failed search, the two-step removal, and a project without the
// Hook Manager Circuit.

#include "zuv_editor_export/hook_manager.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fake_registry.hpp"
#include "package_maker.hpp"
#include "panel_fixture.hpp"
#include "release_maker.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/lock.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;
using zuv_circuit::testing::ok_json;

// The summary and the manifest get the same version and the manifest names this platform, so a
// test case differs only in version, withdrawal and the range of Zuv versions.
zuv_circuit::HookRelease release(std::string version, bool yanked = false,
                                 std::string zuv = ">=0.1.0") {
    zuv_circuit::HookRelease r;
    // Copied here, before the same string is moved into the manifest below. In the other order the
    // summary would read a moved-from string.
    r.summary.version = version;
    r.summary.yanked = yanked;
    r.release.manifest.id = "steam";
    r.release.manifest.version = std::move(version);
    r.release.manifest.zuv = std::move(zuv);
    r.release.manifest.platforms = {zuv_circuit::this_platform()};
    return r;
}

TEST(HookReleaseChoice, TheHighestCompatibleReleaseThatIsNotWithdrawn) {
    // chosen is an index into releases, not a version, so a case can tell two equal releases
    // apart.
    struct Case {
        std::string name;
        std::vector<zuv_circuit::HookRelease> releases;
        std::optional<std::size_t> chosen;
    };
    // In the first case 1.1.0 is highest but withdrawn, which leaves 1.0.0 at 0 ahead of 0.9.0 at
    // 2, so the answer is 0. In the fourth, "garbage" counts as 0.0.0, so 0.0.1 at 1 beats it.
    const std::vector<Case> cases{
        {"withdrawn skipped", {release("1.0.0"), release("1.1.0", true), release("0.9.0")}, 0},
        {"the later of equals", {release("1.0.0"), release("1.0.0")}, 1},
        {"incompatible skipped", {release("2.0.0", false, ">=9.0.0"), release("1.0.0")}, 1},
        {"unreadable as 0.0.0", {release("garbage"), release("0.0.1")}, 1},
        {"none qualifies", {release("1.0.0", true)}, std::nullopt},
        {"no releases", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(best_hook_release(c.releases, std::nullopt), c.chosen) << c.name;
}

// As plain text "1.10.0" sorts before "1.2.0"; compared number by number, 10 is above 2. Of two
// unreadable versions neither is higher, so garbage against garbage never looks like an update.
TEST(HookVersionText, ComparesNumericallyAndReadableAboveUnreadable) {
    EXPECT_FALSE(version_text_higher("1.2.0", "1.10.0"));
    EXPECT_TRUE(version_text_higher("1.10.0", "1.2.0"));
    EXPECT_FALSE(version_text_higher("garbage", "1.0.0"));
    EXPECT_TRUE(version_text_higher("1.0.0", "garbage"));
    EXPECT_FALSE(version_text_higher("garbage", "other"));
}

// Joins the manager to a local registry and to a settings folder under the test's root. Answers
// from the registry become visible once apply_messages() has run, so a test must either draw
// frames or call searched() before it looks at results.
class HookManagerTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        ::setenv("ZUV_CIRCUIT_API", registry.base().c_str(), 1);
        // The same folder put_hook() writes under. If the two differ, the manager doesn't see the
        // Hooks a test installs.
        manager.settings = root_ / "settings";
        // Messages are applied before the contents are drawn, so a frame shows what has just
        // arrived. This also lets a test wait for the registry by drawing frames.
        draw = [this](zuv_ui::Ui& ui) {
            manager.apply_messages();
            manager.contents(ui, state);
        };
    }
    void TearDown() override {
        // The registry stops while the rest of the fixture still stands; the base is torn down
        // last, mirroring SetUp().
        registry.stop();
        ::unsetenv("ZUV_CIRCUIT_API");
        PanelTest::TearDown();
    }

    // The open project with the Hook Manager Circuit installed and enabled.
    void open_with_hook_manager(bool enabled = true) {
        // The project comes first, because the Circuit's folder and its lock are written inside
        // project_folder().
        open_project();
        const fs::path folder = *zuv_circuit::circuit_folder(project_folder(), "zuv.hook-manager");
        fs::create_directories(folder);
        // The unnamed stream closes at the end of the statement, so the manifest is complete on
        // disk before the lock names it.
        std::ofstream(folder / "circuit.toml")
            << zuv_circuit::testing::manifest_text("zuv.hook-manager", "1.0.0");
        // The lock entry carries the enabled flag, which is how a test gets a Circuit that is
        // installed but switched off. A failed assertion here ends this helper, not the test that
        // called it.
        ASSERT_TRUE(zuv_circuit::write_lock({{.id = "zuv.hook-manager",
                                              .version = "1.0.0",
                                              .sha256 = {},
                                              .source = {},
                                              .enabled = enabled}},
                                            project_folder()));
    }
    // A Hook in the per-user folder; with a receipt as if installed here.
    void put_hook(std::string_view id, std::string_view version, bool receipt) {
        const fs::path folder = zuv_circuit::hooks_folder(root_ / "settings") / id;
        fs::create_directories(folder);
        std::ofstream(folder / "hook.toml") << fmt::format(
            "schema = 1\nid = \"{}\"\nname = \"{} Hook\"\ngroup = \"console\"\naccess = "
            "\"request\"\nversion = \"{}\"\nzuv = \">=0.1.0\"\n",
            id, id, version);
        // Without the receipt the Hook counts as put there by hand: its row says "installed
        // manually" and offers no removal.
        if (receipt) {
            std::ofstream(folder / ".zuv-hook.json")
                << zuv_circuit::write_hook_receipt({.id = std::string(id),
                                                    .version = std::string(version),
                                                    .sha256 = "00",
                                                    .source = "https://r/x",
                                                    .installed_at = 1});
        }
    }
    // One search result as JSON; the doubled braces are fmt's way of writing a single one. The id
    // also serves as the name. The install test looks for the exact text "keys":[] in this string
    // and replaces it, so keep the two in step.
    static std::string listing(std::string_view id, std::string_view latest) {
        return fmt::format(
            R"({{"id":"{}","name":"{}","description":"Ships to {}.",)"
            R"("publisher":{{"id":"acme","name":"Acme","verified":true,"official":false,"keys":[]}},)"
            R"("official":false,"category":"store",)"
            R"("latest":{{"version":"{}","channel":"stable","zuv":">=0.1.0","platforms":[],)"
            R"("published_at":1,"yanked":false}},"release_count":1}})",
            id, id, id, latest);
    }
    // The route includes the query, so it has to match the address the manager asks for. With no
    // entries this is a search that succeeds and finds nothing, total 0, which differs from a
    // failed one.
    void answer_search(const std::vector<std::string>& entries) {
        std::string joined;
        // The comma goes before each entry but the first, so two entries join as "a,b" and none
        // leaves an empty list.
        for (const std::string& e : entries) joined += (joined.empty() ? "" : ",") + e;
        registry.route("/hook?page=1&per_page=50",
                       ok_json(fmt::format(R"({{"hooks":[{}],"total":{},"page":1,"per_page":50}})",
                                           joined, entries.size())));
    }
    // Waits at most 500 times 10 ms, about 5 seconds. True means that an answer came, be it a list
    // or an error, so the caller still has to check which.
    bool searched() {
        for (int i = 0; i < 500; ++i) {
            manager.apply_messages();
            if (manager.results) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    zuv_circuit::testing::FakeRegistry registry;
    HookManager manager;
};

TEST_F(HookManagerTest, WithoutTheHookManagerCircuitOnlyTheExplanationShows) {
    // No project is open yet, so open() refuses: the panel stays closed and the status gives the
    // reason.
    manager.open(state, ui_state);
    EXPECT_FALSE(ui_state.hook_manager_open);
    EXPECT_EQ(status(), kOpenProjectFirst);
    open_with_hook_manager(false);
    // The fixture's draw function calls contents() whether or not the panel is open, so the
    // explanation can be checked although open() was refused.
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("hook_search")) << "a disabled Circuit counts as none";
    // Only the lock changes here. The next frames show the search without the panel being opened
    // again, so contents() has to notice the change itself.
    ASSERT_TRUE(zuv_circuit::set_enabled(project_folder(), "zuv.hook-manager", true));
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("hook_search"));
}

TEST_F(HookManagerTest, InstalledHooksTheSearchMissedAreListedAfterIt) {
    open_with_hook_manager();
    // 1.10.0 is installed and the search offers 1.2.0. A comparison as text would call that an
    // update.
    put_hook("steam", "1.10.0", true);
    put_hook("itch", "0.1.0", false);
    answer_search({listing("steam", "1.2.0"), listing("web", "2.0.0")});
    manager.open(state, ui_state);
    EXPECT_TRUE(ui_state.hook_manager_open);
    ASSERT_TRUE(searched());
    const std::vector<HookRow> rows = manager.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "steam");
    EXPECT_EQ(rows[1].id, "web");
    EXPECT_EQ(rows[2].id, "itch");
    // A row that comes only from the installed Hooks has no listing, so code that reads one must
    // check for null.
    EXPECT_EQ(rows[2].listing, nullptr);
    EXPECT_EQ(manager.row_status(rows[0]), "1.10.0 \u00b7 installed") << "1.2.0 is older";
    EXPECT_EQ(manager.row_status(rows[1]), "2.0.0");
    EXPECT_EQ(manager.row_status(rows[2]), "0.1.0 \u00b7 installed manually");

    // Overwrites the manifest and the receipt on disk. The manager learns of it through
    // refresh_installed(), while the search result stays as it was: 1.0.0 against 1.2.0 now gives
    // an update.
    put_hook("steam", "1.0.0", true);
    manager.refresh_installed();
    EXPECT_EQ(manager.row_status(manager.rows()[0]), "Update 1.2.0");
}

TEST_F(HookManagerTest, AFailedSearchKeepsTheInstalledHooks) {
    open_with_hook_manager();
    put_hook("steam", "1.0.0", true);
    registry.route("/hook?page=1&per_page=50", zuv_circuit::testing::unauthorized());
    manager.open(state, ui_state);
    ASSERT_TRUE(searched());
    // results has two layers: it is set once an answer has come, and what it holds is either the
    // list or an error. Here the outer one is set and the inner one is the error.
    ASSERT_FALSE(*manager.results);
    EXPECT_EQ(registry_error_text(manager.results->error()),
              "Your Zuv sign-in is missing or expired. Sign in and try again.");
    ASSERT_EQ(manager.rows().size(), 1u);
    EXPECT_EQ(manager.rows()[0].id, "steam");
}

TEST_F(HookManagerTest, RemovalTakesTwoClicksAndAnotherRowCancelsIt) {
    open_with_hook_manager();
    put_hook("steam", "1.0.0", true);
    put_hook("itch", "0.1.0", false);
    // The search finds nothing, so the two rows come from the installed Hooks alone.
    answer_search({});
    manager.open(state, ui_state);
    ASSERT_TRUE(searched());
    // The rows must have been drawn before their marks can be clicked; the same goes for the
    // buttons after each click below.
    harness.frames(2);
    harness.click("hook_row_itch");
    harness.frames(1);
    EXPECT_FALSE(harness.has_mark("hook_remove")) << "a Hook put there by hand stays";

    harness.click("hook_row_steam");
    harness.frames(1);
    harness.click("hook_remove");
    harness.frames(1);
    EXPECT_EQ(manager.pending_removal, "steam");
    harness.click("hook_row_itch");
    EXPECT_FALSE(manager.pending_removal) << "another row cancels";

    // The cancelled removal left nothing pending, so it takes both clicks again, hook_remove and
    // then hook_remove_now.
    harness.click("hook_row_steam");
    harness.frames(1);
    harness.click("hook_remove");
    harness.frames(1);
    harness.click("hook_remove_now");
    ASSERT_TRUE(manager.status);
    EXPECT_FALSE(manager.status->failed) << manager.status->text;
    EXPECT_EQ(manager.status->text, "steam Hook was removed. Project settings for it are kept.");
    EXPECT_EQ(manager.installed_hook("steam"), nullptr);
    EXPECT_NE(manager.installed_hook("itch"), nullptr);
}

TEST_F(HookManagerTest, InstallsTheBestReleaseOnceSignedIn) {
    open_with_hook_manager();
    // A signed package of the "web" Hook, 1.0.0, published beside a
    // withdrawn 1.1.0.
    const std::string toml =
        "schema = 1\nid = \"web\"\nname = \"Web\"\ngroup = \"web\"\naccess = \"open\"\n"
        "version = \"1.0.0\"\nzuv = \">=0.1.0\"\nplatforms = [\"" +
        zuv_circuit::this_platform() + "\"]\n";
    zuv_circuit::testing::TarBuilder tar;
    tar.file("hook.toml", toml);
    // Packed once and kept: the digest, the size, the signature and the served file all describe
    // these very bytes.
    const zuv_circuit::testing::Bytes package = tar.gzip();
    const zuv_circuit::testing::Signer signer{7};
    const std::string digest = zuv_circuit::sha256_hex(package);
    // The signature covers the id, the version and the digest, so each version needs its own,
    // although both releases name the same package.
    const auto release_json = [&](std::string_view version, bool yanked) {
        return fmt::format(
            R"({{"release":{{"manifest":{{"schema":1,"id":"web","name":"Web","group":"web",)"
            R"("access":"open","version":"{}","zuv":">=0.1.0","platforms":["{}"]}},)"
            R"("package":{{"file":"web.zuvhook","sha256":"{}","size":{},"signature":"{}",)"
            R"("key_id":"k1"}}}},"version":"{}","channel":"stable","zuv":">=0.1.0",)"
            R"("platforms":["{}"],"published_at":1,"yanked":{}}})",
            version, zuv_circuit::this_platform(), digest, package.size(),
            signer.sign(fmt::format("zuv-hook/v1\nweb\n{}\n{}\n", version, digest)), version,
            zuv_circuit::this_platform(), yanked ? "true" : "false");
    };
    std::string web = listing("web", "1.0.0");
    const std::string keys =
        fmt::format(R"("keys":[{{"key_id":"k1","public_key":"{}"}}])", signer.key("k1").public_key);
    // The 9 is the length of "keys":[], which gives way to a list holding the signer's public key
    // under k1, the key_id that both releases name.
    web.replace(web.find(R"("keys":[])"), 9, keys);
    answer_search({web});
    registry.route("/hook/web/versions",
                   ok_json(fmt::format(R"({{"releases":[{},{}]}})", release_json("1.0.0", false),
                                       release_json("1.1.0", true))));
    // A download is routed for 1.0.0 alone, so the install can succeed only if the withdrawn 1.1.0
    // is passed over.
    registry.route("/hook/web/versions/1.0.0/download?format=json",
                   ok_json(fmt::format(R"({{"url":"{}","size":{}}})", registry.file_url("web"),
                                       package.size())));
    registry.route("/files/web", zuv_circuit::testing::Reply{
                                     .body = std::string(package.begin(), package.end())});

    manager.open(state, ui_state);
    ASSERT_TRUE(searched());
    harness.frames(2);
    harness.click("hook_row_web");
    // The releases arrive after the row has been chosen. Each frame applies the messages, so the
    // loop ends when they are in or after about 5 seconds.
    for (int i = 0; i < 500 && !manager.releases.contains("web"); ++i) {
        harness.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    harness.frames(2);
    harness.click("hook_install");
    EXPECT_FALSE(manager.progress) << "signed out: the button does nothing";

    fs::create_directories(root_ / "settings");
    // With this file in the settings folder the same button starts the install.
    std::ofstream(root_ / "settings" / "mabo_token") << "zmt_" << std::string(40, 'a') << "\n";
    harness.frames(2);
    harness.click("hook_install");
    ASSERT_TRUE(manager.progress);
    EXPECT_EQ(manager.progress->first, "Installing web Hook\u2026");
    // progress is set by the click and cleared when the install ends, whether it worked or not;
    // the status then tells which.
    for (int i = 0; i < 500 && manager.progress; ++i) {
        harness.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(manager.status);
    EXPECT_FALSE(manager.status->failed) << manager.status->text;
    EXPECT_EQ(manager.status->text, "web 1.0.0 is installed. Its platform now appears in Export.");
    const zuv_circuit::InstalledHook* installed = manager.installed_hook("web");
    ASSERT_NE(installed, nullptr);
    ASSERT_TRUE(installed->receipt);
    EXPECT_EQ(installed->receipt->version, "1.0.0");
}

}  // namespace
}  // namespace zuv_editor::testing
