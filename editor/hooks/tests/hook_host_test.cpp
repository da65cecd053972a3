// Hook jobs run against small exporter programs each test writes: what the
// exporter is given, how its output and exit end the job, a cancel, output
// held open by a child, invalid UTF-8, and the mirror at a fake registry.

#include <csignal>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/fake_registry.hpp"
#include "files_fixture.hpp"
#include "zuv_editor_hooks/hook_host.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_editor {
namespace {

using namespace std::chrono_literals;
using testing::ScratchFolder;

// Runs Hook jobs for real: each job test writes a shell script as the exporter, sends it through
// HookHost and checks the returned JobRecord and the files left in the work folder. plan_for
// prepares the Hook and its plan, and run hands them to HookHost::run_job on the test's own
// thread; one cancel test uses job_thread on a second thread instead. The finish and mirror tests
// need no exporter and work through a MirrorChannel. Scripts need a POSIX shell, and the checks on
// processes and thread names read /proc, so they need Linux.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a final newline find gives npos, which min turns into the text's size, so the
        // last part still counts: "a\nb" and "a\nb\n" both give a and b. An empty line in the
        // middle is kept.
        const auto end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Whether the process runs (a zombie no parent has reaped yet has ended).
bool alive(pid_t pid) {
    // The state letter follows the command name, which stands in parentheses and may itself hold
    // spaces or a ')', hence the search from the end. In "12 (sleep) S 1" the last ')' is at 9 and
    // the state at 11. Once the process is gone the file can't be opened, the text stays empty and
    // the answer is false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The three folders last for one test. Every plan_for of a test writes its script to the same path
// in hook_folder, so a plan has to run before the next one is made.
class HookJobRun : public ::testing::Test {
  protected:
    ScratchFolder settings;
    ScratchFolder hook_folder;
    ScratchFolder project;

    // Installs `script` as the Hook's exporter "bin/{target}/fake-hook".
    HookJobPlan plan_for(std::string_view script, JobStage stage = JobStage::Validate) {
        // The file is written at the expanded path while the manifest below keeps the {target}
        // placeholder. Both must come to the same file, or the job finds no exporter.
        const std::string program =
            zuv_hook::expand_target("bin/{target}/fake-hook", zuv_hook::this_computer_target());
        hook_folder.write(program, "#!/bin/sh\n" + std::string(script));
        ::chmod((hook_folder.path() / program).c_str(), 0755);
        zuv_circuit::InstalledHook installed;
        installed.folder = hook_folder.path();
        installed.manifest.id = "fake";
        installed.manifest.name = "Fake";
        zuv_hook::ExportCommand command;
        command.command = "bin/{target}/fake-hook";
        installed.manifest.export_ = command;
        HookJobPlan plan;
        plan.stage = stage;
        plan.hook = *zuv_circuit::hook_exporter(installed);
        plan.job_id = make_job_id(stage);
        // The scripts write their files by relative name and the tests read them back from here,
        // as the exporter runs in this folder. The saved record goes beside it, as the job's id
        // plus ".json".
        plan.work_dir = settings.path() / "hook-jobs" / "fake" / plan.job_id;
        std::filesystem::create_directories(plan.work_dir);
        plan.project_folder = project.path();
        plan.title = "Orchard";
        plan.settings_folder = settings.path();
        // A loopback address, so a plan that keeps it can't reach a public registry. The log test
        // puts the fake registry's address here.
        plan.registry_base = "http://127.0.0.1:9/api/v1";
        return plan;
    }

    // The record as it stands before the run: only what identifies the job is set, and status
    // details, message and end time are left for the job to fill in.
    static JobRecord first_record(const HookJobPlan& plan) {
        JobRecord r;
        r.id = plan.job_id;
        r.hook = "fake";
        r.stage = plan.stage;
        r.project = plan.title;
        r.work_dir = plan.work_dir;
        return r;
    }

    JobRecord run(const HookJobPlan& plan,
                  CancelFlag cancel = std::make_shared<std::atomic<bool>>(false)) {
        auto [sender, receiver] = JobChannel::make();
        // The receiver moves into the fixture so that the reading end of the channel outlives this
        // call. Nothing reads it, and the next run in the same test replaces it.
        panel_ = std::move(receiver);
        return HookHost::run_job(plan, first_record(plan), sender, cancel);
    }

    // Reads the bytes unchanged. A file that can't be opened gives an empty string, not an error.
    std::string work_file(const HookJobPlan& plan, std::string_view name) const {
        std::ifstream in(plan.work_dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::optional<JobChannel::Receiver> panel_;
};

TEST_F(HookJobRun, ExporterGetsItsThreeArgumentsAndNoAccountToken) {
    ::setenv("ZUV_MABO_TOKEN", "do-not-pass", 1);
    // The token was put into the test's own environment, which a child process inherits unless the
    // job takes it out. The script writes down its arguments, one a line, and the environment it
    // really got.
    const auto plan =
        plan_for("for a in \"$@\"; do echo \"$a\" >> args.txt; done\nenv > env.txt\n");
    const JobRecord r = run(plan);
    ::unsetenv("ZUV_MABO_TOKEN");
    EXPECT_EQ(r.status, JobStatus::Succeeded);
    EXPECT_EQ(r.message, "Done.");
    EXPECT_TRUE(r.builds.empty());
    EXPECT_TRUE(r.finished_at);
    EXPECT_EQ(lines_of(work_file(plan, "args.txt")),
              (std::vector<std::string>{"validate", "--request",
                                        (plan.work_dir / "request.json").string()}));
    EXPECT_EQ(work_file(plan, "env.txt").find("ZUV_MABO_TOKEN"), std::string::npos);
    const std::string request = work_file(plan, "request.json");
    // The request is compared as text, so its spacing counts too. The "\n}" after authorized also
    // demands that it is the last key.
    EXPECT_NE(request.find("\"protocol\": 1,"), std::string::npos);
    EXPECT_NE(request.find("\"builds\": {},"), std::string::npos);
    EXPECT_NE(request.find("\"buildable\": [],"), std::string::npos);
    EXPECT_NE(request.find("\"authorized\": false\n}"), std::string::npos);
    // plan_for makes neither folder, so both come from the job.
    EXPECT_TRUE(std::filesystem::is_directory(plan.work_dir / "out"));
    EXPECT_TRUE(std::filesystem::is_directory(settings.path() / "hook-data" / "fake"));
}

TEST_F(HookJobRun, ExitAndResultDecideTheEnd) {
    // A result line outranks the exit code both ways: ok followed by exit 3 succeeds with
    // "Shipped", and a failed result followed by exit 0 fails with "No key". Without a result the
    // exit decides. A need followed by exit 0 succeeds, but with a message of its own in place of
    // "Done.".
    struct Case {
        const char* name;
        const char* script;
        JobStatus status;
        const char* message;
    };
    const Case cases[] = {
        {"exit 1", "exit 1\n", JobStatus::Failed, "The Hook stopped unexpectedly (exit code: 1)."},
        {"result ok then exit 3",
         "echo '{\"type\":\"result\",\"ok\":true,\"message\":\"Shipped\"}'\nexit 3\n",
         JobStatus::Succeeded, "Shipped"},
        {"result failed then exit 0",
         "echo '{\"type\":\"result\",\"ok\":false,\"message\":\"No key\"}'\nexit 0\n",
         JobStatus::Failed, "No key"},
        {"need then exit 0",
         "echo '{\"type\":\"need\",\"need\":\"sign-in\",\"message\":\"Sign in\"}'\n",
         JobStatus::Succeeded, "Waiting for you."},
        {"killed by a signal", "kill -9 $$\n", JobStatus::Failed,
         "The Hook stopped unexpectedly (signal 9)."},
    };
    for (const Case& c : cases) {
        const JobRecord r = run(plan_for(c.script));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
}

TEST_F(HookJobRun, StartRefusals) {
    auto plan = plan_for("exit 0\n");
    // Removed only after the plan was made, so the plan still names a program that is no longer
    // there.
    std::filesystem::remove(plan.hook.folder / plan.hook.program);
    JobRecord r = run(plan);
    EXPECT_EQ(r.status, JobStatus::Failed);
    EXPECT_EQ(r.message, "The Hook couldn't start.");
    // Only the beginning is compared: the path and the reason are fixed, the text after the colon
    // is not.
    EXPECT_TRUE(
        r.details.starts_with((plan.hook.folder / plan.hook.program).string() + " is missing: "))
        << r.details;

    plan = plan_for("exit 0\n");
    std::filesystem::remove(plan.hook.folder / plan.hook.program);
    // Something exists at the path now, but it is a folder, so this meets a different refusal than
    // the missing file above.
    std::filesystem::create_directories(plan.hook.folder / plan.hook.program);
    EXPECT_EQ(run(plan).details, "the Hook's exporter is not a regular file");

    plan = plan_for("exit 0\n");
    plan.hook.program = "../outside";
    EXPECT_EQ(run(plan).message, "The Hook couldn't start.");

    plan = plan_for("exit 0\n");
    // A Linux file name may hold almost any byte, so the folder can be made, but 0xff never occurs
    // in UTF-8. The path can't be written into the request, and the job fails with a message of
    // its own.
    plan.work_dir = settings.path() / std::string("bad\xff");
    std::filesystem::create_directories(plan.work_dir);
    r = run(plan);
    EXPECT_EQ(r.message, "Couldn't prepare the Hook's request.");
    EXPECT_EQ(r.details, "path contains invalid UTF-8 characters");
}

TEST_F(HookJobRun, LogLinesAreMaskedAndKeptInLogTxt) {
    auto plan = plan_for(
        "echo plain text\n"
        "echo '{\"type\":\"progress\",\"message\":\"Half\",\"fraction\":0.5}'\n"
        "echo 'token is tok-secret-123' >&2\n");
    // The answer to the first call names the job r1, and that id forms the paths of the other two
    // routes.
    zuv_circuit::testing::FakeRegistry registry;
    registry.route("/hook/jobs",
                   zuv_circuit::testing::ok_json(
                       R"({"job":{"id":"r1","status":"running","cancel_requested":false}})", 201));
    registry.route("/hook/jobs/r1/logs", zuv_circuit::testing::ok_json("{}"));
    registry.route("/hook/jobs/r1",
                   zuv_circuit::testing::ok_json(
                       R"({"job":{"id":"r1","status":"succeeded","cancel_requested":false}})"));
    // The same text the script prints to its error output, so the masking has something to find.
    plan.account_token = "tok-secret-123";
    plan.registry_base = registry.base();
    const JobRecord r = run(plan);
    // The mirror's last call is its final update; it ends right after.
    const auto sent_final = [&] {
        const auto requests = registry.requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& q) {
            return q.target == "/api/v1/hook/jobs/r1" &&
                   q.body.find("succeeded") != std::string::npos;
        });
    };
    // run_job may return before the mirror has sent everything, so this polls up to 500 times, 10
    // ms apart, and stops early once the final update is in.
    for (int i = 0; i < 500 && !sent_final(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(sent_final());
    std::this_thread::sleep_for(200ms);
    registry.stop();
    // The server has stopped, so the list of requests no longer grows while it is searched. The
    // token must be masked in what is sent as well as in log.txt.
    for (const auto& q : registry.requests()) {
        EXPECT_EQ(q.body.find("tok-secret-123"), std::string::npos) << q.body;
    }
    EXPECT_EQ(r.status, JobStatus::Succeeded);
    const auto log = lines_of(work_file(plan, "log.txt"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "plain text"), 1);
    for (const auto& line : log) {
        EXPECT_EQ(line.find("tok-secret-123"), std::string::npos) << line;
        EXPECT_EQ(line.find("Half"), std::string::npos) << line;
    }
    // Three lines were printed but two are logged: the plain one and the masked one. The progress
    // line is taken as an event and never reaches the log.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(HookJobRun, InvalidUtf8EndsOnlyThatStream) {
    // Octal 377 is the byte 0xff, which is never valid UTF-8. The line before it is kept, and "b"
    // after it is lost with the rest of standard output. "err2" comes 0.3 s later to show that the
    // error output is still being read, and the job succeeds all the same.
    const auto plan =
        plan_for("printf 'a\\n\\377\\nb\\n'\necho err1 >&2\nsleep 0.3\necho err2 >&2\n");
    const JobRecord r = run(plan);
    EXPECT_EQ(r.status, JobStatus::Succeeded);
    // The two streams interleave as they arrive: compare without order.
    auto lines = lines_of(work_file(plan, "log.txt"));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "err1", "err2"}));
}

TEST_F(HookJobRun, CancelClosesInputThenKillsTheGroupAfterFiveSeconds) {
    // A reader of the exporter's input marks when it closes; the exporter
    // itself ignores it, and a child of its own runs on.
    const auto plan = plan_for(
        "exec 3<&0\n(cat <&3 > /dev/null; echo closed > input.closed) &\n"
        "sleep 60 &\necho $! > child.pid\ntrap '' TERM\nwhile true; do sleep 0.05; done\n");
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto [sender, receiver] = JobChannel::make();
    // The thread gets its own copies of plan and sender, while the cancel flag is a shared
    // pointer, so the store further down reaches the running job.
    std::thread job(&HookHost::job_thread, plan, first_record(plan), sender, cancel);
    bool named = false;
    for (int tries = 0; !named && tries < 500; ++tries) {
        std::this_thread::sleep_for(10ms);
        // Linux lists each thread of the process here, with its name in comm. The kernel cuts
        // names to 15 characters; the 13 of "zuv-hook-fake" fit, and whatever may follow them is
        // ignored.
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            named = named || name.starts_with("zuv-hook-fake");
        }
    }
    EXPECT_TRUE(named);
    // The exporter is started before its reader writes anything: wait
    // until its child has written its pid, so the cancel meets it running.
    for (int tries = 0; !std::filesystem::exists(plan.work_dir / "child.pid") && tries < 500;
         ++tries)
        std::this_thread::sleep_for(10ms);
    // Taken before the flag is set, so the time measured from it can't come out shorter than the
    // grace the job really waited.
    const auto cancelled = std::chrono::steady_clock::now();
    cancel->store(true);
    const auto closed_file = plan.work_dir / "input.closed";
    // The limit of 3 s lies below the 5 s of grace, so a marker found here was written before the
    // kill.
    while (!std::filesystem::exists(closed_file) &&
           std::chrono::steady_clock::now() - cancelled < 3s) {
        std::this_thread::sleep_for(5ms);
    }
    // Closed on the watcher's next pass (100 ms), long before the kill.
    EXPECT_TRUE(std::filesystem::exists(closed_file));
    std::optional<JobRecord> finished;
    // This thread still holds a sender, which keeps the channel open after the job has ended. The
    // loop therefore leaves on the Finished message and does not wait for the channel to close.
    while (auto message = receiver.recv()) {
        if (auto* f = std::get_if<JobMessage::Finished>(&message->value)) finished = f->record;
        if (finished) break;
    }
    const auto took = std::chrono::steady_clock::now() - cancelled;
    // Joined before the first ASSERT, which may leave the test: destroying a thread that is still
    // joinable ends the whole program. It also makes sure the job thread is through before its
    // saved record is read.
    job.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->status, JobStatus::Cancelled);
    EXPECT_EQ(finished->message, "Cancelled.");
    // The kill comes 5 s after the input closed; without it the exporter
    // would run forever. The upper bound leaves room for a loaded machine.
    EXPECT_GE(took, cancel_grace);
    EXPECT_LT(took, cancel_grace + 20s);
    const pid_t child = std::stoi(work_file(plan, "child.pid"));
    // The child belongs to the exporter, so the test can't wait for it as a parent could. The
    // pause gives the kill time to take effect before the state is read.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(alive(child));
    // The job thread saved the final record.
    const auto saved = JobRecord::read_file(plan.work_dir.parent_path() / (plan.job_id + ".json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, JobStatus::Cancelled);
}

TEST_F(HookJobRun, CancelOfAHookThatEndsAtTheEndOfItsInputNeedsNoKill) {
    // cat returns when its input closes, and the script then exits with 0. The job still ends as
    // Cancelled: once a cancel was asked for, a clean exit does not count as success.
    const auto plan = plan_for("cat > /dev/null\nexit 0\n");
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // run blocks this thread until the job ends, so the flag has to be set from another one.
    std::thread later([&] {
        std::this_thread::sleep_for(200ms);
        cancel->store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    const JobRecord r = run(plan, cancel);
    later.join();
    EXPECT_EQ(r.status, JobStatus::Cancelled);
    // Far below cancel_grace, which shows that the job did not sit out the wait before a kill.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(HookJobRun, AChildHoldingTheOutputDoesNotKeepTheJobRunning) {
    // The background sleep inherits the exporter's output and holds it open for 30 s after the
    // script has exited, so waiting for the end of the output would take that long.
    const auto plan = plan_for("sleep 30 &\necho $! > child.pid\necho started\nexit 0\n");
    const auto start = std::chrono::steady_clock::now();
    const JobRecord r = run(plan);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, JobStatus::Succeeded);
    EXPECT_EQ(r.message, "Done.");
    // The lower bound shows that the job gives late output its full grace after the exit, the
    // upper one that it then stops waiting for the child.
    EXPECT_GE(took, output_grace);
    EXPECT_LT(took, output_grace + 2s);
    EXPECT_EQ(lines_of(work_file(plan, "log.txt")), (std::vector<std::string>{"started"}));
    ::kill(std::stoi(work_file(plan, "child.pid")), SIGKILL);
}

TEST(HookJobFinish, SucceededKeepsWhatAResultSet) {
    JobRecord failed;
    failed.status = JobStatus::Failed;
    failed.message = "No key";
    // Succeeded only fills in a record that no result has settled, so the failure and its message
    // stay. Cancelled, below, replaces both.
    const JobRecord a = HookJob::finish(failed, JobStatus::Succeeded, "Done.", std::nullopt);
    EXPECT_EQ(a.status, JobStatus::Failed);
    EXPECT_EQ(a.message, "No key");
    const JobRecord b = HookJob::finish(failed, JobStatus::Cancelled, "Cancelled.", std::nullopt);
    EXPECT_EQ(b.status, JobStatus::Cancelled);
    EXPECT_EQ(b.message, "Cancelled.");

    auto [sender, receiver] = MirrorChannel::make();
    JobRecord interrupted;
    HookJob::finish(interrupted, JobStatus::Interrupted, "Gone", sender);
    // With no sender left, the second recv can return empty instead of waiting, which proves that
    // finish sent exactly one update. Interrupted goes out under the word "cancelled".
    sender = MirrorChannel::make().first;  // the test's own copy goes too
    const auto last = receiver.recv();
    ASSERT_TRUE(last);
    EXPECT_EQ(std::get<JobUpdate>(last->value).status, "cancelled");
    EXPECT_FALSE(receiver.recv());
}

struct HookJobMirror : zuv_circuit::testing::RegistryFixture {};

TEST_F(HookJobMirror, SendsLinesInBatchesOfTwoHundredThenOneUpdate) {
    registry.route("/hook/jobs",
                   zuv_circuit::testing::ok_json(
                       R"({"job":{"id":"r1","status":"running","cancel_requested":false}})", 201));
    registry.route("/hook/jobs/r1/logs", zuv_circuit::testing::ok_json("{}"));
    registry.route("/hook/jobs/r1",
                   zuv_circuit::testing::ok_json(
                       R"({"job":{"id":"r1","status":"running","cancel_requested":true}})"));
    auto [sender, receiver] = MirrorChannel::make();
    // All 450 lines are queued before the mirror starts, so the batches fill up and their sizes
    // are predictable: 200, 200 and the remaining 50.
    for (int i = 0; i < 450; ++i) sender.send(MirrorMessage{std::to_string(i)});
    JobUpdate update;
    update.status = "succeeded";
    sender.send(MirrorMessage{update});
    sender = MirrorChannel::make().first;  // the job lets go: the last pass
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    HookHost::run_mirror(registry.base(), "tok", "fake", "Orchard", "upload", std::move(receiver),
                         cancel);
    std::vector<std::string> targets;
    std::vector<std::size_t> batch_sizes;
    for (const auto& r : registry.requests()) {
        targets.push_back(r.target);
        if (r.target.ends_with("/logs")) {
            // The lines are bare numbers, so commas stand only between them: 199 commas mean 200
            // lines.
            batch_sizes.push_back(
                static_cast<std::size_t>(std::count(r.body.begin(), r.body.end(), ',') + 1));
        }
    }
    // The order matters: the job is created first, because its answer gives the id used in the
    // other paths, and the update comes after the last batch of lines.
    EXPECT_EQ(targets,
              (std::vector<std::string>{"/api/v1/hook/jobs", "/api/v1/hook/jobs/r1/logs",
                                        "/api/v1/hook/jobs/r1/logs", "/api/v1/hook/jobs/r1/logs",
                                        "/api/v1/hook/jobs/r1"}));
    EXPECT_EQ(batch_sizes, (std::vector<std::size_t>{200, 200, 50}));
    EXPECT_NE(registry.requests().back().body.find("\"status\":\"succeeded\""), std::string::npos);
    // Only the answer to the update has cancel_requested true; the one to the creation said false.
    // The flag was therefore set from the very last answer.
    EXPECT_TRUE(cancel->load());  // the registry asked for a cancel
}

}  // namespace
}  // namespace zuv_editor
