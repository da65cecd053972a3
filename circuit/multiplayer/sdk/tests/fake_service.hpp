#pragma once
// An in-process stand-in for the realtime service, on 127.0.0.1 with
// ephemeral ports: the WebSocket upgrade on a plain port and on a TLS port
// whose CA and leaf it makes itself, and the token endpoint on the shared
// HTTP fake.
// Scriptable per upgrade; records what it receives. Its service mode hands
// out player ids and relays objects between the games of one sector.
//
// The sockets, TLS and WebSocket code live in fake_service.cpp, compiled
// once into a library the tests link: this header keeps them out of every
// test file that starts a service.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_realtime/protocol.hpp"

namespace zuv_realtime::testing {

// Polls `done` every millisecond for at most `limit`: long, since a loaded
// test machine can take seconds to schedule the link thread.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The link threads still running: they are detached, and end at their next
// look at the stop flag.
inline std::size_t link_threads() {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.starts_with("zuv-realtime");
    }
    return n;
}

// Before the program exits, every dropped link has ended: a thread still
// in OpenSSL while the process tears its libraries down would crash.
struct LinkThreadsEnd : ::testing::Environment {
    void TearDown() override {
        EXPECT_TRUE(wait_until([] { return link_threads() == 0; }));
    }
};
inline ::testing::Environment* const LINK_THREADS_END =
    ::testing::AddGlobalTestEnvironment(new LinkThreadsEnd);

// How the service answers one upgrade.
struct Upgrade {
    enum class Kind { Accept, Refuse, Redirect, WrongProtocol } kind = Kind::Accept;
    unsigned status = 0;
    std::string body;
    std::optional<std::string> location;
};

struct TokenReply {
    unsigned status = 200;
    std::string body = R"({"token":"tok-1"})";
};

struct TokenRequest {
    std::string body;
    std::string user_agent;
    std::string content_type;
};

class FakeService {
  public:
    struct Out {
        enum class Kind { Frame, Close, Drop } kind = Kind::Frame;
        Bytes bytes;
        std::optional<std::uint16_t> code;
    };

    struct Session {
        // The session's own I/O context, in fake_service.cpp.
        struct Io;
        std::unique_ptr<Io> io;
        std::mutex mutex;
        std::deque<Out> out;
        std::vector<Bytes> received;
        // Set when a close frame arrived: its code, none without one.
        std::optional<std::optional<std::uint16_t>> close_received;
        std::string target;
        std::string protocols;
        std::string scope;
        std::uint32_t player = 0;
        std::atomic<bool> accepted{false};
        std::atomic<bool> ended{false};
        // While set, the session reads nothing and sends nothing: a peer
        // that has stopped taking data, whose socket buffers fill up.
        std::atomic<bool> stalled{false};
        int fd = -1;

        Session();
        ~Session();
        void push(Out o) {
            std::lock_guard lock(mutex);
            out.push_back(std::move(o));
        }
        std::vector<Bytes> frames() {
            std::lock_guard lock(mutex);
            return received;
        }
    };

    explicit FakeService(bool service_mode = false);
    ~FakeService();

    void stop();

    std::uint16_t port() const;
    std::uint16_t tls_port() const;
    std::string ws_url(std::string_view path = "/connect") const {
        return "ws://127.0.0.1:" + std::to_string(port()) + std::string(path);
    }
    std::string wss_url(std::string_view host = "127.0.0.1") const {
        return "wss://" + std::string(host) + ":" + std::to_string(tls_port()) + "/connect";
    }
    std::string token_url() const;
    const std::string& ca_pem() const;

    void script_upgrades(std::vector<Upgrade> upgrades);
    void script_token(TokenReply reply);
    std::vector<TokenRequest> token_requests();
    std::size_t upgrade_count();
    // Accepted WebSocket sessions, in order.
    std::vector<std::shared_ptr<Session>> sessions();
    std::shared_ptr<Session> wait_session(std::size_t index) {
        std::shared_ptr<Session> found;
        wait_until([&] {
            auto all = sessions();
            if (all.size() <= index) return false;
            found = all[index];
            return true;
        });
        return found;
    }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zuv_realtime::testing
