// The realtime service stand-in of fake_service.hpp: its sockets, TLS and
// WebSocket sessions, and the service mode's players and objects.

#include "fake_service.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <map>

#include "zuv_http/testing/http_fake.hpp"

namespace zuv_realtime::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// A CA and a leaf for "localhost" and 127.0.0.1 signed by it, as PEM.
struct TestCertificates {
    std::string ca_pem;
    std::string leaf_pem;
    std::string leaf_key_pem;

    // Builds both key pairs, signs the leaf with the CA's key and turns the results into PEM text.
    // The OpenSSL objects live only inside this call; the strings are what the server context and
    // the tests use.
    static TestCertificates make() {
        // Lets OpenSSL write into a memory BIO. The data pointer belongs to the BIO, so the text
        // is copied into a string before the BIO is freed.
        auto pem_of = [](auto write) {
            BIO* bio = BIO_new(BIO_s_mem());
            write(bio);
            char* data = nullptr;
            const long n = BIO_get_mem_data(bio, &data);
            std::string out(data, static_cast<std::size_t>(n));
            BIO_free(bio);
            return out;
        };
        // Makes one signed certificate, which the caller must free. Without an issuer it is
        // self-signed: its own name, key and context take the issuer's place.
        auto cert = [](EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, bool ca,
                       long serial) {
            X509* x = X509_new();
            // Versions count from zero, so 2 means X.509 v3, the version that allows the
            // extensions added below.
            X509_set_version(x, 2);
            ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
            // Valid from one hour ago, which tolerates a clock that runs slightly behind, until
            // one day from now.
            X509_gmtime_adj(X509_getm_notBefore(x), -3600);
            X509_gmtime_adj(X509_getm_notAfter(x), 86400);
            X509_set_pubkey(x, key);
            X509_NAME* name = X509_get_subject_name(x);
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
            X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
            X509V3_CTX ctx;
            X509V3_set_ctx_nodb(&ctx);
            X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
            auto add = [&](int nid, const char* value) {
                X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
                // X509_add_ext stores a copy, so the extension made here still has to be freed.
                X509_add_ext(x, ext, -1);
                X509_EXTENSION_free(ext);
            };
            if (ca) {
                // A verifier accepts a certificate as an issuer only when it is marked as a CA and
                // its key may sign certificates.
                add(NID_basic_constraints, "critical,CA:TRUE");
                add(NID_key_usage, "critical,keyCertSign,cRLSign");
            } else {
                add(NID_basic_constraints, "CA:FALSE");
                // Clients match the host they dialled against these names, so a test can connect
                // by name or by IP address.
                add(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
                add(NID_ext_key_usage, "serverAuth");
            }
            // Signing comes last, since the signature covers every field and extension set above.
            X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256());
            return x;
        };
        EVP_PKEY* ca_key = EVP_EC_gen("P-256");
        EVP_PKEY* leaf_key = EVP_EC_gen("P-256");
        X509* ca = cert(ca_key, "Zuv test CA", nullptr, nullptr, true, 1);
        X509* leaf = cert(leaf_key, "localhost", ca, ca_key, false, 2);
        TestCertificates out;
        out.ca_pem = pem_of([&](BIO* b) { PEM_write_bio_X509(b, ca); });
        out.leaf_pem = pem_of([&](BIO* b) { PEM_write_bio_X509(b, leaf); });
        // No cipher and no passphrase are given, so the key is written as plain PEM and the TLS
        // context can load it without a password callback.
        out.leaf_key_pem = pem_of([&](BIO* b) {
            PEM_write_bio_PrivateKey(b, leaf_key, nullptr, nullptr, 0, nullptr, nullptr);
        });
        X509_free(ca);
        X509_free(leaf);
        EVP_PKEY_free(ca_key);
        EVP_PKEY_free(leaf_key);
        return out;
    }
};

// One context for each session, so that a session's thread alone runs the handlers of its socket.
struct FakeService::Session::Io {
    net::io_context ioc;
};

// The constructor and destructor are defined here because unique_ptr needs the complete Io to
// create and delete it.
FakeService::Session::Session() : io(std::make_unique<Io>()) {}
FakeService::Session::~Session() = default;

// One thread accepts connections and each connection gets a thread of its own, while tests call in
// from theirs. State shared between sessions is guarded by mutex_, and each session's queues by
// the session's own mutex. Where both are needed mutex_ is taken first, as in join, relay and
// leave, which push frames while holding it; taking them the other way round could deadlock.
struct FakeService::Impl {
    explicit Impl(bool service_mode)
        : service_mode_(service_mode),
          certificates_(TestCertificates::make()),
          token_server_(
              [this](const zuv_http::testing::Request& req) { return answer_token(req); }) {
        tls_.use_certificate_chain(net::buffer(certificates_.leaf_pem));
        tls_.use_private_key(net::buffer(certificates_.leaf_key_pem), ssl::context::pem);
        for (auto* acceptor : {&plain_, &secure_}) {
            acceptor->open(tcp::v4());
            acceptor->set_option(tcp::acceptor::reuse_address(true));
            // Port 0 lets the system pick a free port, which port() and tls_port() read back from
            // the bound socket.
            acceptor->bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
            acceptor->listen();
            // One thread serves both acceptors and must also notice stopping_, so accept may not
            // block on either of them.
            acceptor->non_blocking(true);
        }
        // Started last, because the loop uses the listening acceptors and the loaded TLS context
        // straight away.
        accept_thread_ = std::thread([this] { accept_loop(); });
    }

    void stop() {
        // Only the first call does the work, so a test may stop the service itself and the
        // destructor's call then returns at once.
        if (stopping_.exchange(true)) return;
        token_server_.stop();
        // The accept thread is the only one that adds to sessions_ and threads_. Once it has
        // ended, both lists are complete and threads_ can be walked without a lock.
        if (accept_thread_.joinable()) accept_thread_.join();
        {
            std::lock_guard lock(mutex_);
            // A session thread may be blocked in the TLS handshake or in reading the request,
            // where it does not look at stopping_. Shutting the socket down ends that call, so the
            // joins below can finish.
            for (auto& s : sessions_) {
                if (s->fd >= 0) ::shutdown(s->fd, SHUT_RDWR);
            }
        }
        for (auto& t : threads_) t.join();
    }

    std::uint16_t port() const { return plain_.local_endpoint().port(); }
    std::uint16_t tls_port() const { return secure_.local_endpoint().port(); }
    std::string token_url() const { return token_server_.url("/token"); }
    const std::string& ca_pem() const { return certificates_.ca_pem; }

    void script_upgrades(std::vector<Upgrade> upgrades) {
        std::lock_guard lock(mutex_);
        // Replaces what is left of an earlier script. Each upgrade request takes one entry from
        // the front, and once the list is empty further requests are accepted.
        upgrades_.assign(upgrades.begin(), upgrades.end());
    }
    void script_token(TokenReply reply) {
        std::lock_guard lock(mutex_);
        // The reply is not used up: it answers each token request until another one is set.
        token_ = std::move(reply);
    }
    std::vector<TokenRequest> token_requests() {
        std::lock_guard lock(mutex_);
        return token_requests_;
    }
    std::size_t upgrade_count() {
        std::lock_guard lock(mutex_);
        // Counts each upgrade request that was read, including those refused or redirected.
        return upgrade_count_;
    }
    // Accepted WebSocket sessions, in order.
    std::vector<std::shared_ptr<Session>> sessions() {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<Session>> out;
        // The list follows the order of the TCP accepts, so a session whose upgrade finishes late
        // can appear in front of ones already returned. Ended sessions stay in it.
        for (auto& s : sessions_) {
            if (s->accepted) out.push_back(s);
        }
        return out;
    }

    // Tries both acceptors in turn and starts a thread for each connection. It sleeps for a
    // millisecond only when neither had one, so a burst of connections is taken without delay.
    void accept_loop() {
        while (!stopping_) {
            bool any = false;
            for (auto* acceptor : {&plain_, &secure_}) {
                // The session has to exist before the accept, because the new socket is tied to
                // the session's io_context. It is simply discarded when no connection is waiting.
                auto session = std::make_shared<Session>();
                boost::system::error_code ec;
                tcp::socket socket = acceptor->accept(session->io->ioc, ec);
                if (ec) continue;
                any = true;
                session->fd = socket.native_handle();
                const bool secure = acceptor == &secure_;
                {
                    std::lock_guard lock(mutex_);
                    sessions_.push_back(session);
                }
                // The captured shared pointer keeps the session, and with it the io_context the
                // socket depends on, alive while the thread runs.
                threads_.emplace_back([this, session, secure, s = std::move(socket)]() mutable {
                    if (secure) {
                        ssl::stream<tcp::socket> stream(std::move(s), tls_);
                        boost::system::error_code ec;
                        stream.handshake(ssl::stream_base::server, ec);
                        if (!ec) serve(*session, std::move(stream));
                    } else {
                        serve(*session, std::move(s));
                    }
                    // Set before leave, so that broadcasts from now on pass this session over.
                    session->ended = true;
                    // Only an accepted session has been through join and has a player to take out
                    // again.
                    if (service_mode_ && session->accepted) leave(*session);
                });
            }
            if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Answers one upgrade with blocking calls, for plain and TLS streams alike. The HTTP request
    // is read here rather than by the WebSocket layer, so that the script can refuse or redirect
    // it and its target and protocols can be recorded.
    template <typename Stream>
    void serve(Session& session, Stream stream) {
        beast::flat_buffer buffer;
        http::request<http::string_body> req;
        boost::system::error_code ec;
        http::read(stream, buffer, req, ec);
        if (ec) return;
        Upgrade upgrade;
        {
            std::lock_guard lock(mutex_);
            ++upgrade_count_;
            if (!upgrades_.empty()) {
                upgrade = upgrades_.front();
                upgrades_.pop_front();
            }
        }
        // These fields are written before accepted becomes true. Other threads look at accepted
        // first, which is why they can read the fields without the session's mutex.
        session.target = std::string(req.target());
        session.protocols = std::string(req[http::field::sec_websocket_protocol]);
        // For "/connect?scope=world/w&x=1" the match is at 9 and the ampersand at 22, so the value
        // starts at 15 and has 22 - 9 - 6 = 7 characters. Without an ampersand the count is huge
        // and substr stops at the end of the target. The value is kept as sent, with no
        // percent-decoding.
        if (const auto at = session.target.find("scope="); at != std::string::npos) {
            session.scope = session.target.substr(at + 6, session.target.find('&', at) - at - 6);
        }
        if (upgrade.kind == Upgrade::Kind::Refuse || upgrade.kind == Upgrade::Kind::Redirect) {
            http::response<http::string_body> res{static_cast<http::status>(upgrade.status), 11};
            if (upgrade.location) res.set(http::field::location, *upgrade.location);
            res.body() = upgrade.body;
            // Sets the Content-Length from the body, so the body must be filled in before this.
            res.prepare_payload();
            http::write(stream, res, ec);
            return;
        }
        websocket::stream<Stream> ws(std::move(stream));
        // WrongProtocol still completes the upgrade and counts as accepted; only the subprotocol
        // named in the response differs.
        const std::string chosen =
            upgrade.kind == Upgrade::Kind::WrongProtocol ? "other.v9" : std::string(kProtocolName);
        // Beast does not choose a subprotocol itself, so the header is added by a decorator, which
        // must be in place before accept sends the response.
        ws.set_option(websocket::stream_base::decorator([chosen](websocket::response_type& res) {
            res.set(http::field::sec_websocket_protocol, chosen);
        }));
        ws.accept(req, ec);
        if (ec) return;
        ws.binary(true);
        // Joining comes before accepted is set, and broadcasts skip sessions that are not
        // accepted. The hello is therefore the first frame in the queue.
        if (service_mode_) join(session);
        session.accepted = true;
        run_session(session, ws);
    }

    zuv_http::testing::Reply answer_token(const zuv_http::testing::Request& req) {
        std::lock_guard lock(mutex_);
        // The request is recorded whatever status the scripted reply has, so tests can count
        // failed fetches too.
        token_requests_.push_back({req.body, req.header("user-agent"), req.header("content-type")});
        return zuv_http::testing::Reply{.status = token_.status, .body = token_.body};
    }

    // Runs an open session on its one thread. Each turn keeps a read outstanding, runs the
    // io_context for about a millisecond, handles a finished message and then sends what was
    // queued. It returns on a close, a read error, a drop, an unfinished write or a stop.
    template <typename WS>
    void run_session(Session& session, WS& ws) {
        beast::flat_buffer buffer;
        bool reading = false;
        bool done = false;
        boost::system::error_code read_ec;
        while (!stopping_) {
            // Nothing runs the io_context during a stall, so even a read that was already started
            // makes no progress.
            if (session.stalled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (!reading) {
                reading = true;
                done = false;
                ws.async_read(buffer, [&](boost::system::error_code ec, std::size_t) {
                    read_ec = ec;
                    done = true;
                });
            }
            // A context that ran out of work stays stopped, and run_for would return at once
            // without this restart.
            session.io->ioc.restart();
            session.io->ioc.run_for(std::chrono::milliseconds(1));
            if (done) {
                reading = false;
                if (read_ec == websocket::error::closed) {
                    std::lock_guard lock(session.mutex);
                    const auto& why = ws.reason();
                    // The outer optional records that a close frame came and the inner one its
                    // code: a close with 1000 stores 1000, while a bare close stores an engaged
                    // outer value with nothing inside.
                    session.close_received = why.code == websocket::close_code::none
                                                 ? std::optional<std::uint16_t>{}
                                                 : std::optional<std::uint16_t>(why.code);
                    return;
                }
                if (read_ec) return;
                // A flat_buffer is one contiguous block, and a finished read leaves exactly one
                // message in it. It is emptied afterwards, since the next read would append to it.
                const auto* p = static_cast<const std::uint8_t*>(buffer.cdata().data());
                Bytes frame(p, p + buffer.size());
                buffer.consume(buffer.size());
                {
                    std::lock_guard lock(session.mutex);
                    session.received.push_back(frame);
                }
                // Called after the session's mutex is released, because relay takes mutex_ and
                // then pushes to sessions, this one included.
                if (service_mode_) relay(session, frame);
            }
            std::deque<Out> out;
            {
                std::lock_guard lock(session.mutex);
                // Takes the whole queue at once, so nobody who pushes has to wait for a network
                // write.
                out.swap(session.out);
            }
            for (Out& o : out) {
                // Closes the socket without a WebSocket close frame, so the peer sees a broken
                // connection. Whatever was queued behind the drop is discarded.
                if (o.kind == Out::Kind::Drop) {
                    boost::system::error_code ignored;
                    beast::get_lowest_layer(ws).close(ignored);
                    return;
                }
                bool sent = false;
                if (o.kind == Out::Kind::Close) {
                    websocket::close_reason why;
                    if (o.code) why = websocket::close_reason(*o.code);
                    ws.async_close(why, [&](boost::system::error_code) { sent = true; });
                } else {
                    ws.async_write(net::buffer(o.bytes),
                                   [&](boost::system::error_code, std::size_t) { sent = true; });
                }
                session.io->ioc.restart();
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                // Waits at most a second, so a peer that takes no data cannot hold the thread. The
                // outstanding read may finish in here as well; done then stays set and the next
                // turn handles the message.
                while (!sent && !stopping_ && std::chrono::steady_clock::now() < until) {
                    session.io->ioc.run_for(std::chrono::milliseconds(1));
                }
                // An unfinished write may not be followed by another one.
                if (!sent || o.kind == Out::Kind::Close) return;
            }
        }
    }

    // Service mode: players, sectors and their objects.
    struct Object {
        std::uint32_t id = 0;
        std::uint32_t owner = 0;
        std::uint8_t flags = 0;
        std::string name;
        std::string scope;
        TransformUpdate transform;
    };

    static void text8(Bytes& out, std::string_view s) {
        out.push_back(static_cast<std::uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    // Encodes the 0x82 message for an object. Both the listing sent to a newcomer and the news of
    // a fresh object use it, so a client sees the same layout either way.
    static Bytes created(const Object& o) {
        Bytes b{0x82};
        RealtimeProtocol::write_u32(b, o.id);
        RealtimeProtocol::write_u32(b, o.owner);
        b.push_back(o.flags);
        text8(b, o.name);
        RealtimeProtocol::write_transform(o.transform, b);
        return b;
    }

    // Gives the session a new player id, counted from 1, and queues its first frame. Someone who
    // reconnects gets a new id as well.
    void join(Session& session) {
        std::lock_guard lock(mutex_);
        session.player = ++next_player_;
        Bytes hello{0x81, 1};
        text8(hello, session.scope);
        RealtimeProtocol::write_u32(hello, session.player);
        // These 23 zeros fill the fixed fields after the player id, including the byte that says
        // no detail record follows.
        for (int i = 0; i < 4 + 4 + 2 + 4 + 1 + 8; ++i) hello.push_back(0);
        // Only sector scopes get the ready message. The objects already there follow it in the
        // same frame.
        if (session.scope.find("/sector/") != std::string::npos) {
            hello.push_back(0x8f);
            for (const auto& [id, o] : objects_) {
                if (o.scope == session.scope) {
                    Bytes c = created(o);
                    hello.insert(hello.end(), c.begin(), c.end());
                }
            }
        }
        session.push(Out{Out::Kind::Frame, std::move(hello), std::nullopt});
    }

    // Queues a copy of the frame for each live session of the scope. The caller must hold mutex_,
    // since this walks sessions_ without locking it.
    void broadcast(const Session& from, const std::string& scope, const Bytes& frame,
                   bool to_sender) {
        for (auto& s : sessions_) {
            if (!s->accepted || s->ended || s->scope != scope) continue;
            if (s.get() == &from && !to_sender) continue;
            s->push(Out{Out::Kind::Frame, frame, std::nullopt});
        }
    }

    // Carries out the messages of one client frame. mutex_ is held for the whole frame, so ids are
    // given out and broadcasts queued in a single order across sessions.
    void relay(Session& session, const Bytes& frame) {
        std::lock_guard lock(mutex_);
        RealtimeProtocol::Reader r{frame, 0};
        while (r.position < frame.size()) {
            const std::uint8_t kind = frame[r.position++];
            // Both helpers read little-endian values and move the reader's own position, which
            // keeps them in step with read_string and read_transform.
            auto u16 = [&] {
                const std::uint16_t v =
                    static_cast<std::uint16_t>(frame[r.position] | frame[r.position + 1] << 8);
                r.position += 2;
                return v;
            };
            auto u32 = [&] {
                std::uint32_t v = 0;
                for (int i = 0; i < 4; ++i) v |= std::uint32_t{frame[r.position + i]} << (8 * i);
                r.position += 4;
                return v;
            };
            if (kind == 0x01) {
                Object o;
                const std::uint16_t local = u16();
                o.flags = frame[r.position++];
                o.name = *RealtimeProtocol::read_string(r);
                o.transform = *RealtimeProtocol::read_transform(r);
                o.id = ++next_object_;
                o.owner = session.player;
                o.scope = session.scope;
                objects_[o.id] = o;
                // Tells the sender which service id its local id received. It is queued before the
                // broadcast below, so the creator knows the id when its own object arrives.
                Bytes accepted{0x8b};
                RealtimeProtocol::write_u16(accepted, local);
                RealtimeProtocol::write_u32(accepted, o.id);
                session.push(Out{Out::Kind::Frame, accepted, std::nullopt});
                broadcast(session, session.scope, created(o), true);
            } else if (kind == 0x03) {
                const std::uint32_t id = u32();
                const TransformUpdate t = *RealtimeProtocol::read_transform(r);
                Bytes moved{0x84};
                RealtimeProtocol::write_u32(moved, id);
                RealtimeProtocol::write_transform(t, moved);
                // The sender is left out, since it made the move itself.
                broadcast(session, session.scope, moved, false);
            } else if (kind == 0x06) {
                // The 16 bytes of a viewer message are skipped and not passed on, so that a
                // message behind them can still be read.
                r.position += 16;
            } else {
                // The length of an unknown kind is not known, so the rest of the frame cannot be
                // read and is dropped.
                return;
            }
        }
    }

    // Removes the objects the player owned in this scope and tells the others in one frame, with
    // the removals first and the player's departure last.
    void leave(Session& session) {
        std::lock_guard lock(mutex_);
        Bytes gone;
        for (auto it = objects_.begin(); it != objects_.end();) {
            if (it->second.owner == session.player && it->second.scope == session.scope) {
                gone.push_back(0x83);
                RealtimeProtocol::write_u32(gone, it->first);
                // erase returns the next entry; stepping an iterator to the erased one would be
                // undefined.
                it = objects_.erase(it);
            } else {
                ++it;
            }
        }
        gone.push_back(0x88);
        // Action 2 is what the decoder reports as PresenceAction::Left.
        gone.push_back(2);
        RealtimeProtocol::write_u32(gone, session.player);
        text8(gone, "");
        broadcast(session, session.scope, gone, false);
    }

    bool service_mode_;
    TestCertificates certificates_;
    // Only the acceptors belong to this context, and it is never run because accepting is done
    // with direct calls. Accepted sockets use their session's context.
    net::io_context ioc_;
    ssl::context tls_{ssl::context::tls_server};
    tcp::acceptor plain_{ioc_};
    tcp::acceptor secure_{ioc_};
    std::atomic<bool> stopping_{false};
    std::thread accept_thread_;
    std::vector<std::thread> threads_;

    // Guards the members from here down to objects_.
    std::mutex mutex_;
    std::vector<std::shared_ptr<Session>> sessions_;
    std::deque<Upgrade> upgrades_;
    TokenReply token_;
    std::vector<TokenRequest> token_requests_;
    std::size_t upgrade_count_ = 0;
    std::uint32_t next_player_ = 0;
    std::uint32_t next_object_ = 0;
    // Ordered by id, so a newcomer is told of the objects in the order they were created.
    std::map<std::uint32_t, Object> objects_;
    // Last: it answers from the members above, so it stops before they go.
    zuv_http::testing::HttpFake token_server_;
};

FakeService::FakeService(bool service_mode) : impl_(std::make_unique<Impl>(service_mode)) {}
// The threads use Impl's members, and destroying a thread that was not joined would end the
// program, so everything is stopped before impl_ goes.
FakeService::~FakeService() {
    impl_->stop();
}
void FakeService::stop() {
    impl_->stop();
}
std::uint16_t FakeService::port() const {
    return impl_->port();
}
std::uint16_t FakeService::tls_port() const {
    return impl_->tls_port();
}
std::string FakeService::token_url() const {
    return impl_->token_url();
}
const std::string& FakeService::ca_pem() const {
    return impl_->ca_pem();
}
void FakeService::script_upgrades(std::vector<Upgrade> upgrades) {
    impl_->script_upgrades(std::move(upgrades));
}
void FakeService::script_token(TokenReply reply) {
    impl_->script_token(std::move(reply));
}
std::vector<TokenRequest> FakeService::token_requests() {
    return impl_->token_requests();
}
std::size_t FakeService::upgrade_count() {
    return impl_->upgrade_count();
}
// The returned pointers share ownership, so a test can still look at a session's frames after the
// service is gone.
std::vector<std::shared_ptr<FakeService::Session>> FakeService::sessions() {
    return impl_->sessions();
}

}  // namespace zuv_realtime::testing
