/*
 * Runs the project check against real project folders built under the test temp directory. The
 * fixture's helpers write zuv.project, the Circuit folders and the lock, and each test then
 * compares the report or the refusal text word for word. The expected sentences include text made
 * by the version parser, the lock reader and the installed-Circuit listing, so a change of wording
 * there shows up here as well. The engine sentences also assume that the running version is 0.1.5.
 */
#include "zuv_project_check/project_check.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "zuv_circuit/lock.hpp"

namespace zuv_project_check {
namespace {

// Each test works in a folder named after itself, so tests of this fixture do not share files.
class ProjectCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        project_ = std::filesystem::path(::testing::TempDir()) /
                   ("check_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since TearDown would not have run
        // then.
        std::filesystem::remove_all(project_);
        std::filesystem::create_directories(project_);
    }
    void TearDown() override { std::filesystem::remove_all(project_); }

    // zuv.project with an engine requirement (none when empty) and the
    // given [[requirements.circuits]] tables.
    void write_project(std::string_view engine, std::string_view circuits = "") {
        std::ofstream out(project_ / "zuv.project");
        out << "[project]\ntitle = \"Game\"\n\n";
        // Only a truly empty string leaves the table out; a string of spaces is written as it is,
        // which lets a test reach the blank-version case.
        if (!engine.empty()) out << "[requirements.engine]\nversion = \"" << engine << "\"\n\n";
        out << circuits;
    }
    static std::string required(std::string_view id, std::string_view phase = "open",
                                std::string_view version = "", bool is_required = true) {
        std::string text =
            fmt::format("[[requirements.circuits]]\nid = \"{}\"\nrequired = {}\nphase = \"{}\"\n",
                        id, is_required, phase);
        if (!version.empty()) text += fmt::format("version = \"{}\"\n", version);
        return text + "\n";
    }
    // Writes the Circuit's folder and its lock entry together. A manifest_version makes the folder
    // disagree with the lock; left empty, both carry the same version.
    void install(std::string_view id, std::string_view version, bool enabled,
                 std::string_view manifest_version = "") {
        auto folder = project_ / "circuits" / std::string(id);
        std::filesystem::create_directories(folder);
        // The stream is a temporary that closes at the end of the statement, so the manifest is
        // complete on disk before anything reads it. The publisher is the part of the id before
        // the first dot: acme.ok gives acme.
        std::ofstream(folder / "circuit.toml") << fmt::format(
            R"(schema = 1
[circuit]
id = "{}"
name = "N"
publisher = "{}"
description = "D"
version = "{}"
license = "MIT"
zuv = ">=0.1.0"
platforms = ["linux"]
)",
            id, id.substr(0, id.find('.')), manifest_version.empty() ? version : manifest_version);
        // Reads the lock back first so that entries of earlier install calls stay in it. The first
        // call finds no circuits.lock and relies on that being a success. A failed ASSERT here
        // leaves only this helper, not the calling test.
        auto lock = zuv_circuit::read_lock(project_);
        ASSERT_TRUE(lock);
        lock->upsert({std::string(id), std::string(version), "0", "s", enabled});
        ASSERT_TRUE(zuv_circuit::write_lock(lock->circuit, project_));
    }
    // Gives the error text of run, or the word opens when nothing blocks, so one EXPECT_EQ covers
    // both outcomes.
    std::string refusal() {
        auto result = run(project_);
        return result ? std::string("opens") : result.error().text();
    }

    std::filesystem::path project_;
};

constexpr std::string_view prefix = "Project Check blocked opening this project: ";

TEST_F(ProjectCheck, NothingRequiredOpensWithAnEmptyReport) {
    // Three ways to require nothing: a blank engine version, a Circuit of the run phase and one
    // that is not required. Neither Circuit is installed, so an item would appear if one of them
    // were judged.
    write_project("  ", required("acme.later", "run") + required("acme.maybe", "open", "", false));
    auto report = run(project_);
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_TRUE(report->items.empty());
    EXPECT_EQ(report->folder, project_);
}

TEST_F(ProjectCheck, EngineRequirementComesFirstAndAlone) {
    // This Circuit is not installed, yet no expected sentence below names it, which shows that an
    // unmet engine stops the check before the Circuits.
    const std::string missing = required("acme.missing");
    write_project(">=0.2", missing);
    EXPECT_EQ(refusal(),
              std::string(prefix) + "This project requires Zuv >=0.2; this editor is 0.1.5.");
    write_project("0.2", missing);
    EXPECT_EQ(refusal(),
              std::string(prefix) + "This project requires Zuv ^0.2; this editor is 0.1.5.");
    write_project("zuv one", missing);
    EXPECT_EQ(refusal(), std::string(prefix) +
                             "Invalid Zuv version requirement `zuv one`: unexpected character in "
                             "major version number \"zuv one\".");
    // Rewritten without the missing Circuit, so the engine's Ready item is the only one.
    write_project(">=0.1");
    // Passes the file instead of the folder, covering the other form of path that check_project
    // takes.
    auto report = run(project_ / "zuv.project");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->items.size(), 1u);
    EXPECT_EQ(report->items[0],
              (ProjectCheckItem{"engine", "Zuv version requirement `>=0.1` is satisfied.",
                                ProjectCheckStatus::Ready, zuv_resource::RequirementPhase::Open}));
}

TEST_F(ProjectCheck, CircuitSentencesInRuleOrder) {
    install("acme.off", "1.0.0", false, "9.9.9");  // disabled wins over its broken folder
    install("acme.ok", "1.2.0", true);
    // Folder and lock disagree on the version, which the installed list reports as a problem.
    install("acme.odd", "1.0.0", true, "2.0.0");
    // Both manifest and lock say banana, so the problem found is the version's form and not a
    // disagreement.
    install("acme.bad", "banana", true);
    // acme.ok is required four times and each entry is judged alone: ^2 does not match 1.2.0, ^^1
    // does not parse, a blank version is Ready, and the export entry is skipped although ^9 would
    // not match.
    write_project("", required("acme.none") + required("acme.off", "editor") +
                          required("acme.odd") + required("acme.ok", "open", "^2") +
                          required("acme.ok", "open", "^^1") + required("acme.bad") +
                          required("acme.ok", "editor", " ") + required("acme.ok", "export", "^9"));
    // Uses check_project because run would give back only the joined text, without the statuses.
    auto report = check_project(project_);
    ASSERT_TRUE(report) << report.error().text();
    std::vector<std::pair<ProjectCheckStatus, std::string>> seen;
    for (const auto& item : report->items) seen.emplace_back(item.status, item.message);
    using S = ProjectCheckStatus;
    const std::vector<std::pair<ProjectCheckStatus, std::string>> expected = {
        {S::NotInstalled, "Required Circuit `acme.none` is not installed."},
        {S::Disabled, "Required Circuit `acme.off` is disabled."},
        {S::Invalid,
         "Required Circuit `acme.odd` is invalid: folder has 2.0.0 but circuits.lock says 1.0.0"},
        {S::VersionMismatch, "Circuit `acme.ok` requires version ^2; installed version is 1.2.0."},
        {S::Invalid,
         "Invalid version requirement for Circuit `acme.ok`: unexpected character in major "
         "version number \"^1\"."},
        {S::Invalid,
         "Required Circuit `acme.bad` is invalid: version \"banana\" is not semantic (e.g. "
         "1.2.0): expected major.minor.patch, found \"banana\""},
        {S::Ready, "Circuit `acme.ok` is ready."},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(ProjectCheck, BlockingSentencesJoinedByOneSpace) {
    install("acme.off", "1.0.0", false);
    install("acme.ok", "1.0.0", true);
    // The Ready Circuit stands between two unmet ones, so a stray space would show if its message
    // were not skipped cleanly. The editor phase blocks just as open does.
    write_project(">=0.1",
                  required("acme.none") + required("acme.ok") + required("acme.off", "editor"));
    EXPECT_EQ(refusal(), std::string(prefix) +
                             "Required Circuit `acme.none` is not installed. Required Circuit "
                             "`acme.off` is disabled.");
}

// A Circuit whose folder, or the whole `circuits`, is a link out of the
// project is never ready, whatever the folder elsewhere holds: its
// circuit.toml there is a folder, which no reading gets past, so the
// sentence can only come from the refusal.
TEST_F(ProjectCheck, CircuitFoldersLinkedFromOutsideAreInvalid) {
    // A sibling of the project folder, so TearDown does not remove it and the test has to do so at
    // its end.
    const std::filesystem::path outside = project_.string() + "_outside";
    struct Case {
        std::filesystem::path link;
        std::filesystem::path to;
    };
    const Case cases[] = {
        {.link = project_ / "circuits", .to = outside},
        {.link = project_ / "circuits" / "acme.rain", .to = outside / "acme.rain"},
    };
    write_project("", required("acme.rain"));
    for (const Case& c : cases) {
        // After the first case `circuits` is a link; remove_all takes away the link itself and
        // does not follow it, so install then makes real folders again.
        std::filesystem::remove_all(project_ / "circuits");
        std::filesystem::remove_all(outside);
        install("acme.rain", "1.0.0", true);
        // For the second case this makes `outside` itself; for the first it must not exist yet, as
        // the whole `circuits` folder is renamed to that name.
        std::filesystem::create_directories(c.to.parent_path());
        std::filesystem::rename(c.link, c.to);
        // The same path serves both cases, because `outside` stands in for `circuits` in each.
        const std::filesystem::path manifest = outside / "acme.rain" / "circuit.toml";
        std::filesystem::remove(manifest);
        std::filesystem::create_directory(manifest);
        // The rename freed this name, so the link takes the exact place of the folder that was
        // moved.
        std::filesystem::create_directory_symlink(c.to, c.link);
        EXPECT_EQ(refusal(), std::string(prefix) +
                                 "Required Circuit `acme.rain` is invalid: " + c.link.string() +
                                 " is a link; Zuv changes Circuits only inside the project");
    }
    std::filesystem::remove_all(outside);
}

TEST_F(ProjectCheck, UnreadableProjectsAndLocks) {
    // SetUp made the folder but no zuv.project, so the read of the file fails. Only the start of
    // the text is compared, as the rest is the reader's own reason.
    auto missing = run(project_);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(
        missing.error().text().starts_with("reading " + (project_ / "zuv.project").string()))
        << missing.error().text();
    // A valid project file is needed to get past the config and reach the lock.
    write_project("", required("acme.x"));
    std::ofstream(project_ / "circuits.lock") << "version = 2\n";
    EXPECT_EQ(refusal(),
              fmt::format("checking installed Circuits: {} is format 2; this Zuv reads format 1",
                          (project_ / "circuits.lock").string()));
    EXPECT_EQ(check_project("").error().text(), "project path has no folder");
}

}  // namespace
}  // namespace zuv_project_check
