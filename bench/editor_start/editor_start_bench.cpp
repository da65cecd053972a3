// The interactive editor on examples/starter: the time from nothing to its
// first painted frame (the UI context with its fonts, the window, the GPU
// session, the project opened, one frame drawn and presented), and the
// frame time of the idle editor in its 1480 x 900 window. Needs a display:
// run under xvfb-run, on whatever Vulkan device the loader finds (lavapipe
// on the build machines). Medians of five repetitions; the context lines
// give the CPU count and model the figures were taken on.
//
// BM_EditorIdleFrameProcessCpu measures the idle frame as the CPU time of
// the whole process, every thread (the software driver shades on threads
// of its own, which Google Benchmark's CPU column does not see), against
// the reference: the same frame of the editor's UI painted by Dear ImGui's
// own Vulkan backend in a window of its own on the same device
// (imgui_reference.hpp). Blocks of frames of each, alternated, each ended
// once the device is idle; the medians of the blocks, per frame, are the
// counters "ours_ms" and "reference_ms", and their ratio is printed last.
// BM_EditorLeftAloneProcessCpu leaves the editor to its own idle loop for
// 30 s and has the reference paint as many frames.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../common/editor_session.hpp"
#include "../common/ratios.hpp"
#include "imgui_reference.hpp"
#include "zuv_base/log.hpp"
#include "zuv_editor_app/window.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kProject = fs::path(ZUV_EXAMPLES_DIR) / "starter";

fs::path settings_folder() {
    return zuv_bench::editor_settings_folder("editor");
}
using zuv_bench::has_display;
using zuv_bench::wake_editor;

void BM_EditorFirstFrame(benchmark::State& state) {
    if (!has_display(state)) return;
    for (auto _ : state) {
        auto app = std::make_unique<zuv_editor::EditorApp>(zuv_editor::LaunchOptions{}, kProject,
                                                           settings_folder());
        auto editor = zuv_editor::EditorWindow::open(*app);
        if (!editor) {
            state.SkipWithError(editor.error().text().c_str());
            return;
        }
        wake_editor();
        auto stepped = (*editor)->step();
        if (!stepped || !*stepped) {
            state.SkipWithError(stepped ? "the editor ended" : stepped.error().text().c_str());
            return;
        }
        state.PauseTiming();
        editor->reset();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_EditorIdleFrame(benchmark::State& state) {
    if (!has_display(state)) return;
    zuv_editor::EditorApp app(zuv_editor::LaunchOptions{}, kProject, settings_folder());
    auto editor = zuv_editor::EditorWindow::open(app);
    if (!editor) {
        state.SkipWithError(editor.error().text().c_str());
        return;
    }
    // The first frames bake the fonts the theme asks for.
    for (int i = 0; i < 5; ++i) {
        wake_editor();
        if (auto stepped = (*editor)->step(); !stepped || !*stepped) {
            state.SkipWithError("the editor did not come up");
            return;
        }
    }
    for (auto _ : state) {
        wake_editor();
        auto stepped = (*editor)->step();
        if (!stepped || !*stepped) {
            state.SkipWithError(stepped ? "the editor ended" : stepped.error().text().c_str());
            return;
        }
    }
    const zuv_base::Vec2 size = (*editor)->window().inner_size();
    state.counters["width"] = static_cast<double>(size.x);
    state.counters["height"] = static_cast<double>(size.y);
}
BENCHMARK(BM_EditorIdleFrame)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// CPU seconds of the whole process so far, every thread.
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The editor on the starter with its first frames drawn, and the reference
// in a window of the editor's size painting the editor's last UI frame,
// its pipeline built.
struct EditorAndReference {
    std::unique_ptr<zuv_editor::EditorApp> app;
    std::unique_ptr<zuv_editor::EditorWindow> editor;
    std::unique_ptr<bench_editor_start::ImguiReference> reference;

    // One frame, started at once as input would start it.
    bool step() {
        wake_editor();
        auto stepped = editor->step();
        return stepped && *stepped;
    }

    // Fails the benchmark and returns false when either does not start.
    bool open(benchmark::State& state) {
        app = std::make_unique<zuv_editor::EditorApp>(zuv_editor::LaunchOptions{}, kProject,
                                                      settings_folder());
        auto opened = zuv_editor::EditorWindow::open(*app);
        if (!opened) {
            state.SkipWithError(opened.error().text().c_str());
            return false;
        }
        editor = std::move(*opened);
        for (int i = 0; i < 5; ++i) {
            if (!step()) {
                state.SkipWithError("the editor did not come up");
                return false;
            }
        }
        const zuv_base::Vec2 size = editor->window().inner_size();
        std::string error;
        reference = bench_editor_start::ImguiReference::open(
            static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y),
            app->ui_ctx.draw_data(), app->ui_ctx.font_atlas(), error);
        if (!reference) {
            state.SkipWithError(("the reference did not start: " + error).c_str());
            return false;
        }
        // Its first frames build its pipeline.
        for (int i = 0; i < 5; ++i) reference->frame();
        reference->wait_idle();
        return true;
    }
};

void BM_EditorIdleFrameProcessCpu(benchmark::State& state) {
    if (!has_display(state)) return;
    constexpr int kFrames = 40;  // per block
    constexpr int kBlocks = 7;
    EditorAndReference pair;
    if (!pair.open(state)) return;

    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            double start = process_cpu_seconds();
            for (int i = 0; i < kFrames; ++i) {
                if (!pair.step()) {
                    state.SkipWithError("the editor ended");
                    return;
                }
            }
            pair.editor->gfx().wait_idle();
            ours.push_back((process_cpu_seconds() - start) * 1e3 / kFrames);
            start = process_cpu_seconds();
            for (int i = 0; i < kFrames; ++i) {
                if (!pair.reference->frame()) {
                    state.SkipWithError("the reference could not present");
                    return;
                }
            }
            pair.reference->wait_idle();
            theirs.push_back((process_cpu_seconds() - start) * 1e3 / kFrames);
        }
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["reference_ms"] = median(theirs);
}
BENCHMARK(BM_EditorIdleFrameProcessCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

// The editor left alone for 30 s on its own loop, which sleeps until an
// event or its next scheduled frame: the CPU time of the whole process
// over that time, against the reference painting as many frames. The
// counters are per frame, so their ratio is that of the two totals.
void BM_EditorLeftAloneProcessCpu(benchmark::State& state) {
    if (!has_display(state)) return;
    constexpr auto kAlone = std::chrono::seconds(30);
    EditorAndReference pair;
    if (!pair.open(state)) return;
    for (auto _ : state) {
        double start = process_cpu_seconds();
        int frames = 0;
        for (const auto end = std::chrono::steady_clock::now() + kAlone;
             std::chrono::steady_clock::now() < end; ++frames) {
            auto stepped = pair.editor->step();
            if (!stepped || !*stepped) {
                state.SkipWithError("the editor ended");
                return;
            }
        }
        pair.editor->gfx().wait_idle();
        const double ours = process_cpu_seconds() - start;
        start = process_cpu_seconds();
        for (int i = 0; i < frames; ++i) {
            if (!pair.reference->frame()) {
                state.SkipWithError("the reference could not present");
                return;
            }
        }
        pair.reference->wait_idle();
        const double theirs = process_cpu_seconds() - start;
        state.counters["frames"] = frames;
        state.counters["ours_ms"] = ours * 1e3 / std::max(frames, 1);
        state.counters["reference_ms"] = theirs * 1e3 / std::max(frames, 1);
    }
}
BENCHMARK(BM_EditorLeftAloneProcessCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string cpu_model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos)
                return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    // The editor's own start-up lines would interleave with the table.
    zuv_base::set_log_filter("warn");
    benchmark::AddCustomContext("nproc", std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)));
    benchmark::AddCustomContext("cpu_model", cpu_model());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zuv_bench::RatioReporter reporter({
        {"idle frame, whole-process CPU / Dear ImGui's Vulkan backend",
         "BM_EditorIdleFrameProcessCpu", "BM_EditorIdleFrameProcessCpu", "ours_ms", "reference_ms"},
        {"left alone for 30 s, whole-process CPU / Dear ImGui's Vulkan backend",
         "BM_EditorLeftAloneProcessCpu", "BM_EditorLeftAloneProcessCpu", "ours_ms", "reference_ms"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(settings_folder(), ignored);
    return 0;
}
