// The Circuit Manager's decisions (updates, the default release, the
// install verb) and its window: tabs, the installed Circuit's controls and
// the sign-in prompt, drawn headless against the fake registry.

#include "zuv_editor_circuits/circuit_manager.hpp"

#include <gtest/gtest.h>

#include "circuits_fixture.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_editor_circuits/circuit_browser.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using zuv_circuit::testing::ok_json;

zuv_circuit::Circuit listed(std::string id, std::string latest, std::string channel = "stable",
                            bool yanked = false) {
    zuv_circuit::Circuit c;
    c.id = std::move(id);
    // Copied from c.id because id has already been moved from.
    c.name = c.id;
    c.latest = zuv_circuit::ReleaseSummary{.version = std::move(latest),
                                           .channel = std::move(channel),
                                           .zuv = ">=0.1.0",
                                           .platforms = {},
                                           .published_at = 0,
                                           .yanked = yanked};
    return c;
}

// The digest and source stay empty, as the tests that use this entry turn on its id and version.
zuv_circuit::Locked locked(std::string id, std::string version) {
    return {.id = std::move(id),
            .version = std::move(version),
            .sha256 = {},
            .source = {},
            .enabled = true};
}

// A listing counts only if its id matches in full, its channel is stable and it isn't withdrawn.
// With a beta 9.0.0 ahead of a stable 1.3.0, the beta is passed over and 1.3.0 beats the installed
// 1.2.0. With a stable 1.1.0 ahead of a beta 1.3.0, 1.1.0 is the one compared, and it is older.
// Build metadata takes part in the comparison here: 1.2.0+b2 is an update over 1.2.0+b1, though
// semantic versioning itself gives both the same rank.
TEST(CircuitUpdates, OnlyANewerStableReleaseOfTheFirstQualifyingListing) {
    struct Case {
        std::vector<zuv_circuit::Circuit> listings;
        std::string installed;
        bool update;
    };
    const std::vector<Case> cases{
        {{listed("a.b", "1.2.0-rc.1")}, "1.2.0", false},
        {{listed("a.b", "1.2.1")}, "1.2.0", true},
        {{listed("a.b", "1.2.0+b2")}, "1.2.0+b1", true},
        {{listed("a.b", "1.2.0")}, "1.2.0", false},
        {{listed("a.b", "9.0.0", "beta")}, "1.2.0", false},
        {{listed("a.b", "9.0.0", "stable", true)}, "1.2.0", false},
        {{listed("a.b", "0.0.1")}, "", true},
        {{listed("a.b", "garbage")}, "", false},
        {{listed("a.bc", "9.0.0")}, "1.2.0", false},
        {{listed("a.b", "9.0.0", "beta"), listed("a.b", "1.3.0")}, "1.2.0", true},
        {{listed("a.b", "1.1.0"), listed("a.b", "1.3.0", "beta")}, "1.2.0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(has_update(c.listings, locked("a.b", c.installed)), c.update)
            << c.listings.front().latest->version << " over " << c.installed;
    }
}

zuv_circuit::Release release(std::string version, std::string channel = "stable",
                             bool yanked = false, std::string zuv = ">=0.1.0") {
    zuv_circuit::Release r;
    // The version is copied here and moved into the manifest further down. Swapping the two would
    // leave the summary with a moved-from string.
    r.summary.version = version;
    r.summary.channel = std::move(channel);
    r.summary.yanked = yanked;
    r.release.manifest.circuit.version = std::move(version);
    r.release.manifest.circuit.zuv = std::move(zuv);
    // Naming the running platform leaves the zuv requirement as the only thing that can make a
    // release incompatible.
    r.release.manifest.circuit.platforms = {zuv_circuit::this_platform()};
    return r;
}

// The answer is an index into the list as given, not a sorted position. A version that can't be
// parsed ranks as 0.0.0, so "garbage" loses to 0.0.1, giving index 1, but ties with 0.0.0, where
// the earlier one wins, giving index 0. When no release qualifies the first is still offered, so a
// caller must not take the result as proof that it can be installed.
TEST(CircuitDefaultRelease, TheHighestCompatibleStableReleaseElseTheFirst) {
    struct Case {
        std::string name;
        std::vector<zuv_circuit::Release> releases;
        std::size_t chosen;
    };
    const std::vector<Case> cases{
        {"highest stable", {release("1.0.0"), release("1.2.0"), release("1.1.0")}, 1},
        {"withdrawn and beta skipped",
         {release("1.0.0"), release("2.0.0", "stable", true), release("3.0.0", "beta")},
         0},
        {"incompatible skipped",
         {release("2.0.0", "stable", false, ">=9.0.0"), release("1.0.0")},
         1},
        {"an unparsable zuv is a refusal",
         {release("2.0.0", "stable", false, "garbage"), release("1.0.0")},
         1},
        {"an unparsable version counts as 0.0.0", {release("garbage"), release("0.0.1")}, 1},
        {"the earlier of a tie", {release("garbage"), release("0.0.0")}, 0},
        {"none qualifies", {release("1.0.0", "beta"), release("2.0.0", "stable", true)}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(default_release(c.releases), c.chosen) << c.name;
    // An empty list has no first release to fall back on, so there is no index at all.
    EXPECT_EQ(default_release({}), std::nullopt);
}

// A null pointer stands for a Circuit that isn't installed. Otherwise the offered version is
// compared with the locked 1.2.0: equal, lower and higher give the three other verbs.
TEST(CircuitInstallVerb, ByTheInstalledVersion) {
    zuv_circuit::InstalledCircuit mine{
        .entry = locked("a.b", "1.2.0"), .manifest = {}, .problem = {}};
    EXPECT_EQ(install_verb(nullptr, "1.2.0"), "Install");
    EXPECT_EQ(install_verb(&mine, "1.2.0"), "Reinstall");
    EXPECT_EQ(install_verb(&mine, "1.1.0"), "Downgrade");
    EXPECT_EQ(install_verb(&mine, "1.3.0"), "Update");
}

// Draws the manager's body headless, once for each frame of the harness. Tests change the manager
// or the registry directly, run frames so that the window catches up, and then look at marks or at
// the manager's fields.
class CircuitManagerWindowTest : public testing::CircuitsTest {
  protected:
    void SetUp() override {
        CircuitsTest::SetUp();
        draw = [this](zuv_ui::Ui& ui) {
            manager.body(ui, state, [this](std::string_view name) {
                // Calling an empty std::function throws, so a test that sets no link still has to
                // be able to click the button.
                if (links_sign_in) links_sign_in(name);
            });
        };
    }
    // Installs acme.sky 1.0.0 into the open project through the install job.
    void install_sky() {
        // The permission gives the test of the enabled switch something to see: the project wants
        // the network only through this Circuit.
        const auto made = make("1.0.0", R"(permissions = ["network.client"])");
        publish(made);
        // The receiver is never read, because only what the job leaves on disk matters here.
        auto [sender, receiver] = CircuitJobs::make();
        zuv_circuit::Release r;
        r.release = made.release;
        r.summary.version = "1.0.0";
        run_install_job(sender, {.id = "acme.sky",
                                 .name = "Sky",
                                 .version = "1.0.0",
                                 .release = r,
                                 .keys = keys,
                                 .project = project_folder(),
                                 .settings = zuv_settings()});
        // The job's Finished event goes to the local channel and not to the manager, so the
        // installed list has to be loaded by hand.
        manager.load_installed(state);
        // A failed ASSERT leaves only this helper, and the calling test carries on after it.
        ASSERT_EQ(manager.installed.size(), 1u) << manager.installed_error.value_or("");
    }

    CircuitManager manager;
    std::function<void(std::string_view)> links_sign_in;
};

// open refuses and explains itself on the status line, and the body leaves out even the search
// field.
TEST_F(CircuitManagerWindowTest, WithoutAProjectOnlyTheHintShows) {
    EXPECT_FALSE(manager.open(state));
    EXPECT_EQ(status(), kOpenProjectFirst);
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("circuit_search"));
}

// Sky is installed at 1.0.0 and listed at 1.1.0, while Sun is listed but not installed. That makes
// one update, one row under Updates and two under Available, where the installed Circuit is listed
// too.
TEST_F(CircuitManagerWindowTest, TheTabsCountInstalledCircuitsAndUpdates) {
    open_project();
    install_sky();
    // The route has to stand before open, which starts the first fetch by itself.
    registry.route(
        "/circuits?page=1&per_page=50",
        ok_json(page({listing("acme.sky", "Sky", "1.1.0"), listing("acme.sun", "Sun", "2.0.0")})));
    EXPECT_EQ(manager.update_count(), 0u) << "nothing loaded: no updates";
    ASSERT_TRUE(manager.open(state));
    ASSERT_TRUE(pump(manager, [&] { return manager.listing.loaded(); }));
    EXPECT_EQ(manager.update_count(), 1u);
    manager.tab = CircuitManagerTab::Updates;
    std::vector<CircuitRow> rows = circuit_rows(manager);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].installed, "1.0.0");
    EXPECT_EQ(rows[0].latest, "1.1.0");
    manager.tab = CircuitManagerTab::Available;
    EXPECT_EQ(circuit_rows(manager).size(), 2u);

    // The card must be drawn before it can be clicked, and the click reaches the manager only when
    // a further frame is drawn.
    harness.frames(2);
    harness.click("circuit_card_acme.sun");
    harness.frames(2);
    EXPECT_EQ(manager.selected, "acme.sun");
}

// A Circuit built into the engine, as the starter's lock names the sky:
// described by the engine, badged "Official", and nothing is read for it
// from the project, though the registry lists a Circuit of that id.
TEST_F(CircuitManagerWindowTest, ABuiltInCircuitIsTheEnginesOwn) {
    open_project();
    // Just the lock is written. There is no package folder behind the entry, and for a built-in
    // source that must not count as a problem.
    write("circuits.lock",
          "version = 1\n\n[[circuit]]\nid = \"zuv_sky\"\nversion = \"1.0.0\"\nsha256 = \"\"\n"
          "source = \"built-in\"\nenabled = true\n");
    // The listing has the same id but another name, so a row that took its text from the registry
    // would give itself away as "Not Sky".
    registry.route("/circuits?page=1&per_page=50", ok_json(page({listing("zuv_sky", "Not Sky")})));
    ASSERT_TRUE(manager.open(state));
    ASSERT_TRUE(pump(manager, [&] { return manager.listing.loaded(); }));
    ASSERT_EQ(manager.installed.size(), 1u) << manager.installed_error.value_or("");
    // The problem is dereferenced only when the check fails, which is exactly when it holds a
    // value.
    EXPECT_FALSE(manager.installed.front().problem) << *manager.installed.front().problem;

    manager.tab = CircuitManagerTab::Installed;
    const std::vector<CircuitRow> rows = circuit_rows(manager);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Sky");
    EXPECT_EQ(rows[0].publisher, "Zuv");
    EXPECT_EQ(rows[0].description,
              "The sky: procedural, gradient or space skies and the day cycle");
    EXPECT_TRUE(rows[0].official);
    EXPECT_EQ(rows[0].installed, "1.0.0");

    harness.frames(2);
    harness.click("circuit_card_zuv_sky");
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("circuit_badge zuv_sky Official"));
    EXPECT_FALSE(harness.has_mark("circuit_badge zuv_sky Community"));
    EXPECT_TRUE(harness.has_mark("circuit_badge zuv_sky installed 1.0.0"));
    EXPECT_TRUE(harness.has_mark("circuit_enabled")) << "its controls show, with no problem";
}

TEST_F(CircuitManagerWindowTest, EnabledSwitchesTheCircuitAndTheCacheFollows) {
    open_project();
    install_sky();
    // The cache is filled by refresh, not by the install, so it has to run before the first
    // question about the network.
    state.circuits.refresh(state);
    EXPECT_TRUE(state.circuits.wants_network());
    manager.selected = "acme.sky";  // not listed: only the installed block
    harness.frames(2);
    harness.click("circuit_enabled");
    harness.frames(1);
    ASSERT_TRUE(manager.notice);
    EXPECT_EQ(manager.notice->text, "acme.sky disabled");
    // The manager's own list must show the switch at once, without being loaded again by the test.
    EXPECT_FALSE(manager.installed.front().entry.enabled);
    state.circuits.refresh(state);
    EXPECT_FALSE(state.circuits.wants_network()) << "the lock changed, so the cache did";

    harness.click("circuit_enabled");
    harness.frames(1);
    // Switching back uses the same mark, so the control has to stay on screen while the Circuit is
    // disabled.
    EXPECT_EQ(manager.notice->text, "acme.sky enabled");
}

// The first click only stores the Circuit's id in confirm_uninstall, and cancelling clears it and
// brings the first button back. Nothing is removed before the second button is clicked.
TEST_F(CircuitManagerWindowTest, UninstallTakesTwoClicksAndCancelGoesBack) {
    open_project();
    install_sky();
    manager.selected = "acme.sky";
    harness.frames(2);
    harness.click("circuit_uninstall_ask");
    harness.frames(1);
    EXPECT_EQ(manager.confirm_uninstall, "acme.sky");
    harness.click("circuit_uninstall_cancel");
    harness.frames(1);
    EXPECT_FALSE(manager.confirm_uninstall);
    EXPECT_TRUE(harness.has_mark("circuit_uninstall_ask"));

    harness.click("circuit_uninstall_ask");
    harness.frames(1);
    harness.click("circuit_uninstall");
    // One frame is enough, with no pump, because the removal is finished while the click is being
    // handled.
    harness.frames(1);
    ASSERT_TRUE(manager.notice);
    EXPECT_EQ(manager.notice->text,
              "acme.sky was removed. Your scenes and scripts were not changed.");
    EXPECT_TRUE(manager.installed.empty());
    EXPECT_FALSE(fs::exists(project_folder() / "circuits" / "acme.sky"));
}

TEST_F(CircuitManagerWindowTest, SignInIsOfferedSignedOutAndRefreshSignedIn) {
    open_project();
    // The list is empty on purpose, as this test is only about the buttons that depend on being
    // signed in.
    registry.route("/circuits?page=1&per_page=50", ok_json(page({})));
    manager.open(state);
    harness.frames(2);
    ASSERT_TRUE(harness.has_mark("circuit_sign_in"));
    EXPECT_FALSE(harness.has_mark("circuit_refresh"));
    harness.click("circuit_sign_in");  // an empty link: nothing happens
    harness.frames(1);

    std::vector<std::string> asked;
    links_sign_in = [&](std::string_view name) { asked.emplace_back(name); };
    harness.click("circuit_sign_in");
    harness.frames(1);
    // Exactly one entry: the earlier click, made while the link was empty, must not be delivered
    // late.
    EXPECT_EQ(asked, std::vector<std::string>{"Zuv Editor (linux)"});

    // No reopening is needed, as the running window notices the sign-in within the next frames.
    sign_in();
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("circuit_sign_in"));
    const std::uint64_t before = manager.request;
    // A failed release list is planted so that Refresh has something to throw away. Clearing it is
    // what allows the releases to be asked for again.
    manager.releases["acme.sky"].kind = ReleaseListState::Kind::failed;
    harness.click("circuit_refresh");
    harness.frames(1);
    // One click means one new fetch, and the request number counts it.
    EXPECT_EQ(manager.request, before + 1);
    EXPECT_TRUE(manager.releases.empty());
}

// The window asks whether the user is signed in every frame: the token file
// is read again only when it changes, not for each frame.
TEST_F(CircuitManagerWindowTest, TheTokenFileIsReadAgainOnlyWhenItChanges) {
    open_project();
    registry.route("/circuits?page=1&per_page=50", ok_json(page({})));
    manager.open(state);
    sign_in();
    harness.frames(2);
    ASSERT_TRUE(harness.has_mark("circuit_refresh"));

    // Bytes that are no token, under the same size and time: not read.
    const fs::path token = zuv_settings() / "mabo_token";
    const auto written = fs::last_write_time(token);
    {
        // Opening for both reading and writing doesn't truncate, so the four bytes replace the
        // start of the token and the size stays the same. The block closes the file before its
        // time is set, as a later flush would change the time again.
        std::fstream file(token, std::ios::in | std::ios::out | std::ios::binary);
        file << "nope";
    }
    // The write above moved the file's time, so it is put back to make the file look untouched.
    fs::last_write_time(token, written);
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("circuit_refresh")) << "the file was read again unchanged";

    // The bytes are the same as before; only the time differs, and that alone must cause a new
    // read. A full second also shows on file systems with coarse times.
    fs::last_write_time(token, written + std::chrono::seconds(1));
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("circuit_sign_in")) << "the changed file was read";

    sign_in();
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("circuit_refresh"));
    // A missing file has to count as a change as well, or the window would go on showing the user
    // as signed in.
    fs::remove(token);  // signing out
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("circuit_sign_in"));
}

TEST_F(CircuitManagerWindowTest, TheInstallButtonWaitsForSignInAndCompatibility) {
    open_project();
    const auto made = make("1.0.0");
    publish(made);
    registry.route("/circuits?page=1&per_page=50", ok_json(page({listing("acme.sky", "Sky")})));
    manager.open(state);
    ASSERT_TRUE(pump(manager, [&] { return manager.listing.loaded(); }));
    manager.selected = "acme.sky";
    // Drawing the selected Circuit is what asks for its releases, so a frame has to run before
    // there is anything to wait for.
    harness.frames(1);
    ASSERT_TRUE(pump(manager, [&] { return manager.releases["acme.sky"].loaded(); }));
    harness.frames(2);
    harness.click("circuit_install");
    harness.frames(1);
    // A started install would have set a status, so its absence shows that the click did nothing.
    EXPECT_FALSE(manager.status) << "signed out, the button is disabled";

    sign_in();
    harness.frames(2);
    harness.click("circuit_install");
    harness.frames(1);
    // A failed install leaves a notice too, so the wait ends either way and the text decides which
    // it was.
    ASSERT_TRUE(pump(manager, [&] { return manager.notice.has_value(); }));
    EXPECT_EQ(manager.notice->text, "Sky 1.0.0 is installed in this project.");
    EXPECT_FALSE(manager.status);
    ASSERT_EQ(manager.installed.size(), 1u);
}

}  // namespace
}  // namespace zuv_editor
