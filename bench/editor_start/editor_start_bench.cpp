// The interactive editor on examples/starter: the time from nothing to its
// first painted frame (the UI context with its fonts, the window, the GPU
// session, the project opened, one frame drawn and presented), and the
// frame time of the idle editor in its 1480 x 900 window. Needs a display:
// run under xvfb-run, on whatever Vulkan device the loader finds (lavapipe
// on the build machines). Medians of five repetitions; the context lines
// give the CPU count and model the figures were taken on.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "zuv_base/log.hpp"
#include "zuv_editor_app/window.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kProject = fs::path(ZUV_EXAMPLES_DIR) / "starter";

// A settings folder of the bench's own, so no user's recent list or
// controls change what is measured or get written.
fs::path settings_folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("zuv_bench_editor_" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// The idle editor sleeps until an event or its next scheduled frame (up to
// half a second); an event of no window lets the frame start at once, as
// input would, without changing anything it draws.
void wake() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

bool has_display(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no display (run under xvfb-run)");
    return false;
}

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
        wake();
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
        wake();
        if (auto stepped = (*editor)->step(); !stepped || !*stepped) {
            state.SkipWithError("the editor did not come up");
            return;
        }
    }
    for (auto _ : state) {
        wake();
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(settings_folder(), ignored);
    return 0;
}
