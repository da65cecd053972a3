#include "zuv_editor_export/preview_server.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "zuv_base/thread_name.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_editor::export_ {
namespace {

namespace fs = std::filesystem;

// A request's head is a line and a few headers; anything longer is not a
// browser asking for a file.
constexpr std::size_t kBufferSize = 8192;
constexpr std::size_t kHeadLimit = 64 * 1024;
// Exports hold players of tens of megabytes; nothing served is larger.
constexpr std::uint64_t kServedLimit = std::uint64_t{1} << 31;
// The most of a file handed to the system at once.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// A failing accept (no descriptor or memory left) is tried again after a
// pause that doubles up to a second, instead of at once for ever.
constexpr std::chrono::milliseconds kFirstPause{10};
constexpr std::chrono::milliseconds kLongestPause{1'000};

constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kForbidden =
    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kBusy =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\n"
    "Connection: close\r\n\r\n";

using Clock = std::chrono::steady_clock;

std::mutex& servers_lock() {
    static std::mutex lock;
    return lock;
}

std::map<fs::path, std::uint16_t>& servers() {
    static std::map<fs::path, std::uint16_t> table;
    return table;
}

// Waits until the socket is ready for `events` or the deadline passes.
bool wait_for(int connection, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd wanted{.fd = connection, .events = events, .revents = 0};
        const int ready =
            ::poll(&wanted, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool send_all(int connection, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t sent =
            ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!wait_for(connection, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The file's bytes from its start, a piece at a time as the client takes
// them; false when the client stops taking them or the file changed.
bool send_file(int connection, int file, std::uint64_t size, Clock::time_point deadline) {
    off_t offset = 0;
    while (static_cast<std::uint64_t>(offset) < size) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, kPiece));
        const ssize_t sent = ::sendfile(connection, file, &offset, piece);
        if (sent > 0) continue;
        if (sent == 0) return false;  // the file is shorter than it was
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        if (!wait_for(connection, POLLOUT, deadline)) return false;
    }
    return true;
}

// The request's head up to its empty line (or the end of the input); none
// when it is too long, the connection failed or the deadline passed
// before the head was whole, however it came in pieces.
std::optional<std::string> read_head(int connection, Clock::time_point deadline) {
    std::string head;
    char buffer[kBufferSize];
    while (head.size() < kHeadLimit) {
        if (head.find("\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos ||
            head.starts_with("\r\n") || head.starts_with("\n"))
            return head;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0) return head;
        if (got > 0) {
            head.append(buffer, static_cast<std::size_t>(got));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            if (!wait_for(connection, POLLIN, deadline)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool same_ascii_text(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

// True when the head has exactly one Host header and it names this
// server by its loopback address or by "localhost", with its port.
bool addressed_to_us(std::string_view head, std::uint16_t port) {
    std::optional<std::string_view> host;
    std::size_t start = head.find('\n');
    while (start != std::string_view::npos && start + 1 < head.size()) {
        const std::size_t end = std::min(head.find('\n', start + 1), head.size());
        std::string_view line = head.substr(start + 1, end - start - 1);
        start = end < head.size() ? end : std::string_view::npos;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !same_ascii_text(line.substr(0, colon), "host"))
            continue;
        if (host) return false;
        line.remove_prefix(colon + 1);
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t\r");
        host = first == std::string_view::npos ? std::string_view()
                                               : line.substr(first, last - first + 1);
    }
    if (!host) return false;
    const std::string port_text = fmt::format(":{}", port);
    if (!host->ends_with(port_text)) return false;
    const std::string_view name = host->substr(0, host->size() - port_text.size());
    return name == "127.0.0.1" || same_ascii_text(name, "localhost");
}

// The file a target names, relative to the folder; none for anything that
// could leave it or name a hidden file.
std::optional<std::string> target_path(std::string_view target) {
    target = target.substr(0, target.find_first_of("?#"));
    while (target.starts_with('/')) target.remove_prefix(1);
    if (target.empty()) return "index.html";
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('/', start);
        if (end == std::string_view::npos) end = target.size();
        const std::string_view segment = target.substr(start, end - start);
        if (segment.empty() || segment.front() == '.' ||
            segment.find_first_of("\\:") != std::string_view::npos ||
            std::ranges::any_of(segment, [](char c) { return static_cast<unsigned char>(c) < 32; }))
            return std::nullopt;
        start = end + 1;
    }
    return std::string(target);
}

bool inside(const fs::path& path, const fs::path& folder) {
    auto [f, p] = std::ranges::mismatch(folder, path);
    return f == folder.end() && p != path.end();
}

// One server's accepting loop. Connections past the limit are answered
// at once that the server is busy, so a program holding many open never
// stops the accepting; an accept that fails waits before the next.
void accept_preview_connections(int listener, const fs::path& folder, std::uint16_t port,
                                const PreviewLimits& limits) {
    auto open = std::make_shared<std::atomic<std::size_t>>(0);
    std::chrono::milliseconds pause{0};
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            pause = next_accept_pause(pause);
            std::this_thread::sleep_for(pause);
            continue;
        }
        pause = {};
        if (open->load() >= limits.connections) {
            (void)::send(connection, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(connection);
            continue;
        }
        open->fetch_add(1);
        try {
            std::thread([connection, folder, port, limits, open] {
                serve_preview_request(connection, folder, port, limits);
                ::close(connection);
                open->fetch_sub(1);
            }).detach();
        } catch (const std::system_error&) {
            ::close(connection);
            open->fetch_sub(1);
        }
    }
}

}  // namespace

std::chrono::milliseconds next_accept_pause(std::chrono::milliseconds pause) {
    return std::clamp(pause * 2, kFirstPause, kLongestPause);
}

std::string_view preview_content_type(std::string_view path) {
    const std::string_view last = path.substr(path.rfind('/') + 1);
    const std::size_t dot = last.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
    if (extension == "html") return "text/html; charset=utf-8";
    if (extension == "js") return "text/javascript; charset=utf-8";
    if (extension == "wasm") return "application/wasm";
    if (extension == "png") return "image/png";
    if (extension == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

void serve_preview_request(int connection, const fs::path& folder, std::uint16_t port,
                           const PreviewLimits& limits) {
    // Every wait below is for a deadline, not for the client.
    const int flags = ::fcntl(connection, F_GETFL);
    if (flags < 0 || ::fcntl(connection, F_SETFL, flags | O_NONBLOCK) != 0) return;
    const std::optional<std::string> head = read_head(connection, Clock::now() + limits.deadline);
    if (!head) return;
    std::string_view line = *head;
    line = line.substr(0, line.find('\n'));
    if (!zuv_base::is_valid_utf8(*head)) return;
    // The answers' own deadline, for the short ones.
    const Clock::time_point answered = Clock::now() + limits.deadline;
    if (!addressed_to_us(*head, port)) {
        send_all(connection, kForbidden, answered);
        return;
    }
    // method, target; the rest of the line and the headers don't count.
    const auto word = [&line]() {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string_view::npos) {
            line = {};
            return std::string_view();
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        const std::string_view found = line.substr(start, end - start);
        line.remove_prefix(end);
        return found;
    };
    word();
    std::string_view target = word();
    if (target.empty()) target = "/";

    const std::optional<std::string> path = target_path(target);
    if (!path) {
        send_all(connection, kNotFound, answered);
        return;
    }
    // A link inside the export could lead anywhere: only what resolves
    // inside the folder is served.
    std::error_code ec;
    const fs::path file = fs::canonical(folder / *path, ec);
    if (ec || !inside(file, folder)) {
        send_all(connection, kNotFound, answered);
        return;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kServedLimit) {
        if (fd >= 0) ::close(fd);
        send_all(connection, kNotFound, answered);
        return;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // However the client paces its reading, the answer ends in a time its
    // size sets.
    const Clock::time_point deadline =
        answered + std::chrono::milliseconds(
                       size * 1000 / std::max<std::uint64_t>(limits.slowest_bytes_per_second, 1));
    const std::string header = fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: "
        "no-store\r\nConnection: close\r\n\r\n",
        preview_content_type(*path), size);
    if (send_all(connection, header, deadline)) send_file(connection, fd, size, deadline);
    ::close(fd);
}

zuv_base::Result<std::uint16_t> preview_port(const fs::path& folder) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec)
        return std::unexpected(
            zuv_resource::system_error(ec).with_context("reading {}", folder.string()));
    std::lock_guard guard(servers_lock());
    if (auto found = servers().find(canonical); found != servers().end()) return found->second;
    auto port = start_preview_server(canonical, PreviewLimits{});
    if (!port) return port;
    servers().emplace(canonical, *port);
    return *port;
}

zuv_base::Result<std::uint16_t> start_preview_server(const fs::path& folder,
                                                     const PreviewLimits& limits) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec)
        return std::unexpected(
            zuv_resource::system_error(ec).with_context("reading {}", folder.string()));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        return std::unexpected(
            zuv_resource::system_error(std::error_code(errno, std::generic_category()))
                .with_context("starting the preview server"));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::error_code error(errno, std::generic_category());
        ::close(listener);
        return std::unexpected(
            zuv_resource::system_error(error).with_context("starting the preview server"));
    }
    const std::uint16_t port = ntohs(address.sin_port);
    try {
        std::thread([listener, canonical, port, limits] {
            zuv_base::set_thread_name("zuv-web-preview");
            accept_preview_connections(listener, canonical, port, limits);
        }).detach();
    } catch (const std::system_error& error) {
        ::close(listener);
        return std::unexpected(
            zuv_resource::system_error(error.code()).with_context("starting the preview server"));
    }
    return port;
}

zuv_base::Result<void> web_preview_server(const fs::path& folder, const HookEntry& entry) {
    if (entry.id == "windows") {
        const std::string name = folder.filename().string();
        if (name.empty() || name == "." || name == "..") return zuv_base::fail("bad export folder");
        auto started =
            Process::spawn(ProcessOptions{.arguments = {(folder / (name + ".exe")).string()},
                                          .working_folder = folder,
                                          .output = Stdio::null,
                                          .errors = Stdio::null});
        if (!started) return std::unexpected(std::move(started.error()));
        started->detach();
        return {};
    }
    if (entry.id == "web") {
        auto port = preview_port(folder);
        if (!port) return std::unexpected(std::move(port.error()));
        return open_in_shell(fmt::format("http://127.0.0.1:{}/", *port));
    }
    return zuv_base::fail("This build is for {}, not this computer", entry.name);
}

}  // namespace zuv_editor::export_
