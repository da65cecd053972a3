/*
 * Runs a Hook's exporter as a background job. prepare_launch saves the scene, gathers the choices
 * into a plan and starts job_thread, where run_job makes the builds, writes request.json, starts
 * the exporter and follows its output. Events go to the panel through one channel and, for a
 * signed-in user, through a second one to run_mirror, which reports them to the registry from its
 * own thread. The cancel flag is shared: run_job watches it and run_mirror sets it when the
 * registry asks. Both threads are detached, so they get their data by value and hold no reference
 * to the editor's state.
 */
#include "zuv_editor_hooks/hook_host.hpp"

#include <fstream>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_base/thread_name.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_buildid/build_id.hpp"
#include "zuv_circuit/net/registry.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_hooks/hook_jobs_panel.hpp"
#include "zuv_editor_hooks/hook_settings.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zuv_base::Error;
using zuv_base::Result;

namespace {

constexpr std::string_view log_target = "zuv_editor::hook_host";

Error system_error(const std::error_code& code) {
    return Error(code.message());
}

// The job thread's "log.txt": lines appended while it could be created.
class JobLog {
  public:
    explicit JobLog(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
    void line(std::string_view text) {
        // A log that could not be created drops its lines, and the job goes on without it.
        if (!out_) return;
        out_ << text << '\n';
        // Flushing after each line lets the log be read while the job still runs.
        out_.flush();
    }

  private:
    std::ofstream out_;
};

// The folder that holds the editor's program, as text; empty when it
// cannot be found or is not UTF-8.
std::string editor_folder_text() {
    std::error_code error;
    // On Linux this link leads to the program file of the running process.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    std::string text = program.parent_path().native();
    return zuv_base::is_valid_utf8(text) ? text : std::string();
}

zuv_base::Result<void> write_request(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream is closed before it is checked, because buffered text may reach the disk only
    // then and a full disk would otherwise go unnoticed.
    out.close();
    if (!out) return zuv_base::fail("writing {}", file.string());
    return {};
}

// Hands one stream's new lines to the job: standard output parsed as
// events, standard error as log lines; a stream that carried invalid UTF-8
// hands on nothing more (the process layer still drains it).
class OutputLines {
  public:
    // The record, channels and log are held by reference and must outlive this object. Lines taken
    // here change the caller's record, which is how run_job learns the status the exporter
    // reported. The account token, when there is one, becomes the secret to blank out of log
    // lines.
    OutputLines(const HookJobPlan& plan, JobRecord& record, const JobChannel::Sender& panel,
                const MirrorChannel::Sender* mirror, JobLog& log)
        : record_(record), panel_(panel), mirror_(mirror), log_(log) {
        if (plan.account_token) secrets_.push_back(*plan.account_token);
    }

    void take(Process& process) {
        take(process, Stream::output);
        take(process, Stream::errors);
    }

  private:
    void take(Process& process, Stream stream) {
        // The mark is kept per stream and across calls. Bad bytes on standard error silence that
        // stream for the rest of the job, while events on standard output still count.
        bool& stopped = stopped_[static_cast<int>(stream)];
        for (std::string& line : process.take_lines(stream)) {
            if (stopped) return;
            if (!zuv_base::is_valid_utf8(line)) {
                stopped = true;
                return;
            }
            // Only standard output can carry events such as a progress step or a final status.
            // Text on standard error becomes a log line even if it looks like an event.
            zuv_hook::Event event = stream == Stream::output
                                        ? zuv_hook::parse_event_line(line)
                                        : zuv_hook::Event{zuv_hook::Event::Log{std::move(line)}};
            if (auto* log = std::get_if<zuv_hook::Event::Log>(&event.value)) {
                // Redaction comes before the line is logged or routed, so the log file, the panel
                // and the mirror get the same redacted text. It also covers log events parsed from
                // standard output.
                log->line = zuv_hook::redact_secrets(log->line, secrets_);
                log_.line(log->line);
            }
            HookJob::route_event(panel_, record_, std::move(event), mirror_);
        }
    }

    JobRecord& record_;
    const JobChannel::Sender& panel_;
    const MirrorChannel::Sender* mirror_;
    JobLog& log_;
    std::vector<std::string> secrets_;
    bool stopped_[2] = {false, false};
};

std::string error_chain(const Error& error) {
    return error.text();
}

}  // namespace

// A signal comes first, so a killed process reads "signal 9". Codes with the top bit set are shown
// in hex: -1 becomes "exit code: 0xffffffff", while 3 stays "exit code: 3".
std::string exit_status_text(const ExitStatus& status) {
    if (status.signal != 0) return fmt::format("signal {}", status.signal);
    const auto code = static_cast<std::uint32_t>(status.code);
    if (code & 0x8000'0000u) return fmt::format("exit code: 0x{:x}", code);
    return fmt::format("exit code: {}", status.code);
}

// The mirror gets copies first, the record is updated next, and the panel takes the event itself
// last, since sending moves it away. Only progress and log events are mirrored here; the final
// status goes out from finish.
void HookJob::route_event(const JobChannel::Sender& panel, JobRecord& record, zuv_hook::Event event,
                          const MirrorChannel::Sender* mirror) {
    if (mirror != nullptr) {
        if (const auto* p = std::get_if<zuv_hook::Event::Progress>(&event.value)) {
            JobUpdate update;
            update.message = p->message;
            update.fraction = p->fraction;
            mirror->send(MirrorMessage{std::move(update)});
        } else if (const auto* l = std::get_if<zuv_hook::Event::Log>(&event.value)) {
            mirror->send(MirrorMessage{l->line});
        }
    }
    // apply_event also fills a progress value and a list of lines. They are thrown away here, as
    // only the change to the record matters on this thread.
    JobProgress progress;
    std::deque<std::string> lines;
    JobRecord::apply_event(record, progress, lines, event);
    panel.send(JobMessage{std::move(event)});
}

JobRecord HookJob::finish(JobRecord record, JobStatus status, std::string message,
                          std::optional<MirrorChannel::Sender> mirror) {
    const bool succeeded = status == JobStatus::Succeeded;
    // Success may only settle a record that is still Running, so a Failed reported by the exporter
    // is kept. A failure or a cancel replaces whatever is there, even a reported Succeeded.
    if (record.status == JobStatus::Running || !succeeded) record.status = status;
    // On success a message the exporter left is kept, so "Done." appears only when it gave none.
    // In the other cases the given message wins.
    if (!(succeeded && !record.message.empty())) record.message = std::move(message);
    record.finished_at = unix_seconds_now();
    if (mirror) {
        JobUpdate update;
        // An interrupted job is a cancelled one to the registry.
        update.status = record.status == JobStatus::Interrupted
                            ? std::string("cancelled")
                            : std::string(word_of(record.status));
        update.message = record.message;
        update.platform_build = record.platform_build;
        mirror->send(MirrorMessage{std::move(update)});
        mirror.reset();  // closes the channel: the mirror flushes and ends
    }
    return record;
}

Result<Process> HookHost::start_exporter(const HookJobPlan& plan) {
    std::error_code error;
    // symlink_status does not follow a link, so a Hook folder that is itself a link is not of type
    // directory and is refused below.
    const fs::file_status folder = fs::symlink_status(plan.hook.folder, error);
    if (error) return std::unexpected(system_error(error).with_context("reading the Hook folder"));
    if (folder.type() != fs::file_type::directory) {
        return zuv_base::fail("the Hook folder is not trusted");
    }
    // The command comes from the Hook's manifest: it may only name a file
    // inside the Hook's own folder.
    if (!zuv_hook::is_inside_folder(plan.hook.program)) {
        return zuv_base::fail("the Hook's exporter is not inside the Hook folder");
    }
    const fs::path program = plan.hook.folder / plan.hook.program;
    const fs::file_status file = fs::symlink_status(program, error);
    // A missing file may be reported by its type as well as by an error code. The code is filled
    // in when absent, so the message has a reason to show.
    if (error || file.type() == fs::file_type::not_found) {
        if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::unexpected(system_error(error).with_context("{} is missing", program.string()));
    }
    // A link in place of the program ends here too, since its type was read without following it.
    if (file.type() != fs::file_type::regular) {
        return zuv_base::fail("the Hook's exporter is not a regular file");
    }
    ProcessOptions options;
    // The exporter is called as: program, stage word, --request, path of request.json. That file
    // must be on disk before this runs, which run_job sees to.
    options.arguments = {program.string(), std::string(word_of(plan.stage)), "--request",
                         (plan.work_dir / "request.json").string()};
    options.working_folder = plan.work_dir;
    // The input pipe is held open while the job runs, because closing it is how a cancel is first
    // announced to the exporter.
    options.input = Stdio::pipe;
    options.output = Stdio::pipe;
    options.errors = Stdio::pipe;
    auto process = Process::spawn(options);
    if (!process) {
        return std::unexpected(
            std::move(process.error()).with_context("starting {}", program.string()));
    }
    return process;
}

// Each way out goes through HookJob::finish, which stamps the record and closes the mirror's
// channel. A new early return must do the same, or the registry would not get the final status.
JobRecord HookHost::run_job(const HookJobPlan& plan, JobRecord record,
                            const JobChannel::Sender& panel, const CancelFlag& cancel) {
    // The registry mirrors the job only for a signed-in user.
    std::optional<MirrorChannel::Sender> mirror;
    if (plan.account_token) {
        auto [sender, receiver] = MirrorChannel::make();
        try {
            std::thread(&HookHost::run_mirror, plan.registry_base, *plan.account_token,
                        plan.hook.manifest.id, plan.title, std::string(word_of(plan.stage)),
                        std::move(receiver), cancel)
                .detach();
            // The sender is kept only after the thread has started. If the start throws, mirror
            // stays empty and the rest of the job has nobody to send to.
            mirror = std::move(sender);
        } catch (const std::system_error&) {
            // The job goes on without its mirror.
        }
    }
    // This points into the optional, so mirror must stay where it is while events are routed. It
    // is moved out only in the return statements.
    const MirrorChannel::Sender* mirror_ptr = mirror ? &*mirror : nullptr;
    // The lambda moves the record and the mirror away, so its result has to be returned at once
    // and neither may be used afterwards.
    const auto fail_job = [&](std::string message, const Error& error) {
        record.details = error_chain(error);
        return HookJob::finish(std::move(record), JobStatus::Failed, std::move(message),
                               std::move(mirror));
    };

    // The game builds the exporter asks for, made or reused before it starts.
    std::map<std::string, fs::path> builds;
    if (!plan.build_list.empty()) {
        if (plan.reused_builds) {
            builds = *plan.reused_builds;
            HookJob::route_event(panel, record,
                                 zuv_hook::Event{zuv_hook::Event::Log{
                                     "Reusing the builds from your last package (same settings)."}},
                                 mirror_ptr);
        } else {
            for (const std::string& word : plan.build_list) {
                // The flag is looked at between builds. A build already running is finished before
                // a cancel takes effect.
                if (cancel->load()) {
                    return HookJob::finish(std::move(record), JobStatus::Cancelled, "Cancelled.",
                                           std::move(mirror));
                }
                if (!plan.builds.build) continue;  // nothing can build it here
                std::string phase = fmt::format("Building your game for {}…", word);
                // The phase goes to the panel as a message of its own, and the same text follows
                // as a progress event for the record and the mirror. It has no fraction, as the
                // length of a build is not known.
                panel.send(JobMessage{JobMessage::Phase{phase}});
                HookJob::route_event(
                    panel, record,
                    zuv_hook::Event{zuv_hook::Event::Progress{std::move(phase), std::nullopt}},
                    mirror_ptr);
                // Each platform gets its own folder, such as builds/linux in the job's work
                // folder, so the outputs cannot mix. The first build that fails ends the job
                // before the exporter is started.
                auto built = plan.builds.build(word, plan.work_dir / "builds" / word);
                if (!built)
                    return fail_job(fmt::format("Zuv couldn't build {}.", word), built.error());
                builds[word] = *built;
            }
        }
    }
    // The record lists the builds; the exporter writes into "out" and keeps
    // its own files in the user's per-Hook data folder.
    record.builds = builds;
    std::error_code ignored;
    const fs::path out = plan.work_dir / "out";
    fs::create_directories(out, ignored);
    fs::path user_dir;
    // The id comes from the manifest and is used as a folder name, so it must be a single plain
    // path component. Otherwise, or without a settings folder, user_dir stays empty in the
    // request.
    if (plan.settings_folder && is_plain_component(plan.hook.manifest.id)) {
        user_dir = *plan.settings_folder / "hook-data" / plan.hook.manifest.id;
        fs::create_directories(user_dir, ignored);
    }
    // The request file the exporter reads.
    HookRequest request;
    request.project = plan.project_folder;
    request.title = plan.title;
    request.version = plan.version;
    request.zuv_version = std::string(zuv_buildid::kEngineVersion);
    request.build_id = std::string(zuv_buildid::build_id());
    request.zuv_dir = plan.editor_folder;
    request.settings = settings_json(plan.settings);
    request.builds = builds;
    request.buildable = plan.buildable;
    request.work_dir = plan.work_dir;
    request.out = out;
    request.user_dir = user_dir;
    // Consent counts only in the Upload stage. For Package or Preview the exporter reads false
    // here, whatever the plan holds.
    request.authorized = plan.stage == JobStage::Upload && plan.authorized;
    auto text = request.to_text();
    if (!text) return fail_job("Couldn't prepare the Hook's request.", text.error());
    // The exporter gets only the path of this file, so it must be complete before the process
    // starts.
    if (auto written = write_request(plan.work_dir / "request.json", *text); !written) {
        return fail_job("Couldn't prepare the Hook's request.", written.error());
    }
    // The exporter itself.
    auto process = start_exporter(plan);
    if (!process) return fail_job("The Hook couldn't start.", process.error());
    // The log is opened after the start succeeded, so a job that fails earlier leaves no log.txt
    // and its cause is in the record's details.
    JobLog log(plan.work_dir / "log.txt");
    OutputLines lines(plan, record, panel, mirror_ptr, log);

    // One loop watches the exporter and reads its output: a cancel
    // closes its input, and 5 s later kills its group.
    std::optional<ExitStatus> status;
    std::optional<std::chrono::steady_clock::time_point> input_closed;
    for (;;) {
        // The short wait sets the pace of the loop: output is passed on and a cancel is noticed
        // about every 100 ms.
        status = process->wait_for(100ms);
        // Lines are taken before the status is tested, so what the exporter printed just before it
        // ended is read in the same turn.
        lines.take(*process);
        if (status) break;
        if (!cancel->load()) continue;
        const auto now = std::chrono::steady_clock::now();
        // The first turn that sees the cancel closes the input and notes the time. Later turns
        // compare against that moment, so the exporter has the whole grace period to end by itself
        // before it is killed.
        if (!input_closed) {
            process->close_input();
            input_closed = now;
        } else if (now - *input_closed > cancel_grace) {
            status = process->kill();
            lines.take(*process);
            break;
        }
    }
    // A child of the exporter may hold its output open after it ended: the
    // output gets 5 s more, and a cancel ends that wait at once.
    const auto output_deadline = std::chrono::steady_clock::now() + output_grace;
    // The wait ends at the deadline, on a cancel, or when wait_output returns false. After a
    // cancel that is already set the loop is not entered at all.
    while (!cancel->load() && std::chrono::steady_clock::now() < output_deadline &&
           process->wait_output(100ms)) {
        lines.take(*process);
    }
    // One more read picks up lines that arrived during the last wait, after which the loop ended
    // without taking them.
    lines.take(*process);
    process->close_input();

    // The final state.
    if (cancel->load()) {
        return HookJob::finish(std::move(record), JobStatus::Cancelled, "Cancelled.",
                               std::move(mirror));
    }
    // A final status the exporter reported itself outranks its exit code: after a Succeeded event,
    // an exit with code 1 does not turn the job into a failure.
    if (record.status == JobStatus::Succeeded || record.status == JobStatus::Failed) {
        // Status and message are copied first because the record is moved in the same call, and
        // the order in which arguments are evaluated is not fixed.
        const JobStatus decided = record.status;
        std::string message = record.message;
        return HookJob::finish(std::move(record), decided, std::move(message), std::move(mirror));
    }
    // Without a reported status the exit code decides. If the exporter recorded something it needs
    // from the user, the fallback text says so instead of "Done."
    if (status && status->success()) {
        std::string message = record.need ? "Waiting for you." : "Done.";
        return HookJob::finish(std::move(record), JobStatus::Succeeded, std::move(message),
                               std::move(mirror));
    }
    const std::string reason =
        status ? exit_status_text(*status) : std::string(HookJob::wait_failed_reason());
    return HookJob::finish(std::move(record), JobStatus::Failed,
                           fmt::format("The Hook stopped unexpectedly ({}).", reason),
                           std::move(mirror));
}

void HookHost::job_thread(HookJobPlan plan, JobRecord record, JobChannel::Sender panel,
                          CancelFlag cancel) {
    zuv_base::set_thread_name("zuv-hook-" + plan.hook.manifest.id);
    JobRecord final_record = run_job(plan, std::move(record), panel, cancel);
    // The record is written before the panel is told, so on hearing of the end the panel can
    // already find the final state on disk.
    final_record.write(plan.settings_folder);
    panel.send(JobMessage{JobMessage::Finished{std::move(final_record)}});
}

void HookHost::run_mirror(std::string base, std::string token, std::string hook,
                          std::string project, std::string stage, MirrorChannel::Receiver messages,
                          CancelFlag cancel) {
    zuv_base::set_thread_name("zuv-hook-mirror");
    const zuv_circuit::RegistryClient client(std::move(base), std::move(token));
    auto remote = client.create_hook_job(hook, project, stage);
    // Without a remote job there is nothing to report to, so the thread ends and the export goes
    // on unmirrored.
    if (!remote) {
        zuv_base::log_write(zuv_base::LogLevel::Debug, log_target,
                            fmt::format("hook job mirror unavailable: {}", remote.error().message));
        return;
    }
    const std::string id = remote->id;
    constexpr std::size_t batch = 200;
    std::vector<std::string> pending;
    std::optional<JobUpdate> update;
    // A start 10 s in the past is beyond the 2 s spacing, so the first pass sends at once instead
    // of holding the first lines back.
    auto last_flush = std::chrono::steady_clock::now() - 10s;
    for (;;) {
        // Everything waiting is taken in one pass, so a burst of lines goes
        // out in full batches rather than one line at the first flush.
        auto message = messages.recv_until(std::chrono::steady_clock::now() + 500ms);
        for (; message; message = messages.try_recv()) {
            if (auto* line = std::get_if<std::string>(&message->value)) {
                pending.push_back(std::move(*line));
            } else {
                // Only the newest update is kept. If three progress steps arrive between two
                // sends, the registry sees the last one, while log lines are all collected.
                update = std::get<JobUpdate>(std::move(message->value));
            }
        }
        const bool last = messages.closed();
        // Sends are at least 2 s apart, except for the last one, which goes out as soon as the
        // channel has closed so that the final status is not held back.
        if (!last && std::chrono::steady_clock::now() - last_flush < 2s) continue;
        // With 450 pending lines this makes three requests, of 200, 200 and 50 lines. With none it
        // makes no request.
        for (std::size_t start = 0; start < pending.size(); start += batch) {
            const std::size_t count = std::min(batch, pending.size() - start);
            (void)client.append_hook_job_logs(id, std::span(pending).subspan(start, count));
        }
        pending.clear();
        // An empty update is sent even when nothing has changed, because the reply is the only way
        // to learn that the registry wants the job cancelled.
        const JobUpdate sent = update.value_or(JobUpdate{});
        update.reset();
        zuv_circuit::HookJobUpdate body{sent.status, sent.stage, sent.message, sent.fraction,
                                        sent.platform_build};
        if (auto reply = client.update_hook_job(id, body); reply && reply->cancel_requested) {
            // This is the flag run_job watches, so a cancel from the registry takes the same path
            // as one from the editor.
            cancel->store(true);
        }
        last_flush = std::chrono::steady_clock::now();
        if (last) return;
    }
}

// Failures on the way are shown through panel.error and start no thread. Without an open project
// the settings are saved and nothing else happens.
void HookHost::prepare_launch(EditorState& state, HookJobsPanel& panel,
                              const zuv_circuit::HookExporter& hook, JobStage stage,
                              const HookBuildsSource& source) {
    panel.save_settings();
    if (!state.project) return;
    // A changed scene is saved so that the exported project matches what is on screen; a failed
    // save stops the launch. While the game plays, the scene is left alone.
    if (!state.playing && state.is_scene_dirty()) {
        if (auto saved = state.save_scene(); !saved) {
            panel.error = fmt::format("Save the scene first: {}", saved.error().text());
            return;
        }
    }
    const fs::path project = state.project->resources.root();
    HookJobPlan plan;
    plan.stage = stage;
    plan.hook = hook;
    plan.version = project_version(project);
    plan.editor_folder = editor_folder_text();
    // Gathered after the save above, so the builds see the scene as shown.
    const HookBuilds builds = source ? source(state) : HookBuilds{};
    // Walking the fixed list gives the platforms a steady order and drops words other than these
    // three as well as duplicates.
    for (std::string_view word : {"windows", "linux", "mac"}) {
        if (std::find(builds.buildable.begin(), builds.buildable.end(), word) !=
            builds.buildable.end()) {
            plan.buildable.emplace_back(word);
        }
    }
    // The builds the Hook wants: a setting's list, or the command's own.
    std::vector<std::string> wanted;
    // A setting that is absent or not a list leaves nothing wanted, so no build is made. Items
    // that are not text are passed over.
    if (!hook.builds_setting.empty()) {
        if (const zuv_toml::Value* value = lookup_setting(panel.settings, hook.builds_setting)) {
            if (const auto* items = value->array_if()) {
                for (const zuv_toml::Value& item : items->items) {
                    if (const std::string* word = item.string_if()) wanted.push_back(*word);
                }
            }
        }
    } else {
        wanted = hook.builds;
    }
    const auto has = [](const std::vector<std::string>& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    // A build needs to be wanted, offered by the Hook and possible here. With linux and mac
    // wanted, windows and linux offered, and linux and mac buildable, only linux is left. Other
    // stages get no builds.
    if (stage == JobStage::Package || stage == JobStage::Preview || stage == JobStage::Upload) {
        for (const std::string& word : wanted) {
            if (has(hook.builds, word) && has(plan.buildable, word))
                plan.build_list.push_back(word);
        }
    }
    plan.settings_hash = settings_hash(panel.settings);
    if (stage == JobStage::Preview || stage == JobStage::Upload) {
        for (const JobRecord& job : panel.jobs) {
            // Builds are reused only from a successful package made with the same settings, which
            // the hash tells, because other settings may call for other builds.
            if (job.stage != JobStage::Package || job.status != JobStatus::Succeeded ||
                job.settings_hash != plan.settings_hash) {
                continue;
            }
            // A package without builds offers nothing to reuse, and one missing path rules out the
            // whole set.
            bool all_there = !job.builds.empty();
            for (const auto& [word, path] : job.builds) {
                std::error_code error;
                all_there = all_there && fs::exists(fs::symlink_status(path, error));
            }
            if (all_there) plan.reused_builds = job.builds;
            // The search ends at the first matching package even if its files are gone. The builds
            // are then made anew rather than taken from a job further down the list.
            break;
        }
    }
    plan.project_folder = project;
    plan.title = state.project->config.project.title;
    plan.settings = panel.settings;
    plan.authorized = stage == JobStage::Upload && panel.upload_consent;
    plan.settings_folder = panel.settings_folder ? panel.settings_folder : settings_folder();
    // With no stored token the plan carries none, and run_job then starts no mirror.
    plan.account_token = load_account_token(plan.settings_folder);
    plan.builds = builds;
    plan.registry_base = zuv_circuit::api_base_url();

    const auto couldnt_start = [&](const Error& error) {
        panel.error = fmt::format("Couldn't start: {}", error.text());
    };
    const auto jobs = hook_jobs_folder(hook.manifest.id, plan.settings_folder);
    if (!jobs) return couldnt_start(Error("no Zuv settings folder"));
    plan.job_id = make_job_id(stage);
    // The work folder must exist before the thread starts, since the request, the log and the
    // exporter's working folder all lie in it.
    plan.work_dir = *jobs / plan.job_id;
    std::error_code error;
    fs::create_directories(plan.work_dir, error);
    if (error) return couldnt_start(system_error(error));

    JobRecord record;
    record.id = plan.job_id;
    record.hook = hook.manifest.id;
    record.stage = stage;
    record.project = plan.title;
    record.started_at = unix_seconds_now();
    record.status = JobStatus::Running;
    record.settings_hash = plan.settings_hash;
    record.work_dir = plan.work_dir;
    // Written as Running before the thread exists, so this write cannot land on top of the final
    // record that job_thread writes later.
    record.write(plan.settings_folder);

    auto [sender, receiver] = JobChannel::make();
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    try {
        // The thread gets copies of the plan and the record, because this function returns while
        // the job runs and the record itself is moved into the panel below.
        std::thread(&HookHost::job_thread, plan, record, std::move(sender), cancel).detach();
    } catch (const std::system_error& e) {
        return couldnt_start(Error(e.what()));
    }
    // The panel gets the receiving end and the same cancel flag the job holds, so setting the flag
    // there reaches the running job.
    panel.running.emplace(std::move(record), std::move(receiver), std::chrono::steady_clock::now(),
                          std::move(cancel));
    panel.error.reset();
    // Consent is good for one upload and must be given again for the next. A launch that failed
    // has returned earlier and leaves it in place.
    if (stage == JobStage::Upload) panel.upload_consent = false;
}

}  // namespace zuv_editor
