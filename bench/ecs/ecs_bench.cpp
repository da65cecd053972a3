// Throughput of the world's hot paths, in entities per second.

#include <benchmark/benchmark.h>

#include "zuv_ecs/world.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace bench_ecs {
struct Position {
    float x = 0, y = 0, z = 0;
};
ZUV_TYPE_NAME(Position, "bench_ecs::Position")
struct Velocity {
    float x = 1, y = 0, z = 0;
};
ZUV_TYPE_NAME(Velocity, "bench_ecs::Velocity")
struct Marker {
    int value = 0;
};
ZUV_TYPE_NAME(Marker, "bench_ecs::Marker")
}  // namespace bench_ecs

namespace {

using namespace bench_ecs;
using zuv_ecs::Entity;
using zuv_ecs::World;

void report(benchmark::State& state, std::int64_t per_iteration) {
    state.counters["entities_per_second"] = benchmark::Counter(
        double(state.iterations()) * double(per_iteration), benchmark::Counter::kIsRate);
}

void BM_SpawnTwoComponents(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        World world;
        for (std::int64_t i = 0; i < count; ++i) {
            Entity e = world.spawn();
            world.insert(e, Position{float(i), 0, 0});
            world.insert(e, Velocity{});
        }
        benchmark::DoNotOptimize(world.entity_count());
    }
    report(state, count);
}
BENCHMARK(BM_SpawnTwoComponents)->Arg(1000000)->Unit(benchmark::kMillisecond);

World two_component_world(std::int64_t count) {
    World world;
    for (std::int64_t i = 0; i < count; ++i) {
        Entity e = world.spawn();
        world.insert(e, Position{});
        if (i % 2 == 0) world.insert(e, Velocity{});
    }
    return world;
}

// The usual system shape: query, then reach the values through storage guards.
void BM_QueryTwoComponents(benchmark::State& state) {
    World world = two_component_world(state.range(0));
    std::int64_t matched = 0;
    for (auto _ : state) {
        std::vector<Entity> hits = world.query<Position, Velocity>();
        auto positions = world.storage_mut<Position>();
        auto velocities = world.storage<Velocity>();
        for (Entity e : hits) {
            Position* p = positions->get_mut(e);
            const Velocity* v = velocities->get(e);
            p->x += v->x;
        }
        matched = std::int64_t(hits.size());
    }
    report(state, matched);
}
BENCHMARK(BM_QueryTwoComponents)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same walk with one guarded lookup per component per entity.
void BM_QueryTwoComponentsPerEntityGuards(benchmark::State& state) {
    World world = two_component_world(state.range(0));
    std::int64_t matched = 0;
    for (auto _ : state) {
        std::vector<Entity> hits = world.query<Position, Velocity>();
        for (Entity e : hits) {
            const float dx = world.get<Velocity>(e)->x;
            world.get_mut<Position>(e)->x += dx;
        }
        matched = std::int64_t(hits.size());
    }
    report(state, matched);
}
BENCHMARK(BM_QueryTwoComponentsPerEntityGuards)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_InsertRemoveComponent(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    World world;
    std::vector<Entity> entities;
    for (std::int64_t i = 0; i < count; ++i) {
        entities.push_back(world.spawn());
        world.insert(entities.back(), Position{});
    }
    for (auto _ : state) {
        for (Entity e : entities) world.insert(e, Marker{1});
        for (Entity e : entities) world.remove<Marker>(e);
    }
    report(state, count);
}
BENCHMARK(BM_InsertRemoveComponent)->Arg(100000)->Unit(benchmark::kMillisecond);

// 90 roots, each with 10 children, 100 grandchildren and 1000 great-
// grandchildren: 99,990 entities four levels deep.
void BM_PropagateTransforms(benchmark::State& state) {
    World world;
    std::int64_t count = 0;
    auto make = [&](Entity parent, bool has_parent) {
        zuv_scene::Transform t;
        t.translation = {1, 0, 0};
        t.rotation = zuv_scene::rotation_from_degrees(0, 10, 0);
        Entity e = zuv_scene::spawn_named(world, "e", t);
        if (has_parent) zuv_scene::set_parent(world, e, parent);
        ++count;
        return e;
    };
    for (int r = 0; r < 90; ++r) {
        Entity root = make(Entity{}, false);
        for (int a = 0; a < 10; ++a) {
            Entity child = make(root, true);
            for (int b = 0; b < 10; ++b) {
                Entity grandchild = make(child, true);
                for (int c = 0; c < 10; ++c) make(grandchild, true);
            }
        }
    }
    for (auto _ : state) {
        zuv_scene::propagate_transforms(world);
    }
    report(state, count);
}
BENCHMARK(BM_PropagateTransforms)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
