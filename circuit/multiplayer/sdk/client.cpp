/*
 * Keeps a WebSocket link to the realtime service alive on a detached thread and exchanges data
 * with it through two bounded channels. RealtimeLink::open splits the channel ends between the
 * handle and a LinkThread, whose run loop fetches a token, builds and parses the address, opens
 * the connection and then alternates writes and reads until the link is lost or stopped. Lost
 * links and most failures go through a growing back-off, while a bad address or a repeated refusal
 * ends the thread. The handle and the thread share a stop flag, which the thread polls between its
 * blocking steps.
 */
#include "zuv_realtime/client.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_base/thread_name.hpp"
#include "zuv_base/utf8.hpp"

namespace zuv_realtime {

std::string_view builtin_roots_pem();

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "zuv_realtime::client";
constexpr int kMaxRedirects = 3;

}  // namespace

std::expected<ConnectAddress, std::string> parse_connect_address(std::string_view text) {
    ConnectAddress url;
    // The host and the path go into the upgrade request's head as they
    // stand, where a space or a control character would end a field or a
    // line: a settings file or a redirect could add headers of its own.
    if (std::ranges::any_of(text, [](char ch) {
            // Plain char may be signed; without the cast, the bytes of a UTF-8 letter would be
            // negative and pass for control characters.
            const auto c = static_cast<unsigned char>(ch);
            return c <= 0x20 || c == 0x7F;
        })) {
        return std::unexpected(fmt::format("{:?} holds a space or a control character", text));
    }
    std::string_view rest;
    if (text.starts_with("wss://")) {
        url.secure = true;
        rest = text.substr(6);
    } else if (text.starts_with("ws://")) {
        rest = text.substr(5);
    } else {
        return std::unexpected(fmt::format("`{}` is not a ws:// or wss:// address", text));
    }
    const std::size_t path_at = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, path_at);
    std::string target =
        path_at == std::string_view::npos ? std::string("/") : std::string(rest.substr(path_at));
    if (target.front() == '?') target.insert(0, "/");
    // A fragment has meaning only on the client's side and is not part of an HTTP request target.
    if (const auto hash = target.find('#'); hash != std::string::npos) target.resize(hash);
    if (authority.find('@') != std::string_view::npos) {
        return std::unexpected(fmt::format("`{}` carries user information", text));
    }
    std::string_view host = authority;
    std::string_view port;
    // An IPv6 host holds colons itself, so the port is looked for only after the closing bracket:
    // `[::1]:9000` gives the host `::1` and the port `9000`.
    if (authority.starts_with("[")) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::unexpected("unclosed IPv6 host");
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::unexpected("bad text after the host");
            port = after.substr(1);
        }
    } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return std::unexpected(fmt::format("`{}` has no host", text));
    for (char c : port) {
        if (c < '0' || c > '9') return std::unexpected(fmt::format("bad port in `{}`", text));
    }
    url.host = std::string(host);
    url.port = port.empty() ? (url.secure ? "443" : "80") : std::string(port);
    url.target = std::move(target);
    // Kept as written, with brackets and port, because it becomes the Host header and because
    // follow_redirect rebuilds an address from it. The bare `host` serves name resolution and the
    // certificate check.
    url.host_header = std::string(authority);
    return url;
}

std::expected<ConnectAddress, std::string> follow_redirect(const ConnectAddress& from,
                                                           std::string_view location) {
    std::string next(location);
    if (location.starts_with("/")) {
        next = fmt::format("{}://{}{}", from.secure ? "wss" : "ws", from.host_header, location);
    }
    auto parsed = parse_connect_address(next);
    if (!parsed) return std::unexpected(fmt::format("bad redirect: {}", parsed.error()));
    // The handshake carries the token: never follow a secure start to a
    // plain address.
    if (from.secure && !parsed->secure) return std::unexpected("refused a redirect from wss to ws");
    return parsed;
}

namespace {

// Only parses the text and resolves nothing. The answer decides whether the certificate is matched
// against an address or a host name.
bool is_ip_address(const std::string& host) {
    boost::system::error_code ec;
    net::ip::make_address(host, ec);
    return !ec;
}

void add_pem_roots(X509_STORE* store, std::string_view pem) {
    if (pem.empty()) return;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return;
    // The loop ends at the first read that gives no certificate, be it the end of the text or a
    // block that does not parse. Certificates added before that point stay in the store.
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, cert);
        // The store holds its own reference to an added certificate, so the one from the read must
        // be released here.
        X509_free(cert);
    }
    BIO_free(bio);
    // The read that ended the loop leaves an entry in this thread's OpenSSL error queue, where a
    // later TLS call could take it for its own failure.
    ERR_clear_error();
}

// A tab is allowed within a header value, and bytes from 0x80 up pass because the comparison is
// unsigned.
bool header_safe(std::string_view value) {
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

// The outcome of one read_for. `bytes` is filled only for Binary and `reason` only for Lost;
// Ignored stands for a message that was not binary, and Nothing means that no message was complete
// in time.
struct Read {
    enum class Kind { Nothing, Binary, Ignored, Lost } kind = Kind::Nothing;
    Bytes bytes;
    std::string reason;
};

// An open WebSocket connection whose read and write stay pending across
// passes, so a pass never waits for more than its receive time-out: a peer
// that stops reading must not hold the link (and its stop flag) for good.
class Connection {
  public:
    virtual ~Connection() = default;
    // Whether a write is in flight; only one may be.
    virtual bool writing() const = 0;
    // Starts sending `buffer` (nothing in flight) and takes it as far as the
    // socket allows without waiting.
    virtual void start_write(Bytes buffer) = 0;
    // Why the connection is lost on the writing side: the write in flight
    // failed, or has not finished within `limit` of its start.
    virtual std::optional<std::string> write_lost(std::chrono::milliseconds limit) = 0;
    virtual Read read_for(std::chrono::milliseconds wait) = 0;
    // Sends a close frame without a code (when not closing already) and
    // closes the socket without waiting for the reply.
    virtual void close_now() = 0;
    // Closes the socket at once, without a close frame.
    virtual void drop() = 0;
};

// Drives one WebSocket stream, plain or TLS, from a single thread. Its completion handlers run
// only while a method here runs or polls the io_context, so the state they set needs no lock. One
// read and one write may be outstanding at the same time, and both survive from one call to the
// next.
template <typename Stream>
class WsConnection final : public Connection {
  public:
    WsConnection(std::unique_ptr<net::io_context> ioc, std::unique_ptr<ssl::context> tls,
                 std::unique_ptr<websocket::stream<Stream>> ws)
        : ioc_(std::move(ioc)), tls_(std::move(tls)), ws_(std::move(ws)) {
        ws_->binary(true);
    }
    ~WsConnection() override { drop(); }

    // Stays true after a failed write, because settle_write clears `pending` only on success. No
    // further write can start then, and write_lost reports the error.
    bool writing() const override { return write_->pending; }

    void start_write(Bytes buffer) override {
        write_->buffer = std::move(buffer);
        write_->pending = true;
        write_->done = false;
        write_->started = std::chrono::steady_clock::now();
        // The handler holds its own reference, so the buffer outlives the operation even if this
        // object goes first.
        std::shared_ptr<WriteState> state = write_;
        ws_->async_write(net::buffer(state->buffer),
                         [state](boost::system::error_code ec, std::size_t) {
                             state->ec = ec;
                             state->done = true;
                         });
        // An io_context that ran out of work is stopped, and a stopped one runs nothing until it
        // is restarted. The same holds before each later run or poll.
        ioc_->restart();
        // Runs whatever is ready without waiting. A write the socket takes whole often finishes
        // here, and the caller may start the next one in the same pass.
        ioc_->poll();
        settle_write();
    }

    std::optional<std::string> write_lost(std::chrono::milliseconds limit) override {
        if (write_->done && write_->ec) return write_->ec.message();
        // Settled before the clock is looked at, so that a write which has finished since the last
        // call is not counted as overdue.
        settle_write();
        if (write_->pending && std::chrono::steady_clock::now() - write_->started > limit) {
            return fmt::format("the service took no data for {} ms", limit.count());
        }
        return std::nullopt;
    }

    Read read_for(std::chrono::milliseconds wait) override {
        // A read that is still open from an earlier call is carried on, since the stream allows
        // only one at a time. A new one starts only after the last result was collected.
        if (!state_->reading) {
            state_->reading = true;
            state_->done = false;
            std::shared_ptr<ReadState> state = state_;
            ws_->async_read(state->buffer, [state](boost::system::error_code ec, std::size_t) {
                state->ec = ec;
                state->done = true;
            });
        }
        // The read may have finished already while start_write polled the context; its result is
        // then taken without waiting.
        if (!state_->done) {
            ioc_->restart();
            // Runs the handler of a pending write too, so a large write makes progress while the
            // thread waits for input.
            ioc_->run_for(wait);
        }
        Read read;
        if (!state_->done) return read;
        state_->reading = false;
        if (state_->ec == websocket::error::closed) {
            read.kind = Read::Kind::Lost;
            const websocket::close_reason& why = ws_->reason();
            // A close frame without a code gets a fixed text. With a code, the peer's own reason
            // is used, even when it is empty.
            read.reason = why.code == websocket::close_code::none ? std::string("closed by scope")
                                                                  : std::string(why.reason.c_str());
            return read;
        }
        if (state_->ec) {
            read.kind = Read::Kind::Lost;
            read.reason = state_->ec.message();
            return read;
        }
        const auto data = state_->buffer.cdata();
        if (ws_->got_binary()) {
            read.kind = Read::Kind::Binary;
            const auto* p = static_cast<const std::uint8_t*>(data.data());
            // Copied out, because the buffer is emptied below and used again for the next message.
            read.bytes.assign(p, p + data.size());
        } else {
            read.kind = Read::Kind::Ignored;
        }
        // async_read appends to its buffer, so without this the next message would arrive with the
        // old one in front of it. This is done for ignored messages as well.
        state_->buffer.consume(state_->buffer.size());
        return read;
    }

    void close_now() override {
        // A close frame is a write too, and may not start while one is in
        // flight: then the socket is only closed.
        if (ws_->is_open() && !write_->pending) {
            bool done = false;
            ws_->async_close(websocket::close_reason{},
                             [&done](boost::system::error_code) { done = true; });
            // Long enough for the frame to leave, not for the reply.
            ioc_->restart();
            const auto until = std::chrono::steady_clock::now() + 20ms;
            while (!done && std::chrono::steady_clock::now() < until) {
                ioc_->run_for(2ms);
                if (ioc_->stopped()) break;
            }
        }
        drop();
    }

    void drop() override {
        // The error is taken and dropped, which lets this run again on a closed socket: the
        // destructor calls it even after close_now or an earlier drop.
        boost::system::error_code ec;
        beast::get_lowest_layer(*ws_).close(ec);
        // Handlers still pending run now with their operation aborted.
        ioc_->restart();
        ioc_->poll();
    }

  private:
    // `reading` is set from the start of a read until read_for collects its result, and `done`
    // from the moment its handler has run. Both are true while a finished message waits to be
    // collected.
    struct ReadState {
        beast::flat_buffer buffer;
        boost::system::error_code ec;
        bool reading = false;
        bool done = false;
    };
    // Shared with the write's handler, which may run after the connection
    // has let go of the write (when the socket is closed).
    struct WriteState {
        // Owns the bytes being sent: async_write only refers to them, so they must stay unchanged
        // until its handler has run.
        Bytes buffer;
        boost::system::error_code ec;
        // Start of the write in flight, against which write_lost measures its limit.
        std::chrono::steady_clock::time_point started;
        bool pending = false;
        bool done = false;
    };

    // A finished write without an error frees the way for the next one.
    void settle_write() {
        if (write_->pending && write_->done && !write_->ec) write_->pending = false;
    }

    // Members are destroyed in reverse order, so the stream goes before the TLS context and the
    // io_context it was built on. Keep this order.
    std::unique_ptr<net::io_context> ioc_;
    std::unique_ptr<ssl::context> tls_;
    std::unique_ptr<websocket::stream<Stream>> ws_;
    std::shared_ptr<ReadState> state_ = std::make_shared<ReadState>();
    std::shared_ptr<WriteState> write_ = std::make_shared<WriteState>();
};

// Two grades of failure for the link loop: one with `refusal` set is retried at most once, while
// one with only `text` is retried with back-off for as long as the link is wanted.
struct HandshakeFailure {
    std::optional<std::string> refusal;  // set for 401, 403 and 404
    std::string text;
};

using Opened = std::expected<std::unique_ptr<Connection>, HandshakeFailure>;

HandshakeFailure failure(std::string text) {
    return HandshakeFailure{std::nullopt, std::move(text)};
}

// One handshake at one address: the connection, a failure, or a redirect
// target.
template <typename Stream>
std::variant<std::unique_ptr<Connection>, HandshakeFailure, std::string> handshake_at(
    std::unique_ptr<net::io_context>& ioc, std::unique_ptr<ssl::context>& tls,
    std::unique_ptr<websocket::stream<Stream>>& ws, const ConnectAddress& url,
    const std::string& protocols, const std::string& token) {
    boost::system::error_code ec;
    // The token travels as a second offered subprotocol next to the protocol's name. That is why
    // LinkThread::run checks that it can stand in a header.
    ws->set_option(websocket::stream_base::decorator([protocols](websocket::request_type& req) {
        req.set(http::field::sec_websocket_protocol, protocols);
    }));
    websocket::response_type res;
    ws->handshake(res, url.host_header, url.target, ec);
    if (ec) {
        const unsigned status = res.result_int();
        // A redirect is an error to the WebSocket handshake, yet the response is filled in. The
        // location goes back as the plain string alternative, and open_connection decides whether
        // to follow it.
        if (status >= 300 && status < 400) {
            const auto location = res.find(http::field::location);
            if (location == res.end() || location->value().empty()) {
                return failure(fmt::format("redirect {} without a location", status));
            }
            return std::string(location->value());
        }
        // These statuses become a refusal that carries the reply's body, since the service may
        // explain itself there. The body may hold any bytes, so it is turned into valid UTF-8
        // first.
        if (status == 401 || status == 403 || status == 404) {
            return HandshakeFailure{
                fmt::format("refused ({} {}): {}", status,
                            std::string_view(http::obsolete_reason(res.result())),
                            zuv_base::utf8_lossy(res.body())),
                ""};
        }
        if (status != 0 && status != 101) {
            return failure(fmt::format("the service answered the upgrade with {} {}", status,
                                       std::string_view(http::obsolete_reason(res.result()))));
        }
        return failure(ec.message());
    }
    const auto selected = res.find(http::field::sec_websocket_protocol);
    const std::string_view chosen =
        selected == res.end() ? std::string_view{} : std::string_view(selected->value());
    // The service may pick either of the two offers, the protocol's name or the token. An upgrade
    // that succeeded with some other choice is closed and reported as a failure.
    if (chosen != kProtocolName && chosen != token) {
        boost::system::error_code ignored;
        beast::get_lowest_layer(*ws).close(ignored);
        return failure(fmt::format("the service selected no offered subprotocol (got `{}`)",
                                   std::string(chosen)));
    }
    // Takes the context, the TLS setup and the stream from the caller, whose pointers are null
    // afterwards. On the other outcomes they stay with the caller, which destroys them at the end
    // of its pass.
    return std::unique_ptr<Connection>(
        std::make_unique<WsConnection<Stream>>(std::move(ioc), std::move(tls), std::move(ws)));
}

// Resolves, connects and shakes hands in blocking calls, following redirects. Each address gets a
// new context, stream and TLS setup, so nothing carries over from the previous hop except the
// token. The stop flag is not read in here; the link loop sees it again once this returns.
Opened open_connection(ConnectAddress url, const std::string& token, const LinkOptions& options) {
    const std::string protocols = fmt::format("{}, {}", kProtocolName, token);
    for (int redirects = 0;; ++redirects) {
        // Declared in this order so that the streams go before their context.
        auto ioc = std::make_unique<net::io_context>();
        std::unique_ptr<ssl::context> tls;
        boost::system::error_code ec;
        tcp::resolver::results_type endpoints;
        {
            tcp::resolver resolver(*ioc);
            endpoints = resolver.resolve(url.host, url.port, ec);
        }
        if (ec) return std::unexpected(failure(ec.message()));
        std::variant<std::unique_ptr<Connection>, HandshakeFailure, std::string> step;
        if (url.secure) {
            tls = std::make_unique<ssl::context>(ssl::context::tls_client);
            X509_STORE* store = SSL_CTX_get_cert_store(tls->native_handle());
            add_pem_roots(store, builtin_roots_pem());
            add_pem_roots(store, options.extra_roots_pem);
            // Has the handshake fail unless the certificate chain leads to one of the roots added
            // above. Whether the certificate belongs to this host is a separate check, set up
            // below, and both must be in place before the handshake starts.
            tls->set_verify_mode(ssl::verify_peer);
            auto ws = std::make_unique<websocket::stream<ssl::stream<tcp::socket>>>(*ioc, *tls);
            SSL* native = ws->next_layer().native_handle();
            X509_VERIFY_PARAM* param = SSL_get0_param(native);
            if (is_ip_address(url.host)) {
                X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str());
            } else {
                // The server name extension carries host names only, so it is left out for an IP
                // address. It lets a server with several names choose the matching certificate.
                SSL_set_tlsext_host_name(native, url.host.c_str());
                X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), url.host.size());
            }
            net::connect(beast::get_lowest_layer(*ws), endpoints, ec);
            if (ec) return std::unexpected(failure(ec.message()));
            ws->next_layer().handshake(ssl::stream_base::client, ec);
            if (ec) return std::unexpected(failure(fmt::format("TLS: {}", ec.message())));
            // Sends small frames at once instead of holding them back to be merged. A failure to
            // set the option is not treated as an error.
            beast::get_lowest_layer(*ws).set_option(tcp::no_delay(true), ec);
            step = handshake_at(ioc, tls, ws, url, protocols, token);
        } else {
            auto ws = std::make_unique<websocket::stream<tcp::socket>>(*ioc);
            net::connect(ws->next_layer(), endpoints, ec);
            if (ec) return std::unexpected(failure(ec.message()));
            ws->next_layer().set_option(tcp::no_delay(true), ec);
            step = handshake_at(ioc, tls, ws, url, protocols, token);
        }
        if (auto* conn = std::get_if<std::unique_ptr<Connection>>(&step)) return std::move(*conn);
        if (auto* fail = std::get_if<HandshakeFailure>(&step)) return std::unexpected(*fail);
        const std::string location = std::get<std::string>(step);
        // With a limit of 3, the redirects met at counts 0, 1 and 2 are followed and the one at
        // count 3 fails, so at most four addresses are tried.
        if (redirects + 1 > kMaxRedirects) return std::unexpected(failure("too many redirects"));
        auto next = follow_redirect(url, location);
        if (!next) return std::unexpected(failure(std::move(next.error())));
        url = std::move(*next);
    }
}

// All that the link's thread works with. Apart from the stop flag and the token provider, which
// are shared, the handle reaches it only through the channels. Each return from run follows a
// Closed status, so the game side learns why the link ended.
struct LinkThread {
    LinkSettings settings;
    std::shared_ptr<const TokenProvider> tokens;
    // Reset when the thread ends, so the game side sees both ends gone.
    std::optional<zuv_base::Channel<Bytes>::Receiver> commands;
    std::optional<zuv_base::Channel<RealtimeEvent>::Sender> events;
    std::shared_ptr<std::atomic<bool>> stop;
    LinkOptions options;
    // Failed attempts and lost connections since the last successful connect. It sets the back-off
    // and decides whether a refusal gets its one retry.
    std::uint32_t failures = 0;

    void send(LinkStatus status) { events->send(event::Status{std::move(status)}); }
    bool stopped() const { return stop->load(std::memory_order_acquire); }

    // Waits out the back-off; false when the stop flag ended the wait.
    bool wait_before_retry(std::string reason) {
        ++failures;
        const std::uint64_t delay = backoff_delay_ms(failures);
        send(status::Reconnecting{std::move(reason), delay, failures});
        const auto deadline = options.now() + std::chrono::milliseconds(delay);
        while (true) {
            // The deadline is tested before the flag, so a stop raised at the last moment may
            // still give true; run checks the flag again before it does anything else.
            if (options.now() >= deadline) return true;
            if (stopped()) return false;
            // Sleeps in short slices so that a stop is noticed within about 50 ms, even during the
            // longest back-off.
            options.sleep(50ms);
        }
    }

    void run() {
        while (true) {
            if (stopped()) return send(status::Closed{"closed"});
            send(status::Connecting{});
            auto token = tokens->fetch();
            if (!token) {
                if (wait_before_retry("couldn't get a token: " + token.error().text())) continue;
                return send(status::Closed{"closed"});
            }
            auto url = parse_connect_address(build_connect_url(settings));
            // Ends the link without a retry: the address is built from settings that do not
            // change, so another attempt would fail the same way.
            if (!url) return send(status::Closed{"bad address: " + url.error()});
            // Handled like a failed fetch and retried, because the next pass asks for a new token.
            if (!header_safe(*token)) {
                if (wait_before_retry("couldn't get a token: the token cannot stand in a header")) {
                    continue;
                }
                return send(status::Closed{"closed"});
            }
            auto opened = open_connection(*url, *token, options);
            if (!opened) {
                if (opened.error().refusal) {
                    const std::string reason = *opened.error().refusal;
                    // Only a refusal with no failure before it is retried. A first refusal waits
                    // 500 ms and raises `failures` to 1, so a second one closes the link with its
                    // reason, as does a refusal that follows some other failure.
                    if (failures == 0 && wait_before_retry(reason)) continue;
                    return send(status::Closed{reason});
                }
                if (wait_before_retry(opened.error().text)) continue;
                return send(status::Closed{"closed"});
            }
            std::unique_ptr<Connection> conn = std::move(*opened);
            // A successful connect starts the count anew, so the next loss waits 500 ms again and
            // a refusal after it is final, since that loss already counts as a failure.
            failures = 0;
            send(status::Connected{});
            std::string lost;
            if (!connected(*conn, lost)) return;
            const bool retry = wait_before_retry(std::move(lost));
            conn->drop();
            if (!retry) return send(status::Closed{"closed"});
        }
    }

    // The connected loop; false when the thread is to end.
    bool connected(Connection& conn, std::string& lost) {
        while (true) {
            if (stopped()) {
                conn.close_now();
                send(status::Closed{"closed"});
                return false;
            }
            // As many commands as the socket takes at once; the rest wait in
            // the queue (which refuses offers once full) for the next pass.
            while (!conn.writing()) {
                // Only this loop empties the queue, so buffers offered while the link is down wait
                // here until it is connected again.
                auto buffer = commands->try_recv();
                if (!buffer) break;
                // The buffer leaves the queue for good. If the connection is lost during the
                // write, it is not sent again on the next one.
                conn.start_write(std::move(*buffer));
            }
            // Sets the pace of the loop: with no traffic, a pass takes about 5 ms, which is also
            // how long a new command or a stop may wait.
            Read read = conn.read_for(5ms);
            switch (read.kind) {
                case Read::Kind::Nothing:
                case Read::Kind::Ignored:
                    break;
                case Read::Kind::Binary: {
                    std::vector<RealtimeEvent> decoded;
                    auto result = RealtimeProtocol::decode_batch(read.bytes, decoded);
                    // Events are passed on before the result is looked at, so those decoded ahead
                    // of an error still arrive. A batch that does not decode is logged and the
                    // connection stays up.
                    for (RealtimeEvent& e : decoded) events->send(std::move(e));
                    if (!result) zuv_base::log_warn(kLogTarget, "realtime: {}", result.error());
                    break;
                }
                case Read::Kind::Lost:
                    lost = std::move(read.reason);
                    return true;
            }
            // Comes after the read, whose wait may have let the write finish or fail.
            if (auto why = conn.write_lost(options.write_timeout)) {
                lost = std::move(*why);
                return true;
            }
        }
    }
};

}  // namespace

std::string build_connect_url(const LinkSettings& s) {
    std::string url = fmt::format("{}?environment={}&scope={}", s.url, s.environment, s.scope);
    if (s.instance_auto) url += "&instance=auto";
    if (s.party) url += fmt::format("&party={}", *s.party);
    return url;
}

std::string link_thread_name(std::string_view scope) {
    return zuv_base::thread_name_cut(fmt::format("zuv-realtime {}", scope));
}

std::uint64_t backoff_delay_ms(std::uint32_t counter) {
    // Doubles from 500 ms for counter 1 to 8000 ms for counter 5; counter 6 gives 16000, which is
    // cut to 15000. Capping the shift at 6 keeps a large counter from shifting past the width of
    // the type.
    return std::min<std::uint64_t>(250ull << std::min<std::uint32_t>(counter, 6), 15000);
}

RealtimeLink RealtimeLink::open(LinkSettings settings, std::shared_ptr<const TokenProvider> tokens,
                                LinkOptions options) {
    // The defaults must be filled in before the options move into the thread, which calls both
    // functions without testing them.
    if (!options.now) options.now = [] { return std::chrono::steady_clock::now(); };
    if (!options.sleep)
        options.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    RealtimeLink link;
    auto [command_sender, command_receiver] = zuv_base::Channel<Bytes>::make(kCommandCapacity);
    auto [event_sender, event_receiver] = zuv_base::Channel<RealtimeEvent>::make(kEventCapacity);
    link.commands_.emplace(std::move(command_sender));
    link.events_.emplace(std::move(event_receiver));
    link.stop_ = std::make_shared<std::atomic<bool>>(false);
    // The thread's closure shares ownership of the body, so it lives on after this function
    // returns and even after the handle is gone.
    auto body = std::make_shared<LinkThread>(
        LinkThread{std::move(settings), std::move(tokens), std::move(command_receiver),
                   std::move(event_sender), link.stop_, std::move(options)});
    try {
        std::thread([body] {
            zuv_base::set_thread_name(link_thread_name(body->settings.scope));
            body->run();
            // Done once run has sent its last status. Letting go of both ends here is what makes
            // later offers fail.
            body->commands.reset();
            body->events.reset();
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws when the system cannot start a thread, and a link without one could
        // never report anything.
        zuv_base::fatal("spawn realtime thread");
    }
    return link;
}

RealtimeLink::RealtimeLink(RealtimeLink&& other) noexcept
    : commands_(std::exchange(other.commands_, std::nullopt)),
      events_(std::exchange(other.events_, std::nullopt)),
      stop_(std::move(other.stop_)),
      dropped_(other.dropped_) {}

RealtimeLink& RealtimeLink::operator=(RealtimeLink&& other) noexcept {
    if (this != &other) {
        // Stops the link held so far before its members are replaced; otherwise its thread would
        // never be told to end.
        release();
        commands_ = std::exchange(other.commands_, std::nullopt);
        events_ = std::exchange(other.events_, std::nullopt);
        stop_ = std::move(other.stop_);
        dropped_ = other.dropped_;
    }
    return *this;
}

RealtimeLink::~RealtimeLink() {
    release();
}

void RealtimeLink::release() {
    // Raises the flag and returns without waiting for the thread, which keeps its own reference to
    // it. The pointer is null in a handle that was moved from or already released.
    if (stop_) stop_->store(true, std::memory_order_release);
    commands_.reset();
    events_.reset();
    stop_.reset();
}

bool RealtimeLink::offer(Bytes buffer) {
    // The buffer is consumed either way: a refused one is not handed back, only counted. A handle
    // that was moved from refuses too.
    if (commands_ && commands_->try_send(std::move(buffer)) == zuv_base::SendStatus::sent) {
        return true;
    }
    ++dropped_;
    return false;
}

std::optional<RealtimeEvent> RealtimeLink::try_event() {
    // An empty result does not tell a quiet link from a handle without a channel; the end of a
    // link shows in its Closed status.
    if (!events_) return std::nullopt;
    return events_->try_recv();
}

}  // namespace zuv_realtime
