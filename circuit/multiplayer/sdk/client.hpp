#pragma once
// One realtime link: a WebSocket connection to the realtime service for one
// scope, run on a detached thread of its own. The game side talks to it only
// through two bounded channels and an atomic stop flag; dropping the handle
// raises the flag and the thread ends at its next check.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/channel.hpp"
#include "zuv_base/error.hpp"
#include "zuv_realtime/protocol.hpp"

namespace zuv_realtime {

inline constexpr std::size_t kCommandCapacity = 256;
inline constexpr std::size_t kEventCapacity = 4096;

// What each connection attempt asks for a fresh play token. Link threads
// call it at the same time, so it must be callable concurrently.
class TokenProvider {
  public:
    virtual ~TokenProvider() = default;
    virtual zuv_base::Result<std::string> fetch() const = 0;
};

struct LinkSettings {
    std::string url;
    std::string environment;
    std::string scope;
    std::optional<std::string> party;
    bool instance_auto = false;
};

// What only tests change: extra trusted roots and the back-off's clock.
struct LinkOptions {
    // PEM certificates trusted besides the built-in roots.
    std::string extra_roots_pem;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    // How long one write may wait for the service to take its data before
    // the link counts as lost and reconnects (the steady clock's time, not
    // `now`'s).
    std::chrono::milliseconds write_timeout{10'000};
};

std::string build_connect_url(const LinkSettings& settings);

// A connect address taken apart for the connection and its upgrade request.
struct ConnectAddress {
    bool secure = false;  // wss://
    std::string host;     // without brackets
    std::string port;     // digits; 443 or 80 when the address names none
    std::string target;   // path and query, from "/"
    std::string host_header;
};

// A ws:// or wss:// address with a host and a numeric port, without user
// information or fragment; anything else is refused with the reason.
std::expected<ConnectAddress, std::string> parse_connect_address(std::string_view text);

// Where the Location of an upgrade's redirect leads from `from`: a path
// stays on its host; an address is refused when it does not read or leads
// from wss:// to ws://.
std::expected<ConnectAddress, std::string> follow_redirect(const ConnectAddress& from,
                                                           std::string_view location);
// The thread name of a scope: "zuv-realtime {scope}" cut to Linux's 15
// bytes at a character boundary.
std::string link_thread_name(std::string_view scope);
// The back-off before retry number `counter` (1 for the first).
std::uint64_t backoff_delay_ms(std::uint32_t counter);

class RealtimeLink {
  public:
    static RealtimeLink open(LinkSettings settings, std::shared_ptr<const TokenProvider> tokens,
                             LinkOptions options = {});

    RealtimeLink(RealtimeLink&& other) noexcept;
    RealtimeLink& operator=(RealtimeLink&& other) noexcept;
    ~RealtimeLink();

    // Offers a buffer without waiting; false (and one more dropped) when the
    // queue is full or the thread has ended.
    bool offer(Bytes buffer);
    std::optional<RealtimeEvent> try_event();
    std::uint64_t dropped() const { return dropped_; }

  private:
    RealtimeLink() = default;
    void release();

    std::optional<zuv_base::Channel<Bytes>::Sender> commands_;
    std::optional<zuv_base::Channel<RealtimeEvent>::Receiver> events_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::uint64_t dropped_ = 0;
};

}  // namespace zuv_realtime
