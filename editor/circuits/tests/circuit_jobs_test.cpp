// The Circuit Manager's jobs against the fake registry: list fetches and
// their request numbers, the install's road (download, cache, checks,
// install) and how the manager applies what the jobs send.

#include "zuv_editor_circuits/circuit_jobs.hpp"

#include <fstream>
#include <variant>

#include <gtest/gtest.h>

#include "circuits_fixture.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/lock.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using zuv_circuit::testing::ok_json;

// The install runs through a channel of its own, so its events can be compared as plain text
// without a CircuitManager in between. The tests that go through a manager share the same fake
// registry from the base fixture.
class CircuitJobsTest : public testing::CircuitsTest {
  protected:
    // What one install job sends, in order, as "text@fraction" for progress
    // and "done: text" / "failed: text" for its end.
    std::vector<std::string> install(const zuv_circuit::testing::MadeRelease& made) {
        auto [sender, receiver] = CircuitJobs::make();
        zuv_circuit::Release release;
        // The version has to agree in the manifest, the summary and the job, so all three are
        // taken from the made release.
        release.release = made.release;
        release.summary.version = made.release.manifest.circuit.version;
        release.summary.channel = "stable";
        InstallJob job{.id = "acme.sky",
                       .name = "Sky",
                       .version = release.summary.version,
                       .release = release,
                       .keys = keys,
                       .project = project_folder(),
                       .settings = zuv_settings()};
        // The job runs on the test's own thread, and the loop below relies on it having sent
        // everything by the time it returns.
        run_install_job(sender, job);
        std::vector<std::string> out;
        // An empty answer from try_recv ends the loop. Events that are neither Progress nor
        // Finished are dropped without a trace, so a list answer would not show up in the result.
        while (auto event = receiver.try_recv()) {
            if (auto* p = std::get_if<circuit_job::Progress>(&*event)) {
                // Two fixed decimals let a float be compared as text: a fraction of 0.8 becomes
                // "0.80" whatever its exact binary value.
                out.push_back(fmt::format("{}@{:.2f}", p->text, p->fraction));
            } else if (auto* f = std::get_if<circuit_job::Finished>(&*event)) {
                out.push_back(fmt::format("{}: {}", f->failed ? "failed" : "done", f->text));
            }
        }
        return out;
    }
    static bool downloaded(const std::vector<std::string>& events) {
        return std::ranges::any_of(
            events, [](const std::string& e) { return e.starts_with("Downloading"); });
    }
};

// Both searches have a route of their own, so the Circuit that ends up in the list tells which
// answer was applied: acme.sun for "s", acme.sky for "sk".
TEST_F(CircuitJobsTest, ALaterSearchWinsOverAnEarlierAnswer) {
    registry.route("/circuits?page=1&per_page=50&q=s", ok_json(page({listing("acme.sun", "Sun")})));
    registry.route("/circuits?page=1&per_page=50&q=sk",
                   ok_json(page({listing("acme.sky", "Sky")})));
    CircuitManager manager;
    manager.search = "s";
    manager.start_fetch();
    // Kept before the second start_fetch gives the manager a newer request number, as the late
    // answer below has to carry the old one.
    const std::uint64_t first = manager.request;
    manager.search = "sk";
    manager.start_fetch();
    // The first search answers after the second, whatever the threads did.
    ASSERT_TRUE(pump(manager, [&] { return manager.listing.loaded(); }));
    // Run directly with the old number, the job puts a stale answer into the manager's channel for
    // certain, instead of hoping that the threads finish in that order. apply_events must then
    // drop it because its number is no longer the current one.
    run_list_job(manager.sender, {.search = "s", .platform = {}, .page = 1, .official = false},
                 first);
    manager.apply_events(state);
    ASSERT_EQ(manager.listing.items.size(), 1u);
    EXPECT_EQ(manager.listing.items[0].id, "acme.sky");
    EXPECT_EQ(manager.last_query, "sk");
}

TEST_F(CircuitJobsTest, OfficialOnlyAsksTheRegistryForOfficialCircuits) {
    registry.route("/circuits?page=1&per_page=50&official=1", ok_json(page({})));
    CircuitManager manager;
    manager.official_only = true;
    manager.start_fetch();
    // Waiting for the end of loading, not for loaded(), lets a failed fetch end the wait too, so
    // the next line can print its error.
    ASSERT_TRUE(pump(manager, [&] { return !manager.listing.loading(); }));
    EXPECT_TRUE(manager.listing.loaded()) << manager.listing.error.message;
    EXPECT_TRUE(manager.last_official);
}

// The fetch ends as failed, and both the 401 and the registry's wording must survive the trip
// through the channel, so that the window can tell a sign-in problem from other errors.
TEST_F(CircuitJobsTest, AFailedListKeepsTheRegistryErrorAndItsStatus) {
    registry.route("/circuits?page=1&per_page=50", zuv_circuit::testing::unauthorized());
    CircuitManager manager;
    manager.start_fetch();
    ASSERT_TRUE(pump(manager, [&] { return !manager.listing.loading(); }));
    ASSERT_TRUE(manager.listing.failed());
    EXPECT_EQ(manager.listing.error.status, 401);
    EXPECT_EQ(manager.listing.error.message, "Sign in again.");
}

TEST_F(CircuitJobsTest, AnInstallReportsEachStepAndEndsInstalled) {
    make_project();
    const auto made = make("1.0.0");
    publish(made);
    const std::vector<std::string> events = install(made);
    // The whole list is compared, so a missing, additional or reordered step fails. The download
    // takes the bar from 0.00 to 0.80, the checks stand at 0.85 and the install at 0.92; the end
    // has no fraction.
    EXPECT_EQ(events,
              (std::vector<std::string>{"Downloading Sky 1.0.0@0.00", "Downloading Sky 1.0.0@0.80",
                                        "Verifying Sky 1.0.0@0.85", "Installing Sky 1.0.0@0.92",
                                        "done: Sky 1.0.0 is installed in this project."}));
    // Read from disk, since the job's closing words alone don't prove that the project's lock was
    // written.
    auto lock = zuv_circuit::read_lock(project_folder());
    ASSERT_TRUE(lock) << lock.error().text();
    ASSERT_NE(lock->find_entry("acme.sky"), nullptr);
    EXPECT_EQ(lock->find_entry("acme.sky")->version, "1.0.0");
    // The package stays in the cache after the install, named by its digest, which is what lets a
    // later install skip the download.
    EXPECT_TRUE(fs::exists(zuv_settings() / "circuits" / "cache" /
                           (made.release.package.sha256 + ".zuvcircuit")));
}

// The cache file is written by hand under the name the job looks for. The job must take it when
// its digest matches and fetch the package again when it doesn't.
TEST_F(CircuitJobsTest, ACachedPackageOfTheRightDigestIsNotDownloadedAgain) {
    make_project();
    const auto made = make("1.0.0");
    publish(made);
    const fs::path cached =
        zuv_settings() / "circuits" / "cache" / (made.release.package.sha256 + ".zuvcircuit");
    fs::create_directories(cached.parent_path());
    std::ofstream(cached, std::ios::binary)
        .write(reinterpret_cast<const char*>(made.package.data()),
               static_cast<std::streamsize>(made.package.size()));
    // Set after publish, so that it replaces the package's route: from here a download would fail,
    // and the install can only succeed from the cache.
    registry.route("/files/1.0.0", zuv_circuit::testing::not_found_html());
    std::vector<std::string> events = install(made);
    EXPECT_FALSE(downloaded(events));
    EXPECT_EQ(events.back(), "done: Sky 1.0.0 is installed in this project.");

    // A cached file whose digest differs is ignored and fetched again.
    std::ofstream(cached, std::ios::binary) << "not the package";
    // Publishing again puts the package's route back in place of the 404 page, as this time the
    // job has to download.
    publish(made);
    events = install(made);
    EXPECT_TRUE(downloaded(events));
    EXPECT_EQ(events.back(), "done: Sky 1.0.0 is installed in this project.");
}

// Only the last event is compared in each case, because the progress sent before it depends on how
// far the job came. No install in this test succeeds, so anything found in the project afterwards
// would have been left by a failed one.
TEST_F(CircuitJobsTest, FailuresSayWhatHappenedAndChangeNothing) {
    make_project();
    const auto made = make("1.0.0");

    publish(made, zuv_circuit::testing::unauthorized());
    // The JSON form of the download address refuses as well, so neither address can give the job a
    // way on.
    registry.route("/circuits/acme.sky/releases/1.0.0/download?format=json",
                   zuv_circuit::testing::unauthorized());
    EXPECT_EQ(install(made).back(), std::string("failed: ") + std::string(kSignInAgain));

    publish(made, zuv_circuit::testing::forbidden());
    registry.route("/circuits/acme.sky/releases/1.0.0/download?format=json",
                   zuv_circuit::testing::forbidden());
    EXPECT_EQ(install(made).back(), "failed: This Circuit is private.");

    // Signed by another key: the verifier's words, then nothing changed.
    auto forged = made;
    // The package and its digest stay as they were, which leaves the signature as the only thing
    // wrong.
    forged.release.package.signature = zuv_circuit::testing::Signer(9).sign("other");
    publish(forged);
    const std::string last = install(forged).back();
    // The words in the middle belong to the verifier, so just the frame that the job puts around
    // them is fixed here.
    EXPECT_TRUE(last.starts_with("failed: ")) << last;
    EXPECT_TRUE(last.ends_with(". Nothing was changed.")) << last;
    EXPECT_FALSE(fs::exists(project_folder() / "circuits.lock"));
    EXPECT_FALSE(fs::exists(project_folder() / "circuits" / "acme.sky"));

    // Offline: plain words, not the transport's.
    registry.stop();
    // This case comes last because the registry stays stopped for the rest of the test.
    EXPECT_EQ(install(made).back(),
              "failed: Zuv couldn't connect. Check your internet connection and try again.");
}

// The digest becomes part of a path, so it must be 64 hex digits before a file is named after it.
// Length alone is not enough: 62 letters and "/x" also make 64 characters, but the slash would
// lead into another folder.
TEST(CircuitCache, ADigestThatIsNotHexNamesNoFile) {
    const fs::path settings = "/settings";
    const std::string good(64, 'a');
    EXPECT_EQ(cached_package(settings, good),
              settings / "circuits" / "cache" / (good + ".zuvcircuit"));
    for (const std::string& bad : {std::string("../../../etc/passwd"), std::string(63, 'a'),
                                   std::string(62, 'a') + "/x", std::string()}) {
        EXPECT_EQ(cached_package(settings, bad), std::nullopt) << bad;
    }
}

TEST_F(CircuitJobsTest, AFinishedInstallClearsTheStatusAndReloadsTheList) {
    open_project();
    CircuitManager manager;
    // Stands for an install that is nearly done, so that there is a status for the Finished event
    // to clear.
    manager.status = std::pair{std::string("Installing Sky 1.0.0"), 0.92f};
    // Sent through the manager's own channel by hand, so no thread is involved and a single
    // apply_events is sure to see it.
    manager.sender.send(circuit_job::Finished{false, "Sky 1.0.0 is installed in this project."});
    EXPECT_FALSE(manager.apply_events(state)) << "nothing is under way any more";
    EXPECT_FALSE(manager.status);
    ASSERT_TRUE(manager.notice);
    EXPECT_FALSE(manager.notice->failed);
    EXPECT_EQ(manager.notice->text, "Sky 1.0.0 is installed in this project.");
}

}  // namespace
}  // namespace zuv_editor
