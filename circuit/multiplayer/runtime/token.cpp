#include "zuv_multiplayer/token.hpp"

#include <curl/curl.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>

#include <fmt/format.h>

#include "zuv_base/siphash.hpp"
#include "zuv_json/value.hpp"
#include "zuv_json/writer.hpp"

namespace zuv_multiplayer {

std::uint64_t random_u64() {
    std::uint64_t v = 0;
    auto* p = reinterpret_cast<unsigned char*>(&v);
    std::size_t got = 0;
    while (got < sizeof v) {
        const ssize_t n = getrandom(p + got, sizeof v - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    return v;
}

namespace {

struct Reply {
    std::string body;
    bool too_long = false;
};

std::size_t write_reply(char* data, std::size_t size, std::size_t count, void* user) {
    auto* reply = static_cast<Reply*>(user);
    const std::size_t n = size * count;
    if (reply->body.size() + n > kTokenReplyLimit) {
        reply->too_long = true;
        return 0;  // aborts the transfer
    }
    reply->body.append(data, n);
    return n;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string new_sid() {
    zuv_base::SipHasher<1, 3> a(random_u64(), random_u64());
    a.u32(static_cast<std::uint32_t>(getpid()));
    zuv_base::SipHasher<1, 3> b(random_u64(), random_u64());
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now);
    b.u64(static_cast<std::uint64_t>(secs.count()));
    b.u32(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - secs).count()));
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
    init_curl_once();
    return std::shared_ptr<const TokenSource>(
        new TokenSource(std::move(address), std::move(environment), new_sid()));
}

zuv_base::Result<std::string> TokenSource::fetch() const {
    if (address_.empty())
        return zuv_base::fail("set the backend token URL in Project → Multiplayer");
    // One easy handle per request: the source stays free of shared state, so
    // link threads may call it at the same time.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return zuv_base::fail("couldn't start an HTTP request");
    const std::string body = token_request_body(environment_, sid_);
    Reply reply;
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"),
        curl_slist_free_all);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address_.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kTokenTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_reply);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    const CURLcode code = curl_easy_perform(h);
    if (reply.too_long) return zuv_base::fail("the token reply is longer than 10 MiB");
    if (code != CURLE_OK) {
        const std::string detail = error_text[0] ? error_text : curl_easy_strerror(code);
        return zuv_base::fail("token request to {} failed: {}", address_, detail);
    }
    return token_from_reply(reply.body);
}

}  // namespace zuv_multiplayer
