#include "zuv_editor_platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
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

// The children whose handles are held, by process id, with their stop
// grace: what `end_children` stops. A child leaves the table only while
// its exit is still unreaped, so every id in it names the child's group.
struct Children {
    std::mutex lock;
    std::unordered_map<pid_t, std::chrono::milliseconds> running;
};

Children& children() {
    // Never destroyed: a handle may still go after the program's statics.
    static Children* const table = new Children;
    return *table;
}

void forget_child(pid_t pid) {
    Children& table = children();
    const std::lock_guard hold(table.lock);
    table.running.erase(pid);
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
      input_(std::exchange(other.input_, -1)) {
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
    close_fd(input_);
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
    pollfd fds[2];
    nfds_t count = 0;
    for (const Pipe& pipe : pipes_) {
        if (pipe.fd >= 0) fds[count++] = pollfd{.fd = pipe.fd, .events = POLLIN, .revents = 0};
    }
    ::poll(count ? fds : nullptr, count, static_cast<int>(limit.count()));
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

void Process::close_input() {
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
                                               std::stop_token stop) {
    auto process = Process::spawn(options);
    if (!process) return std::unexpected(std::move(process.error()));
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
                return;
            }
        }
        std::this_thread::sleep_for(wait_slice);
    }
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
