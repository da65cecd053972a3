#pragma once
// The in-process HTTP server every test of an HTTP user answers from: bound
// to 127.0.0.1 on an ephemeral port, one request per connection, each reply
// made by the test's handler and written by hand so that a test can send
// what a sound server never would (a body shorter than its declared length,
// no declared length at all). Every request is logged in arrival order.
//
// A reply may also come piece by piece over time (a stream of events) or
// be held open after what it wrote, or before writing anything, until the
// fake stops (a service that never finishes, or never answers).
//
// Bounded: a request body is taken up to 16 MiB, every reply closes its
// connection, and stop() (also run by the destructor) ends the accept loop,
// shuts every open connection and joins its thread, so no test leaves a
// thread or a socket behind. Test-only, header-only, on Boost.Beast.

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zuv_http::testing {

// One request as it arrived; header names in lower case.
struct Request {
    std::string method;
    std::string target;  // path and query, as sent
    std::map<std::string, std::string> headers;
    std::string body;

    bool has(const std::string& name) const { return headers.contains(name); }
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Reply {
    unsigned status = 200;
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{};
    // No Content-Length: the body goes out chunked.
    bool chunked = false;
    // A Content-Length other than the body's size; the connection closes
    // after the body, so a larger one makes a short reply.
    std::optional<std::uint64_t> declared_length{};
    // Bytes of filler sent after `body` without being held in memory (a
    // body of hundreds of MiB).
    std::uint64_t filler = 0;
    // Written after `body`, each as a chunk of its own (the reply goes out
    // chunked), `piece_gap` apart.
    std::vector<std::string> pieces{};
    std::chrono::milliseconds piece_gap{0};
    // After writing, the connection stays open until stop().
    bool hold_open = false;
    // Nothing is written, not even the head, and the connection stays
    // open until stop().
    bool silent = false;
};

// The reply of a sound server: `status`, its body and a content type.
inline Reply json_reply(std::string body, unsigned status = 200) {
    return Reply{.status = status,
                 .body = std::move(body),
                 .headers = {{"Content-Type", "application/json"}}};
}

class HttpFake {
  public:
    using Handler = std::function<Reply(const Request&)>;

    explicit HttpFake(Handler handler) : handler_(std::move(handler)) {
        acceptor_.open(tcp::v4());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
        acceptor_.listen();
        acceptor_.non_blocking(true);
        port_ = acceptor_.local_endpoint().port();
        accept_thread_ = std::thread([this] { accept_loop(); });
    }
    ~HttpFake() { stop(); }
    HttpFake(const HttpFake&) = delete;
    HttpFake& operator=(const HttpFake&) = delete;

    void stop() {
        if (stopping_.exchange(true)) return;
        if (accept_thread_.joinable()) accept_thread_.join();
        boost::system::error_code ignored;
        acceptor_.close(ignored);  // later connections are refused, not left waiting
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
            threads.swap(threads_);
        }
        for (auto& t : threads) t.join();
    }

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(std::string_view path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t request_count() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

  private:
    using tcp = boost::asio::ip::tcp;
    static constexpr std::uint64_t request_body_limit = 16 * 1024 * 1024;

    void accept_loop() {
        while (!stopping_) {
            boost::system::error_code ec;
            tcp::socket socket = acceptor_.accept(ioc_, ec);
            if (ec) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const int fd = socket.native_handle();
            std::lock_guard lock(mutex_);
            open_fds_.push_back(fd);
            threads_.emplace_back([this, fd, s = std::move(socket)]() mutable {
                serve(s);
                std::lock_guard lock(mutex_);
                std::erase(open_fds_, fd);
            });
        }
    }

    void serve(tcp::socket& socket) {
        namespace http = boost::beast::http;
        boost::beast::flat_buffer buffer;
        http::request_parser<http::string_body> parser;
        parser.body_limit(request_body_limit);
        boost::system::error_code ec;
        http::read(socket, buffer, parser, ec);
        if (ec) return;
        const auto& req = parser.get();
        Request got;
        got.method = std::string(req.method_string());
        got.target = std::string(req.target());
        for (const auto& field : req) {
            std::string name(field.name_string());
            std::ranges::transform(name, name.begin(), [](unsigned char c) {
                return static_cast<char>(std::tolower(c));
            });
            got.headers[name] = std::string(field.value());
        }
        got.body = req.body();
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(got);
        }
        write_reply(socket, handler_(got));
        socket.shutdown(tcp::socket::shutdown_both, ec);
    }

    // Sleeps `gap` in short steps; false once the fake is stopping.
    bool wait(std::chrono::milliseconds gap) const {
        const auto until = std::chrono::steady_clock::now() + gap;
        while (!stopping_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return !stopping_;
    }
    void hold() const {
        while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    void write_reply(tcp::socket& socket, const Reply& reply) {
        if (reply.silent) return hold();
        const bool chunked = reply.chunked || !reply.pieces.empty();
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Fake\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        if (chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else {
            const std::uint64_t length =
                reply.declared_length.value_or(reply.body.size() + reply.filler);
            head += "Content-Length: " + std::to_string(length) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        boost::system::error_code ec;
        boost::asio::write(socket, boost::asio::buffer(head), ec);
        auto send = [&](std::string_view bytes) {
            if (ec || bytes.empty()) return;
            if (chunked) {
                char size[32];
                const int n = std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
                boost::asio::write(socket, boost::asio::buffer(size, static_cast<std::size_t>(n)),
                                   ec);
                if (!ec) boost::asio::write(socket, boost::asio::buffer(bytes), ec);
                if (!ec) boost::asio::write(socket, boost::asio::buffer("\r\n", 2), ec);
            } else {
                boost::asio::write(socket, boost::asio::buffer(bytes), ec);
            }
        };
        for (std::size_t at = 0; at < reply.body.size(); at += 65536) {
            send(std::string_view(reply.body).substr(at, 65536));
        }
        const std::string filler(65536, 'f');
        for (std::uint64_t left = reply.filler; left > 0 && !ec && !stopping_;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, 65536));
            send(std::string_view(filler).substr(0, n));
            left -= n;
        }
        for (const std::string& piece : reply.pieces) {
            if (ec || !wait(reply.piece_gap)) break;
            send(piece);
        }
        if (reply.hold_open) return hold();
        if (chunked && !ec) boost::asio::write(socket, boost::asio::buffer("0\r\n\r\n", 5), ec);
    }

    Handler handler_;
    boost::asio::io_context ioc_;
    tcp::acceptor acceptor_{ioc_};
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread accept_thread_;
    mutable std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<int> open_fds_;
    std::vector<Request> requests_;
};

}  // namespace zuv_http::testing
