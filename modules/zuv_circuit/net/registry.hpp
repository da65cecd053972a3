#pragma once
// The editor's client of the Circuit registry: where the service is, how
// its addresses are built, the listing and release calls, package
// downloads (download.cpp) and the Hook job mirror (jobs.cpp). One client
// per job, used by the job's own thread; every call blocks until its reply
// is in, and every failure is one RegistryError, whatever came back.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_circuit/registry_records.hpp"
#include "zuv_http/http.hpp"

namespace zuv_circuit {

inline constexpr std::string_view registry_user_agent = "Zuv/0.1.5 zuv_circuit";
// Where the registry is when ZUV_CIRCUIT_API does not say.
inline constexpr std::string_view builtin_api_base = "https://circuits.zuv.dev/api/v1";

// The failure of every registry call and download.
struct RegistryError {
    // "network" when no usable reply came; "http_<status>" for an error
    // status without a readable error body; else the service's own code.
    // Downloads add "too_large" and "download".
    std::string code{};
    std::string message;       // for the user, shown alone
    std::uint16_t status = 0;  // of the reply; 0 when there was no usable reply

    bool operator==(const RegistryError&) const = default;
};

template <typename T>
using RegistryResult = std::expected<T, RegistryError>;

struct RegistryQuery {
    std::string search{};                   // as typed; trimmed before it is sent
    std::optional<std::string> platform{};  // sent as it stands when present
    std::uint32_t page = 0;                 // from 1; 0 asks for the first page
    bool official = false;                  // the Circuit listing only
};

// The registry's download link: where the package bytes are, and how many
// it announces.
struct Link {
    std::string url{};
    std::uint64_t size = 0;
};

// Where a download reports how far it has come.
struct DownloadProgress {
    // Takes the progress text and a value in 0..0.8. A receiver that has
    // gone away is the sender's to ignore: the download goes on.
    std::function<void(std::string text, float value)> send{};
    float last = 0;       // the fraction last reported, kept by the caller across the call
    std::string name;     // the first text of the message (the Circuit or Hook)
    std::string version;  // the second
};

// The body of the Hook job update call: every field optional, the absent
// ones left out.
struct HookJobUpdate {
    std::optional<std::string> status{};
    std::optional<std::string> stage{};
    std::optional<std::string> message{};
    std::optional<float> fraction{};
    std::optional<std::string> platform_build{};
};

// The registry's base address: ZUV_CIRCUIT_API exactly as set when it is
// valid UTF-8 and not only white space, else builtin_api_base. Read afresh
// on every call, so a changed environment counts at the next job.
std::string api_base_url();

// Every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%XX" (upper case).
std::string url_encode(std::string_view text);

class RegistryClient {
  public:
    // Trailing "/" characters of `base` are dropped. A token, when given,
    // signs every registry request (never a package request).
    RegistryClient(std::string base, std::optional<std::string> token);

    const std::string& base() const { return base_; }

    // One GET of an absolute address: a reply of status 200-299 with its
    // body unread, or the error the reply or its absence makes.
    RegistryResult<std::unique_ptr<zuv_http::Reply>> get(const std::string& url) const;

    RegistryResult<Page> list_circuits(const RegistryQuery& query) const;
    RegistryResult<HookPage> list_hooks(const RegistryQuery& query) const;
    RegistryResult<std::vector<Release>> circuit_releases(std::string_view id) const;
    RegistryResult<std::vector<HookRelease>> hook_versions(std::string_view id) const;

    // The source recorded for an installed release; nothing is sent.
    std::string circuit_download_url(std::string_view id, std::string_view version) const;
    std::string hook_download_url(std::string_view id, std::string_view version) const;

    // download.cpp: the link at `path` (below the base), then the package
    // it names, held to the 256 MiB bound before any package byte is asked for.
    RegistryResult<Link> download_link(std::string_view path) const;
    RegistryResult<std::string> download_release(std::string_view id, std::string_view version,
                                                 DownloadProgress& progress) const;
    RegistryResult<std::string> download_hook_release(std::string_view id, std::string_view version,
                                                      DownloadProgress& progress) const;

    // jobs.cpp: the registry's copy of a running Hook export job.
    RegistryResult<RemoteJob> create_hook_job(std::string_view hook, std::string_view project,
                                              std::string_view stage) const;
    RegistryResult<RemoteJob> update_hook_job(std::string_view job_id,
                                              const HookJobUpdate& update) const;
    RegistryResult<void> append_hook_job_logs(std::string_view job_id,
                                              std::span<const std::string> lines) const;

  private:
    zuv_http::Request request(zuv_http::Method method, std::string url, bool signed_in) const;

    std::string base_;
    std::optional<std::string> token_;
};

}  // namespace zuv_circuit
