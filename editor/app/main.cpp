// zuv_editor: the editor program. Besides the interactive editor it runs
// two headless modes, generating a publisher key and exporting a project,
// hosts native Circuit editor libraries when started for that, and draws
// the pictures and models the editor previews in a process of their own.

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/error.hpp"
#include "zuv_base/log.hpp"
#include "zuv_editor_app/cli.hpp"
#include "zuv_editor_app/window.hpp"
#include "zuv_editor_assets/picture_renderer.hpp"
#include "zuv_editor_assets/preview.hpp"
#include "zuv_editor_circuits/native_host.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_export/export.hpp"
#include "zuv_editor_export/hook_registry.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_export_security/protection.hpp"
#include "zuv_export_security/writer/publisher_key.hpp"
#include "zuv_preview/picture_renderer.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

// Quiet by default: the shader compiler and the UI painter report every
// pipeline and atlas at info.
constexpr std::string_view kDefaultLogFilter =
    "info,zuv_graphics::shader=warn,zuv_ui::painter=warn";

int fail(const zuv_base::Error& error) {
    fmt::print(stderr, "zuv-editor: {}\n", error.text());
    return kExitFailed;
}

void init_logging() {
    const char* style = std::getenv("ZUV_LOG_STYLE");
    zuv_base::set_log_style(zuv_base::parse_log_style(style ? style : ""));
    if (std::getenv("ZUV_LOG")) {
        zuv_base::init_logging_from_env();
    } else {
        zuv_base::set_log_filter(kDefaultLogFilter);
    }
}

int generate_publisher_key(const std::filesystem::path& path) {
    auto key = zuv_export_security::PublisherSigningKey::generate();
    if (!key) return fail(key.error());
    if (auto saved = key->save(path); !saved) return fail(saved.error());
    fmt::print("Created publisher key {} ({})\n", path.string(),
               zuv_export_security::key_fingerprint(*key));
    return kExitOk;
}

// The checks that need nothing of the project run first, so a mistyped
// command line says what is wrong with it before anything is opened.
int run_export(const zuv_editor::CommandLine& line) {
    if (!line.project) return fail(zuv_base::Error("pass the project folder to export"));
    const zuv_editor::LaunchOptions& o = line.options;
    const std::string platform(zuv_editor::registry_platform_name(o.platform.value_or("windows")));
    const zuv_editor::HookList hooks = zuv_editor::HookRegistry::hooks();
    const zuv_editor::HookEntry* entry = zuv_editor::find_hook(*hooks, platform);
    if (!entry) return fail(zuv_base::Error::msg("unknown platform `{}`", platform));
    zuv_export_security::Protection protection;
    if (o.protect) {
        auto parsed = zuv_export_security::Protection::parse(*o.protect);
        if (!parsed) {
            return fail(zuv_base::Error(fmt::format(
                "unknown protection `{}` (use standard, signed or encrypted)", *o.protect)));
        }
        protection = *parsed;
    }
    if (auto note = zuv_editor::protection_note(*entry, protection))
        return fail(zuv_base::Error(*note));

    zuv_editor::EditorState state;
    if (auto opened = state.open_project(*line.project); !opened) return fail(opened.error());
    auto job = zuv_editor::export_::prepare_export(state, *entry, *o.export_folder);
    if (!job) return fail(job.error());
    if (job->status.kind == zuv_editor::PlatformStatus::Kind::BuildFromSource) {
        fmt::print(stderr, "The {} player doesn't match this editor; rebuilding it first\u2026\n",
                   entry->name);
    }
    job->protection = protection;
    job->key_path = o.key;
    auto done = zuv_editor::export_::run_export_job(*job);
    if (!done) return fail(done.error());
    fmt::print("Exported to {}\n", done->string());
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "--native-circuit-host") {
        return zuv_editor::run_native_circuit_host(std::span(args).subspan(1));
    }
    if (args.size() == 2 && args.front() == zuv_editor::kRenderPictureMode)
        zuv_preview::run_picture_renderer(args[1]);
    if (args.size() == 4 && args.front() == zuv_editor::kRenderPictureMode &&
        args[1] == zuv_editor::kModelMode)
        zuv_preview::run_model_renderer(args[2], args[3]);
    zuv_editor::ignore_sigpipe();
    zuv_editor::start_child_guard();
    // Pictures and models are drawn by this program again, in the modes
    // above.
    zuv_editor::set_picture_renderer(
        {.command = {"/proc/self/exe", std::string(zuv_editor::kRenderPictureMode)}});
    init_logging();
    const zuv_editor::CommandLine line = zuv_editor::parse_command_line(args);
    switch (line.action) {
        case zuv_editor::CommandLine::Action::help:
            fmt::print("{}", zuv_editor::usage_text());
            return kExitOk;
        case zuv_editor::CommandLine::Action::version:
            fmt::print("{}", zuv_editor::version_text());
            return kExitOk;
        case zuv_editor::CommandLine::Action::run:
            break;
    }
    if (line.options.new_key) return generate_publisher_key(*line.options.new_key);
    if (line.options.export_folder) return run_export(line);

    // A conversion's folder that an editor killed mid-way left behind.
    (void)zuv_editor::preview::remove_stale_conversion_folders();
    auto outcome = zuv_editor::run_editor(line.options, line.project);
    // Workers the editor never waits for (a preview converting a model) may
    // still hold children; none outlives the editor.
    zuv_editor::end_children();
    if (!outcome) {
        zuv_base::log_error("zuv_editor", "{}", outcome.error().text());
        return fail(outcome.error());
    }
    return kExitOk;
}
