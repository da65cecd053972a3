// The undo history's per-frame check, EditorState::record_undo, on the size
// of scene it must stay cheap for: 10,000 entities (a name, a transform and
// a model each) and one 1025 x 1025 terrain. It runs on every idle frame in
// edit mode, so its time is a share of every frame.
// - unchanged: the usual frame, nothing edited since the last check;
// - touched: a value borrowed for writing but left as it was, so the
//   whole scene is compared in place and found unchanged;
// - changed_last: one field of the last entity edited before each call, so
//   the whole scene is compared and then recorded as a step;
// - capture_and_compare: the reference, a full capture of the world
//   compared with the last document, which is what an unchanged frame
//   costs without the in-place comparison.
// Each reports the time per call and, from a counting global operator new,
// the bytes and allocations per call ("bytes", "allocs").

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "../common/ratios.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/scene_compare.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/capture.hpp"

namespace {

std::atomic<std::uint64_t> g_bytes{0};
std::atomic<std::uint64_t> g_allocs{0};

void* counted(std::size_t size) {
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* counted_aligned(std::size_t size, std::align_val_t align) {
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return counted_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return counted_aligned(size, align);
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
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using zuv_editor::EditorState;
using zuv_gamesys::EntityData;
using zuv_gamesys::SceneFile;

constexpr std::uint32_t kEntities = 10'000;
constexpr std::uint32_t kTerrainResolution = 1025;

SceneFile big_scene() {
    SceneFile scene;
    scene.entities.reserve(kEntities);
    for (std::uint32_t i = 0; i < kEntities; ++i) {
        EntityData e;
        e.id = i;
        e.name = "Crate " + std::to_string(i);
        e.transform.translation = {static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)};
        if (i == 0) {
            zuv_gamesys::terrain::Terrain terrain;
            terrain.size = 512.0f;
            terrain.resolution = kTerrainResolution;
            terrain.heights.assign(std::size_t{kTerrainResolution} * kTerrainResolution, 0.0f);
            for (std::size_t k = 0; k < terrain.heights.size(); ++k) {
                terrain.heights[k] = static_cast<float>(k % 97) * 0.01f;
            }
            e.terrain = std::move(terrain);
        } else {
            e.model = zuv_gamesys::Model{};
        }
        scene.entities.push_back(std::move(e));
    }
    return scene;
}

// One state holding the big scene, built once: the scene takes seconds to
// spawn in a debug build.
EditorState& state_with_scene() {
    static EditorState* state = [] {
        auto* s = new EditorState();
        if (!s->apply_scene_document(big_scene())) std::abort();
        s->baseline = s->capture_scene();
        s->saved = s->baseline;
        return s;
    }();
    return *state;
}

struct Counts {
    std::uint64_t bytes = g_bytes.load();
    std::uint64_t allocs = g_allocs.load();
};

void report(benchmark::State& bench, const Counts& start, const Counts& end) {
    const auto calls = static_cast<double>(bench.iterations());
    bench.counters["bytes"] = static_cast<double>(end.bytes - start.bytes) / calls;
    bench.counters["allocs"] = static_cast<double>(end.allocs - start.allocs) / calls;
}

void BM_RecordUndoUnchanged(benchmark::State& bench) {
    EditorState& state = state_with_scene();
    state.undo_stack.clear();
    const Counts start;
    for (auto _ : bench) state.record_undo(true);
    report(bench, start, Counts{});
    if (!state.undo_stack.empty()) bench.SkipWithError("an unchanged world recorded a step");
}
BENCHMARK(BM_RecordUndoUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RecordUndoTouched(benchmark::State& bench) {
    EditorState& state = state_with_scene();
    const zuv_ecs::Entity last = zuv_editor::entities_in_hierarchy_order(state.app.world).back();
    state.undo_stack.clear();
    state.record_undo(true);
    const Counts start;
    for (auto _ : bench) {
        (void)state.app.world.get_mut<zuv_scene::Transform>(last);
        state.record_undo(true);
    }
    report(bench, start, Counts{});
    if (!state.undo_stack.empty()) bench.SkipWithError("an unchanged world recorded a step");
}
BENCHMARK(BM_RecordUndoTouched)->Unit(benchmark::kMicrosecond);

void BM_RecordUndoChangedLast(benchmark::State& bench) {
    EditorState& state = state_with_scene();
    const zuv_ecs::Entity last = zuv_editor::entities_in_hierarchy_order(state.app.world).back();
    std::uint64_t steps = 0;
    const Counts start;
    for (auto _ : bench) {
        state.app.world.get_mut<zuv_scene::Transform>(last)->translation.y += 1.0f;
        state.record_undo(true);
        steps += state.undo_stack.size();
        // The stack would hold 200 copies of the terrain; its upkeep is not
        // what is measured.
        bench.PauseTiming();
        state.undo_stack.clear();
        bench.ResumeTiming();
    }
    report(bench, start, Counts{});
    if (steps != static_cast<std::uint64_t>(bench.iterations()))
        bench.SkipWithError("an edit was not recorded");
}
BENCHMARK(BM_RecordUndoChangedLast)->Unit(benchmark::kMillisecond);

void BM_CaptureAndCompare(benchmark::State& bench) {
    EditorState& state = state_with_scene();
    const Counts start;
    for (auto _ : bench) {
        const SceneFile capture = state.capture_scene();
        benchmark::DoNotOptimize(zuv_editor::scene_documents_equal(capture, state.baseline));
    }
    report(bench, start, Counts{});
}
BENCHMARK(BM_CaptureAndCompare)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zuv_bench::RatioReporter reporter({
        {"record_undo unchanged / capture and compare", "BM_RecordUndoUnchanged",
         "BM_CaptureAndCompare", ""},
        {"record_undo unchanged bytes / capture and compare bytes", "BM_RecordUndoUnchanged",
         "BM_CaptureAndCompare", "bytes"},
        {"record_undo touched / capture and compare", "BM_RecordUndoTouched",
         "BM_CaptureAndCompare", ""},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
