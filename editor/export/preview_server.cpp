#include "zuv_editor_export/preview_server.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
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
// A connection that sends nothing would hold its thread for ever.
constexpr int kReadTimeoutSeconds = 10;
// Exports hold players of tens of megabytes; nothing served is larger.
constexpr std::uint64_t kServedLimit = std::uint64_t{1} << 31;

constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

std::mutex& servers_lock() {
    static std::mutex lock;
    return lock;
}

std::map<fs::path, std::uint16_t>& servers() {
    static std::map<fs::path, std::uint16_t> table;
    return table;
}

bool send_all(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The request's head up to its empty line (or the end of the input); none
// when it is too long or the connection failed.
std::optional<std::string> read_head(int connection) {
    std::string head;
    char buffer[kBufferSize];
    while (head.size() < kHeadLimit) {
        if (head.find("\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos ||
            head.starts_with("\r\n") || head.starts_with("\n"))
            return head;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got < 0) return std::nullopt;
        if (got == 0) return head;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return std::nullopt;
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

void accept_preview_connections(int listener, const fs::path& folder) {
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::thread([connection, folder] {
            serve_preview_request(connection, folder);
            ::close(connection);
        }).detach();
    }
}

}  // namespace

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

void serve_preview_request(int connection, const fs::path& folder) {
    timeval timeout{.tv_sec = kReadTimeoutSeconds, .tv_usec = 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::optional<std::string> head = read_head(connection);
    if (!head) return;
    std::string_view line = *head;
    line = line.substr(0, line.find('\n'));
    if (!zuv_base::is_valid_utf8(*head)) return;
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
        send_all(connection, kNotFound);
        return;
    }
    // A link inside the export could lead anywhere: only what resolves
    // inside the folder is served.
    std::error_code ec;
    const fs::path file = fs::canonical(folder / *path, ec);
    if (ec || !inside(file, folder) || !fs::is_regular_file(file, ec)) {
        send_all(connection, kNotFound);
        return;
    }
    auto bytes = zuv_resource::read_file(file, kServedLimit);
    if (!bytes) {
        send_all(connection, kNotFound);
        return;
    }
    const std::string header = fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: "
        "no-store\r\nConnection: close\r\n\r\n",
        preview_content_type(*path), bytes->size());
    if (!send_all(connection, header)) return;
    send_all(connection,
             std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

zuv_base::Result<std::uint16_t> preview_port(const fs::path& folder) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec)
        return std::unexpected(
            zuv_resource::system_error(ec).with_context("reading {}", folder.string()));
    std::lock_guard guard(servers_lock());
    if (auto found = servers().find(canonical); found != servers().end()) return found->second;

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
        std::thread([listener, canonical] {
            zuv_base::set_thread_name("zuv-web-preview");
            accept_preview_connections(listener, canonical);
        }).detach();
    } catch (const std::system_error& error) {
        ::close(listener);
        return std::unexpected(
            zuv_resource::system_error(error.code()).with_context("starting the preview server"));
    }
    servers().emplace(canonical, port);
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
