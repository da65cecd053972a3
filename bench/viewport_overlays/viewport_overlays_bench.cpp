// The Scene View's overlays on a busy scene: 2,000 objects (500 each of
// cameras, lights, spatial sounds and colliders of the four shapes), one of
// each kind selected in turn, drawn into the recording painter as a frame
// of the view does: the scene gizmos, then the collider outlines. The
// figure is the time per frame; "allocs" counts the allocations per frame
// (a steady scene reuses the painter's buffers, so none are expected), and
// "shapes" how many shapes a frame records.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_viewport/gizmos.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

std::atomic<std::uint64_t> g_allocs{0};

void* counted(std::size_t size) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using zuv_base::Vec3;
using zuv_editor::EditorState;
using zuv_scene::Transform;

constexpr int kPerKind = 500;

// The objects on a 45 x 45 grid around the origin, seen from above at an
// angle so that nearly all of them lie in the view.
EditorState& busy_scene() {
    static EditorState* state = [] {
        auto* s = new EditorState();
        zuv_ecs::World& world = s->app.world;
        using zuv_gamesys::physics::ColliderShape;
        for (int i = 0; i < 4 * kPerKind; ++i) {
            const Vec3 at{static_cast<float>(i % 45) * 2.0f - 45.0f, 1.0f,
                          static_cast<float>(i / 45) * 2.0f - 45.0f};
            const auto e = zuv_scene::spawn_named(
                world, "Thing",
                Transform{.translation = at,
                          .rotation = zuv_scene::rotation_from_degrees(-20.0f, 0.0f, 0.0f)});
            switch (i % 4) {
                case 0:
                    world.insert(e, zuv_gamesys::Camera{});
                    break;
                case 1:
                    world.insert(e, zuv_gamesys::Light{});
                    break;
                case 2: {
                    zuv_gamesys::audio::AudioSource source;
                    source.spatial = true;
                    world.insert(e, source);
                    break;
                }
                default: {
                    zuv_gamesys::physics::Collider collider;
                    const std::array<ColliderShape, 4> kShapes{
                        ColliderShape::Box{}, ColliderShape::Sphere{}, ColliderShape::Capsule{},
                        ColliderShape::Cylinder{}};
                    collider.shape = kShapes.at(static_cast<std::size_t>((i / 4) % 4));
                    world.insert(e, collider);
                    break;
                }
            }
        }
        zuv_scene::propagate_transforms(world);
        s->camera.target = {};
        s->camera.distance = 90.0f;
        s->camera.pitch = 0.9f;
        return s;
    }();
    return *state;
}

void BM_SceneOverlays(benchmark::State& bench) {
    EditorState& state = busy_scene();
    zuv_editor::OverlayPainter painter;
    const zuv_editor::ViewRect view{{0.0f, 0.0f}, {1600.0f, 900.0f}};
    const zuv_render::CameraView camera = state.camera.camera(1600.0f / 900.0f);
    const zuv_base::Mat4 vp = zuv_render::mat4_mul(camera);
    const std::vector<zuv_ecs::Entity> selectable = state.app.world.query<Transform>();
    std::size_t frame = 0;
    std::size_t shapes = 0;
    // One frame before counting: the buffers grow to their size once.
    const auto draw = [&] {
        state.selection = selectable[(frame++ * 7) % 8];
        painter.clear();
        zuv_editor::gizmos::draw_scene_gizmos(painter, state, view, camera.view, camera.proj,
                                              false);
        zuv_editor::draw_collider_outlines(painter, state, view, vp, false);
        shapes = painter.shapes().size();
    };
    for (int i = 0; i < 8; ++i) draw();
    const std::uint64_t before = g_allocs.load();
    for (auto _ : bench) {
        draw();
        benchmark::DoNotOptimize(painter.shapes().data());
    }
    const auto frames = static_cast<double>(bench.iterations());
    bench.counters["allocs"] = static_cast<double>(g_allocs.load() - before) / frames;
    bench.counters["shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_SceneOverlays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
