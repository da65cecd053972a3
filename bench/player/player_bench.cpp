// The starter project rendered headless at 1280x720: frames per second, its
// frame divided by the bare reference renderer's frame of one lit cube (see
// bench/render), and the time from opening the project to the first
// finished frame beside the bare renderer's own start: a context, the
// one-cube renderer with its pipelines, one frame and its read-back.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "../common/ratios.hpp"
#include "../render/reference_renderer.hpp"
#include "player/run.hpp"
#include "zuv_base/log.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_scene/transform.hpp"

namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The reference's one-cube frame on a context of its own.
struct ReferenceCube {
    std::unique_ptr<zuv_graphics::Gfx> gfx;
    std::optional<zuv_render::OffscreenTarget> target;
    std::unique_ptr<zuv_bench::Reference> reference;
    ReferenceCube() {
        auto made = zuv_graphics::Gfx::create(std::nullopt, "zuv player bench reference");
        if (!made) {
            std::fprintf(stderr, "no GPU context: %s\n", made.error().text().c_str());
            std::exit(1);
        }
        gfx = std::move(*made);
        zuv_ecs::World world;
        const zuv_ecs::Entity camera = world.spawn();
        world.insert(camera, zuv_gamesys::Camera{});
        world.insert(camera, zuv_scene::GlobalTransform{zuv_bench::lattice_camera_pose()});
        const auto view = zuv_render::camera_view(world, camera, float(kWidth) / float(kHeight));
        auto made_target = zuv_render::create_offscreen_target(*gfx, kWidth, kHeight);
        if (!view || !made_target) std::exit(1);
        target = std::move(*made_target);
        // The lattice's one cube: 0.8 across, resting on the origin.
        const zuv_bench::ReferenceInstance placed{
            zuv_base::from_columns({0.8f, 0, 0, 0}, {0, 0.8f, 0, 0}, {0, 0, 0.8f, 0},
                                   {0, 0.4f, 0, 1}),
            {0.3f, 0.5f, 0.9f, 1.0f}};
        reference = std::make_unique<zuv_bench::Reference>(
            *gfx, std::span(&placed, 1), zuv_render::mat4_mul(*view),
            zuv_base::normalize(zuv_bench::kLatticeSun), kWidth, kHeight);
        reference->draw(*target);
    }
    ~ReferenceCube() {
        gfx->wait_idle();
        reference.reset();
        if (target) zuv_render::destroy_offscreen_target(*gfx, *target);
    }
};

void BM_StarterFrame(benchmark::State& state) {
    zuv_base::set_log_filter("warn");
    auto game = zuv_player::open_game(ZUV_EXAMPLES_DIR "/starter");
    if (!game) return state.SkipWithError(game.error().text().c_str());
    auto session = zuv_player::HeadlessSession::create(*game, kWidth, kHeight);
    if (!session) return state.SkipWithError(session.error().text().c_str());
    if (!(*session)->frame())
        return state.SkipWithError("first frame failed");  // pipelines compile here
    static ReferenceCube cube;
    // Each starter frame is followed by a reference frame outside the
    // timing, so that both figures of the ratio see the same load.
    double engine = 0;
    double reference = 0;
    double engine_cpu = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpu_start = process_cpu_ms();
        if (!(*session)->frame()) return state.SkipWithError("frame failed");
        engine += ms_since(start);
        engine_cpu += process_cpu_ms() - cpu_start;
        state.PauseTiming();
        const auto reference_start = Clock::now();
        cube.reference->draw(*cube.target);
        reference += ms_since(reference_start);
        state.ResumeTiming();
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["reference_cube_ms"] = reference / double(state.iterations());
    state.counters["x_reference_cube"] = engine / reference;
    state.counters["engine_cpu_ms"] = engine_cpu / double(state.iterations());
}
BENCHMARK(BM_StarterFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each start of the starter is followed by a start of the bare renderer,
// outside the timing, so that both see the same load. Wall time: the
// driver compiles pipelines on threads of its own.
void BM_StartToFirstFrame(benchmark::State& state) {
    zuv_base::set_log_filter("warn");
    std::vector<double> ours, reference;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto game = zuv_player::open_game(ZUV_EXAMPLES_DIR "/starter");
        if (!game) return state.SkipWithError(game.error().text().c_str());
        auto session = zuv_player::HeadlessSession::create(*game, kWidth, kHeight);
        if (!session) return state.SkipWithError(session.error().text().c_str());
        if (!(*session)->frame()) return state.SkipWithError("frame failed");
        if (!(*session)->pixels()) return state.SkipWithError("read-back failed");
        ours.push_back(ms_since(start));
        state.PauseTiming();
        session->reset();
        const auto reference_start = Clock::now();
        {
            ReferenceCube cube;
            if (!zuv_render::read_back_rgba8(*cube.gfx, cube.target->image))
                return state.SkipWithError("reference read-back failed");
        }
        reference.push_back(ms_since(reference_start));
        state.ResumeTiming();
    }
    state.counters["ours_ms"] = zuv_bench::median(std::move(ours));
    state.counters["reference_ms"] = zuv_bench::median(std::move(reference));
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(
        argc, argv,
        {zuv_bench::alternated("start to first frame, starter / bare one-cube renderer",
                               "BM_StartToFirstFrame")});
}
