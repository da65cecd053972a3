#pragma once
// Running a Hook job: the launch on the interface thread (job id, work
// folder, first record, the job thread), and the job thread itself, which
// builds what the Hook needs, writes the request, runs the exporter with
// its output read line by line, a cancel carried out and, when signed in,
// the job mirrored to the registry, and ends with the final record.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_base/channel.hpp"
#include "zuv_base/error.hpp"
#include "zuv_circuit/hook_install.hpp"
#include "zuv_editor_hooks/hook_jobs.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_editor {

class EditorState;
struct HookJobsPanel;

// What the job thread tells the panel.
struct JobMessage {
    struct Phase {
        std::string text;
    };
    struct Finished {
        JobRecord record;
    };
    std::variant<zuv_hook::Event, Phase, Finished> value;
};
using JobChannel = zuv_base::Channel<JobMessage>;

// The job's state as the mirror reports it to the registry.
struct JobUpdate {
    std::optional<std::string> status;
    std::optional<std::string> stage;
    std::optional<std::string> message;
    std::optional<float> fraction;
    std::optional<std::string> platform_build;
};
struct MirrorMessage {
    std::variant<std::string, JobUpdate> value;  // a log line, or an update
};
using MirrorChannel = zuv_base::Channel<MirrorMessage>;

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Where a job's builds come from: the export pipeline's gathering of
// them (AreaLinks::hook_builds), asked when the job is prepared. Empty:
// nothing is buildable.
using HookBuildsSource = std::function<HookBuilds(EditorState&)>;

// Everything a job thread needs, gathered by the launch.
struct HookJobPlan {
    JobStage stage = JobStage::Validate;
    zuv_circuit::HookExporter hook;
    std::string job_id;
    std::filesystem::path work_dir;
    std::string editor_folder;
    std::vector<std::string> buildable;
    std::vector<std::string> build_list;
    std::optional<std::map<std::string, std::filesystem::path>> reused_builds;
    std::filesystem::path project_folder;
    std::string title;
    std::string version;
    zuv_toml::Table settings;
    std::string settings_hash;
    bool authorized = false;
    std::optional<std::string> account_token;  // a secret: only for the mirror
    HookBuilds builds;
    std::optional<std::filesystem::path> settings_folder;
    std::string registry_base;  // the registry the mirror reports to
};

// The panel's slot for the job in progress.
struct RunningHookJob {
    RunningHookJob(JobRecord record, JobChannel::Receiver messages,
                   std::chrono::steady_clock::time_point started, CancelFlag cancel)
        : record(std::move(record)),
          messages(std::move(messages)),
          started(started),
          cancel(std::move(cancel)) {}

    JobRecord record;
    JobChannel::Receiver messages;
    std::chrono::steady_clock::time_point started;
    CancelFlag cancel;
    JobProgress progress;
    std::deque<std::string> log;
};

// The one path by which an event leaves the job: to the mirror (progress
// and log), into the record, and to the panel.
struct HookJob {
    static void route_event(const JobChannel::Sender& panel, JobRecord& record,
                            zuv_hook::Event event, const MirrorChannel::Sender* mirror);
    // Ends the record: status (a succeeded finish keeps a status a result
    // already set), message (a succeeded finish keeps the result's), the
    // finish time, and the last update to the mirror, whose channel closes.
    static JobRecord finish(JobRecord record, JobStatus status, std::string message,
                            std::optional<MirrorChannel::Sender> mirror);
    static std::string_view wait_failed_reason() { return "it couldn't be waited on"; }
};

// "exit code: 3", or "signal 9" for a child a signal ended.
std::string exit_status_text(const ExitStatus& status);

// How long a cancelled exporter has between its input closing and the
// kill of its group, and how long its output may stay open after it ended.
inline constexpr auto cancel_grace = std::chrono::seconds(5);
inline constexpr auto output_grace = std::chrono::seconds(5);

struct HookHost {
    // The exporter started in the job's work folder with three pipes and
    // without the account token in its environment, after the Hook folder
    // and the program were checked to be a real folder and a regular file.
    static zuv_base::Result<Process> start_exporter(const HookJobPlan& plan);

    // The job thread's work; returns the final record, unsaved.
    static JobRecord run_job(const HookJobPlan& plan, JobRecord record,
                             const JobChannel::Sender& panel, const CancelFlag& cancel);

    // The job thread: run_job, save the record, send Finished.
    static void job_thread(HookJobPlan plan, JobRecord record, JobChannel::Sender panel,
                           CancelFlag cancel);

    // Starts a job of `stage` for the Hook from the panel's stage buttons:
    // the panel's running job on success, its error text otherwise. The
    // builds are gathered from `builds` after the scene is saved, on this
    // (the main) thread; the job's thread only runs them.
    static void prepare_launch(EditorState& state, HookJobsPanel& panel,
                               const zuv_circuit::HookExporter& hook, JobStage stage,
                               const HookBuildsSource& builds);

    // The job's mirror at the registry (thread "zuv-hook-mirror").
    static void run_mirror(std::string base, std::string token, std::string hook,
                           std::string project, std::string stage, MirrorChannel::Receiver messages,
                           CancelFlag cancel);
};

}  // namespace zuv_editor
