// The preview server's memory while several downloads of a large file
// stall: each client reads the first piece and then stops reading. Ours
// sends the file in pieces as clients take them; the reference, in the same
// program, answers as a server that reads the whole file for each request
// does. The counter is the most the process's resident memory grew over
// the file's size; the ratio line divides ours by the reference's.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "ratios.hpp"
#include "zuv_editor_export/preview_server.hpp"
#include "zuv_resource/file_io.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kFileBytes = std::size_t{64} << 20;
constexpr int kClients = 8;

struct Scratch {
    fs::path root = fs::temp_directory_path() / fmt::format("zuv_bench_preview_{}", ::getpid());
    fs::path file = root / "site" / "game.pack";
    Scratch() {
        fs::create_directories(file.parent_path());
        std::string bytes(kFileBytes, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    ~Scratch() { fs::remove_all(root); }
};

Scratch& scratch() {
    static Scratch made;
    return made;
}

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

int connect_to(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// The reference: a thread per connection that reads the whole file and
// sends it, as the preview server once answered. It reads no request
// beyond what the kernel already holds; the answer is the same bytes.
std::uint16_t start_whole_file_server(const fs::path& file) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    std::thread([listener, file] {
        for (;;) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::thread([connection, file] {
                char head[8192];
                (void)::recv(connection, head, sizeof head, 0);
                auto bytes = zuv_resource::read_file(file, std::uint64_t{1} << 31);
                if (bytes) {
                    const std::string header =
                        fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n\r\n", bytes->size());
                    (void)::send(connection, header.data(), header.size(), MSG_NOSIGNAL);
                    std::size_t done = 0;
                    while (done < bytes->size()) {
                        const ssize_t sent = ::send(connection, bytes->data() + done,
                                                    bytes->size() - done, MSG_NOSIGNAL);
                        if (sent <= 0) break;
                        done += static_cast<std::size_t>(sent);
                    }
                }
                ::close(connection);
            }).detach();
        }
    }).detach();
    return ntohs(address.sin_port);
}

// kClients downloads that each take a first piece and then stall; the
// largest growth of resident memory while they stall, over the file size.
void stalled_downloads(benchmark::State& state, std::uint16_t port) {
    double worst = 0.0;
    for (auto _ : state) {
        const std::size_t before = resident_bytes();
        std::vector<int> clients;
        const std::string request =
            fmt::format("GET /game.pack HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port);
        for (int i = 0; i < kClients; ++i) {
            const int client = connect_to(port);
            if (client < 0) {
                state.SkipWithError("cannot connect");
                return;
            }
            (void)::send(client, request.data(), request.size(), MSG_NOSIGNAL);
            char piece[65536];
            (void)::recv(client, piece, sizeof piece, MSG_WAITALL);
            clients.push_back(client);
        }
        std::size_t peak = before;
        for (int sample = 0; sample < 30; ++sample) {
            std::this_thread::sleep_for(10ms);
            peak = std::max(peak, resident_bytes());
        }
        for (int client : clients) ::close(client);
        worst = std::max(worst, static_cast<double>(peak - before) / kFileBytes);
        // Let the servers' threads see the closes before the next round.
        std::this_thread::sleep_for(200ms);
    }
    state.counters["rss_over_file"] = worst;
}

void BM_PreviewServerStalledDownloads(benchmark::State& state) {
    auto port = zuv_editor::export_::start_preview_server(scratch().file.parent_path(), {});
    if (!port) {
        state.SkipWithError(port.error().text().c_str());
        return;
    }
    stalled_downloads(state, *port);
}

void BM_WholeFileReadsStalledDownloads(benchmark::State& state) {
    const std::uint16_t port = start_whole_file_server(scratch().file);
    if (port == 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    stalled_downloads(state, port);
}

BENCHMARK(BM_PreviewServerStalledDownloads)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeFileReadsStalledDownloads)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(
        argc, argv,
        {{"memory of 8 stalled downloads of a 64 MiB file", "BM_PreviewServerStalledDownloads",
          "BM_WholeFileReadsStalledDownloads", "rss_over_file"}});
}
