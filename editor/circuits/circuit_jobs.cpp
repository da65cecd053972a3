/*
 * Does the registry and install work of the Circuit Manager on whichever thread calls it, and
 * reports through the sender alone. The list and releases jobs each make one registry call and
 * send one message with its result or error. The install job takes the package from the cache or
 * downloads it, verifies it, caches it and installs it, sending progress on the way. Each way out
 * of it sends one Finished message last, which tells the window that the job is over.
 */
#include "zuv_editor_circuits/circuit_jobs.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_base/text.hpp"
#include "zuv_base/thread_name.hpp"
#include "zuv_circuit/install.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/release_json.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/registry_text.hpp"

namespace zuv_editor {

namespace {

// Built anew for each job, so a token saved by a sign-in is used from the next job on.
zuv_circuit::RegistryClient registry_client() {
    return zuv_circuit::RegistryClient(zuv_circuit::api_base_url(), load_account_token());
}

// A view, not a copy: the string must outlive the span and must not change while it is in use.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The digest is worked out again from the bytes read, so a damaged or cut-off file counts as a
// miss and leads to a new download.
std::optional<std::string> read_cached(const std::filesystem::path& file, std::string_view sha256) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || zuv_circuit::sha256_hex(bytes) != sha256) return std::nullopt;
    return bytes;
}

// Cache failures are silent: the package is only downloaded again.
void write_cached(const std::filesystem::path& file, const std::string& bytes) {
    // The error_code form reports a failure here instead of throwing out of the job.
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return;
    // A write that stops halfway needs no clean-up: read_cached will find that the digest does not
    // match and ignore the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::optional<std::filesystem::path> cached_package(const std::filesystem::path& settings,
                                                    std::string_view sha256) {
    // SHA-256 gives 32 bytes, so 64 digits in hexadecimal. Text of 63 digits, or with a '/' or '.'
    // in it, gives no path, and the install job then runs without a cache.
    const bool hex =
        sha256.size() == 64 && std::ranges::all_of(sha256, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
    if (!hex) return std::nullopt;
    return settings / "circuits" / "cache" / fmt::format("{}.zuvcircuit", sha256);
}

// The request number is only passed through, so that apply_events can tell this answer from that
// of a newer search.
void run_list_job(const CircuitJobs::Sender& sender, const zuv_circuit::RegistryQuery& query,
                  std::uint64_t request) {
    auto page = registry_client().list_circuits(query);
    circuit_job::ListLoaded message{.request = request, .outcome = {}};
    if (page) {
        message.outcome = std::move(page->circuits);
    } else {
        message.outcome = std::unexpected(std::move(page.error()));
    }
    sender.send(std::move(message));
}

// The id travels with the result because the releases of several Circuits can be on their way at
// once.
void run_releases_job(const CircuitJobs::Sender& sender, const std::string& id) {
    sender.send(
        circuit_job::ReleasesLoaded{.id = id, .outcome = registry_client().circuit_releases(id)});
}

void run_install_job(const CircuitJobs::Sender& sender, const InstallJob& job) {
    const zuv_circuit::RegistryClient client = registry_client();
    // Needed on a cache hit too, because install takes the address as the package's source.
    const std::string source = client.circuit_download_url(job.id, job.version);
    const zuv_circuit::ReleaseManifest& release = job.release.release;
    const std::string& sha256 = release.package.sha256;
    const std::optional<std::filesystem::path> cache =
        job.settings ? cached_package(*job.settings, sha256) : std::nullopt;

    // On a hit the download and its messages are skipped, and the first progress the user sees is
    // the verifying step at 0.85.
    std::optional<std::string> bytes = cache ? read_cached(*cache, sha256) : std::nullopt;
    if (!bytes) {
        sender.send(
            circuit_job::Progress{fmt::format("Downloading {} {}", job.name, job.version), 0.0f});
        zuv_circuit::DownloadProgress progress{
            .send =
                [&](std::string text, float value) {
                    sender.send(circuit_job::Progress{std::move(text), value});
                },
            .last = 0,
            .name = job.name,
            .version = job.version};
        auto downloaded = client.download_release(job.id, job.version, progress);
        if (!downloaded) {
            // A 401 gets the fixed sign-in text; other failures are worded from the error itself.
            const zuv_circuit::RegistryError& error = downloaded.error();
            sender.send(circuit_job::Finished{
                true,
                std::string(error.status == 401 ? kSignInAgain : registry_failure_text(error))});
            return;
        }
        bytes = std::move(*downloaded);
    }

    sender.send(
        circuit_job::Progress{fmt::format("Verifying {} {}", job.name, job.version), 0.85f});
    // Cached bytes pass through this check as well as downloaded ones, and it comes before the
    // cache write and the install, so a package that fails reaches neither.
    if (auto verified = zuv_circuit::verify_download(bytes_of(*bytes), release, job.keys);
        !verified) {
        sender.send(circuit_job::Finished{
            true, zuv_base::then_sentence(verified.error().text(), "Nothing was changed.")});
        return;
    }
    if (cache) write_cached(*cache, *bytes);

    sender.send(
        circuit_job::Progress{fmt::format("Installing {} {}", job.name, job.version), 0.92f});
    const zuv_circuit::InstallOptions options{.receipt_writers = zuv_circuit::receipt_writers(),
                                              .settings_folder = job.settings,
                                              .steps = {}};
    if (auto installed =
            zuv_circuit::install(job.project, release, bytes_of(*bytes), job.keys, source, options);
        !installed) {
        sender.send(circuit_job::Finished{
            true, zuv_base::then_sentence(installed.error().text(), "Nothing was changed.")});
        return;
    }
    zuv_base::log_info("zuv_editor_circuits", "installed {} {}", job.id, job.version);
    // The manager answers this message by clearing its progress bar and reading the installed list
    // again.
    sender.send(circuit_job::Finished{
        false, fmt::format("{} {} is installed in this project.", job.name, job.version)});
}

}  // namespace zuv_editor
