// Package downloads: the registry's download link, then the package bytes
// from the address it names, collected in memory for the integrity checks.

#include <fmt/format.h>

#include "zuv_circuit/json_read.hpp"
#include "zuv_circuit/net/registry.hpp"
#include "zuv_circuit/net/registry_internal.hpp"

namespace zuv_circuit {

namespace {

// The unpacker's bound: a larger announced package is refused unfetched.
constexpr std::uint64_t largest_package = 256 * 1024 * 1024;
// One byte past the bound, so an over-long body is seen as one.
constexpr std::uint64_t package_read_limit = largest_package + 1;
constexpr std::size_t read_piece = 65536;
// Progress is reported on steps of more than this fraction.
constexpr float progress_step = 0.02f;
// The download is the first 80% of an install job's progress.
constexpr float download_share = 0.8f;

RegistryResult<std::string> fetch_package(const RegistryClient& client, std::string_view path,
                                          DownloadProgress& progress, std::string_view format) {
    auto link = client.download_link(path);
    if (!link) return std::unexpected(std::move(link.error()));
    if (link->size > largest_package) {
        return std::unexpected(
            RegistryError{"too_large", "The package is larger than Zuv allows.", 0});
    }
    // The package address is not the registry's: the account token stays home.
    const zuv_http::Request request{.url = link->url,
                                    .user_agent = std::string(registry_user_agent)};
    auto reply = zuv_http::Reply::open(request, package_read_limit);
    if (!reply) return std::unexpected(detail::network_error(reply.error().text()));
    const unsigned status = (*reply)->status();
    if (status < 200 || status > 299) {
        return std::unexpected(RegistryError{
            "download",
            fmt::format("The download failed ({} {}).", status, zuv_http::reason_phrase(status)),
            static_cast<std::uint16_t>(status)});
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(link->size));
    char piece[read_piece];
    for (;;) {
        const auto got = (*reply)->read(piece);
        if (got.status == zuv_json::ByteStream::Outcome::Status::Failed) {
            return std::unexpected(detail::network_error(got.failure));
        }
        if (got.status == zuv_json::ByteStream::Outcome::Status::Interrupted) continue;
        if (got.count == 0) break;
        bytes.append(piece, got.count);
        const float fraction =
            link->size == 0 ? 0.0f
                            : static_cast<float>(bytes.size()) / static_cast<float>(link->size);
        if (fraction - progress.last > progress_step) {
            progress.last = fraction;
            if (progress.send) {
                progress.send(fmt::format(fmt::runtime(format), progress.name, progress.version),
                              fraction * download_share);
            }
        }
    }
    return bytes;
}

}  // namespace

RegistryResult<Link> RegistryClient::download_link(std::string_view path) const {
    auto reply = get(base_ + std::string(path));
    if (!reply) return std::unexpected(std::move(reply.error()));
    (*reply)->limit_body(detail::reply_limit);
    auto body = (*reply)->read_all();
    if (!body) return std::unexpected(detail::network_error(body.error().text()));
    auto link = read_json_bytes<Link>(*body);
    if (!link) return std::unexpected(detail::network_error(link.error().text()));
    return std::move(*link);
}

RegistryResult<std::string> RegistryClient::download_release(std::string_view id,
                                                             std::string_view version,
                                                             DownloadProgress& progress) const {
    const std::string path = "/circuits/" + url_encode(id) + "/releases/" + url_encode(version) +
                             "/download?format=json";
    return fetch_package(*this, path, progress, "Downloading {} {}");
}

RegistryResult<std::string> RegistryClient::download_hook_release(
    std::string_view id, std::string_view version, DownloadProgress& progress) const {
    const std::string path =
        "/hook/" + url_encode(id) + "/versions/" + url_encode(version) + "/download?format=json";
    return fetch_package(*this, path, progress, "Downloading {} {}…");
}

}  // namespace zuv_circuit
