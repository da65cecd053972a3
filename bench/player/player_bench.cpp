// The starter project rendered headless at 1280x720: frames per second, and
// the time from opening the project to the first finished frame.

#include <benchmark/benchmark.h>

#include "player/run.hpp"
#include "zuv_base/log.hpp"

namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

void BM_StarterFrame(benchmark::State& state) {
    zuv_base::set_log_filter("warn");
    auto game = zuv_player::open_game(ZUV_EXAMPLES_DIR "/starter");
    if (!game) return state.SkipWithError(game.error().text().c_str());
    auto session = zuv_player::HeadlessSession::create(*game, kWidth, kHeight);
    if (!session) return state.SkipWithError(session.error().text().c_str());
    if (!(*session)->frame())
        return state.SkipWithError("first frame failed");  // pipelines compile here
    for (auto _ : state) {
        if (!(*session)->frame()) return state.SkipWithError("frame failed");
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StarterFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartToFirstFrame(benchmark::State& state) {
    zuv_base::set_log_filter("warn");
    for (auto _ : state) {
        auto game = zuv_player::open_game(ZUV_EXAMPLES_DIR "/starter");
        if (!game) return state.SkipWithError(game.error().text().c_str());
        auto session = zuv_player::HeadlessSession::create(*game, kWidth, kHeight);
        if (!session) return state.SkipWithError(session.error().text().c_str());
        if (!(*session)->frame()) return state.SkipWithError("frame failed");
        if (!(*session)->pixels()) return state.SkipWithError("read-back failed");
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
