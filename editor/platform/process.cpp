#include "zuv_editor_platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace zuv_editor {

namespace {

using namespace std::chrono_literals;

// How long one wait blocks before it looks at the child again; output wakes
// it earlier.
constexpr std::chrono::milliseconds wait_slice = 10ms;

std::string errno_text(int err) {
    return std::system_category().message(err);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

ExitStatus status_of(int raw) {
    if (WIFSIGNALED(raw)) return ExitStatus{.code = 0, .signal = WTERMSIG(raw)};
    return ExitStatus{.code = WEXITSTATUS(raw), .signal = 0};
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// The spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Both ends of the pipes made for one spawn; the child's ends are closed in
// the editor once the child has them.
struct PipeEnds {
    int parent[3] = {-1, -1, -1};
    int child[3] = {-1, -1, -1};
    ~PipeEnds() {
        for (int& fd : parent) close_fd(fd);
        for (int& fd : child) close_fd(fd);
    }
};

// One message to the guard: a group to end should the editor die, one
// that no longer needs it, or that the editor has ended every group itself.
struct GuardMessage {
    enum Kind : std::int32_t { hold = 1, release = 2, done = 3 };
    std::int32_t kind = hold;
    std::int32_t group = 0;
    std::int32_t grace_ms = 0;
};

// The guard's list of groups. Static, so that the guard, a copy of the
// editor made by fork, needs no allocation; the editor never touches it.
struct HeldGroup {
    pid_t group;
    std::int32_t grace_ms;
};
constexpr std::size_t guard_capacity = 4096;
HeldGroup guard_groups[guard_capacity];

std::int64_t monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ends the groups the dead editor still held, as `end_children` would
// have: SIGTERM (SIGKILL at once for a zero grace), then SIGKILL for what
// is left once the longest grace has passed. A group is dropped as soon as
// no process of it is left: while any member lives its id cannot be handed
// out anew, and one whose members have all gone is not signalled again.
void end_held_groups(std::size_t count) {
    std::int32_t longest = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const HeldGroup& held = guard_groups[n];
        ::kill(-held.group, held.grace_ms > 0 ? SIGTERM : SIGKILL);
        longest = std::max(longest, held.grace_ms);
    }
    const std::int64_t deadline = monotonic_ms() + longest;
    for (;;) {
        std::size_t left = 0;
        for (std::size_t n = 0; n < count; ++n) {
            if (::kill(-guard_groups[n].group, 0) == 0 || errno != ESRCH)
                guard_groups[left++] = guard_groups[n];
        }
        count = left;
        if (count == 0 || monotonic_ms() >= deadline) break;
        ::poll(nullptr, 0, static_cast<int>(wait_slice.count()));
    }
    for (std::size_t n = 0; n < count; ++n) ::kill(-guard_groups[n].group, SIGKILL);
}

// The guard's whole life, in a process forked from a program that may run
// threads: only async-signal-safe calls. It reads the editor's messages
// until the editor's end of the socket closes, which happens however the
// editor ends, SIGKILL included.
[[noreturn]] void run_guard(int socket) {
    // No descriptor of the editor stays open in the guard: a pipe end held
    // here would keep a child from seeing its input end, and a reader of
    // the editor's output from seeing that end.
    if (socket < 3) socket = ::fcntl(socket, F_DUPFD, 3);  // above the standard streams
    const int quiet = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) {
        if (quiet >= 0 && quiet != fd) ::dup2(quiet, fd);
    }
    const auto close_between = [](unsigned first, unsigned last) {
        if (first > last || ::close_range(first, last, 0) == 0) return;
        for (unsigned fd = first; fd <= last && fd < 65536; ++fd) ::close(static_cast<int>(fd));
    };
    close_between(3, static_cast<unsigned>(socket) - 1);
    close_between(static_cast<unsigned>(socket) + 1, ~0U);
    // A group of its own, so that the terminal's keys and hang-up, meant
    // for the editor, leave it to do its work.
    ::setpgid(0, 0);
    // The editor's handlers are the editor's: a guard forked after the
    // window system took SIGTERM would otherwise only note a quit request
    // and go on, where a SIGTERM is meant to end it.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0) continue;
        if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN)
            ::sigaction(signal, &fallback, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTSTP})
        ::sigaction(signal, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_NAME, "zuv-child-guard", 0, 0, 0);

    std::size_t count = 0;
    for (;;) {
        GuardMessage message;
        const ssize_t got = ::recv(socket, &message, sizeof message, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the editor's end closed
        if (got != static_cast<ssize_t>(sizeof message)) continue;
        if (message.kind == GuardMessage::done) {
            count = 0;
            continue;
        }
        std::size_t at = 0;
        while (at < count && guard_groups[at].group != message.group) ++at;
        if (message.kind == GuardMessage::release) {
            if (at < count) guard_groups[at] = guard_groups[--count];
        } else if (at < count || count < guard_capacity) {
            guard_groups[at] = HeldGroup{.group = message.group, .grace_ms = message.grace_ms};
            if (at == count) ++count;
        }
    }
    end_held_groups(count);
    ::_exit(0);
}

// The children whose handles are held, by process id, with their stop
// grace: what `end_children` stops, and what the guard ends should the
// editor die without stopping them. A child leaves the table, and the
// guard's list, only while its exit is still unreaped, so every id in them
// names the child's group.
struct Children {
    std::mutex lock;
    std::unordered_map<pid_t, std::chrono::milliseconds> running;
    int guard = -1;  // the editor's end of the guard's socket
    pid_t guard_id = -1;
    pid_t guard_owner = -1;  // the process that started it: a fork's copy is not its owner
};

Children& children() {
    // Never destroyed: a handle may still go after the program's statics.
    static Children* const table = new Children;
    return *table;
}

std::int32_t grace_ms(std::chrono::milliseconds grace) {
    return static_cast<std::int32_t>(std::clamp<std::chrono::milliseconds::rep>(
        grace.count(), 0, std::numeric_limits<std::int32_t>::max()));
}

// How long the guard may leave a message untaken (its socket full) before
// it counts as gone: it reads each at once, so only a guard that stopped
// reading (stopped by a signal, say) comes near this.
constexpr std::int64_t guard_take_limit_ms = 500;

// False when the guard has gone or took no message within the limit; the
// wait is bounded because it holds the table's lock, which every spawn
// and every reap takes.
bool send_to_guard(int socket, const GuardMessage& message) {
    const std::int64_t deadline = monotonic_ms() + guard_take_limit_ms;
    for (;;) {
        // MSG_NOSIGNAL: a guard that has gone is an error, not the end.
        if (::send(socket, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const std::int64_t left = deadline - monotonic_ms();
        if (left <= 0) return false;
        pollfd room{.fd = socket, .events = POLLOUT, .revents = 0};
        ::poll(&room, 1, static_cast<int>(left));
    }
}

// Starts a guard that knows every child of the table; false when none
// could be started (the children then still end with the editor, unless
// it dies). With `table.lock` held.
bool start_guard(Children& table) {
    if (table.guard >= 0) {
        // Ours only when this process started it, and replaced only when it
        // took no message: it has gone, or stopped reading. Ended outright
        // and reaped before its socket closes: one that reads again, were
        // it only starved of time, would take the closed end for the
        // editor's death and end every child the editor still holds. A
        // fork's copy leaves its parent's be.
        if (table.guard_owner == ::getpid()) {
            // Only while it is still our child, reaped or not, does its id
            // surely name it.
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(table.guard_id), &info,
                         WEXITED | WNOHANG | WNOWAIT) == 0) {
                ::kill(table.guard_id, SIGKILL);
                while (::waitpid(table.guard_id, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
        }
        close_fd(table.guard);
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) run_guard(ends[1]);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    table.guard = ends[0];
    table.guard_id = pid;
    table.guard_owner = ::getpid();
    for (const auto& [child, grace] : table.running) {
        if (!send_to_guard(
                table.guard,
                {.kind = GuardMessage::hold, .group = child, .grace_ms = grace_ms(grace)}))
            return false;
    }
    return true;
}

// Tells the guard of a change to the table, starting it (or a new one for
// one that has gone) with the whole table when needed. With `table.lock`
// held, so that the guard learns the changes in the table's order: a
// release always reaches it before the child is reaped.
void tell_guard(Children& table, const GuardMessage& message) {
    const bool ours = table.guard >= 0 && table.guard_owner == ::getpid();
    if (!ours) {
        // A new guard learns the table, which holds this change already.
        if (message.kind == GuardMessage::hold) start_guard(table);
        return;
    }
    if (!send_to_guard(table.guard, message)) start_guard(table);
}

void forget_child(pid_t pid) {
    Children& table = children();
    const std::lock_guard hold(table.lock);
    table.running.erase(pid);
    tell_guard(table, {.kind = GuardMessage::release, .group = pid});
}

// Whether the child has ended, its exit left unreaped; none when `pid` is
// no child of ours.
std::optional<bool> ended_unreaped(pid_t pid, bool block) {
    siginfo_t info{};
    int done;
    do {
        done = ::waitid(P_PID, static_cast<id_t>(pid), &info,
                        WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    } while (done < 0 && errno == EINTR);
    if (done < 0) return std::nullopt;
    return info.si_pid == pid;
}

}  // namespace

std::vector<std::string> child_environment(const ProcessOptions& options) {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) out.emplace_back(*entry);
    auto remove = [&](std::string_view name) {
        std::erase_if(out, [&](const std::string& e) {
            return e.size() > name.size() && e.starts_with(name) && e[name.size()] == '=';
        });
    };
    for (const auto& [name, value] : options.environment) {
        remove(name);
        if (value) out.push_back(name + "=" + *value);
    }
    // Last, so that no change of the options brings it back.
    remove(account_token_variable);
    return out;
}

zuv_base::Result<Process> Process::spawn(const ProcessOptions& options) {
    if (options.arguments.empty() || options.arguments.front().empty()) {
        return zuv_base::fail("no program to start");
    }
    const std::string& program = options.arguments.front();
    auto failed = [&](int err) {
        if (options.working_folder) {
            return zuv_base::fail("cannot start `{}` in `{}`: {}", program,
                                  options.working_folder->string(), errno_text(err));
        }
        return zuv_base::fail("cannot start `{}`: {}", program, errno_text(err));
    };

    SpawnSetup setup;
    PipeEnds ends;
    const Stdio streams[3] = {options.input, options.output, options.errors};
    for (int n = 0; n < 3; ++n) {
        switch (streams[n]) {
            case Stdio::inherit:
                break;
            case Stdio::null:
                posix_spawn_file_actions_addopen(&setup.actions, n, "/dev/null",
                                                 n == 0 ? O_RDONLY : O_WRONLY, 0);
                break;
            case Stdio::pipe: {
                int fds[2];
                if (::pipe2(fds, O_CLOEXEC) != 0) return failed(errno);
                const bool reading_child = n == 0;
                ends.child[n] = reading_child ? fds[0] : fds[1];
                ends.parent[n] = reading_child ? fds[1] : fds[0];
                // dup2 clears close-on-exec on the copy, so only the standard
                // stream reaches the program.
                posix_spawn_file_actions_adddup2(&setup.actions, ends.child[n], n);
                break;
            }
        }
    }
    if (options.working_folder) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.working_folder->c_str());
    }

    // A group of its own, so that a kill reaches everything the child
    // started; default signal actions (SIGPIPE is ignored in the editor) and
    // an empty mask (threads of the editor may block signals).
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<std::string> environment = child_environment(options);
    std::vector<char*> envp = pointers_to(environment);

    pid_t pid = -1;
    const int err = ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                   argv.data(), envp.data());
    if (err != 0) return failed(err);

    {
        Children& table = children();
        const std::lock_guard hold(table.lock);
        table.running[pid] = options.stop_grace;
        tell_guard(
            table,
            {.kind = GuardMessage::hold, .group = pid, .grace_ms = grace_ms(options.stop_grace)});
    }
    Process process;
    process.pid_ = pid;
    process.stop_grace_ = options.stop_grace;
    process.input_ = std::exchange(ends.parent[0], -1);
    for (int n = 1; n < 3; ++n) {
        int& fd = process.pipes_[n - 1].fd;
        fd = std::exchange(ends.parent[n], -1);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        } else {
            process.pipes_[n - 1].ended = true;
        }
    }
    return process;
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stop_grace_(other.stop_grace_),
      status_(std::exchange(other.status_, std::nullopt)),
      input_(std::exchange(other.input_, -1)),
      feeding_(std::exchange(other.feeding_, false)),
      feed_(std::exchange(other.feed_, {})),
      fed_(std::exchange(other.fed_, 0)) {
    for (int n = 0; n < 2; ++n) {
        pipes_[n] = std::move(other.pipes_[n]);
        other.pipes_[n].fd = -1;
    }
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Process old(std::move(*this));
        pid_ = std::exchange(other.pid_, -1);
        stop_grace_ = other.stop_grace_;
        status_ = std::exchange(other.status_, std::nullopt);
        input_ = std::exchange(other.input_, -1);
        feeding_ = std::exchange(other.feeding_, false);
        feed_ = std::exchange(other.feed_, {});
        fed_ = std::exchange(other.fed_, 0);
        for (int n = 0; n < 2; ++n) {
            pipes_[n] = std::move(other.pipes_[n]);
            other.pipes_[n].fd = -1;
        }
    }
    return *this;
}

Process::~Process() {
    if (pid_ > 0 && !status_) stop();
    close_all();
}

void Process::close_all() {
    close_input();
    for (Pipe& pipe : pipes_) close_fd(pipe.fd);
}

bool Process::collect() {
    bool open = false;
    for (Pipe& pipe : pipes_) {
        char chunk[16384];
        while (pipe.fd >= 0) {
            const ssize_t n = ::read(pipe.fd, chunk, sizeof chunk);
            if (n > 0) {
                pipe.buffer.append(chunk, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                close_fd(pipe.fd);  // the end, or a broken pipe
                pipe.ended = true;
            }
        }
        open = open || pipe.fd >= 0;
    }
    return open;
}

void Process::sleep_on_pipes(std::chrono::milliseconds limit) {
    pollfd fds[3];
    nfds_t count = 0;
    for (const Pipe& pipe : pipes_) {
        if (pipe.fd >= 0) fds[count++] = pollfd{.fd = pipe.fd, .events = POLLIN, .revents = 0};
    }
    if (feeding_ && input_ >= 0)
        fds[count++] = pollfd{.fd = input_, .events = POLLOUT, .revents = 0};
    ::poll(count ? fds : nullptr, count, static_cast<int>(limit.count()));
}

void Process::feed() {
    if (!feeding_) return;
    while (input_ >= 0 && fed_ < feed_.size()) {
        const ssize_t n = ::write(input_, feed_.data() + fed_, feed_.size() - fed_);
        if (n > 0) {
            fed_ += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;  // the pipe is full until the child reads
        } else {
            break;  // the child closed its input or has gone
        }
    }
    feeding_ = false;
    std::string().swap(feed_);
    fed_ = 0;
    close_fd(input_);
}

bool Process::try_reap(int flags) {
    if (status_) return true;
    if (pid_ <= 0) {
        status_ = ExitStatus{.code = -1};  // an empty handle has nothing to wait for
        return true;
    }
    // The exit is looked at before it is reaped, and the child leaves the
    // table in between, so `end_children` never signals a freed id.
    const std::optional<bool> ended = ended_unreaped(pid_, (flags & WNOHANG) == 0);
    if (ended && !*ended) return false;
    forget_child(pid_);
    if (!ended) {
        status_ = ExitStatus{.code = -1};  // not our child any more: nothing to wait for
        return true;
    }
    int raw = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &raw, 0);
    } while (done < 0 && errno == EINTR);
    status_ = done == pid_ ? status_of(raw) : ExitStatus{.code = -1};
    return true;
}

std::optional<ExitStatus> Process::poll() {
    feed();
    collect();
    if (try_reap(WNOHANG)) {
        collect();  // what it wrote just before it ended
        return status_;
    }
    return std::nullopt;
}

std::optional<ExitStatus> Process::wait_for(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto status = poll()) return status;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return std::nullopt;
        sleep_on_pipes(std::min(left, wait_slice));
    }
}

ExitStatus Process::wait() {
    for (;;) {
        if (auto status = poll()) return *status;
        sleep_on_pipes(wait_slice);
    }
}

ExitStatus Process::kill() {
    if (!status_ && pid_ > 0) {
        // Only while the leader is unreaped does its id surely still name
        // this group.
        ::kill(-pid_, SIGKILL);
        try_reap(0);
        collect();
    }
    return status_.value_or(ExitStatus{.code = -1});
}

ExitStatus Process::terminate(std::chrono::milliseconds grace) {
    if (status_ || pid_ <= 0 || grace <= 0ms) return kill();
    // A child being stopped is fed no more, and the grace's wait is woken
    // by its output only.
    if (feeding_) close_input();
    ::kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const std::optional<bool> ended = ended_unreaped(pid_, false);
        if (!ended || *ended) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) break;
        collect();
        // Output wakes the wait early; with no pipe open it sleeps a slice.
        sleep_on_pipes(std::min(left, wait_slice));
    }
    // The leader is still unreaped, so its id names the group: whatever of
    // it ignored the request, or outlived the leader, goes now.
    return kill();
}

bool Process::wait_output(std::chrono::milliseconds limit) {
    if (!collect()) return false;
    sleep_on_pipes(limit);
    return collect();
}

std::vector<std::string> Process::take_lines(Stream stream) {
    collect();
    Pipe& pipe = pipes_[static_cast<int>(stream)];
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = pipe.buffer.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::size_t stop = end;
        if (stop > start && pipe.buffer[stop - 1] == '\r') --stop;
        lines.push_back(pipe.buffer.substr(start, stop - start));
    }
    pipe.buffer.erase(0, start);
    if (pipe.ended && !pipe.buffer.empty()) lines.push_back(std::exchange(pipe.buffer, {}));
    return lines;
}

std::optional<PipeReader> Process::take_pipe(Stream stream) {
    collect();
    Pipe& pipe = pipes_[static_cast<int>(stream)];
    std::string pending = std::exchange(pipe.buffer, {});
    if (pipe.fd < 0) {
        if (pending.empty()) return std::nullopt;
        // Ended already: the reader gets what was collected, then the end.
        return PipeReader(-1, std::move(pending));
    }
    const int fd = std::exchange(pipe.fd, -1);
    pipe.ended = true;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return PipeReader(fd, std::move(pending));
}

PipeReader::~PipeReader() {
    close_fd(fd_);
}

zuv_base::Result<std::size_t> PipeReader::read(std::uint8_t* buffer, std::size_t size) {
    if (!pending_.empty()) {
        const std::size_t n = std::min(size, pending_.size());
        std::memcpy(buffer, pending_.data(), n);
        pending_.erase(0, n);
        return n;
    }
    if (fd_ < 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return zuv_base::fail("reading a pipe: {}", errno_text(errno));
    }
}

std::string Process::take_output(Stream stream) {
    collect();
    return std::exchange(pipes_[static_cast<int>(stream)].buffer, {});
}

zuv_base::Result<void> Process::write_input(std::string_view bytes) {
    if (input_ < 0) return zuv_base::fail("the process's input is not a pipe");
    if (feeding_) return zuv_base::fail("the process's input is being fed already");
    while (!bytes.empty()) {
        const ssize_t n = ::write(input_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return zuv_base::fail("writing to `{}`'s input: {}", pid_, errno_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

zuv_base::Result<void> Process::feed_input(std::string bytes) {
    if (input_ < 0) return zuv_base::fail("the process's input is not a pipe");
    if (feeding_) return zuv_base::fail("the process's input is being fed already");
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    feeding_ = true;
    feed_ = std::move(bytes);
    fed_ = 0;
    feed();
    return {};
}

void Process::close_input() {
    feeding_ = false;
    std::string().swap(feed_);
    fed_ = 0;
    close_fd(input_);
}

void Process::detach() {
    close_all();
    if (pid_ > 0 && !status_) {
        forget_child(pid_);  // it is meant to outlive the editor
        try {
            std::thread([pid = pid_] {
                int raw = 0;
                while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the child still runs, and only its exit
            // status lingers until the editor ends.
        }
    }
    pid_ = -1;
    status_.reset();
}

zuv_base::Result<CompletedProcess> run_process(const ProcessOptions& options,
                                               std::optional<std::chrono::milliseconds> limit,
                                               std::stop_token stop, std::string input) {
    if (!input.empty() && options.input != Stdio::pipe)
        return zuv_base::fail("input for a program whose input is not a pipe");
    auto process = Process::spawn(options);
    if (!process) return std::unexpected(std::move(process.error()));
    if (options.input == Stdio::pipe) {
        if (auto fed = process->feed_input(std::move(input)); !fed)
            return std::unexpected(std::move(fed.error()));
    }
    CompletedProcess done;
    std::optional<ExitStatus> status;
    if (!stop.stop_possible()) {
        status = limit ? process->wait_for(*limit) : process->wait();
    } else {
        // Waits in short slices so that a stop asked for by the owner (the
        // editor closing) ends the child within one slice.
        constexpr std::chrono::milliseconds kSlice{50};
        const auto deadline = limit ? std::chrono::steady_clock::now() + *limit
                                    : std::chrono::steady_clock::time_point::max();
        while (!status && !stop.stop_requested()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds::zero()) break;
            status = process->wait_for(std::min(left, kSlice));
        }
    }
    if (!status) {
        done.timed_out = true;
        status = process->stop();
    }
    done.status = *status;
    done.output = process->take_output(Stream::output);
    done.errors = process->take_output(Stream::errors);
    return done;
}

void end_children() {
    Children& table = children();
    std::chrono::milliseconds longest{0};
    {
        const std::lock_guard hold(table.lock);
        for (const auto& [pid, grace] : table.running) {
            ::kill(-pid, grace > 0ms ? SIGTERM : SIGKILL);
            longest = std::max(longest, grace);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + longest;
    for (;;) {
        {
            const std::lock_guard hold(table.lock);
            const bool all_ended = std::ranges::all_of(table.running, [](const auto& entry) {
                return ended_unreaped(entry.first, false).value_or(true);
            });
            if (all_ended || std::chrono::steady_clock::now() >= deadline) {
                for (const auto& [pid, grace] : table.running) ::kill(-pid, SIGKILL);
                // Nothing of these groups is left for the guard to end.
                if (table.guard >= 0 && table.guard_owner == ::getpid())
                    send_to_guard(table.guard, {.kind = GuardMessage::done});
                return;
            }
        }
        std::this_thread::sleep_for(wait_slice);
    }
}

void start_child_guard() {
    Children& table = children();
    const std::lock_guard hold(table.lock);
    if (table.guard < 0 || table.guard_owner != ::getpid()) start_guard(table);
}

void ignore_sigpipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

std::optional<std::filesystem::path> find_program(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty entry is the current folder, as for the shell.
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : std::string(folder)) / std::string(name);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace zuv_editor
