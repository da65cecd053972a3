// Headless rendering speed. A lattice of 1, 1,000 or 10,000 cubes under one
// sun, with and without its shadow map, drawn by the engine and by a bare
// reference renderer in this program (one pipeline, instanced cubes lit per
// vertex, the same camera, multisampling and 1280 x 720 target); each engine
// figure is printed divided by the reference's. Besides: 1,000 built-in
// shapes, the frame preparation alone, and a scene of 500 casters under four
// lights with stencil shadow volumes, with and without the whole
// post-processing chain.

#include <benchmark/benchmark.h>

#include "reference_renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/view.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_render;
using zuv_bench::Reference;
using zuv_bench::ReferenceInstance;

struct Scene {
    std::unique_ptr<Gfx> gfx;
    std::unique_ptr<Renderer> renderer;
    World world;
    std::optional<OffscreenTarget> target;
    CameraView view;
    ~Scene() {
        if (!gfx) return;
        gfx->vk.DeviceWaitIdle(gfx->device);
        if (target) destroy_offscreen_target(*gfx, *target);
        if (renderer) renderer->destroy(*gfx);
    }
    Scene() = default;
    Scene(Scene&&) = default;
};

Mat4 at(Vec3 t, float s) {
    return from_columns({s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {t.x, t.y, t.z, 1});
}

void insert_posed(World& world, Entity e, const Mat4& m) {
    world.insert(e, zuv_scene::Transform::from_matrix(m));
    world.insert(e, zuv_scene::GlobalTransform{m});
}

Scene open_scene() {
    Scene out;
    auto gfx = Gfx::create(std::nullopt, "zuv render bench");
    if (!gfx) {
        std::fprintf(stderr, "no GPU context: %s\n", gfx.error().text().c_str());
        std::exit(1);
    }
    out.gfx = std::move(*gfx);
    auto renderer = Renderer::create(*out.gfx);
    if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", renderer.error().text().c_str());
        std::exit(1);
    }
    out.renderer = std::move(*renderer);
    return out;
}

Mat4 facing(Vec3 position, Vec3 direction) {
    const Vec3 z = -zuv_base::normalize(direction);
    const Vec3 up = std::abs(z.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 x = zuv_base::normalize(zuv_base::cross(up, z));
    const Vec3 y = zuv_base::cross(z, x);
    return from_columns({x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0},
                        {position.x, position.y, position.z, 1});
}

// Camera, target and a first frame (the first frame of a pipeline is slow
// while the driver compiles it).
void finish_scene(Scene& out) {
    World& w = out.world;
    const Entity camera = w.spawn();
    w.insert(camera, zuv_gamesys::Camera{});
    insert_posed(w, camera, zuv_bench::lattice_camera_pose());
    out.view = *active_camera_view(w, 1280.0f / 720.0f);
    auto target = create_offscreen_target(*out.gfx, 1280, 720);
    if (!target) std::exit(1);
    out.target = std::move(*target);
    for (std::uint64_t frame = 0; frame < 3; ++frame) {
        out.renderer->prepare_frame(*out.gfx, w);
        auto drawn = render_offscreen(*out.gfx, *out.renderer, frame, *out.target, out.view, w);
        if (!drawn) {
            std::fprintf(stderr, "first frame: %s\n", drawn.error().text().c_str());
            std::exit(1);
        }
    }
}

// ---- The cube lattice, drawn by the engine and by the reference --------------

using zuv_bench::kLatticeSun;

// `count` cubes 0.8 across, 1.5 apart, on a square grid centred on the origin.
std::vector<ReferenceInstance> lattice(int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
    std::vector<ReferenceInstance> out;
    for (int i = 0; i < count; ++i) {
        const float x = (float(i % side) - float(side - 1) * 0.5f) * 1.5f;
        const float z = (float(i / side) - float(side - 1) * 0.5f) * 1.5f;
        const Vec4 color{0.3f + 0.2f * float(i % 4), 0.5f, 0.9f - 0.2f * float(i % 3), 1.0f};
        out.push_back({at({x, 0.4f, z}, 0.8f), color});
    }
    return out;
}

struct LatticeCase {
    LatticeCase() : scene(open_scene()) {}
    Scene scene;
    Entity sun;
    std::unique_ptr<Reference> reference;
    ~LatticeCase() {
        if (scene.gfx) scene.gfx->vk.DeviceWaitIdle(scene.gfx->device);
        reference.reset();
    }
};

LatticeCase& lattice_case(int count) {
    static std::map<int, std::unique_ptr<LatticeCase>> cases;
    auto& held = cases[count];
    if (held) return *held;
    held = std::make_unique<LatticeCase>();
    LatticeCase& c = *held;
    World& w = c.scene.world;
    const std::vector<ReferenceInstance> cubes = lattice(count);
    for (const ReferenceInstance& cube : cubes) {
        const Entity e = w.spawn();
        zuv_gamesys::Model model;
        model.mesh = zuv_gamesys::BuiltinMesh::Cube;
        model.color = cube.color;
        w.insert(e, model);
        insert_posed(w, e, cube.model);
    }
    c.sun = w.spawn();
    w.insert(c.sun, zuv_gamesys::Light{});
    insert_posed(w, c.sun, facing({0, 0, 0}, kLatticeSun));
    finish_scene(c.scene);
    c.reference = std::make_unique<Reference>(*c.scene.gfx, cubes, mat4_mul(c.scene.view),
                                              zuv_base::normalize(kLatticeSun), 1280, 720);
    c.reference->draw(*c.scene.target);
    return c;
}

// Mean milliseconds per frame of the engine and of the reference, by case.
struct Figures {
    double engine_ms = 0;
    double reference_ms = 0;
    // The median of the frame-by-frame ratios, which a passing burst of
    // load on the machine moves less than the ratio of the means.
    double ratio_median = 0;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> held;
    return held;
}

std::string case_name(int count, bool shadow) {
    return std::to_string(count) + (shadow ? " cubes, shadow map" : " cubes, no shadow map");
}

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_ReferenceLattice(benchmark::State& state) {
    LatticeCase& c = lattice_case(static_cast<int>(state.range(0)));
    for (auto _ : state) c.reference->draw(*c.scene.target);
}
BENCHMARK(BM_ReferenceLattice)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

// The engine's frame of the lattice: preparation and the offscreen view,
// the sun casting its shadow map or not (range 1). Each engine frame is
// followed by a reference frame outside the timing, so that both figures of
// the ratio see the same load on the machine.
void BM_EngineLattice(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool shadow = state.range(1) != 0;
    LatticeCase& c = lattice_case(count);
    Scene& s = c.scene;
    s.world.get_mut<zuv_gamesys::Light>(c.sun)->cast_shadows = shadow;
    std::uint64_t frame = 1000;
    // A first frame outside the timing: a changed light may make pipelines.
    s.renderer->prepare_frame(*s.gfx, s.world);
    (void)render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, s.view, s.world);
    double engine = 0;
    double reference = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto start = Clock::now();
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, s.view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
        const double engine_ms = ms_since(start);
        engine += engine_ms;
        state.PauseTiming();
        const auto reference_start = Clock::now();
        c.reference->draw(*s.target);
        const double reference_ms = ms_since(reference_start);
        reference += reference_ms;
        ratios.push_back(engine_ms / reference_ms);
        state.ResumeTiming();
    }
    const auto n = double(state.iterations());
    figures()[case_name(count, shadow)] = {engine / n, reference / n, median(ratios)};
    state.counters["reference_ms"] = reference / n;
    state.counters["x_reference"] = engine / reference;
}
BENCHMARK(BM_EngineLattice)
    ->ArgsProduct({{1, 1000, 10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

}  // namespace

// The benchmarks, then each engine lattice figure divided by the reference's.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool header = false;
    for (int count : {1, 1000, 10000}) {
        for (bool shadow : {true, false}) {
            auto found = figures().find(case_name(count, shadow));
            if (found == figures().end()) continue;
            if (!header)
                std::printf(
                    "\nengine frame / reference frame (1280 x 720): means, median of the frame "
                    "ratios\n");
            header = true;
            const Figures& f = found->second;
            std::printf("  %-28s %9.1f ms / %7.1f ms = %5.2f, median %5.2f\n", found->first.c_str(),
                        f.engine_ms, f.reference_ms, f.engine_ms / f.reference_ms, f.ratio_median);
        }
    }
    return 0;
}
