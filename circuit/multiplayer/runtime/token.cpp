/*
 * Gets play tokens from a backend over HTTP and makes the session id that goes with them.
 * TokenSource::make draws one id and keeps it with the address and environment, so repeated
 * fetches from one source carry the same sid. A fetch builds a JSON body, sends it as a blocking
 * POST, and hands the body of a reply with a status below 400 to token_from_reply, which yields
 * the token or an error.
 */
#include "zuv_multiplayer/token.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include <fmt/format.h>

#include "zuv_base/siphash.hpp"
#include "zuv_http/http.hpp"
#include "zuv_json/value.hpp"
#include "zuv_json/writer.hpp"

namespace zuv_multiplayer {

std::uint64_t random_u64() {
    std::uint64_t v = 0;
    auto* p = reinterpret_cast<unsigned char*>(&v);
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal. Only a
    // positive count moves `got` forward, so the loop goes on until all eight bytes are filled.
    while (got < sizeof v) {
        const ssize_t n = getrandom(p + got, sizeof v - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    return v;
}

std::string new_sid() {
    zuv_base::SipHasher<1, 3> a(random_u64(), random_u64());
    a.u32(static_cast<std::uint32_t>(getpid()));
    zuv_base::SipHasher<1, 3> b(random_u64(), random_u64());
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now);
    b.u64(static_cast<std::uint64_t>(secs.count()));
    // What is left after whole seconds is below 1,000,000,000, so it fits in 32 bits.
    b.u32(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - secs).count()));
    // The widths are minimums, not cuts: a second hash above 0xffffffff prints with more than
    // eight digits, so the id has no fixed length.
    return fmt::format("p-{:016x}{:08x}", a.finish(), b.finish());
}

std::string token_request_body(std::string_view environment, std::string_view sid) {
    std::string body = "{\n  \"environment\": ";
    zuv_json::append_quoted(body, environment);
    body += ",\n  \"sid\": ";
    zuv_json::append_quoted(body, sid);
    body += "\n}";
    return body;
}

zuv_base::Result<std::string> token_from_reply(std::string_view body) {
    auto value = zuv_json::Value::parse(body);
    if (!value) return std::unexpected(value.error().with_context("reading the token reply"));
    if (const zuv_json::Value* token = value->find("token")) {
        // A token that is not a string counts as absent, and the reply is then searched for an
        // error message.
        if (const std::string* s = token->if_string()) return *s;
    }
    if (const zuv_json::Value* error = value->find("error")) {
        if (const zuv_json::Value* message = error->find("message")) {
            if (const std::string* s = message->if_string()) {
                return std::unexpected(zuv_base::Error(*s));
            }
        }
    }
    return zuv_base::fail("no token in the reply");
}

TokenSource::TokenSource(std::string address, std::string environment, std::string sid)
    : address_(std::move(address)), environment_(std::move(environment)), sid_(std::move(sid)) {}

std::shared_ptr<const TokenSource> TokenSource::make(std::string address, std::string environment) {
    return std::shared_ptr<const TokenSource>(
        new TokenSource(std::move(address), std::move(environment), new_sid()));
}

zuv_base::Result<std::string> TokenSource::fetch() const {
    if (address_.empty())
        return zuv_base::fail("set the backend token URL in Project → Multiplayer");
    // Every request is its own transfer: the source stays free of shared
    // state, so link threads may call it at the same time.
    const zuv_http::Request request{
        .method = zuv_http::Method::Post,
        .url = address_,
        .headers = {{"Content-Type", "application/json; charset=utf-8"}},
        .body = token_request_body(environment_, sid_),
        .user_agent = std::string(kUserAgent),
        .timeout = std::chrono::seconds(kTokenTimeoutSeconds),
        .connect_timeout = std::chrono::seconds(kTokenTimeoutSeconds),
    };
    auto failed = [&](std::string_view detail) {
        return zuv_base::fail("token request to {} failed: {}", address_, detail);
    };
    auto reply = zuv_http::Reply::open(request, kTokenReplyLimit);
    if (!reply) return failed(reply.error().text());
    // An error status fails before its body is looked at, in the words the
    // transport has always used for it.
    if ((*reply)->status() >= 400) {
        return failed(fmt::format("The requested URL returned error: {}", (*reply)->status()));
    }
    auto body = (*reply)->read_all();
    // Checked before the read's own error, so that an oversized reply is reported as such and not
    // as a failed transfer.
    if ((*reply)->over_limit()) return zuv_base::fail("the token reply is longer than 10 MiB");
    if (!body) return failed(body.error().text());
    return token_from_reply(*body);
}

}  // namespace zuv_multiplayer
