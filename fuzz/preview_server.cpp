// The web preview server's requests: the input is what a client sends on
// a connection (then it stops sending), answered by the server's own
// request function over a socket pair, for an export folder of a page, a
// script, a text in a subfolder, a link to a file inside, a link to a
// secret file outside, a folder and a FIFO.
// - The answer is nothing, or one of 200, 403 and 404 with an empty body
//   for the last two.
// - A 200 carries a file inside the folder, whole, with its length and its
//   type, and only for a request that names this server as its Host; the
//   secret outside is never sent.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "check.hpp"
#include "zuv_editor_export/preview_server.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kPort = 8080;

struct Export {
    fs::path folder;
    std::map<std::string, std::string> files;  // path inside → content
    std::string secret;
};

const Export& export_folder() {
    static const Export made = [] {
        std::string base = (fs::temp_directory_path() / "zuv-fuzz-preview-XXXXXX").string();
        ZUV_FUZZ_CHECK(::mkdtemp(base.data()) != nullptr);
        Export e;
        e.folder = fs::canonical(base);
        e.files = {{"index.html", "<!doctype html><p>game</p>\n"},
                   {"game.js", "start();\n"},
                   {"sub/notes.txt", "notes\n"},
                   {"zuv.wasm", std::string("\0asm\1\0\0\0", 8)}};
        e.secret = "the secret outside the export\n";
        const fs::path root = e.folder / "export";
        fs::create_directories(root / "sub");
        fs::create_directories(root / "dir");
        for (const auto& [path, content] : e.files)
            std::ofstream(root / path, std::ios::binary) << content;
        std::ofstream(e.folder / "secret.txt", std::ios::binary) << e.secret;
        fs::create_symlink(root / "index.html", root / "alias.html");
        fs::create_symlink(e.folder / "secret.txt", root / "leak.txt");
        ZUV_FUZZ_CHECK(::mkfifo((root / "pipe").c_str(), 0600) == 0);
        e.folder = root;
        return e;
    }();
    return made;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Export& served = export_folder();
    std::array<int, 2> ends{};
    ZUV_FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) == 0);
    const int buffer = 1 << 20;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    const std::string_view request = zuv_fuzz::as_text(data, size);
    ZUV_FUZZ_CHECK(::send(ends[0], request.data(), request.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(request.size()));
    ::shutdown(ends[0], SHUT_WR);
    zuv_editor::export_::serve_preview_request(ends[1], served.folder, kPort,
                                               {.deadline = std::chrono::milliseconds(500)});
    ::close(ends[1]);
    std::string answer;
    std::array<char, 4096> piece{};
    for (ssize_t got; (got = ::recv(ends[0], piece.data(), piece.size(), 0)) > 0;)
        answer.append(piece.data(), static_cast<std::size_t>(got));
    ::close(ends[0]);

    if (answer.empty()) return 0;
    ZUV_FUZZ_CHECK(answer.find(served.secret) == std::string::npos, "{}",
                   zuv_fuzz::quoted(request));
    const std::size_t head_end = answer.find("\r\n\r\n");
    ZUV_FUZZ_CHECK(head_end != std::string::npos, "{}", zuv_fuzz::quoted(answer));
    const std::string_view head = std::string_view(answer).substr(0, head_end + 4);
    const std::string_view body = std::string_view(answer).substr(head_end + 4);
    if (head.starts_with("HTTP/1.1 403 ") || head.starts_with("HTTP/1.1 404 ")) {
        ZUV_FUZZ_CHECK(body.empty(), "{}", zuv_fuzz::quoted(answer));
        return 0;
    }
    ZUV_FUZZ_CHECK(head.starts_with("HTTP/1.1 200 OK\r\n"), "{}", zuv_fuzz::quoted(answer));
    const std::string low = lower(request);
    ZUV_FUZZ_CHECK(low.find("127.0.0.1:8080") != std::string::npos ||
                       low.find("localhost:8080") != std::string::npos,
                   "{}", zuv_fuzz::quoted(request));
    ZUV_FUZZ_CHECK(
        head.find(fmt::format("\r\nContent-Length: {}\r\n", body.size())) != std::string_view::npos,
        "{}", zuv_fuzz::quoted(answer));
    const auto file = std::ranges::find_if(served.files, [&](const auto& f) {
        return f.second == body &&
               head.find(fmt::format("\r\nContent-Type: {}\r\n",
                                     zuv_editor::export_::preview_content_type(f.first))) !=
                   std::string_view::npos;
    });
    ZUV_FUZZ_CHECK(file != served.files.end(), "{} answered {}", zuv_fuzz::quoted(request),
                   zuv_fuzz::quoted(answer));
    return 0;
}
