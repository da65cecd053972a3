#pragma once
// The records of Hook jobs: the job record saved per job in the user's
// settings folder, the request file handed to a Hook's exporter, how a Hook
// event changes a record, and the job history of one Hook (newest first,
// jobs cut short marked, only the newest 30 kept).

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_hook/protocol.hpp"
#include "zuv_hook/status.hpp"
#include "zuv_json/value.hpp"

namespace zuv_editor {

enum class JobStage : std::uint8_t { Validate, Package, Preview, Upload, SignIn, SignOut };
enum class JobStatus : std::uint8_t { Running, Waiting, Succeeded, Failed, Cancelled, Interrupted };

inline constexpr std::array<std::string_view, 6> job_stage_words{"validate", "package", "preview",
                                                                 "upload",   "sign-in", "sign-out"};
inline constexpr std::array<std::string_view, 6> job_status_words{
    "running", "waiting", "succeeded", "failed", "cancelled", "interrupted"};

constexpr std::string_view word_of(JobStage stage) {
    return job_stage_words[static_cast<std::size_t>(stage)];
}
constexpr std::string_view word_of(JobStatus status) {
    return job_status_words[static_cast<std::size_t>(status)];
}

// One readiness check a Hook reported.
struct CheckRecord {
    std::string id;
    std::string section;
    std::string label;
    zuv_hook::CheckStatus status = zuv_hook::CheckStatus::Ready;
    std::string detail;
    zuv_hook::Fulfilment fulfilment = zuv_hook::Fulfilment::Local;
    std::optional<std::string> field;
    std::optional<std::string> url;
    bool operator==(const CheckRecord&) const = default;
};

// What a job waits for from the user.
struct JobNeed {
    zuv_hook::NeedKind kind = zuv_hook::NeedKind::SignIn;
    std::string message;
    std::optional<std::string> url;
    bool operator==(const JobNeed&) const = default;
};

// The latest progress of a job as the panel shows it.
struct JobProgress {
    std::string message;
    std::optional<float> fraction;
};

// Log lines kept for a running job: the newest `job_log_limit`.
inline constexpr std::size_t job_log_limit = 400;

struct JobRecord {
    std::string id;
    std::string hook;
    JobStage stage = JobStage::Validate;
    std::string project;  // the project's title
    std::uint64_t started_at = 0;
    std::optional<std::uint64_t> finished_at;
    JobStatus status = JobStatus::Running;
    std::string message;
    std::string details;
    std::optional<std::string> platform_build;
    std::optional<std::string> url;
    std::vector<CheckRecord> checks;
    std::vector<std::pair<std::string, std::filesystem::path>> artifacts;  // label, path
    std::map<std::string, std::filesystem::path> builds;
    std::string settings_hash;
    std::filesystem::path work_dir;
    std::optional<JobNeed> need;

    bool operator==(const JobRecord&) const = default;

    // The record's JSON text, 17 keys in their fixed order; fails only on a
    // path that is not valid UTF-8.
    zuv_base::Result<std::string> to_text() const;
    // A record from a file's bytes; an unreadable record is an error whose
    // wording only ever reaches logs.
    static zuv_base::Result<JobRecord> parse(std::string_view text);
    // The record of one file, none when it cannot be read or parsed.
    static std::optional<JobRecord> read_file(const std::filesystem::path& path);

    // Saves the record in its Hook's jobs folder as "<id>.json"; silent:
    // nothing is written without a settings folder, or for a Hook or job id
    // that is not one plain file name, and a failed write keeps the old file.
    void write() const;
    void write(const std::optional<std::filesystem::path>& settings_folder) const;

    // The one event applied to the record, the progress slot and the log
    // lines (newest job_log_limit kept).
    static void apply_event(JobRecord& record, JobProgress& progress, std::deque<std::string>& log,
                            const zuv_hook::Event& event);
};

// Whether a text from a file may name a folder or file: one plain path
// component, not "." or "..", no separator, not empty.
bool is_plain_component(std::string_view text);

// Whole seconds since 1970-01-01 UTC; 0 for a clock before it.
std::uint64_t unix_seconds_now();

// The request file "request.json" of a job.
struct HookRequest {
    std::filesystem::path project;
    std::string title;
    std::string version;
    std::string zuv_version;
    std::string build_id;
    std::string zuv_dir;
    zuv_json::Object settings;
    std::map<std::string, std::filesystem::path> builds;
    std::vector<std::string> buildable;
    std::filesystem::path work_dir;
    std::filesystem::path out;
    std::filesystem::path user_dir;
    bool authorized = false;

    // The 14 keys in their fixed order; fails with "path contains invalid
    // UTF-8 characters" on a path that is not valid UTF-8.
    zuv_base::Result<std::string> to_text() const;
};

// The Hook's jobs folder: <settings>/hook-jobs/<hook id>; none without a
// settings folder or for an id that is not a plain component.
std::optional<std::filesystem::path> hook_jobs_folder(
    std::string_view hook_id, const std::optional<std::filesystem::path>& settings_folder);
std::optional<std::filesystem::path> hook_jobs_folder(std::string_view hook_id);

// The longest job list of a Hook.
inline constexpr std::size_t job_history_limit = 30;

// The message of a job found unfinished by a later editor.
inline constexpr std::string_view interrupted_message =
    "Zuv closed while this was running. Run it again; interrupted uploads don't resume.";

// The Hook's job list, newest first: unfinished records other than
// `running_job` marked interrupted (and saved so), records beyond the 30th
// deleted with their work folders. Never fails.
std::vector<JobRecord> load_job_history(
    std::string_view hook_id, const std::optional<std::string>& running_job,
    const std::optional<std::filesystem::path>& settings_folder);
std::vector<JobRecord> load_job_history(std::string_view hook_id,
                                        const std::optional<std::string>& running_job);

// A new job id: seconds, nanoseconds (9 digits), process id, this
// process's job counter and the stage word, joined by "-".
std::string make_job_id(JobStage stage);

}  // namespace zuv_editor
