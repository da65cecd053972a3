// Stitched terrain on tiles of 129 and 513 vertices a side:
// - plan: plan_stitched_tile beside one tile, the work a placement does
//   whenever its cached plan is stale (noise over the whole tile, then the
//   edge stitch);
// - create: create_stitched_terrain from a ready plan, undone after each
//   call so the slot stays free;
// - sculpt_group: one sculpt_stitch_group dab at the centre tile of a 3 x 3
//   group, reaching its four edge neighbours, welded and stored back.
// Each reports the time per call.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_core/stitched_terrain.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_editor;

Entity add_tile(World& world, float x, float z, std::uint32_t resolution) {
    const Entity e = world.spawn();
    Terrain terrain;
    terrain.size = 64.0f;
    terrain.resolution = resolution;
    terrain.heights.assign(static_cast<std::size_t>(resolution) * resolution, 0.0f);
    world.insert(e, terrain);
    world.insert(e, zuv_scene::Transform{.translation = {x, 0.0f, z}});
    set_stitch_group(world, e, "terrain-1");
    return e;
}

void plan(benchmark::State& bench) {
    const auto resolution = static_cast<std::uint32_t>(bench.range(0));
    World world;
    const Entity source = add_tile(world, 0.0f, 0.0f, resolution);
    zuv_scene::propagate_transforms(world);
    for (auto _ : bench) benchmark::DoNotOptimize(plan_stitched_tile(world, source, 1, 0, 1));
}
BENCHMARK(plan)->Arg(129)->Arg(513)->Unit(benchmark::kMillisecond);

void create(benchmark::State& bench) {
    const auto resolution = static_cast<std::uint32_t>(bench.range(0));
    EditorState state;
    const Entity source = add_tile(state.app.world, 0.0f, 0.0f, resolution);
    zuv_scene::propagate_transforms(state.app.world);
    const auto placement = plan_stitched_tile(state.app.world, source, 1, 0, 1);
    if (!placement) {
        bench.SkipWithError("no placement");
        return;
    }
    for (auto _ : bench) {
        const Entity made = create_stitched_terrain(state, *placement);
        bench.PauseTiming();
        state.app.world.despawn(made);
        zuv_scene::propagate_transforms(state.app.world);
        bench.ResumeTiming();
    }
}
BENCHMARK(create)->Arg(129)->Arg(513)->Unit(benchmark::kMillisecond);

void sculpt_group(benchmark::State& bench) {
    const auto resolution = static_cast<std::uint32_t>(bench.range(0));
    World world;
    Entity centre{};
    for (int z = -1; z <= 1; ++z) {
        for (int x = -1; x <= 1; ++x) {
            const Entity e = add_tile(world, 64.0f * static_cast<float>(x),
                                      64.0f * static_cast<float>(z), resolution);
            if (x == 0 && z == 0) centre = e;
        }
    }
    zuv_scene::propagate_transforms(world);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(sculpt_stitch_group(world, centre, {0.0f, 0.0f, 0.0f},
                                                     SculptMode::Raise, 40.0f, 0.01f, 0.0f));
    }
}
BENCHMARK(sculpt_group)->Arg(129)->Arg(513)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
