#include "zuv_editor_platform/process.hpp"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "fake_programs.hpp"

namespace {

// The guard to let run on, out of its stop, when this program next kills
// it outright (the process layer's kill comes through the one below); -1
// for none. Set by the test that looks into the moment between the editor
// giving a guard up and ending it.
std::atomic<pid_t> guard_to_let_run{-1};
// Whether that guard came to wait or to end before it was killed: only
// then has it done all it would do in that moment.
std::atomic<bool> guard_settled{false};

// True once the process waits asleep (a guard on its socket) or has ended;
// false while it runs, is stopped, or waits on the disk.
bool asleep_or_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const char state = line[line.rfind(')') + 2];
    return state == 'S' || state == 'Z' || state == 'X';
}

}  // namespace

// Every kill of this program, the process layer's included, comes here and
// goes on to the system unchanged, but for the one meant for the guard to
// let run: that guard is woken first and left to read and act on all that
// its socket holds, as a guard only starved of time would in the moment
// the editor takes between giving it up and ending it.
extern "C" int kill(pid_t pid, int signal) noexcept {
    pid_t armed = pid;
    if (signal == SIGKILL && pid > 0 && guard_to_let_run.compare_exchange_strong(armed, -1)) {
        ::syscall(SYS_kill, pid, SIGCONT);
        bool settled = false;
        for (int i = 0; i < 10000 && !(settled = asleep_or_ended(pid)); ++i) {
            const timespec slice{.tv_sec = 0, .tv_nsec = 1000000};
            ::nanosleep(&slice, nullptr);
        }
        guard_settled = settled;
    }
    return static_cast<int>(::syscall(SYS_kill, pid, signal));
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zuv_editor::ExitStatus;
using zuv_editor::Process;
using zuv_editor::ProcessOptions;
using zuv_editor::Stdio;
using zuv_editor::Stream;
using zuv_editor_test::gone;
using zuv_editor_test::TempFolder;

ProcessOptions shell(std::string script) {
    return ProcessOptions{.arguments = {"/bin/sh", "-c", std::move(script)}};
}

TEST(Process, ArgumentsReachTheProgramLiterallyWithoutAShell) {
    auto run = zuv_editor::run_process(
        ProcessOptions{.arguments = {"printf", "%s|", "a b", "$HOME", "&& echo no", "*", "'q'"}});
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_EQ(run->output, "a b|$HOME|&& echo no|*|'q'|");
    EXPECT_EQ(run->status, ExitStatus{});
    EXPECT_FALSE(run->timed_out);
}

TEST(Process, WorkingFolderEnvironmentAndStatus) {
    TempFolder folder;
    ::setenv("ZUV_PROCESS_TEST_GONE", "inherited", 1);
    ProcessOptions options = shell(R"(pwd; echo "$ZUV_A"; echo "${ZUV_PROCESS_TEST_GONE-unset}";
                                      echo oops >&2; exit 3)");
    options.working_folder = folder.path();
    options.environment = {
        {"ZUV_A", "one"}, {"ZUV_A", "two"}, {"ZUV_PROCESS_TEST_GONE", std::nullopt}};
    auto run = zuv_editor::run_process(options);
    ::unsetenv("ZUV_PROCESS_TEST_GONE");
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_EQ(run->output, std::filesystem::canonical(folder.path()).string() + "\ntwo\nunset\n");
    EXPECT_EQ(run->errors, "oops\n");
    EXPECT_EQ(run->status, (ExitStatus{.code = 3}));
    EXPECT_FALSE(run->status.success());

    auto signalled = zuv_editor::run_process(shell("kill -TERM $$"));
    ASSERT_TRUE(signalled);
    EXPECT_EQ(signalled->status, (ExitStatus{.signal = SIGTERM}));
}

TEST(Process, NoChildIsGivenTheAccountToken) {
    ::setenv("ZUV_MABO_TOKEN", "do-not-pass", 1);
    const std::string script = R"(echo "${ZUV_MABO_TOKEN-unset} ${ZUV_MABO_TOKEN_NOT-unset}")";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    };
    const Case cases[] = {
        {"the inherited environment unchanged", {}},
        {"other variables changed", {{"ZUV_MABO_TOKEN_NOT", "near"}}},
        {"the token set by the options", {{"ZUV_MABO_TOKEN", "again"}}},
    };
    for (const Case& c : cases) {
        ProcessOptions options = shell(script);
        options.environment = c.environment;
        auto run = zuv_editor::run_process(options);
        ASSERT_TRUE(run) << run.error().text();
        EXPECT_TRUE(run->output.starts_with("unset ")) << c.name << ": " << run->output;
    }
    ::unsetenv("ZUV_MABO_TOKEN");
    EXPECT_EQ(zuv_editor::run_process(shell(script))->output, "unset unset\n");
}

TEST(Process, StartFailuresNameTheProgram) {
    auto missing = Process::spawn(ProcessOptions{.arguments = {"zuv-no-such-program", "x"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(),
              "cannot start `zuv-no-such-program`: No such file or directory");
    auto no_folder = Process::spawn(
        ProcessOptions{.arguments = {"true"}, .working_folder = "/zuv/no/such/folder"});
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().text(),
              "cannot start `true` in `/zuv/no/such/folder`: No such file or directory");
    auto empty = Process::spawn(ProcessOptions{});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(), "no program to start");
}

TEST(Process, LinesArriveWhileRunningAndTheLastOneAtTheEnd) {
    ProcessOptions options = shell(R"(printf 'ready\r\n'; printf 'partial'; read answer;
                                      printf ' %s\nlast' "$answer")");
    options.input = Stdio::pipe;
    auto child = Process::spawn(options);
    ASSERT_TRUE(child) << child.error().text();

    std::vector<std::string> lines;
    for (int i = 0; i < 500 && lines.empty(); ++i) {
        EXPECT_FALSE(child->wait_for(10ms));  // it waits for its input
        lines = child->take_lines(Stream::output);
    }
    // The unterminated "partial" stays until its line ends.
    EXPECT_EQ(lines, std::vector<std::string>{"ready"});
    ASSERT_TRUE(child->write_input("yes\n"));
    child->close_input();
    EXPECT_EQ(child->wait(), ExitStatus{});
    EXPECT_EQ(child->take_lines(Stream::output), (std::vector<std::string>{"partial yes", "last"}));
    EXPECT_EQ(child->take_lines(Stream::output), std::vector<std::string>{});
}

TEST(Process, OutputHeldByALeftoverChildIsReadAfterTheExit) {
    auto child = Process::spawn(shell("(sleep 0.2; echo late) & echo early"));
    ASSERT_TRUE(child) << child.error().text();
    EXPECT_EQ(child->wait(), ExitStatus{});
    std::vector<std::string> lines = child->take_lines(Stream::output);
    while (child->wait_output(100ms)) {
        for (auto& line : child->take_lines(Stream::output)) lines.push_back(std::move(line));
    }
    for (auto& line : child->take_lines(Stream::output)) lines.push_back(std::move(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"early", "late"}));
    EXPECT_FALSE(child->wait_output(0ms));
}

TEST(Process, MuchOutputNeverBlocksTheChild) {
    auto run = zuv_editor::run_process(
        ProcessOptions{.arguments = {"head", "-c", "3000000", "/dev/zero"}}, 20s);
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->timed_out);
    EXPECT_EQ(run->output.size(), 3000000u);
}

TEST(Process, AHandedOverPipeIsReadToItsEndByAnotherThread) {
    auto child = Process::spawn(shell("head -c 300000 /dev/zero; printf end"));
    ASSERT_TRUE(child) << child.error().text();
    auto pipe = child->take_pipe(Stream::output);
    ASSERT_TRUE(pipe);
    EXPECT_FALSE(child->take_pipe(Stream::output)) << "handed over once";
    std::string read;
    std::thread reader([&, pipe = std::move(*pipe)]() mutable {
        std::uint8_t buffer[4096];
        for (;;) {
            auto n = pipe.read(buffer, sizeof buffer);
            if (!n || *n == 0) return;
            read.append(reinterpret_cast<const char*>(buffer), *n);
        }
    });
    // The handle still polls and reaps while the reader owns the output.
    EXPECT_EQ(child->wait(), ExitStatus{});
    reader.join();
    EXPECT_EQ(read.size(), 300003u);
    EXPECT_TRUE(read.ends_with("end"));
    EXPECT_EQ(child->take_output(Stream::output), "");
}

TEST(Process, TimeLimitKillsTheWholeGroup) {
    auto run = zuv_editor::run_process(shell("sleep 30 & echo $!; wait"), 300ms);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->timed_out);
    EXPECT_EQ(run->status, (ExitStatus{.signal = SIGKILL}));
    const pid_t grandchild = std::stoi(run->output);
    EXPECT_TRUE(gone(grandchild));
}

// A child stopped with a grace is asked first (SIGTERM, which a handler may
// answer) and killed with its whole group (SIGKILL) only when it has not
// ended by then; with no grace it is killed at once.
TEST(Process, StoppingAsksWithSigtermThenKillsTheGroup) {
    struct Case {
        const char* script;
        std::chrono::milliseconds grace;
        ExitStatus status;
        bool asked;  // the child's handler saw SIGTERM
    };
    const char* const stubborn = "trap 'echo asked >&2' TERM; while :; do sleep 0.05; done";
    const Case cases[] = {
        {.script = "exec sleep 30", .grace = 5000ms, .status = {.signal = SIGTERM}, .asked = false},
        // The handler runs, and the loop goes on; SIGKILL ends it.
        {.script = stubborn, .grace = 500ms, .status = {.signal = SIGKILL}, .asked = true},
        {.script = stubborn, .grace = 0ms, .status = {.signal = SIGKILL}, .asked = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ProcessOptions options = shell(c.script);
        options.stop_grace = c.grace;
        auto run = zuv_editor::run_process(options, 300ms);
        ASSERT_TRUE(run) << run.error().text();
        EXPECT_TRUE(run->timed_out);
        EXPECT_EQ(run->status, c.status);
        EXPECT_EQ(run->errors.find("asked") != std::string::npos, c.asked) << run->errors;
    }
    // Whatever the child started, ignoring SIGTERM as it does, goes too.
    ProcessOptions ignoring = shell("trap '' TERM; sleep 30 & echo $!; wait");
    ignoring.stop_grace = 200ms;
    auto run = zuv_editor::run_process(ignoring, 300ms);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, (ExitStatus{.signal = SIGKILL}));
    EXPECT_TRUE(gone(std::stoi(run->output)));
}

// As the editor ends, every child whose handle is still held is stopped
// the same way; a detached one is meant to outlive it and is left.
TEST(Process, EndingTheEditorStopsEveryHeldChildButNoDetachedOne) {
    ProcessOptions ignoring = shell("trap '' TERM; sleep 30 & echo $!; wait");
    ignoring.stop_grace = 300ms;
    auto stubborn = Process::spawn(ignoring);
    ProcessOptions polite{.arguments = {"sleep", "30"}, .stop_grace = 1000ms};
    auto willing = Process::spawn(polite);
    auto plain = Process::spawn(ProcessOptions{.arguments = {"sleep", "30"}});
    auto loose = Process::spawn(ProcessOptions{.arguments = {"sleep", "30"}});
    ASSERT_TRUE(stubborn && willing && plain && loose);
    const pid_t detached = loose->id();
    loose->detach();
    std::string line;
    for (int i = 0; i < 200 && line.empty(); ++i) {
        stubborn->wait_output(10ms);
        const auto lines = stubborn->take_lines(zuv_editor::Stream::output);
        if (!lines.empty()) line = lines.front();
    }
    ASSERT_FALSE(line.empty());

    zuv_editor::end_children();
    EXPECT_EQ(stubborn->wait_for(5s), (ExitStatus{.signal = SIGKILL}));
    EXPECT_TRUE(gone(std::stoi(line))) << "what it started goes with it";
    EXPECT_EQ(willing->wait_for(5s), (ExitStatus{.signal = SIGTERM}));
    EXPECT_EQ(plain->wait_for(5s), (ExitStatus{.signal = SIGKILL}));
    EXPECT_EQ(::kill(detached, 0), 0) << "the detached child still runs";
    ::kill(detached, SIGKILL);
}

// An editor that dies outright (SIGKILL) still takes every child it held
// along, each with its whole group, as stopping them would have: asked
// first with SIGTERM when it has a grace, and killed once that has passed
// or at once without one; a detached child is left running.
TEST(Process, ChildrenOfAnEditorKilledOutrightGoWithTheirGroups) {
    TempFolder marks;
    struct Case {
        const char* grace;  // in ms
        const char* mark;   // what the child's SIGTERM handler writes
        bool stubborn;      // it goes on after the handler, and its own child ignores SIGTERM
        bool asked;         // the handler ran
    };
    const Case cases[] = {
        {.grace = "2000", .mark = "polite", .stubborn = false, .asked = true},
        {.grace = "300", .mark = "stubborn", .stubborn = true, .asked = true},
        {.grace = "0", .mark = "sudden", .stubborn = false, .asked = false},
    };
    const auto script = [&](const Case& c) {
        const std::string mark = (marks / c.mark).string();
        if (!c.stubborn)
            return fmt::format("trap 'echo > {}; exit' TERM; sleep 30 & echo $$ $!; wait", mark);
        return fmt::format(
            "trap 'echo > {}' TERM; (trap '' TERM; exec sleep 30) & echo $$ $!; "
            "while :; do wait; done",
            mark);
    };
    ProcessOptions holder{.arguments = {ZUV_CHILD_HOLDER}, .errors = Stdio::inherit};
    for (const Case& c : cases) {
        holder.arguments.push_back(c.grace);
        holder.arguments.push_back(script(c));
    }
    auto editor = Process::spawn(holder);
    ASSERT_TRUE(editor) << editor.error().text();
    std::vector<std::string> lines;
    while (lines.size() <= std::size(cases) && editor->wait_output(10s)) {
        for (std::string& line : editor->take_lines(Stream::output))
            lines.push_back(std::move(line));
    }
    ASSERT_EQ(lines.size(), std::size(cases) + 1) << "the holder did not start its children";
    const pid_t detached = std::stoi(lines.back());

    ::kill(editor->id(), SIGKILL);
    EXPECT_EQ(editor->wait(), (ExitStatus{.signal = SIGKILL}));
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.mark);
        std::istringstream ids(lines[n]);
        pid_t child = 0, grandchild = 0;
        ids >> child >> grandchild;
        ASSERT_GT(grandchild, 0) << lines[n];
        const bool child_gone = gone(child), grandchild_gone = gone(grandchild);
        EXPECT_TRUE(child_gone);
        EXPECT_TRUE(grandchild_gone) << "what the child started goes with it";
        if (!child_gone) ::kill(-child, SIGKILL);
        if (!grandchild_gone) ::kill(grandchild, SIGKILL);
        EXPECT_EQ(fs::exists(marks / c.mark), c.asked);
    }
    EXPECT_EQ(::kill(detached, 0), 0) << "the detached child still runs";
    ::kill(detached, SIGKILL);
}

TEST(Process, DroppingTheHandleEndsARunningChild) {
    pid_t pid = 0;
    {
        auto child = Process::spawn(ProcessOptions{.arguments = {"sleep", "30"}});
        ASSERT_TRUE(child);
        pid = child->id();
        EXPECT_FALSE(child->poll());
    }
    // Reaped by the handle: the id names no process, not even a zombie.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Process, PipesOfOneChildNeverLeakIntoAnother) {
    ProcessOptions cat{.arguments = {"cat"}, .input = Stdio::pipe};
    auto first = Process::spawn(cat);
    ASSERT_TRUE(first);
    auto second =
        Process::spawn(ProcessOptions{.arguments = {"sleep", "30"}, .input = Stdio::pipe});
    ASSERT_TRUE(second);
    // Had the second child inherited the first one's input, cat would not
    // see its end while the second one sleeps.
    ASSERT_TRUE(first->write_input("echoed"));
    first->close_input();
    EXPECT_EQ(first->wait_for(10s), ExitStatus{});
    EXPECT_EQ(first->take_output(Stream::output), "echoed");
}

TEST(Process, ChildrenStartWithDefaultSignalsThoughTheEditorIgnoresSigpipe) {
    zuv_editor::ignore_sigpipe();
    auto run = zuv_editor::run_process(shell("kill -PIPE $$; echo survived"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, (ExitStatus{.signal = SIGPIPE}));
    EXPECT_EQ(run->output, "");

    // And a write to a child that has gone is an error, not the end.
    ProcessOptions options{.arguments = {"true"}, .input = Stdio::pipe};
    auto child = Process::spawn(options);
    ASSERT_TRUE(child);
    child->wait();
    EXPECT_FALSE(child->write_input(std::string(1 << 20, 'x')));
}

// Input handed over whole is written as the child takes it, more than a
// pipe holds included; a child that never reads it holds the run no longer
// than its limit, and one that ends without reading ends the run.
TEST(Process, FedInputReachesAReaderAndHoldsNoWaitPastTheLimit) {
    // As the editor does: a child that ends before reading its input makes
    // the next write fail, not end the program.
    zuv_editor::ignore_sigpipe();
    const std::string input(3 << 20, 'x');
    struct Case {
        const char* script;
        bool timed_out;
        std::size_t output;  // bytes the child wrote back
    };
    const Case cases[] = {
        {.script = "cat", .timed_out = false, .output = input.size()},
        {.script = "exec sleep 600", .timed_out = true, .output = 0},
        {.script = "exit 3", .timed_out = false, .output = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ProcessOptions options = shell(c.script);
        options.input = Stdio::pipe;
        auto run = zuv_editor::run_process(options, c.timed_out ? 300ms : 60s, {}, input);
        ASSERT_TRUE(run) << run.error().text();
        EXPECT_EQ(run->timed_out, c.timed_out);
        EXPECT_EQ(run->output.size(), c.output);
    }
    EXPECT_FALSE(zuv_editor::run_process(shell("cat"), 60s, {}, "text"))
        << "input for a child whose input is not a pipe";
}

// The guards this test program has started that still run, by id.
std::vector<pid_t> running_guards() {
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == "zuv-child-guard" && parent == ::getpid() &&
            state != 'Z')
            out.push_back(std::stoi(name));
    }
    return out;
}

// How a child of this program ended, once it has (the exit left unreaped);
// none while it runs on past the wait.
std::optional<siginfo_t> ended_child(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return std::nullopt;
        if (info.si_pid == pid) return info;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// A guard that stops reading (here stopped by a signal) fills its socket;
// the next message it does not take in time makes it count as gone: it is
// ended, a new guard takes over, and every spawn goes on.
TEST(ChildGuard, OneThatStopsReadingHoldsNoSpawn) {
    zuv_editor::start_child_guard();
    const std::vector<pid_t> before = running_guards();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(::kill(before[0], SIGSTOP), 0);
    // Each run tells the guard twice (held, then released): far more
    // messages than its socket holds.
    constexpr int kRuns = 1000;
    std::atomic<int> done{0};
    std::thread spawner([&] {
        for (int n = 0; n < kRuns; ++n) {
            auto run = zuv_editor::run_process(ProcessOptions{
                .arguments = {"true"}, .output = Stdio::null, .errors = Stdio::null});
            if (!run || !run->status.success()) break;
            done.fetch_add(1);
        }
    });
    // A run takes milliseconds, and the one that meets the full socket half
    // a second more; a spawn held by the stopped guard never ends at all.
    int last = -1;
    for (int quiet = 0; quiet < 1500 && done.load() < kRuns; ++quiet) {
        if (done.load() != last) {
            last = done.load();
            quiet = 0;
        }
        std::this_thread::sleep_for(20ms);
    }
    const int runs = done.load();
    if (runs < kRuns) ::kill(before[0], SIGKILL);  // lets the held spawn go on, so the thread ends
    spawner.join();
    EXPECT_EQ(runs, kRuns) << "spawning hung";
    const std::vector<pid_t> after = running_guards();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(::kill(before[0], 0), 0) << "the stopped guard was ended and reaped";
}

// A guard given up on is ended and reaped while its socket is still open:
// one that was only starved, and reads on in the moment before its end,
// sees no end of the socket and so never takes the editor for dead and
// ends the children the editor still holds.
TEST(ChildGuard, OneGivenUpOnNeverEndsAHeldChild) {
    zuv_editor::start_child_guard();
    const std::vector<pid_t> before = running_guards();
    ASSERT_EQ(before.size(), 1u);
    auto held = Process::spawn(
        ProcessOptions{.arguments = {"sleep", "30"}, .output = Stdio::null, .errors = Stdio::null});
    ASSERT_TRUE(held) << held.error().text();
    ASSERT_EQ(::kill(before[0], SIGSTOP), 0);
    guard_to_let_run = before[0];
    guard_settled = false;
    // Runs tell the stopped guard of themselves until its socket is full
    // and it is given up on.
    for (int n = 0; n < 5000 && guard_to_let_run.load() != -1; ++n) {
        auto run = zuv_editor::run_process(
            ProcessOptions{.arguments = {"true"}, .output = Stdio::null, .errors = Stdio::null});
        ASSERT_TRUE(run && run->status.success());
    }
    const bool given_up = guard_to_let_run.exchange(-1) == -1;
    if (!given_up) ::kill(before[0], SIGKILL);
    ASSERT_TRUE(given_up) << "the stopped guard was never given up on";
    EXPECT_TRUE(guard_settled) << "the guard was not seen to read its socket before its end";
    EXPECT_NE(::kill(before[0], 0), 0) << "the guard given up on was ended and reaped";

    // Still running, the held child ends on this SIGTERM; had the old guard
    // ended it, SIGKILL would have come first.
    ASSERT_EQ(::kill(held->id(), SIGTERM), 0);
    EXPECT_EQ(held->wait(), (ExitStatus{.signal = SIGTERM}));
    const std::vector<pid_t> after = running_guards();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
}

// A guard started again once the first has died is forked from an editor
// whose window system answers SIGTERM with a handler; the guard itself
// ends on SIGTERM all the same.
TEST(ChildGuard, OneStartedAgainEndsOnSigtermThoughTheEditorHandlesIt) {
    zuv_editor::start_child_guard();
    const std::vector<pid_t> first = running_guards();
    ASSERT_EQ(first.size(), 1u);
    struct sigaction handler {
    }, old{};
    handler.sa_handler = [](int) {};
    ASSERT_EQ(::sigaction(SIGTERM, &handler, &old), 0);
    ASSERT_EQ(::kill(first[0], SIGKILL), 0);
    ASSERT_TRUE(ended_child(first[0]));
    // The next child's news finds the guard gone and starts another.
    auto run = zuv_editor::run_process(ProcessOptions{.arguments = {"true"}});
    ASSERT_TRUE(run && run->status.success());
    const std::vector<pid_t> again = running_guards();
    ::sigaction(SIGTERM, &old, nullptr);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_NE(again[0], first[0]);

    ASSERT_EQ(::kill(again[0], SIGTERM), 0);
    const std::optional<siginfo_t> ended = ended_child(again[0]);
    if (!ended) ::kill(again[0], SIGKILL);
    ASSERT_TRUE(ended) << "the guard went on after SIGTERM";
    EXPECT_EQ(ended->si_code, CLD_KILLED);
    EXPECT_EQ(ended->si_status, SIGTERM);
}

}  // namespace

TEST(FindProgram, FindsWhatSpawnWouldStartOnPath) {
    zuv_editor_test::FakePrograms programs;
    const auto fake = programs.add("zuv-found-tool", "exit 0\n");
    EXPECT_EQ(zuv_editor::find_program("zuv-found-tool"), fake);
    EXPECT_EQ(zuv_editor::find_program("zuv-no-such-tool"), std::nullopt);
    EXPECT_EQ(zuv_editor::find_program("/bin/sh"), std::nullopt) << "a path is not searched";
}
