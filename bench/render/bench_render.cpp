// Headless rendering speed: a 1280 x 720 view of 1,000 built-in shapes lit
// by one sun (shadow map included), the frame preparation alone, and a
// scene of 500 casters under four lights with stencil shadow volumes, with
// and without the whole post-processing chain.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/post.hpp"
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
    insert_posed(w, camera, zuv_base::inverse(look_at({0, 18, 30}, {0, 0, 0}, {0, 1, 0})));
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

Scene& scene() {
    static Scene s = [] {
        Scene out = open_scene();
        World& w = out.world;
        // 1,000 shapes on a 40 x 25 grid, all seven kinds, four colours.
        for (int i = 0; i < 1000; ++i) {
            const Entity e = w.spawn();
            zuv_gamesys::Model model;
            model.mesh = static_cast<zuv_gamesys::BuiltinMesh>(i % 7);
            model.color = {0.3f + 0.2f * float(i % 4), 0.5f, 0.9f - 0.2f * float(i % 3), 1.0f};
            w.insert(e, model);
            insert_posed(
                w, e, at({float(i % 40) * 1.5f - 30.0f, 0.5f, float(i / 40) * 1.5f - 20.0f}, 0.8f));
        }
        const Entity floor = w.spawn();
        zuv_gamesys::Model plane;
        plane.mesh = zuv_gamesys::BuiltinMesh::Plane;
        w.insert(floor, plane);
        insert_posed(w, floor, at({0, 0, 0}, 80.0f));
        const Entity sun = w.spawn();
        w.insert(sun, zuv_gamesys::Light{});
        insert_posed(w, sun, facing({0, 0, 0}, {-0.4f, -0.8f, -0.4f}));
        finish_scene(out);
        return out;
    }();
    return s;
}

// Every effect group of the post chain switched on by one global volume.
zuv_gamesys::post::PostVolume full_post_chain() {
    using namespace zuv_gamesys::post;
    PostVolume volume;
    volume.shape = VolumeShape::Global;
    PostEffects& fx = volume.effects;
    fx.color = {Override::On, 1.1f, 1.05f, 0.1f};
    fx.exposure = {Override::On, 0.3f, Tonemap::Filmic};
    fx.glow = {Override::On, 0.8f, 0.8f, 0.6f};
    fx.focus = {Override::On, 20.0f, 6.0f, 1.0f};
    fx.ambient = {Override::On, 0.6f, 1.0f, AoQuality::Medium};
    fx.image = {Override::On, true, 0.3f};
    fx.fog.mode = Override::On;
    fx.fog.density = 0.02f;
    fx.fog.scattering = 0.4f;
    return volume;
}

// 500 casters (cubes and spheres) over a floor, lit by a sun and three spot
// lights whose shadows are all stencil volumes.
Scene& volume_scene() {
    static Scene s = [] {
        Scene out = open_scene();
        World& w = out.world;
        for (int i = 0; i < 500; ++i) {
            const Entity e = w.spawn();
            zuv_gamesys::Model model;
            model.mesh = i % 2 ? zuv_gamesys::BuiltinMesh::Sphere : zuv_gamesys::BuiltinMesh::Cube;
            model.color = {0.8f, 0.6f + 0.1f * float(i % 3), 0.5f, 1.0f};
            w.insert(e, model);
            insert_posed(
                w, e, at({float(i % 25) * 2.0f - 25.0f, 0.6f, float(i / 25) * 2.0f - 20.0f}, 0.8f));
        }
        const Entity floor = w.spawn();
        zuv_gamesys::Model plane;
        plane.mesh = zuv_gamesys::BuiltinMesh::Plane;
        w.insert(floor, plane);
        insert_posed(w, floor, at({0, 0, 0}, 80.0f));
        auto volume_light = [&](zuv_gamesys::LightKind kind, Vec3 position, Vec3 direction) {
            const Entity e = w.spawn();
            zuv_gamesys::Light light;
            light.kind = kind;
            light.range = 30.0f;
            light.cone_angle = 70.0f;
            light.intensity = kind == zuv_gamesys::LightKind::Directional ? 1.0f : 0.6f;
            light.shadow.technique = zuv_gamesys::ShadowTechnique::Volume;
            w.insert(e, light);
            insert_posed(w, e, facing(position, direction));
        };
        volume_light(zuv_gamesys::LightKind::Directional, {0, 0, 0}, {-0.4f, -0.8f, -0.4f});
        volume_light(zuv_gamesys::LightKind::Spot, {-12, 10, 0}, {0.3f, -1.0f, 0.0f});
        volume_light(zuv_gamesys::LightKind::Spot, {12, 10, 0}, {-0.3f, -1.0f, 0.0f});
        volume_light(zuv_gamesys::LightKind::Spot, {0, 10, -12}, {0.0f, -1.0f, 0.3f});
        const Entity post = w.spawn();
        w.insert(post, full_post_chain());
        insert_posed(w, post, at({0, 0, 0}, 1.0f));
        finish_scene(out);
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
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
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
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameNoShadowMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Shadow volumes for 4 lights and 500 casters, without post-processing.
void BM_RenderFrameShadowVolumes(benchmark::State& state) {
    Scene& s = volume_scene();
    CameraView view = s.view;
    view.post = false;
    std::uint64_t frame = 100;
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameShadowVolumes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The same scene with the whole post-processing chain.
void BM_RenderFrameShadowVolumesFullPost(benchmark::State& state) {
    Scene& s = volume_scene();
    std::uint64_t frame = 200;
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, s.view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameShadowVolumesFullPost)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

void BM_PrepareFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.renderer->prepare_frame(*s.gfx, s.world);
}
BENCHMARK(BM_PrepareFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
