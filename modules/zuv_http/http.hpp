#pragma once
// The engine's one HTTP client, on libcurl. A request is sent with open(),
// which returns as soon as the reply's status and head are in; the body is
// then pulled by the caller, piece by piece through the ByteStream interface
// (so a JSON reader can read straight off the wire) or whole with read_all().
// Every reply, whatever its status, is an ordinary Reply: what a status
// means belongs to the caller.
//
// A body longer than the limit given to open() ends the transfer and reads
// as a failure; over_limit() then tells it apart from a broken connection.
// Transport failures carry libcurl's own description of what went wrong.
//
// A request may carry a cancel flag: once another thread sets it, the call
// (waiting for the head or for more of the body) ends within about 100 ms
// as a failure, "the request was cancelled".
//
// A Reply belongs to one thread at a time; separate replies may be used on
// separate threads at once. Only "http" and "https" addresses are followed,
// and no signal is ever raised by a time-out.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_json/byte_source.hpp"

namespace zuv_http {

enum class Method : std::uint8_t { Get, Post, Patch };

struct Header {
    std::string name;
    std::string value;  // may hold no control character other than tab
};

struct Request {
    Method method = Method::Get;
    std::string url{};
    std::vector<Header> headers{};
    std::string body{};  // sent with Post and Patch, as it stands
    std::string user_agent{};
    std::chrono::seconds timeout{600};                  // for the whole call, body included
    std::chrono::seconds connect_timeout{15};           // to establish the connection
    std::shared_ptr<const std::atomic<bool>> cancel{};  // none: runs to its end
};

// The standard reason phrase of an HTTP status ("Not Found" for 404), or
// "<unknown status code>" for a status that has none.
std::string_view reason_phrase(unsigned status);

class Reply final : public zuv_json::ByteStream {
  public:
    // Sends the request and waits for the reply's head. Fails, with the
    // transport's description, when no reply arrives: a malformed address,
    // an invalid header value (checked before any connection is made), name
    // resolution, connection, TLS or time-out. `body_limit` bounds the bytes
    // of the body that will be accepted.
    static zuv_base::Result<std::unique_ptr<Reply>> open(const Request& request,
                                                         std::uint64_t body_limit);
    ~Reply() override;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    unsigned status() const { return status_; }
    // The body length the head declares, when it declares one.
    std::optional<std::uint64_t> content_length() const { return content_length_; }

    // Up to `into.size()` bytes of the body; 0 at its end. A broken
    // transfer or a body over the limit is Failed, with the description.
    Outcome read(std::span<char> into) override;

    // The rest of the body, read to its end. `reserve` is room made up front
    // (an announced size), capped at the body limit.
    zuv_base::Result<std::string> read_all(std::size_t reserve = 0);

    // Replaces the body limit before the body is read (a caller that learns
    // from the status how much it will accept). Bytes already taken off the
    // connection count against the new limit.
    void limit_body(std::uint64_t limit);

    // Whether the body went past its limit.
    bool over_limit() const;

  private:
    struct Transfer;
    explicit Reply(std::unique_ptr<Transfer> transfer);
    std::unique_ptr<Transfer> transfer_;
    unsigned status_ = 0;
    std::optional<std::uint64_t> content_length_;
};

}  // namespace zuv_http
