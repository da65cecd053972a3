/*
 * Turns registry queries into HTTP GETs and their replies into records, with each failure folded
 * into a RegistryError. A listing or release call builds its address from the client's base,
 * passes it to get(), which opens the reply and sorts out error statuses, and then hands the
 * unread body to read_reply() for decoding. The order matters, because the body can be read only
 * once: get() reads it only when the status is an error. The client's state is its base and token,
 * which these const calls do not change.
 */
#include "zuv_circuit/net/registry.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_circuit/json_read.hpp"
#include "zuv_circuit/net/registry_internal.hpp"

namespace zuv_circuit {

namespace detail {

RegistryError network_error(std::string_view description) {
    return RegistryError{"network", fmt::format("Couldn't reach the Circuit API: {}", description),
                         0};
}

// A 401 with a readable error body keeps the service's own code and message, while a 404 carrying
// HTML becomes "http_404" with "The Circuit API answered 404.". The numeric status is kept in both
// cases.
RegistryError status_error(unsigned status, std::string_view body) {
    const auto code = static_cast<std::uint16_t>(status);
    if (auto error = read_json_bytes<ErrorBody>(body)) {
        return RegistryError{std::move(error->error.code), std::move(error->error.message), code};
    }
    return RegistryError{fmt::format("http_{}", status),
                         fmt::format("The Circuit API answered {}.", status), code};
}

}  // namespace detail

namespace {

// The JSON reader's pull over a reply body. read_json_stream takes its
// stream by value, so this is a handle, not the reply.
struct BodyStream final : zuv_json::ByteStream {
    // Not owned: the reply must outlive every copy of this handle, and all copies advance the same
    // body.
    zuv_http::Reply* reply;
    explicit BodyStream(zuv_http::Reply& r) : reply(&r) {}
    Outcome read(std::span<char> into) override { return reply->read(into); }
};

// A listing or release reply: decoded from memory when it declares a small
// enough length, else while it streams in; never more than 32 MiB of it.
template <typename T>
RegistryResult<T> read_reply(zuv_http::Reply& reply) {
    reply.limit_body(detail::reply_limit);
    const auto declared = reply.content_length();
    JsonResult<T> value;
    // The limit is 33554432 / 3 = 11184810 bytes: a declared length of exactly that is read into
    // memory, one byte more is streamed, and so is a reply that declares no length.
    if (declared && *declared <= detail::buffered_reply_limit) {
        auto body = reply.read_all(static_cast<std::size_t>(*declared));
        if (!body) return std::unexpected(detail::network_error(body.error().text()));
        value = read_json_bytes<T>(*body);
    } else {
        value = read_json_stream<T>(BodyStream(reply));
    }
    if (!value) {
        // The "json: " prefix marks errors from decoding; a buffered body that fails to arrive
        // returns earlier without it.
        return std::unexpected(detail::network_error("json: " + value.error().text()));
    }
    return std::move(*value);
}

}  // namespace

std::string api_base_url() {
    if (const char* set = std::getenv("ZUV_CIRCUIT_API")) {
        const std::string_view value(set);
        if (zuv_base::is_valid_utf8(value) && !zuv_base::trim(value).empty()) {
            // The value is trimmed only for the test, so white space around a usable address is
            // returned with it.
            return std::string(value);
        }
    }
    return std::string(builtin_api_base);
}

// Works on bytes, not characters: a space becomes %20 and a two-byte UTF-8 "é" becomes %C3%A9.
std::string url_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative, and shifting one would index
        // `hex` out of range; the cast keeps both indexes in 0..15.
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                           (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xf];
        }
    }
    return out;
}

RegistryClient::RegistryClient(std::string base, std::optional<std::string> token)
    : base_(std::move(base)), token_(std::move(token)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

zuv_http::Request RegistryClient::request(zuv_http::Method method, std::string url,
                                          bool signed_in) const {
    zuv_http::Request r{
        .method = method, .url = std::move(url), .user_agent = std::string(registry_user_agent)};
    // Without a token a signed-in request still goes out, just with no authorization header.
    if (signed_in && token_) r.headers.push_back({"authorization", "Bearer " + *token_});
    return r;
}

RegistryResult<std::unique_ptr<zuv_http::Reply>> RegistryClient::get(const std::string& url) const {
    auto reply =
        zuv_http::Reply::open(request(zuv_http::Method::Get, url, true), detail::reply_limit);
    if (!reply) return std::unexpected(detail::network_error(reply.error().text()));
    const unsigned status = (*reply)->status();
    if (status >= 200 && status <= 299) return std::move(*reply);
    (*reply)->limit_body(detail::error_body_limit);
    const auto body = (*reply)->read_all();
    return std::unexpected(detail::status_error(status, body ? *body : std::string()));
}

// Page 0 with the search " sky light " asks for /circuits?page=1&per_page=50&q=sky%20light. A
// search of only white space adds no "q", but a platform that is present and empty still adds
// "&platform=".
RegistryResult<Page> RegistryClient::list_circuits(const RegistryQuery& query) const {
    std::string path = fmt::format("/circuits?page={}&per_page=50", query.page ? query.page : 1);
    if (const auto search = zuv_base::trim(query.search); !search.empty()) {
        path += "&q=" + url_encode(search);
    }
    if (query.official) path += "&official=1";
    if (query.platform) path += "&platform=" + url_encode(*query.platform);
    auto reply = get(base_ + path);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return read_reply<Page>(**reply);
}

// `query.official` has no effect here.
RegistryResult<HookPage> RegistryClient::list_hooks(const RegistryQuery& query) const {
    std::string path = fmt::format("/hook?page={}&per_page=50", query.page ? query.page : 1);
    if (const auto search = zuv_base::trim(query.search); !search.empty()) {
        path += "&q=" + url_encode(search);
    }
    if (query.platform) path += "&platform=" + url_encode(*query.platform);
    auto reply = get(base_ + path);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return read_reply<HookPage>(**reply);
}

// A reply with an empty list is a success, so callers must check for emptiness before taking the
// first release.
RegistryResult<std::vector<Release>> RegistryClient::circuit_releases(std::string_view id) const {
    auto reply = get(base_ + "/circuits/" + url_encode(id) + "/releases");
    if (!reply) return std::unexpected(std::move(reply.error()));
    auto list = read_reply<ReleaseList>(**reply);
    if (!list) return std::unexpected(std::move(list.error()));
    return std::move(list->releases);
}

RegistryResult<std::vector<HookRelease>> RegistryClient::hook_versions(std::string_view id) const {
    auto reply = get(base_ + "/hook/" + url_encode(id) + "/versions");
    if (!reply) return std::unexpected(std::move(reply.error()));
    auto list = read_reply<HookReleaseList>(**reply);
    if (!list) return std::unexpected(std::move(list.error()));
    return std::move(list->releases);
}

std::string RegistryClient::circuit_download_url(std::string_view id,
                                                 std::string_view version) const {
    return base_ + "/circuits/" + url_encode(id) + "/releases/" + url_encode(version) + "/download";
}

std::string RegistryClient::hook_download_url(std::string_view id, std::string_view version) const {
    return base_ + "/hook/" + url_encode(id) + "/versions/" + url_encode(version) + "/download";
}

}  // namespace zuv_circuit
