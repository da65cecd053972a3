#include "zuv_editor_export/export_job.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/thread_name.hpp"
#include "zuv_editor_export/export.hpp"
#include "zuv_editor_export/platform_status.hpp"

namespace zuv_editor::export_ {

zuv_base::Result<void> start_export(EditorState& state, ExportSlot& slot, const HookEntry& platform,
                                    const std::filesystem::path& output,
                                    zuv_export_security::Protection protection,
                                    const std::filesystem::path& editor) {
    if (slot.running) return zuv_base::fail("An export is already in progress");
    if (auto note = protection_note(platform, protection)) return zuv_base::fail("{}", *note);
    if (protection != zuv_export_security::Protection::Standard) {
        // Only whether there is one: the job loads it again on its thread.
        if (auto key = load_publisher_key(std::nullopt); !key)
            return std::unexpected(std::move(key.error()));
    }
    if (!state.playing && state.is_scene_dirty()) {
        if (auto saved = state.save_scene(); !saved) return saved;
    }
    auto job = prepare_export(state, platform, output, editor);
    if (!job) return std::unexpected(std::move(job.error()));
    if (!job->status.exportable()) return zuv_base::fail("{}", job->status.message);
    job->protection = protection;

    auto [sender, receiver] = ExportSlot::Channel::make();
    try {
        std::thread([sender = std::move(sender), job = std::move(*job)]() mutable {
            zuv_base::set_thread_name("zuv-export");
            sender.send(run_export_job(job));
        }).detach();
    } catch (const std::system_error& error) {
        return zuv_base::fail("starting the export: {}", error.what());
    }
    slot.running = ExportSlot::Running{.result = std::move(receiver), .platform = platform.name};
    slot.outcome.reset();
    return {};
}

bool poll_export(EditorState& state, ExportSlot& slot) {
    if (!slot.running) return false;
    auto result = slot.running->result.try_recv();
    if (!result) {
        if (!slot.running->result.closed()) return true;
        slot.outcome = ExportOutcome{.platform = slot.running->platform,
                                     .done = std::nullopt,
                                     .failure = "The export stopped unexpectedly"};
        slot.running.reset();
        return false;
    }
    ExportOutcome outcome{.platform = slot.running->platform, .done = std::nullopt, .failure = {}};
    slot.running.reset();
    if (*result) {
        state.set_status(
            fmt::format("Exported for {} to {}", outcome.platform, (*result)->string()));
        outcome.done = std::move(**result);
    } else {
        outcome.failure = result->error().text();
        state.console_mut()->push(zuv_core::ConsoleLevel::Error, "export", outcome.failure);
    }
    slot.outcome = std::move(outcome);
    return false;
}

HookBuilds hook_builds(const EditorState& state, const std::filesystem::path& editor_folder) {
    HookBuilds builds;
    if (!state.project) return builds;
    const HookList hooks = HookRegistry::hooks();
    std::map<std::string, ExportJob, std::less<>> jobs;
    for (std::string_view word : {"windows", "linux", "mac"}) {
        const HookEntry* entry = find_hook(*hooks, word);
        if (!entry || !platform_ready(editor_folder, word)) continue;
        HookEntry own = *entry;
        own.exporter.reset();
        auto job = prepare_export(state, own, {}, editor_folder);
        if (!job) continue;
        builds.buildable.emplace_back(word);
        jobs.emplace(word, std::move(*job));
    }
    builds.build =
        [jobs = std::move(jobs)](
            std::string_view word,
            const std::filesystem::path& folder) -> zuv_base::Result<std::filesystem::path> {
        const auto found = jobs.find(word);
        if (found == jobs.end()) return zuv_base::fail("{} games can't be built here", word);
        ExportJob job = found->second;
        job.output = folder;
        return run_export_job(job);
    };
    return builds;
}

}  // namespace zuv_editor::export_

namespace zuv_editor {

void fill_export_links(AreaLinks& links) {
    links.hook_builds = [](EditorState& state) {
        return export_::hook_builds(state, editor_folder());
    };
}

}  // namespace zuv_editor
