// The world's hot paths, each beside a floor doing the same work in the
// same program, at 10 k, 100 k and 1 M entities so the growth shows:
// - spawn with two components through World::insert, and through the two
//   storages held for the whole loop;
// - a two-component sweep (p.x += v.x over the entities having both)
//   through World::view, through World::query plus storage guards (the
//   older idiom), and over plain arrays of the same structs;
// - World::despawn_all, and the same clear of plain vectors holding the
//   same data (slot generations and flags, free stack, sparse and dense
//   lists).
// The figures at the end are ours divided by the floor's.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../common/ratios.hpp"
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

constexpr std::uint32_t ABSENT = zuv_ecs::SparseSet<int>::ABSENT;

void report(benchmark::State& state, std::int64_t per_iteration) {
    state.counters["entities_per_second"] = benchmark::Counter(
        double(state.iterations()) * double(per_iteration), benchmark::Counter::kIsRate);
}

// ---- Spawn ----------------------------------------------------------------

void BM_SpawnInsert(benchmark::State& state) {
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

void BM_SpawnHeldStorages(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        World world;
        // The first entity makes the storages; the rest go straight in.
        Entity first = world.spawn();
        world.insert(first, Position{0, 0, 0});
        world.insert(first, Velocity{});
        auto positions = world.storage_mut<Position>();
        auto velocities = world.storage_mut<Velocity>();
        for (std::int64_t i = 1; i < count; ++i) {
            Entity e = world.spawn();
            positions->insert(e, Position{float(i), 0, 0});
            velocities->insert(e, Velocity{});
        }
        benchmark::DoNotOptimize(world.entity_count());
    }
    report(state, count);
}

// ---- Two-component sweep --------------------------------------------------

// Every entity has a Position, every second one a Velocity too.
World two_component_world(std::int64_t count) {
    World world;
    for (std::int64_t i = 0; i < count; ++i) {
        Entity e = world.spawn();
        world.insert(e, Position{});
        if (i % 2 == 0) world.insert(e, Velocity{});
    }
    return world;
}

void BM_ViewSweep(benchmark::State& state) {
    World world = two_component_world(state.range(0));
    std::int64_t matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (auto [e, p, v] : world.view<Position, const Velocity>()) {
            p.x += v.x;
            ++matched;
        }
        benchmark::ClobberMemory();
    }
    report(state, matched);
}

// Query, then reach the values through storage guards held for the walk.
void BM_QuerySweep(benchmark::State& state) {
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
        benchmark::ClobberMemory();
    }
    report(state, matched);
}

// Query with one guarded lookup per component per entity.
void BM_QuerySweepPerEntityGuards(benchmark::State& state) {
    World world = two_component_world(state.range(0));
    std::int64_t matched = 0;
    for (auto _ : state) {
        std::vector<Entity> hits = world.query<Position, Velocity>();
        for (Entity e : hits) {
            const float dx = world.get<Velocity>(e)->x;
            world.get_mut<Position>(e)->x += dx;
        }
        matched = std::int64_t(hits.size());
        benchmark::ClobberMemory();
    }
    report(state, matched);
}

// The floor: the same structs in plain arrays, the same entities matched.
void BM_FloorSweep(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    std::vector<Position> positions(static_cast<std::size_t>(count));
    std::vector<Velocity> velocities(static_cast<std::size_t>((count + 1) / 2));
    for (auto _ : state) {
        for (std::size_t i = 0; i < velocities.size(); ++i) positions[2 * i].x += velocities[i].x;
        benchmark::ClobberMemory();
    }
    report(state, std::int64_t(velocities.size()));
}

// ---- Bulk clear -------------------------------------------------------------

void BM_DespawnAll(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        World world = two_component_world(count);
        state.ResumeTiming();
        world.despawn_all();
        benchmark::DoNotOptimize(world.entity_count());
        state.PauseTiming();
        world = World();
        state.ResumeTiming();
    }
    report(state, count);
}

// The same data a world holds for those entities, cleared the way any
// store of it must: every slot freed with its generation raised, both
// sparse lists reset, the dense lists emptied.
struct PlainStore {
    std::vector<std::uint32_t> generations;
    std::vector<bool> alive;
    std::vector<std::uint32_t> free;
    std::vector<std::uint32_t> position_sparse, velocity_sparse;
    std::vector<Entity> position_owners, velocity_owners;
    std::vector<Position> positions;
    std::vector<Velocity> velocities;

    explicit PlainStore(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            const auto slot = static_cast<std::uint32_t>(i);
            generations.push_back(0);
            alive.push_back(true);
            position_sparse.push_back(static_cast<std::uint32_t>(positions.size()));
            position_owners.push_back({slot, 0});
            positions.push_back({});
            if (i % 2 == 0) {
                velocity_sparse.push_back(static_cast<std::uint32_t>(velocities.size()));
                velocity_owners.push_back({slot, 0});
                velocities.push_back({});
            } else {
                velocity_sparse.push_back(ABSENT);
            }
        }
    }
    void clear() {
        for (Entity e : position_owners) position_sparse[e.index] = ABSENT;
        position_owners.clear();
        positions.clear();
        for (Entity e : velocity_owners) velocity_sparse[e.index] = ABSENT;
        velocity_owners.clear();
        velocities.clear();
        free.reserve(generations.size());
        for (std::uint32_t slot = 0; slot < generations.size(); ++slot) {
            if (!alive[slot]) continue;
            alive[slot] = false;
            ++generations[slot];
            free.push_back(slot);
        }
    }
};

void BM_FloorClear(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<PlainStore>(count);
        state.ResumeTiming();
        store->clear();
        benchmark::DoNotOptimize(store->free.data());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    report(state, count);
}

// ---- Others -------------------------------------------------------------------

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

constexpr std::int64_t SIZES[] = {10'000, 100'000, 1'000'000};

void sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : SIZES) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SpawnInsert)->Apply(sizes)->Repetitions(5);
BENCHMARK(BM_SpawnHeldStorages)->Apply(sizes)->Repetitions(5);
BENCHMARK(BM_ViewSweep)->Apply(sizes);
BENCHMARK(BM_QuerySweep)->Apply(sizes);
BENCHMARK(BM_QuerySweepPerEntityGuards)->Apply(sizes);
BENCHMARK(BM_FloorSweep)->Apply(sizes);
BENCHMARK(BM_DespawnAll)->Apply(sizes);
BENCHMARK(BM_FloorClear)->Apply(sizes);
BENCHMARK(BM_InsertRemoveComponent)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropagateTransforms)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Freed blocks stay with the allocator instead of going back to the
    // system: otherwise whichever case runs first pays the page faults
    // while glibc adapts its mmap threshold, and pairs compare unevenly.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::vector<zuv_bench::Ratio> ratios;
    for (std::int64_t n : SIZES) {
        const std::string arg = fmt::format("/{}", n);
        const std::string at = fmt::format(" at {}", n);
        ratios.push_back({"spawn insert / held storages" + at, "BM_SpawnInsert" + arg,
                          "BM_SpawnHeldStorages" + arg, ""});
        ratios.push_back(
            {"view sweep / floor" + at, "BM_ViewSweep" + arg, "BM_FloorSweep" + arg, ""});
        ratios.push_back(
            {"query sweep / floor" + at, "BM_QuerySweep" + arg, "BM_FloorSweep" + arg, ""});
        ratios.push_back(
            {"despawn_all / floor clear" + at, "BM_DespawnAll" + arg, "BM_FloorClear" + arg, ""});
    }
    return zuv_bench::run_with_ratios(argc, argv, std::move(ratios));
}
