#pragma once
// The editor's one way of starting other programs: a child process started
// by argument vector (never through a shell) in a process group of its own,
// with its standard streams inherited, discarded or piped back, polled
// without blocking or waited for with a time limit, and stopped with its
// whole group (SIGTERM and a grace, or SIGKILL at once), at the latest as
// the editor ends. An editor that dies (SIGKILL, a crash) takes them along
// too: a small guard process, forked once, learns every group the editor
// holds and ends those still held when the editor's end of its socket
// closes. A detached child is never among them.
//
// The program ignores SIGPIPE (`ignore_sigpipe`, called once at start-up),
// so writing to a child that has gone fails with an error instead of ending
// the editor; children start with every signal at its default action and
// none blocked. Descriptors of the editor never leak into a child: every
// descriptor the process layer opens is close-on-exec, and the child sees
// only its three standard streams. No child is given the account token
// (`child_environment`).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "zuv_base/error.hpp"

namespace zuv_editor {

// Where a standard stream of the child goes.
enum class Stdio : std::uint8_t {
    inherit,  // the editor's own stream
    null,     // /dev/null
    pipe,     // a pipe to the editor: collected output, or input written by it
};

// The child's output streams.
enum class Stream : std::uint8_t { output, errors };

struct ProcessOptions {
    // [0] is the program: a bare name is searched on the editor's PATH, a
    // name with a "/" is taken as a path. Must not be empty.
    std::vector<std::string> arguments{};
    std::optional<std::filesystem::path> working_folder{};  // none: the editor's
    // Changes to the inherited environment, in order: a value sets the
    // variable, none removes it (`child_environment` builds the result).
    // The program is still searched on the editor's own PATH.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment{};
    Stdio input = Stdio::null;
    Stdio output = Stdio::pipe;
    Stdio errors = Stdio::pipe;
    // How long the child's group has to end on SIGTERM when the editor
    // stops it (a time limit, a stop request, its handle dropped, the
    // editor ending) before SIGKILL ends what is left of it; zero ends it
    // with SIGKILL at once.
    std::chrono::milliseconds stop_grace{0};
};

// How a child ended.
struct ExitStatus {
    int code = 0;    // the exit code; 0 when a signal ended it
    int signal = 0;  // the signal that ended it; 0 when it exited
    bool success() const { return code == 0 && signal == 0; }
    bool operator==(const ExitStatus&) const = default;
};

// A piped output stream handed from its Process to a reader of its own,
// typically a thread that reads until the stream ends: its reads wait for
// data. Closed when dropped; the child then meets a broken pipe.
class PipeReader {
  public:
    PipeReader(int fd, std::string pending) : fd_(fd), pending_(std::move(pending)) {}
    PipeReader(PipeReader&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}
    PipeReader& operator=(PipeReader&&) = delete;
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader();

    // Reads at most `size` bytes into `buffer`, waiting until some arrive:
    // 0 at the end of the stream.
    zuv_base::Result<std::size_t> read(std::uint8_t* buffer, std::size_t size);

  private:
    int fd_ = -1;
    std::string pending_;  // collected by the Process before the hand-over
};

// A started child process. The handle owns the child: dropping it while the
// child runs kills the child's group and reaps the child, so no child
// outlives its handle unless it was detached.
class Process {
  public:
    static zuv_base::Result<Process> spawn(const ProcessOptions& options);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    pid_t id() const { return pid_; }

    // Collects the output written so far and, without blocking, the exit:
    // none while the child runs.
    std::optional<ExitStatus> poll();
    // Waits for the exit, collecting output meanwhile so that a child
    // writing much never blocks on a full pipe; none when `limit` passes
    // first (the child keeps running).
    std::optional<ExitStatus> wait_for(std::chrono::milliseconds limit);
    ExitStatus wait();
    // Ends the child's whole group with SIGKILL and reaps the child; the
    // exit already collected when the child had ended before.
    ExitStatus kill();
    // Asks the child's whole group to end with SIGTERM, then, once the
    // child has ended or `grace` has passed, ends what is left of the group
    // with SIGKILL and reaps the child. A zero grace is `kill`.
    ExitStatus terminate(std::chrono::milliseconds grace);
    // `terminate` with the options' stop grace.
    ExitStatus stop() { return terminate(stop_grace_); }

    // Waits up to `limit` for more output on the piped streams, collecting
    // it; true while either piped output is still open. For the output
    // that other processes of the child's group keep writing after the
    // child has ended.
    bool wait_output(std::chrono::milliseconds limit);

    // The complete lines collected from a piped stream, without their line
    // feed (and a carriage return before it); once the stream has ended its
    // last, unterminated line too. Taken lines are gone from the buffer.
    std::vector<std::string> take_lines(Stream stream);
    // Everything collected from a piped stream and not yet taken.
    std::string take_output(Stream stream);

    // Hands a piped output stream to a reader of its own; this handle no
    // longer collects it. None when the stream is not piped or was handed
    // over before.
    std::optional<PipeReader> take_pipe(Stream stream);

    // Writes to the child's piped input, blocking until all is written.
    zuv_base::Result<void> write_input(std::string_view bytes);
    // Hands `bytes` to the child's piped input as it takes them, while this
    // handle polls or waits, and closes the input once all is written (or
    // the child no longer reads it): a child that stops reading holds no
    // wait past its limit, as a blocking write would.
    zuv_base::Result<void> feed_input(std::string bytes);
    // Closes the child's piped input, so that it reads the end.
    void close_input();

    // Lets the child run on unwatched: a background thread reaps it when it
    // ends. The editor's ends of its pipes are closed, so a detached child
    // should not write to piped streams. The handle is empty afterwards.
    void detach();

  private:
    struct Pipe {
        int fd = -1;
        std::string buffer;
        bool ended = false;
    };

    Process() = default;
    // Reads what the piped outputs hold without blocking; true when any
    // pipe is still open.
    bool collect();
    // Blocks up to `limit` for output, for room in the fed input or for the
    // child's exit.
    void sleep_on_pipes(std::chrono::milliseconds limit);
    // Writes what the input takes now of the fed bytes, without blocking.
    void feed();
    bool try_reap(int flags);
    void close_all();

    pid_t pid_ = -1;
    std::chrono::milliseconds stop_grace_{0};
    std::optional<ExitStatus> status_;
    int input_ = -1;
    // The bytes fed to the input, the first `fed_` of them written; the
    // input closes once all are.
    bool feeding_ = false;
    std::string feed_;
    std::size_t fed_ = 0;
    Pipe pipes_[2];  // by Stream
};

// A child's whole run: its exit and its collected output.
struct CompletedProcess {
    ExitStatus status;
    bool timed_out = false;  // killed at the time limit
    std::string output;
    std::string errors;
};

// Starts a child and waits for its end, stopping its group (`Process::stop`)
// when `limit` passes first or `stop` is requested; no limit waits as long
// as the child runs. A stopped run counts as timed out. A piped input is
// fed `input` (`Process::feed_input`) and then closed.
zuv_base::Result<CompletedProcess> run_process(
    const ProcessOptions& options, std::optional<std::chrono::milliseconds> limit = std::nullopt,
    std::stop_token stop = {}, std::string input = {});

// Where a program started by this bare name would be found on the
// editor's PATH (as spawn searches it): the first executable regular file
// of that name; none when there is none. A name with a "/" is not searched.
std::optional<std::filesystem::path> find_program(std::string_view name);

// The variable that may hold the signed-in account token in the editor's
// environment.
inline constexpr std::string_view account_token_variable = "ZUV_MABO_TOKEN";

// The environment every child starts with, as `NAME=value` entries: the
// editor's own with the options' changes applied in order, and never the
// account token. Every program the editor starts belongs to someone else or
// runs someone else's code (a Hook's exporter, an MCP server, a Circuit's
// native editor in the host mode, an outside tool), and none of them is
// given the user's account.
std::vector<std::string> child_environment(const ProcessOptions& options);

// Stops every child whose handle is still held, as the editor ends: the
// handles of workers that are never waited for (a preview's converter)
// would otherwise leave their children running after the editor. Each
// group gets SIGTERM (SIGKILL at once for a zero stop grace), and what is
// left of them SIGKILL once the longest grace has passed. Their handles
// still reap them.
void end_children();

// Starts the guard that ends the held children's groups should the editor
// die; the first child starts it otherwise. Called early, while the
// editor is small: the guard is a fork of it, and each page the editor
// changes afterwards stays behind in the guard as it was.
void start_child_guard();

// Sets SIGPIPE to be ignored for the whole program.
void ignore_sigpipe();

}  // namespace zuv_editor
