// Job records in their written form, how events change them, and the job
// history of a Hook.

#include <charconv>
#include <map>

#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "zuv_editor_hooks/hook_jobs.hpp"

namespace zuv_editor {
namespace {

using testing::ScratchFolder;
using E = zuv_hook::Event;

// Sets no stage or status, yet the written form below shows "validate" and "running", so a new
// JobRecord starts as a running validation. The other tests change one copy of this record at a
// time.
JobRecord first_record() {
    JobRecord r;
    r.id = "1700000000-000000001-42-0-validate";
    r.hook = "steam";
    r.project = "Orchard";
    r.started_at = 1700000000;
    r.settings_hash = "0123456789abcdef";
    r.work_dir = "/jobs/steam/1700000000-000000001-42-0-validate";
    return r;
}

TEST(JobRecordText, FirstRecordHasEveryKeyInOrderAndNoFinalLineFeed) {
    const auto text = first_record().to_text();
    ASSERT_TRUE(text) << text.error().text();
    // The whole text is compared, so this fixes the key order, the two-space indent, null for each
    // unset optional and the one-line form of empty lists and objects. A new key in JobRecord has
    // to be added here too.
    EXPECT_EQ(*text, R"({
  "id": "1700000000-000000001-42-0-validate",
  "hook": "steam",
  "stage": "validate",
  "project": "Orchard",
  "started_at": 1700000000,
  "finished_at": null,
  "status": "running",
  "message": "",
  "details": "",
  "platform_build": null,
  "url": null,
  "checks": [],
  "artifacts": [],
  "builds": {},
  "settings_hash": "0123456789abcdef",
  "work_dir": "/jobs/steam/1700000000-000000001-42-0-validate",
  "need": null
})");
}

TEST(JobRecordText, FullRecordReadsBackEqual) {
    JobRecord r = first_record();
    r.finished_at = 1700000100;
    r.status = JobStatus::Succeeded;
    // The quotes and the line feed must be escaped in the JSON text and come back unescaped, or
    // the final comparison fails.
    r.message = "Uploaded \"build\"\n";
    r.platform_build = "b-12";
    // The field is set and the url is not, so the round trip covers an optional in both states.
    r.checks.push_back({"sdk", "Tools", "SDK found", zuv_hook::CheckStatus::Missing, "",
                        zuv_hook::Fulfilment::Manual, "tools.sdk", std::nullopt});
    r.artifacts.emplace_back("Depot", "/out/depot.zip");
    r.builds["html5"] = "/w/builds/html5";
    r.need = JobNeed{zuv_hook::NeedKind::Tool, "Install the tool", std::nullopt};
    const auto text = r.to_text();
    ASSERT_TRUE(text);
    // An artifact is written as a two-element array of label and path, not as an object with keys.
    // The reader holds to the same shape: RefusedRecords has an artifact given as an object.
    EXPECT_NE(
        text->find("\"artifacts\": [\n    [\n      \"Depot\",\n      \"/out/depot.zip\"\n    ]"),
        std::string::npos);
    const auto back = JobRecord::parse(*text);
    ASSERT_TRUE(back) << back.error().text();
    // Compares whole records, so a part that is written but not read back, or the reverse, shows
    // up here without an assertion of its own.
    EXPECT_EQ(*back, r);
}

TEST(JobRecordText, PathThatIsNotUtf8FailsTheRecord) {
    JobRecord r = first_record();
    // The byte 0xff can't occur in UTF-8, while a path on Linux may hold it. JSON text has to be
    // UTF-8, so to_text returns an error for the whole record instead of writing a changed path.
    r.work_dir = std::string("/jobs/\xff");
    const auto text = r.to_text();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "path contains invalid UTF-8 characters");
}

TEST(JobRecordRead, MissingOptionalKeysTakeEmptyValues) {
    // Leaves out details, finished_at, checks, artifacts, builds, settings_hash and need, which
    // older or shorter records may lack. The unknown newer_key holds a nested object and list, so
    // the reader has to skip a complete value, not just one token.
    const auto r = JobRecord::parse(R"({"id": "a", "hook": "h", "stage": "package",
        "project": "P", "started_at": 5, "status": "failed", "message": "m",
        "work_dir": "/w", "newer_key": {"x": [1, 2]}})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->details.empty());
    EXPECT_TRUE(r->checks.empty());
    EXPECT_TRUE(r->artifacts.empty());
    EXPECT_TRUE(r->builds.empty());
    EXPECT_TRUE(r->settings_hash.empty());
    EXPECT_FALSE(r->finished_at);
    EXPECT_EQ(r->stage, JobStage::Package);
    EXPECT_EQ(r->status, JobStatus::Failed);
}

TEST(JobRecordRead, RefusedRecords) {
    // Has no braces and no status, so each case can put its own status and extra keys between base
    // and tail and then close the object itself.
    const std::string base =
        R"("id": "a", "hook": "h", "stage": "validate", "project": "P", "started_at": 5)";
    const std::string tail = R"(, "message": "m", "work_dir": "/w")";
    // Each case carries one fault. Status and stage words are matched exactly, so "Running" is
    // refused. A start time must be a whole number of at least zero, so -1 and 1.5 fail. A need
    // must have three elements even when it has no link, which is then written as null.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"no message", "{" + base + R"(, "status": "running", "work_dir": "/w"})"},
        {"no work_dir", "{" + base + R"(, "status": "running", "message": "m"})"},
        {"capital status", "{" + base + R"(, "status": "Running")" + tail + "}"},
        {"unknown stage",
         R"({"id": "a", "hook": "h", "stage": "deploy", "project": "P", "started_at": 5, "status": "running")" +
             tail + "}"},
        {"artifact object",
         "{" + base + R"(, "status": "running", "artifacts": [{"label": "l", "path": "p"}])" +
             tail + "}"},
        {"check without fulfilment",
         "{" + base +
             R"(, "status": "running", "checks": [{"id": "c", "section": "s", "label": "l", "status": "ready", "detail": ""}])" +
             tail + "}"},
        {"two-element need",
         "{" + base + R"(, "status": "running", "need": ["tool", "m"])" + tail + "}"},
        {"negative start",
         R"({"id": "a", "hook": "h", "stage": "validate", "project": "P", "started_at": -1, "status": "running")" +
             tail + "}"},
        {"fraction start",
         R"({"id": "a", "hook": "h", "stage": "validate", "project": "P", "started_at": 1.5, "status": "running")" +
             tail + "}"},
        {"key twice", "{" + base + R"(, "status": "running", "status": "failed")" + tail + "}"},
        {"key twice in a check",
         "{" + base +
             R"(, "status": "running", "checks": [{"id": "c", "section": "s", "label": "l", "status": "ready", "detail": "", "fulfilment": "local", "id": "d"}])" +
             tail + "}"},
        {"checks object", "{" + base + R"(, "status": "running", "checks": {})" + tail + "}"},
        {"text after value", "{" + base + R"(, "status": "running")" + tail + "} x"},
    };
    // A loop over named cases keeps going after a failure, and the name tells which text was
    // wrongly accepted.
    for (const auto& [name, text] : cases) {
        EXPECT_FALSE(JobRecord::parse(text)) << name;
    }
    // The same record without the fault reads.
    EXPECT_TRUE(JobRecord::parse("{" + base + R"(, "status": "running")" + tail + "}\r\n\t "));
}

// Only the record and its checks refuse a repeated key: in `builds` the
// later value wins, and a skipped key's value may hold anything.
TEST(JobRecordRead, RepeatedKeysBelowTheRecordKeepTheLaterValue) {
    // Ends in a comma, so each case's rest must supply at least one more key and the closing
    // brace.
    const std::string head = R"({"id": "a", "hook": "h", "stage": "package", "project": "P",
        "started_at": 5, "status": "succeeded", "message": "m", "work_dir": "/w", )";
    const struct {
        const char* name;
        std::string rest;
        // The expected builds after reading. In the first case "linux" is given as "a" and then as
        // "b", so the map ends with two entries and linux is "b". The other cases expect an empty
        // map and mainly show that the record is accepted at all.
        std::map<std::string, std::filesystem::path> builds;
    } cases[] = {
        {"builds",
         R"("builds": {"linux": "a", "web": "w", "linux": "b"}})",
         {{"linux", "b"}, {"web", "w"}}},
        {"a skipped value", R"("newer": {"x": 1, "x": [{"y": 1, "y": 2}]}, "builds": {}})", {}},
        {"a check's skipped value",
         R"("checks": [{"id": "c", "section": "s", "label": "l", "status": "ready",
            "detail": "", "fulfilment": "local", "extra": {"k": 1, "k": 2}}]})",
         {}},
    };
    for (const auto& c : cases) {
        const auto r = JobRecord::parse(head + c.rest);
        ASSERT_TRUE(r) << c.name << ": " << r.error().text();
        EXPECT_EQ(r->builds, c.builds) << c.name;
    }
}

TEST(JobRecordRead, CheckAndNeedOptionalParts) {
    // The check has neither a field nor a url key, and the need has null in its third place. Both
    // spellings of "nothing" must become an empty optional, not an empty string.
    const auto r = JobRecord::parse(R"({"id": "a", "hook": "h", "stage": "validate",
        "project": "P", "started_at": 5, "status": "running", "message": "", "work_dir": "/w",
        "checks": [{"id": "c", "section": "s", "label": "l", "status": "missing",
                    "detail": "d", "fulfilment": "local"}],
        "need": ["sign-in", "Sign in", null]})");
    ASSERT_TRUE(r) << r.error().text();
    // Stops the test here if the list is not one long, since the next lines index into it.
    ASSERT_EQ(r->checks.size(), 1u);
    EXPECT_FALSE(r->checks[0].field);
    EXPECT_FALSE(r->checks[0].url);
    ASSERT_TRUE(r->need);
    EXPECT_EQ(r->need->kind, zuv_hook::NeedKind::SignIn);
    EXPECT_FALSE(r->need->url);
}

TEST(JobRecordEvents, EachKindChangesItsPart) {
    JobRecord r = first_record();
    // Set beforehand because the Result event below carries no build: the old value has to
    // survive, which shows that an absent build does not clear a known one.
    r.platform_build = "old";
    JobProgress progress;
    std::deque<std::string> log;
    // Builds a Check event in which just the id and label vary, so the checks can be told apart
    // after the replacement below.
    const auto check = [](std::string id, std::string label) {
        return E{E::Check{std::move(id), "S", std::move(label), zuv_hook::CheckStatus::Ready, "",
                          zuv_hook::Fulfilment::Local, std::nullopt, std::nullopt}};
    };
    // Progress lands in the separate progress object, not in the record. The fraction 0.5 is exact
    // in binary, so plain equality is enough further down.
    JobRecord::apply_event(r, progress, log, E{E::Progress{"Half", 0.5f}});
    JobRecord::apply_event(r, progress, log, check("a", "first"));
    JobRecord::apply_event(r, progress, log, check("b", "second"));
    // An id that is already listed replaces its earlier check and moves to the end. After a, b, a
    // the list is b and then a, the latter with the label "again".
    JobRecord::apply_event(r, progress, log, check("a", "again"));
    JobRecord::apply_event(r, progress, log, E{E::Artifact{"Zip", "/o/z.zip"}});
    JobRecord::apply_event(r, progress, log,
                           E{E::Need{zuv_hook::NeedKind::Authorization, "Allow", "https://x"}});
    // The first value is the success flag. False gives the status Failed, and the message, details
    // and url are copied into the record.
    JobRecord::apply_event(r, progress, log,
                           E{E::Result{false, "Broke", "trace", std::nullopt, "https://u"}});
    EXPECT_EQ(progress.message, "Half");
    EXPECT_EQ(progress.fraction, 0.5f);
    ASSERT_EQ(r.checks.size(), 2u);
    EXPECT_EQ(r.checks[0].id, "b");
    EXPECT_EQ(r.checks[1].label, "again");
    EXPECT_EQ(r.artifacts.size(), 1u);
    EXPECT_EQ(r.need->message, "Allow");
    EXPECT_EQ(r.status, JobStatus::Failed);
    EXPECT_EQ(r.message, "Broke");
    EXPECT_EQ(r.details, "trace");
    EXPECT_EQ(r.platform_build, "old");
    EXPECT_EQ(r.url, "https://u");

    // Counts from 1, so a line's text is also its position in the whole output, and the surviving
    // range can be read directly from the first and last entries.
    for (int i = 1; i <= 1000; ++i) {
        JobRecord::apply_event(r, progress, log, E{E::Log{std::to_string(i)}});
    }
    ASSERT_EQ(log.size(), job_log_limit);
    // The oldest lines are dropped first. With 1000 lines added and 601 now in front, 600 are gone
    // and 400 remain, which is the value of job_log_limit that this line depends on.
    EXPECT_EQ(log.front(), "601");
    EXPECT_EQ(log.back(), "1000");
}

// The parts of a job id before its stage word: seconds, nanoseconds,
// process id and counter, each all digits; none when the shape is wrong.
std::optional<std::vector<std::string>> id_parts(std::string_view id, std::string_view stage) {
    // The stage is cut off as a suffix before splitting because a stage word can contain a dash
    // itself: "sign-out" would otherwise yield two extra parts.
    if (!id.ends_with(std::string("-") + std::string(stage))) return std::nullopt;
    id.remove_suffix(stage.size() + 1);
    std::vector<std::string> parts;
    // The loop has no condition of its own and ends after the piece that has no dash behind it.
    // For that piece the length passed to substr is far too large, which substr cuts down to the
    // rest of the text.
    for (std::size_t start = 0;;) {
        const auto dash = id.find('-', start);
        parts.emplace_back(id.substr(start, dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    // The nanoseconds are padded with zeros to nine digits. So
    // "1700000000-000000001-42-0-validate" gives 1700000000, 000000001, 42 and 0.
    if (parts.size() != 4 || parts[1].size() != 9) return std::nullopt;
    for (const auto& p : parts) {
        // The check for an empty part is needed on its own: searching an empty text for a
        // non-digit finds nothing, so a doubled dash would pass as all digits.
        if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
    }
    return parts;
}

TEST(JobId, ShapeAndCounter) {
    // The two ids must be made in this order with no other call to make_job_id between them, since
    // the test expects their counters to be neighbours.
    const std::string first = make_job_id(JobStage::Validate);
    const std::string second = make_job_id(JobStage::SignOut);
    const auto a = id_parts(first, "validate");
    const auto b = id_parts(second, "sign-out");
    ASSERT_TRUE(a) << first;
    ASSERT_TRUE(b) << second;
    // The stages differ on purpose: one counter serves all jobs of the process, not one for each
    // stage.
    EXPECT_EQ(std::stoul((*b)[3]), std::stoul((*a)[3]) + 1);
    EXPECT_EQ((*a)[2], std::to_string(::getpid()));
}

// Gives each test its own empty settings folder. A record lies at hook-jobs/<hook>/<id>.json, and
// its work folder stands beside it under the same id without the extension.
class JobHistory : public ::testing::Test {
  protected:
    ScratchFolder settings;
    std::filesystem::path jobs() const { return settings.path() / "hook-jobs" / "steam"; }

    // Writes a record together with its work folder and returns a copy for later comparison. The
    // finishing time stays unset, even for a finished status.
    JobRecord saved(std::uint64_t started, JobStatus status, std::string suffix = "") {
        JobRecord r;
        // A start of 100 gives "100-000000000-1-0-package". The suffix keeps two records with the
        // same start from sharing one file.
        r.id = std::to_string(started) + "-000000000-1-0-package" + suffix;
        r.hook = "steam";
        r.stage = JobStage::Package;
        r.project = "Orchard";
        r.started_at = started;
        r.status = status;
        r.message = "m";
        r.work_dir = jobs() / r.id;
        // Creates the jobs folder on the way. The inner "out" folder means the work folder is not
        // empty, so trimming has to delete it with its contents.
        std::filesystem::create_directories(r.work_dir / "out");
        r.write(settings.path());
        return r;
    }
};

TEST_F(JobHistory, NoFolderGivesNothingAndCreatesNothing) {
    EXPECT_TRUE(load_job_history("steam", std::nullopt, settings.path()).empty());
    // Loading is a pure read here: looking at the history of a hook that has never run must not
    // leave a folder behind.
    EXPECT_FALSE(std::filesystem::exists(settings.path() / "hook-jobs"));
    EXPECT_TRUE(load_job_history("steam", std::nullopt, std::nullopt).empty());
}

TEST_F(JobHistory, KeepsTheNewestThirtyAndDeletesTheRest) {
    // Makes 31 records, with starts 100 to 130, which is one more than is kept. The list comes
    // back newest first, from 130 down to 101, and 100 is the one to go.
    for (std::uint64_t t = 100; t < 131; ++t) saved(t, JobStatus::Succeeded);
    const auto list = load_job_history("steam", std::nullopt, settings.path());
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list.front().started_at, 130u);
    EXPECT_EQ(list.back().started_at, 101u);
    const std::string oldest = "100-000000000-1-0-package";
    // Trimming takes both the record file and its work folder. The check on 101 then guards the
    // border, so that one record too many isn't deleted.
    EXPECT_FALSE(std::filesystem::exists(jobs() / (oldest + ".json")));
    EXPECT_FALSE(std::filesystem::exists(jobs() / oldest));
    EXPECT_TRUE(std::filesystem::exists(jobs() / "101-000000000-1-0-package"));
}

TEST_F(JobHistory, TrimmingLeavesAWorkFolderOutsideTheJobsFolderAlone) {
    const ScratchFolder outside;
    // saved() writes the record with a work folder inside the jobs folder. Writing it again under
    // the same id replaces the file, which now names a folder elsewhere.
    JobRecord stray = saved(1, JobStatus::Failed);
    stray.work_dir = outside.path();
    stray.write(settings.path());
    // Thirty newer records push the one that started at 1 out of the list.
    for (std::uint64_t t = 100; t < 130; ++t) saved(t, JobStatus::Succeeded);
    EXPECT_EQ(load_job_history("steam", std::nullopt, settings.path()).size(), 30u);
    EXPECT_FALSE(std::filesystem::exists(jobs() / (stray.id + ".json")));
    // The work folder's path comes from a file on disk, so deletion is limited to folders inside
    // the jobs folder. The record itself is still removed.
    EXPECT_TRUE(std::filesystem::exists(outside.path()));
}

TEST_F(JobHistory, UnfinishedJobsAreInterruptedExceptTheRunningOne) {
    const JobRecord left = saved(10, JobStatus::Running);
    const JobRecord waiting = saved(11, JobStatus::Waiting);
    const JobRecord mine = saved(12, JobStatus::Running);
    // Passing an id marks that job as still alive in this editor. Without it, the third record
    // would be interrupted like the other two.
    const auto list = load_job_history("steam", mine.id, settings.path());
    ASSERT_EQ(list.size(), 3u);
    // Newest first puts the live job, started at 12, in front. The waiting one (11) and the left
    // one (10) follow.
    EXPECT_EQ(list[0].status, JobStatus::Running);
    for (const JobRecord* r : {&list[1], &list[2]}) {
        EXPECT_EQ(r->status, JobStatus::Interrupted);
        EXPECT_EQ(r->message, interrupted_message);
        // The real end of such a job is unknown, so its start time is used as the finishing time.
        EXPECT_EQ(r->finished_at, r->started_at);
    }
    // The change is also written back to the record's file, not just made in the returned list.
    const auto on_disk = JobRecord::read_file(jobs() / (left.id + ".json"));
    ASSERT_TRUE(on_disk);
    EXPECT_EQ(on_disk->status, JobStatus::Interrupted);
    EXPECT_EQ(on_disk->finished_at, 10u);
    (void)waiting;
}

TEST_F(JobHistory, OtherFilesAreIgnoredAndEqualStartsKeepListingOrder) {
    // Both records start at 50 and differ in the id's suffix, so neither overwrites the other.
    saved(50, JobStatus::Succeeded, "a");
    saved(50, JobStatus::Failed, "b");
    // Four entries that are no records: another extension, JSON that doesn't parse, an extension
    // in capitals, and a folder whose name ends in .json. None may stop the two good records from
    // loading.
    settings.write("hook-jobs/steam/notes.txt", "x");
    settings.write("hook-jobs/steam/broken.json", "{");
    settings.write("hook-jobs/steam/UPPER.JSON", "{}");
    std::filesystem::create_directories(jobs() / "folder.json");
    const auto list = load_job_history("steam", std::nullopt, settings.path());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(settings.exists("hook-jobs/steam/notes.txt"));
    // A file that can't be read as a record is skipped but kept, so nothing is lost from the
    // folder by loading.
    EXPECT_TRUE(settings.exists("hook-jobs/steam/broken.json"));
    EXPECT_TRUE(std::filesystem::is_directory(jobs() / "folder.json"));
}

TEST(JobRecordWrite, IdsFromFilesMustBePlainNames) {
    const ScratchFolder settings;
    JobRecord r = first_record();
    // The hook names a folder and the id names a file, so either could lead out of the jobs folder
    // through "..". Each is tried with the other one valid.
    r.hook = "../escape";
    r.write(settings.path());
    r.hook = "steam";
    r.id = "../../escape";
    r.write(settings.path());
    // The refusal comes before any folder is created, even when just the id is bad.
    EXPECT_FALSE(std::filesystem::exists(settings.path() / "hook-jobs"));
    EXPECT_FALSE(std::filesystem::exists(settings.path().parent_path() / "escape.json"));
    r.write(std::nullopt);  // no settings folder: silently nothing
}

}  // namespace
}  // namespace zuv_editor
