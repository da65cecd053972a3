#pragma once
// The play-token source of one start of multiplayer. Each call asks the
// token endpoint for a fresh token over HTTP(S); the source is shared by
// the realtime client and every link thread, which call it concurrently.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_realtime/client.hpp"

namespace zuv_multiplayer {

inline constexpr std::string_view kUserAgent = "Zuv/0.1.5 zuv_multiplayer";
inline constexpr long kTokenTimeoutSeconds = 15;
inline constexpr std::size_t kTokenReplyLimit = 10 * 1024 * 1024;

// 64 bits from the system's random source (keys for the session id and the
// object hashes).
std::uint64_t random_u64();

// "p-" and two unpredictable hex numbers, new for every call.
std::string new_sid();

// The request body, laid out with two-space indentation.
std::string token_request_body(std::string_view environment, std::string_view sid);

// The token of a reply body, or the reply's own error message, or
// "no token in the reply".
zuv_base::Result<std::string> token_from_reply(std::string_view body);

class TokenSource final : public zuv_realtime::TokenProvider {
  public:
    static std::shared_ptr<const TokenSource> make(std::string address, std::string environment);
    // Blocks for one whole request, at most about 15 seconds.
    zuv_base::Result<std::string> fetch() const override;
    const std::string& sid() const { return sid_; }
    const std::string& address() const { return address_; }

  private:
    TokenSource(std::string address, std::string environment, std::string sid);
    std::string address_;
    std::string environment_;
    std::string sid_;
};

}  // namespace zuv_multiplayer
