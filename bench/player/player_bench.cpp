// The starter project rendered headless at 1280x720: frames per second, its
// frame divided by the bare reference renderer's frame of one lit cube and
// by the same-work reference's frame of the starter's own scene (see
// bench/render), and the time from opening the project to the first
// finished frame beside the bare renderer's own start: a context, the
// one-cube renderer with its pipelines, one frame and its read-back. Last,
// the frame of the starter with one more object whose Diagram runs into the
// node budget every frame through a 255-output Sequence, over the starter's
// own frame. Beside them, without the GPU, the grass pass of a game's first
// frame over 800 covered cubes against the pass over 100: linear is 8.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/ratios.hpp"
#include "../render/reference_renderer.hpp"
#include "../render/same_work_reference.hpp"
#include "player/run.hpp"
#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_engine/grass.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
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

// The same-work reference's frame of the starter's scene as its first frame
// left it, on a context of its own.
struct ReferenceStarter {
    std::unique_ptr<zuv_graphics::Gfx> gfx;
    std::optional<zuv_render::OffscreenTarget> target;
    std::unique_ptr<zuv_bench::SameWorkReference> reference;
    explicit ReferenceStarter(const zuv_ecs::World& world) {
        auto made = zuv_graphics::Gfx::create(std::nullopt, "zuv player bench same-work reference");
        if (!made) {
            std::fprintf(stderr, "no GPU context: %s\n", made.error().text().c_str());
            std::exit(1);
        }
        gfx = std::move(*made);
        auto made_target = zuv_render::create_offscreen_target(*gfx, kWidth, kHeight);
        if (!made_target) std::exit(1);
        target = std::move(*made_target);
        reference = std::make_unique<zuv_bench::SameWorkReference>(
            *gfx, zuv_bench::same_work_scene(world, float(kWidth) / float(kHeight)), kWidth,
            kHeight);
        reference->draw(*target);  // the driver compiles its pipelines here
    }
    ~ReferenceStarter() {
        gfx->wait_idle();
        reference.reset();
        if (target) zuv_render::destroy_offscreen_target(*gfx, *target);
    }
};

// The last starter figures, for the closing lines.
struct StarterFigures {
    double engine_ms = 0;
    double cube_ms = 0;
    double same_work_ms = 0;
    // The medians of the frame-by-frame ratios, which a passing burst of
    // load on the machine moves less than the ratio of the means.
    double x_cube_median = 0;
    double x_same_work_median = 0;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
std::optional<StarterFigures>& starter_figures() {
    static std::optional<StarterFigures> held;
    return held;
}

void BM_StarterFrame(benchmark::State& state) {
    zuv_base::set_log_filter("warn");
    auto game = zuv_player::open_game(ZUV_EXAMPLES_DIR "/starter");
    if (!game) return state.SkipWithError(game.error().text().c_str());
    auto session = zuv_player::HeadlessSession::create(*game, kWidth, kHeight);
    if (!session) return state.SkipWithError(session.error().text().c_str());
    if (!(*session)->frame())
        return state.SkipWithError("first frame failed");  // pipelines compile here
    static ReferenceCube cube;
    static ReferenceStarter same_work(game->app->world);
    // Each starter frame is followed by a frame of each reference outside
    // the timing, so that every figure of the ratios sees the same load.
    double engine = 0;
    double reference = 0;
    double same = 0;
    double engine_cpu = 0;
    double same_cpu = 0;
    std::vector<double> x_cube;
    std::vector<double> x_same;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpu_start = process_cpu_ms();
        if (!(*session)->frame()) return state.SkipWithError("frame failed");
        const double engine_ms = ms_since(start);
        engine += engine_ms;
        engine_cpu += process_cpu_ms() - cpu_start;
        state.PauseTiming();
        const auto reference_start = Clock::now();
        cube.reference->draw(*cube.target);
        const double cube_ms = ms_since(reference_start);
        reference += cube_ms;
        const auto same_start = Clock::now();
        const double same_cpu_start = process_cpu_ms();
        same_work.reference->draw(*same_work.target);
        const double same_ms = ms_since(same_start);
        same_cpu += process_cpu_ms() - same_cpu_start;
        same += same_ms;
        x_cube.push_back(engine_ms / cube_ms);
        x_same.push_back(engine_ms / same_ms);
        state.ResumeTiming();
    }
    const auto n = double(state.iterations());
    state.counters["frames"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["reference_cube_ms"] = reference / n;
    state.counters["x_reference_cube"] = engine / reference;
    state.counters["same_work_ms"] = same / n;
    state.counters["x_same_work"] = engine / same;
    state.counters["engine_cpu_ms"] = engine_cpu / n;
    state.counters["same_work_cpu_ms"] = same_cpu / n;
    starter_figures() =
        StarterFigures{engine / n, reference / n, same / n, median(x_cube), median(x_same)};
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

// A repeating timer of 0 s into a 255-output Sequence, every output of which
// runs one Set Position of the object itself that loops back into the
// Sequence: each frame runs until the node budget stops it.
zuv_diagram::Graph wide_sequence_loop() {
    using zuv_diagram::NodeKind;
    using Tag = NodeKind::Tag;
    zuv_diagram::Graph graph;
    const auto add = [&](NodeKind kind) {
        return graph.add_node({0, std::move(kind), {}, {}, {}});
    };
    const auto timer = add(NodeKind(Tag::OnTimer));
    graph.nodes[timer - 1].inputs.insert_or_assign("interval", zuv_diagram::Value::floating(0.0));
    const auto sequence = add(NodeKind::sequence(255));
    const auto set = add(NodeKind::with_space(Tag::SetPosition, zuv_diagram::Space::World));
    graph.nodes[set - 1].inputs.insert_or_assign("position",
                                                 zuv_diagram::Value::vector3({0, 1, -3}));
    graph.links.push_back({{timer, "then"}, {sequence, "exec"}});
    for (int i = 0; i < 255; ++i)
        graph.links.push_back({{sequence, "then" + std::to_string(i)}, {set, "exec"}});
    graph.links.push_back({{set, "then"}, {sequence, "exec"}});
    return graph;
}

// The starter copied to a scratch folder with that Diagram beside its own,
// run by one more object.
struct WideSequenceStarter {
    std::filesystem::path folder;
    WideSequenceStarter() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zuv_bench_wide_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::exit(1);
        folder = pattern;
        std::filesystem::copy(ZUV_EXAMPLES_DIR "/starter", folder,
                              std::filesystem::copy_options::recursive);
        std::ofstream(folder / "diagrams/wide_loop.zdiagram") << wide_sequence_loop().write_json();
    }
    ~WideSequenceStarter() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// A frame of each, in alternation, so that the machine's load falls on both
// alike: wall time, since the renderer works on threads of its own.
void BM_WideSequenceAlternated(benchmark::State& state) {
    // The budget's stop is reported every frame, as it should be.
    zuv_base::set_log_filter("off");
    static WideSequenceStarter copy;
    auto plain = zuv_player::open_game(ZUV_EXAMPLES_DIR "/starter");
    auto wide = zuv_player::open_game(copy.folder);
    if (!plain || !wide) return state.SkipWithError("the starter does not open");
    zuv_ecs::World& world = wide->app->world;
    const zuv_ecs::Entity looper = zuv_scene::spawn_named(world, "Looper", zuv_scene::Transform{});
    world.insert(looper, zuv_gamesys::bridge::Diagram{"diagrams/wide_loop.zdiagram"});
    auto plain_session = zuv_player::HeadlessSession::create(*plain, kWidth, kHeight);
    auto wide_session = zuv_player::HeadlessSession::create(*wide, kWidth, kHeight);
    if (!plain_session || !wide_session) return state.SkipWithError("no headless session");
    for (int i = 0; i < 3; ++i)  // pipelines compiled, the Diagram loaded and its timer due
        if (!(*plain_session)->frame() || !(*wide_session)->frame())
            return state.SkipWithError("first frames failed");
    std::vector<double> ours, reference;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!(*wide_session)->frame()) return state.SkipWithError("frame failed");
        const double wide_ms = ms_since(start);
        start = Clock::now();
        if (!(*plain_session)->frame()) return state.SkipWithError("frame failed");
        const double plain_ms = ms_since(start);
        ours.push_back(wide_ms);
        reference.push_back(plain_ms);
        state.SetIterationTime(wide_ms * 1e-3);
    }
    state.counters["ours_ms"] = zuv_bench::median(std::move(ours));
    state.counters["reference_ms"] = zuv_bench::median(std::move(reference));
}
BENCHMARK(BM_WideSequenceAlternated)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// ---- Grass on many surfaces ----------------------------------------------

// A project folder holding the shader Circuit's grass files and nothing
// else, the clump prefab one root with one child; removed at exit.
struct GrassProject {
    std::filesystem::path path;
    GrassProject()
        : path(std::filesystem::temp_directory_path() /
               ("zuv_bench_grass_" + std::to_string(::getpid()))) {
        write("circuits.lock",
              "version = 1\n\n[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n"
              "source = \"registry\"\n");
        write("circuits/zuv.shader/circuit.toml",
              "[circuit]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n");
        write("circuits/zuv.shader/grass/grass.spv", "spv");
        write("circuits/zuv.shader/grass/GrassField.x", "CLASS GrassField\nEND CLASS\n");
        write("circuits/zuv.shader/grass/GrassWind.x", "CLASS GrassWind\nEND CLASS\n");
        write("circuits/zuv.shader/grass/GrassClump.zfab",
              R"({"version": 1, "entities": [{"id": 0, "name": "Clump"},)"
              R"( {"id": 1, "name": "Blades", "parent": 0}]})");
    }
    ~GrassProject() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& relative, const std::string& text) const {
        const auto file = path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
};

// One grass pass over a fresh world of n cubes in rows, each asking for
// grass (ten clumps of two entities apiece), as a game's first frame meets
// them; only the pass is timed. The counter "pass_ms" is its median.
void BM_GrassPass(benchmark::State& state) {
    static const GrassProject project;
    const auto surfaces = static_cast<int>(state.range(0));
    auto settings = zuv_json::Value::parse(R"({"grass": {"rows": 1, "columns": 1}})");
    if (!settings || !settings->if_object()) return state.SkipWithError("grass settings");
    std::vector<double> pass_ms;
    for (auto _ : state) {
        zuv_core::App app;
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        app.world.insert_resource(
            zuv_resource::Resources{zuv_resource::ProjectResources(project.path)});
        zuv_engine::grass::install(app);
        for (int i = 0; i < surfaces; ++i) {
            zuv_scene::Transform t;
            t.translation = {static_cast<float>(i % 40) * 2.0f, 0.0f,
                             static_cast<float>(i / 40) * 2.0f};
            const zuv_ecs::Entity cube = zuv_scene::spawn_named(app.world, "Cube", t);
            app.world.insert(cube, zuv_gamesys::Model{});
            app.world.insert(cube, zuv_gamesys::ExtraData{*settings->if_object()});
        }
        zuv_scene::propagate_transforms(app.world);
        const double start = zuv_bench::thread_seconds();
        zuv_engine::grass::shader_grass(app);
        const double seconds = zuv_bench::thread_seconds() - start;
        state.SetIterationTime(seconds);
        pass_ms.push_back(seconds * 1e3);
        if (!app.world.resource<zuv_core::Console>()->lines().empty())
            return state.SkipWithError("the grass pass warned");
    }
    state.counters["pass_ms"] = zuv_bench::median(std::move(pass_ms));
}
BENCHMARK(BM_GrassPass)->Arg(100)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks with the start's ratio line, then the starter's frame over
// each reference's.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zuv_bench::RatioReporter reporter(
        {zuv_bench::alternated("start to first frame, starter / bare one-cube renderer",
                               "BM_StartToFirstFrame"),
         zuv_bench::alternated("starter with a wide Sequence in a budgeted loop / starter",
                               "BM_WideSequenceAlternated"),
         {"grass pass on 800 surfaces / on 100 (linear is 8, at most 12)", "BM_GrassPass/800",
          "BM_GrassPass/100", "pass_ms"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto& f = starter_figures()) {
        std::printf(
            "\nstarter frame / reference frame (%u x %u): means, median of the frame ratios\n",
            kWidth, kHeight);
        std::printf("  %-22s %7.1f ms / %6.1f ms = %5.2f, median %5.2f\n", "same-work reference",
                    f->engine_ms, f->same_work_ms, f->engine_ms / f->same_work_ms,
                    f->x_same_work_median);
        std::printf("  %-22s %7.1f ms / %6.1f ms = %5.2f, median %5.2f\n", "one-cube reference",
                    f->engine_ms, f->cube_ms, f->engine_ms / f->cube_ms, f->x_cube_median);
    }
    return 0;
}
