// The preview server against clients that misbehave: pages of another
// name, heads that trickle in, answers taken slowly, more connections than
// it serves at once, a large file for several clients and an accept that
// fails for want of descriptors.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "zuv_editor_export/preview_server.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int connect_to(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return socket;
}

// Everything the server sends until it closes (or 10 s pass).
std::string answer_of(int socket) {
    std::string answer;
    char buffer[65536];
    for (int waits = 0; waits < 1000;) {
        pollfd ready{.fd = socket, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 10) == 0) {
            ++waits;
            continue;
        }
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    return answer;
}

std::string ask(std::uint16_t port, std::string_view request) {
    const int socket = connect_to(port);
    EXPECT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string answer = answer_of(socket);
    ::close(socket);
    return answer;
}

std::string get(std::uint16_t port, std::string_view target) {
    return ask(port, fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", target, port));
}

// True once the server has closed its end: nothing more will come.
bool closed_by_server(int socket) {
    char byte;
    pollfd ready{.fd = socket, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, 0) == 0) return false;
    const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN);
}

class PreviewServerTest : public ::testing::Test {
  protected:
    void SetUp() override { scratch.write("site/index.html", "<p>hi</p>"); }

    std::uint16_t start(const export_::PreviewLimits& limits = {}) {
        auto port = export_::start_preview_server(scratch.path() / "site", limits);
        EXPECT_TRUE(port) << port.error().text();
        return port.value_or(0);
    }

    ScratchFolder scratch;
};

// A page of another site that has pointed its own name at this computer
// sends that name: only this server's own address is answered.
TEST_F(PreviewServerTest, OnlyRequestsNamingThisServerAreAnswered) {
    const std::uint16_t port = start();
    struct Case {
        std::string headers;
        bool served;
    };
    for (const Case& c : {
             Case{fmt::format("Host: 127.0.0.1:{}\r\n", port), true},
             Case{fmt::format("host:localhost:{}\r\n", port), true},
             Case{fmt::format("Accept: */*\r\nHOST: LocalHost:{} \r\n", port), true},
             Case{fmt::format("Host: attacker.example:{}\r\n", port), false},
             Case{fmt::format("Host: 127.0.0.1:{}\r\n", port + 1), false},
             Case{fmt::format("Host: 127.0.0.1:{}0\r\n", port), false},
             Case{"Host: 127.0.0.1\r\n", false},
             Case{"Host: localhost\r\n", false},
             Case{fmt::format("Host: x.127.0.0.1:{}\r\n", port), false},
             Case{fmt::format("Host: 127.0.0.1:{0}\r\nHost: attacker.example:{0}\r\n", port),
                  false},
             Case{"", false},
         }) {
        const std::string answer = ask(port, fmt::format("GET / HTTP/1.1\r\n{}\r\n", c.headers));
        if (c.served) {
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << c.headers << answer;
            EXPECT_TRUE(answer.ends_with("<p>hi</p>")) << c.headers;
        } else {
            EXPECT_EQ(answer,
                      "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                << c.headers;
        }
    }
}

// A client that sends a byte now and then, of the head or of its reading
// of the answer, holds its connection no longer than the deadline.
TEST_F(PreviewServerTest, AClientThatTricklesIsCutAtTheDeadline) {
    scratch.write("site/big.bin", std::string(std::size_t{32} << 20, 'b'));
    const std::uint16_t port = start(
        {.connections = 16, .deadline = 300ms, .slowest_bytes_per_second = std::uint64_t{1} << 30});

    const int head = connect_to(port);
    const std::string request = fmt::format("GET / HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n", port);
    ASSERT_EQ(::send(head, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    // Each byte well within the old per-read wait; 200 of them take 20 s.
    int sent = 0;
    for (; sent < 200 && !closed_by_server(head); ++sent) {
        std::this_thread::sleep_for(100ms);
        if (::send(head, "X", 1, MSG_NOSIGNAL) != 1) break;
    }
    EXPECT_LT(sent, 200) << "the trickling head was never cut";
    ::close(head);
    EXPECT_TRUE(get(port, "/").starts_with("HTTP/1.1 200 OK")) << "the server still answers";

    // The reader holds the only place until its answer's deadline.
    const std::uint16_t one = start(
        {.connections = 1, .deadline = 300ms, .slowest_bytes_per_second = std::uint64_t{1} << 30});
    const int reader = connect_to(one);
    const std::string whole =
        fmt::format("GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", one);
    ASSERT_EQ(::send(reader, whole.data(), whole.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(whole.size()));
    std::string other;
    bool held = false;
    for (int reads = 0; reads < 200 && !other.starts_with("HTTP/1.1 200"); ++reads) {
        char buffer[1024];
        (void)::recv(reader, buffer, sizeof buffer, MSG_DONTWAIT);
        std::this_thread::sleep_for(50ms);
        other = get(one, "/");
        held = held || other.starts_with("HTTP/1.1 503");
    }
    EXPECT_TRUE(held) << "the reader was not being served";
    EXPECT_TRUE(other.starts_with("HTTP/1.1 200")) << "the slow reader was never cut: " << other;
    ::close(reader);
}

TEST_F(PreviewServerTest, ConnectionsPastTheCapAreTurnedAway) {
    const std::uint16_t port = start({.connections = 2});
    // Two connections that send nothing hold both places.
    const int first = connect_to(port);
    const int second = connect_to(port);
    EXPECT_EQ(get(port, "/"),
              "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\n"
              "Connection: close\r\n\r\n");
    ::close(first);
    // The place comes free once the server has seen the connection end.
    std::string answer;
    for (int tries = 0; tries < 300 && !answer.starts_with("HTTP/1.1 200"); ++tries) {
        answer = get(port, "/");
        if (!answer.starts_with("HTTP/1.1 200")) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(answer.ends_with("<p>hi</p>")) << answer;
    ::close(second);
}

TEST_F(PreviewServerTest, ALargeFileReachesSeveralClientsWhole) {
    std::string big(std::size_t{24} << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    scratch.write("site/game.pack", big);
    const std::uint16_t port = start();
    std::vector<std::string> answers(4);
    std::vector<std::thread> clients;
    for (std::string& answer : answers)
        clients.emplace_back([&answer, port] { answer = get(port, "/game.pack"); });
    for (std::thread& client : clients) client.join();
    const std::string header = fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: {}\r\n"
        "Cache-Control: no-store\r\nConnection: close\r\n\r\n",
        big.size());
    for (const std::string& answer : answers) {
        ASSERT_EQ(answer.size(), header.size() + big.size());
        EXPECT_EQ(answer.substr(0, header.size()), header);
        EXPECT_TRUE(answer.compare(header.size(), big.size(), big) == 0) << "the bytes differ";
    }
}

// Provoking a failing accept takes every free descriptor of the process,
// which the sanitizers' own memory probes need; the waits between failed
// accepts are checked as the rule the accepting loop follows.
TEST(PreviewServerAccept, AFailingAcceptWaitsLongerEachTimeUpToASecond) {
    std::chrono::milliseconds pause{0};
    std::vector<long> waits;
    for (int i = 0; i < 9; ++i) {
        pause = export_::next_accept_pause(pause);
        waits.push_back(static_cast<long>(pause.count()));
    }
    EXPECT_EQ(waits, (std::vector<long>{10, 20, 40, 80, 160, 320, 640, 1000, 1000}));
}

}  // namespace
}  // namespace zuv_editor::testing
