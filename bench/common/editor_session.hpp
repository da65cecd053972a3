#pragma once
// What the benchmarks that open the real editor share: a settings folder
// of their own, the event that starts an idle editor's frame, and the
// display check.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace zuv_bench {

// A settings folder of the benchmark's own, made once per process, so no
// user's recent list or controls change what is measured or get written.
inline std::filesystem::path editor_settings_folder(std::string_view bench_name) {
    static const std::filesystem::path folder = [bench_name] {
        std::filesystem::path f =
            std::filesystem::temp_directory_path() /
            ("zuv_bench_" + std::string(bench_name) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// The idle editor sleeps until an event or its next scheduled frame (up to
// half a second); an event of no window lets the frame start at once, as
// input would, without changing anything it draws.
inline void wake_editor() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

// The editor needs a display; without one the benchmark is skipped.
inline bool has_display(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no display (run under xvfb-run)");
    return false;
}

}  // namespace zuv_bench
