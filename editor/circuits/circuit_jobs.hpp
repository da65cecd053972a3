#pragma once
// The Circuit Manager's state and its background jobs. Every registry call
// and every install runs on a detached thread of its own ("zuv-circuit-job")
// and reports only through the manager's job channel, which the window
// empties once per frame on the main thread: the window never waits on the
// network. The channel's ends share it, so a job that outlives its window
// sends into nothing rather than into freed memory.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_base/channel.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/net/registry.hpp"
#include "zuv_circuit/registry_records.hpp"

namespace zuv_editor {

class EditorState;

enum class CircuitManagerTab : std::uint8_t { Available, Installed, Updates };

// The registry list, or one Circuit's releases, as far as it has come.
template <typename T>
struct Fetched {
    enum class Kind : std::uint8_t { not_loaded, loading, loaded, failed };
    Kind kind = Kind::not_loaded;
    std::vector<T> items;
    zuv_circuit::RegistryError error;

    bool loading() const { return kind == Kind::loading; }
    bool loaded() const { return kind == Kind::loaded; }
    bool failed() const { return kind == Kind::failed; }
};
using CircuitListState = Fetched<zuv_circuit::Circuit>;
using ReleaseListState = Fetched<zuv_circuit::Release>;

// One message of a job.
namespace circuit_job {
struct ListLoaded {
    std::uint64_t request = 0;
    zuv_circuit::RegistryResult<std::vector<zuv_circuit::Circuit>> outcome;
};
struct ReleasesLoaded {
    std::string id;
    zuv_circuit::RegistryResult<std::vector<zuv_circuit::Release>> outcome;
};
struct Progress {
    std::string text;
    float fraction = 0;
};
struct Finished {
    bool failed = false;
    std::string text;
};
}  // namespace circuit_job
using CircuitJobEvent = std::variant<circuit_job::ListLoaded, circuit_job::ReleasesLoaded,
                                     circuit_job::Progress, circuit_job::Finished>;
using CircuitJobs = zuv_base::Channel<CircuitJobEvent>;

// The outcome of the last install, enable, disable or uninstall.
struct CircuitNotice {
    bool failed = false;
    std::string text;
};

// What an install job takes with it: copies only, so it shares nothing
// with the window.
struct InstallJob {
    std::string id;
    std::string name;
    std::string version;
    zuv_circuit::Release release;
    std::vector<zuv_circuit::PublisherKey> keys;
    std::filesystem::path project;
    // The editor's settings folder: the download cache and the record of
    // native installs; none keeps neither.
    std::optional<std::filesystem::path> settings;
};

// "Your Zuv sign-in is missing or expired. Sign in and try again.": a 401 on
// a download, whatever the server said.
inline constexpr std::string_view kSignInAgain =
    "Your Zuv sign-in is missing or expired. Sign in and try again.";

// The job bodies, run on the calling thread; the start_* operations run
// them on a thread of their own. Each builds its own registry client from
// api_base_url() and the saved account token, read afresh.
void run_list_job(const CircuitJobs::Sender& sender, const zuv_circuit::RegistryQuery& query,
                  std::uint64_t request);
void run_releases_job(const CircuitJobs::Sender& sender, const std::string& id);
void run_install_job(const CircuitJobs::Sender& sender, const InstallJob& job);

// The download cache's file of a package digest; none for a digest that is
// not 64 hexadecimal digits, so a registry's text never names a path.
std::optional<std::filesystem::path> cached_package(const std::filesystem::path& settings,
                                                    std::string_view sha256);

}  // namespace zuv_editor
