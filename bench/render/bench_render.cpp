// Headless rendering speed: a 1280 x 720 view of 1,000 built-in shapes lit
// by one sun (shadow map included), and the frame preparation alone.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_render/frame_uniforms.hpp"
#include "zuv_render/matrix_ops.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/view.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_render;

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

Mat4 at(Vec3 t, float s) { return from_columns({s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {t.x, t.y, t.z, 1}); }

void insert_posed(World& world, Entity e, const Mat4& m) {
    world.insert(e, zuv_scene::Transform::from_matrix(m));
    world.insert(e, zuv_scene::GlobalTransform{m});
}

Scene& scene() {
    static Scene s = [] {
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
        World& w = out.world;
        // 1,000 shapes on a 40 x 25 grid, all seven kinds, four colours.
        for (int i = 0; i < 1000; ++i) {
            const Entity e = w.spawn();
            zuv_gamesys::Model model;
            model.mesh = static_cast<zuv_gamesys::BuiltinMesh>(i % 7);
            model.color = {0.3f + 0.2f * float(i % 4), 0.5f, 0.9f - 0.2f * float(i % 3), 1.0f};
            w.insert(e, model);
            insert_posed(w, e, at({float(i % 40) * 1.5f - 30.0f, 0.5f, float(i / 40) * 1.5f - 20.0f}, 0.8f));
        }
        const Entity floor = w.spawn();
        zuv_gamesys::Model plane;
        plane.mesh = zuv_gamesys::BuiltinMesh::Plane;
        w.insert(floor, plane);
        insert_posed(w, floor, at({0, 0, 0}, 80.0f));
        const Entity sun = w.spawn();
        w.insert(sun, zuv_gamesys::Light{});
        const Vec3 d = zuv_base::normalize(Vec3{-0.4f, -0.8f, -0.4f});
        const Vec3 z = -d;
        const Vec3 x = zuv_base::normalize(zuv_base::cross({0, 1, 0}, z));
        const Vec3 y = zuv_base::cross(z, x);
        insert_posed(w, sun, from_columns({x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {0, 0, 0, 1}));
        const Entity camera = w.spawn();
        w.insert(camera, zuv_gamesys::Camera{});
        insert_posed(w, camera, zuv_base::inverse(look_at({0, 18, 30}, {0, 0, 0}, {0, 1, 0})));
        out.view = *active_camera_view(w, 1280.0f / 720.0f);
        auto target = create_offscreen_target(*out.gfx, 1280, 720);
        if (!target) std::exit(1);
        out.target = std::move(*target);
        // The first frame of a pipeline is slow while the driver compiles it.
        out.renderer->prepare_frame(*out.gfx, w);
        if (!render_offscreen(*out.gfx, *out.renderer, 0, *out.target, out.view, w)) std::exit(1);
        return out;
    }();
    return s;
}

void BM_RenderFrame(benchmark::State& state) {
    Scene& s = scene();
    std::uint64_t frame = 0;
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, s.view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The same view without lighting: no shadow map is drawn.
void BM_RenderFrameNoShadowMap(benchmark::State& state) {
    Scene& s = scene();
    CameraView view = s.view;
    view.lighting = false;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameNoShadowMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_PrepareFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.renderer->prepare_frame(*s.gfx, s.world);
}
BENCHMARK(BM_PrepareFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
