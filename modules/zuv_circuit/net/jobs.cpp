// The Hook job mirror's three calls. Unlike the listing calls they carry
// compact JSON bodies and read every reply whole, under 1 MiB whatever its
// status; a success reply that does not decode reports the reader's message
// with no "json: " before it.

#include <fmt/format.h>

#include "zuv_circuit/json_read.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_circuit/net/registry.hpp"
#include "zuv_circuit/net/registry_internal.hpp"
#include "zuv_json/value.hpp"
#include "zuv_json/writer.hpp"

namespace zuv_circuit {

namespace {

constexpr std::uint64_t job_reply_limit = 1024 * 1024;

// The comma test goes by length: `out` must start as the one character "{", so the first member
// gets no comma and each later one does. From "{", the pair hook and sky gives {"hook":"sky", now
// longer than 1, so the next call starts with a comma.
void member(std::string& out, std::string_view key, std::string_view text) {
    out += out.size() > 1 ? "," : "";
    zuv_json::append_quoted(out, key);
    out += ':';
    zuv_json::append_quoted(out, text);
}

// The reply body, read whole; one that cannot be read, or is too long,
// counts as empty.
struct Answer {
    unsigned status = 0;
    std::string body;
};

// Shared by all three calls. No reply at all becomes "network" with status 0, and a status outside
// 200-299 becomes status_error's record. A success whose body could not be read still returns an
// Answer, with empty text, and is left for the caller's decoding to judge.
RegistryResult<Answer> send(zuv_http::Request request) {
    request.headers.insert(request.headers.begin(), {"content-type", "application/json"});
    auto reply = zuv_http::Reply::open(request, job_reply_limit);
    if (!reply) return std::unexpected(detail::network_error(reply.error().text()));
    auto body = (*reply)->read_all();
    // An unreadable body keeps its status, so a 500 cut off midway is still reported as "http_500"
    // rather than as a network failure.
    Answer answer{(*reply)->status(), body ? std::move(*body) : std::string()};
    if (answer.status < 200 || answer.status > 299) {
        return std::unexpected(detail::status_error(answer.status, answer.body));
    }
    return answer;
}

// A decoding failure becomes a "network" error with status 0, even though the reply itself had a
// success status.
RegistryResult<RemoteJob> job_of(const Answer& answer) {
    auto reply = read_json_bytes<JobReply>(answer.body);
    if (!reply) return std::unexpected(detail::network_error(reply.error().text()));
    return std::move(reply->job);
}

}  // namespace

RegistryResult<RemoteJob> RegistryClient::create_hook_job(std::string_view hook,
                                                          std::string_view project,
                                                          std::string_view stage) const {
    std::string body = "{";
    member(body, "hook", hook);
    member(body, "project", project);
    member(body, "stage", stage);
    member(body, "zuv", engine_version().text());
    body += '}';
    // The `true` asks for the authorization header, which request() adds only when the client
    // holds a token.
    zuv_http::Request r = request(zuv_http::Method::Post, base_ + "/hook/jobs", true);
    r.body = std::move(body);
    auto answer = send(std::move(r));
    if (!answer) return std::unexpected(std::move(answer.error()));
    return job_of(*answer);
}

// An update with no field set still sends "{}". A field that is present but empty is sent as an
// empty string, which differs from leaving it out.
RegistryResult<RemoteJob> RegistryClient::update_hook_job(std::string_view job_id,
                                                          const HookJobUpdate& update) const {
    std::string body = "{";
    if (update.status) member(body, "status", *update.status);
    if (update.stage) member(body, "stage", *update.stage);
    if (update.message) member(body, "message", *update.message);
    // The fraction is a bare JSON number, so member(), which quotes its value, cannot write it;
    // the same comma test is repeated here by hand.
    if (update.fraction) {
        body += body.size() > 1 ? "," : "";
        body += "\"fraction\":" + zuv_json::format_f32(*update.fraction);
    }
    if (update.platform_build) member(body, "platform_build", *update.platform_build);
    body += '}';
    zuv_http::Request r =
        request(zuv_http::Method::Patch, base_ + "/hook/jobs/" + url_encode(job_id), true);
    r.body = std::move(body);
    auto answer = send(std::move(r));
    if (!answer) return std::unexpected(std::move(answer.error()));
    return job_of(*answer);
}

// An empty span is still sent, as {"lines":[]}.
RegistryResult<void> RegistryClient::append_hook_job_logs(
    std::string_view job_id, std::span<const std::string> lines) const {
    std::string body = "{\"lines\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) body += ',';
        zuv_json::append_quoted(body, lines[i]);
    }
    body += "]}";
    zuv_http::Request r =
        request(zuv_http::Method::Post, base_ + "/hook/jobs/" + url_encode(job_id) + "/logs", true);
    r.body = std::move(body);
    auto answer = send(std::move(r));
    if (!answer) return std::unexpected(std::move(answer.error()));
    // Any one JSON document will do; what it says is not used.
    if (auto document = zuv_json::Value::parse(answer->body); !document) {
        return std::unexpected(detail::network_error(document.error().text()));
    }
    return {};
}

}  // namespace zuv_circuit
