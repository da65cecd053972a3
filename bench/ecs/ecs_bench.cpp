// The world's hot paths, each timed beside a floor doing the same work in
// the same program, at 10 k, 100 k and 1 M entities so the growth shows:
// - spawn with two components through World::insert, against the same
//   spawn through the two storages held for the whole loop;
// - the same spawn into a fresh world, its destruction included, against a
//   minimal paged sparse set doing the same inserts, each run paying the
//   page faults of the memory it touches;
// - a two-component sweep (p.x += v.x over the entities having both)
//   through World::view, and through World::query plus storage guards (the
//   older idiom), each against the same sweep over plain arrays of the same
//   structs;
// - World::despawn_all, against the same clear of plain vectors holding the
//   same data (slot generations and flags, free stack, sparse and dense
//   lists).
// The two sides of a pair run in alternation within one benchmark and are
// timed by the thread's CPU clock, so a change in the machine's load falls
// on both alike. Each benchmark reports the median of each side per entity
// ("ours_ns", "floor_ns"); the figures at the end are ours / floor.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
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

constexpr std::uint32_t kAbsent = zuv_ecs::SparseSet<int>::kAbsent;

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// Times a section of the caller's choosing: the setup around it is free.
struct Stopwatch {
    double seconds = 0.0;
    template <typename F>
    void time(F&& f) {
        const double start = thread_seconds();
        f();
        seconds += thread_seconds() - start;
    }
};

// Runs `ours` and `floor` in alternation, each given a Stopwatch, and
// reports their medians per item.
template <typename Ours, typename Floor>
void paired(benchmark::State& state, std::int64_t items, Ours ours, Floor floor) {
    std::vector<double> ours_times, floor_times;
    for (auto _ : state) {
        Stopwatch a, b;
        ours(a);
        floor(b);
        ours_times.push_back(a.seconds);
        floor_times.push_back(b.seconds);
        state.SetIterationTime(a.seconds);
    }
    const double per = 1e9 / static_cast<double>(std::max<std::int64_t>(items, 1));
    state.counters["ours_ns"] = median(std::move(ours_times)) * per;
    state.counters["floor_ns"] = median(std::move(floor_times)) * per;
}

// ---- Spawn ----------------------------------------------------------------

void BM_Spawn(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    paired(
        state, count,
        [count](Stopwatch& watch) {
            World world;
            watch.time([&] {
                for (std::int64_t i = 0; i < count; ++i) {
                    Entity e = world.spawn();
                    world.insert(e, Position{float(i), 0, 0});
                    world.insert(e, Velocity{});
                }
            });
            benchmark::DoNotOptimize(world.entity_count());
        },
        [count](Stopwatch& watch) {
            World world;
            watch.time([&] {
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
            });
            benchmark::DoNotOptimize(world.entity_count());
        });
}

// ---- Spawn into a fresh world, beside a paged sparse set ----------------------

// The reference: a minimal paged sparse set written plainly, as the
// reference engines store components. The sparse list comes in pages of
// 4096 slots, made on first touch; the owners are one packed vector; the
// values live in pages of 1024 that never move once made.
template <typename T>
class PagedSet {
    static_assert(std::is_trivially_destructible_v<T>, "values are never destroyed one by one");

  public:
    static constexpr std::size_t kSparsePage = 4096, kValuePage = 1024;

    void insert(Entity e, T value) {
        const std::size_t page = e.index / kSparsePage;
        if (page >= sparse_.size()) sparse_.resize(page + 1);
        if (!sparse_[page]) {
            sparse_[page] = std::make_unique<std::uint32_t[]>(kSparsePage);
            std::fill_n(sparse_[page].get(), kSparsePage, kAbsent);
        }
        std::uint32_t& slot = sparse_[page][e.index % kSparsePage];
        if (slot != kAbsent) {
            at(slot) = std::move(value);
            return;
        }
        const auto position = static_cast<std::uint32_t>(packed_.size());
        if (position % kValuePage == 0) values_.push_back(std::make_unique<Page>());
        new (&values_.back()->slots[position % kValuePage]) T(std::move(value));
        packed_.push_back(e);
        slot = position;
    }
    T& at(std::uint32_t position) {
        return *std::launder(
            reinterpret_cast<T*>(&values_[position / kValuePage]->slots[position % kValuePage]));
    }
    std::size_t size() const { return packed_.size(); }

  private:
    struct Page {
        alignas(T) std::byte slots[kValuePage][sizeof(T)];
    };
    std::vector<std::unique_ptr<std::uint32_t[]>> sparse_;
    std::vector<Entity> packed_;
    std::vector<std::unique_ptr<Page>> values_;
};

// Entity slots with their generations and a free list, and one paged set
// per component: what a spawn with two components touches.
struct PagedWorld {
    std::vector<std::uint32_t> generations;
    std::vector<std::uint32_t> free;
    PagedSet<Position> positions;
    PagedSet<Velocity> velocities;

    Entity spawn() {
        if (!free.empty()) {
            const std::uint32_t slot = free.back();
            free.pop_back();
            return {slot, generations[slot]};
        }
        generations.push_back(0);
        return {static_cast<std::uint32_t>(generations.size() - 1), 0};
    }
};

// Each side spawns into a world made for the run. Large blocks go back to
// the system as soon as they are freed, so every run pays the page faults
// of the memory it touches, as a program spawning its first scene does.
void BM_SpawnFresh(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    paired(
        state, count,
        [count](Stopwatch& watch) {
            watch.time([&] {
                World world;
                for (std::int64_t i = 0; i < count; ++i) {
                    Entity e = world.spawn();
                    world.insert(e, Position{float(i), 0, 0});
                    world.insert(e, Velocity{});
                }
                benchmark::DoNotOptimize(world.entity_count());
            });
        },
        [count](Stopwatch& watch) {
            watch.time([&] {
                PagedWorld world;
                for (std::int64_t i = 0; i < count; ++i) {
                    Entity e = world.spawn();
                    world.positions.insert(e, Position{float(i), 0, 0});
                    world.velocities.insert(e, Velocity{});
                }
                benchmark::DoNotOptimize(world.positions.size());
            });
        });
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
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

// The floor of a sweep: the same structs in plain arrays, the same
// entities matched.
struct PlainArrays {
    std::vector<Position> positions;
    std::vector<Velocity> velocities;
    explicit PlainArrays(std::int64_t count)
        : positions(static_cast<std::size_t>(count)),
          velocities(static_cast<std::size_t>((count + 1) / 2)) {}
    void sweep() {
        for (std::size_t i = 0; i < velocities.size(); ++i) positions[2 * i].x += velocities[i].x;
        benchmark::ClobberMemory();
    }
};

void BM_ViewSweep(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    World world = two_component_world(count);
    PlainArrays plain(count);
    paired(
        state, (count + 1) / 2,
        [&](Stopwatch& watch) {
            watch.time([&] {
                for (auto [e, p, v] : world.view<Position, const Velocity>()) p.x += v.x;
                benchmark::ClobberMemory();
            });
        },
        [&](Stopwatch& watch) { watch.time([&] { plain.sweep(); }); });
}

// Query, then reach the values through storage guards held for the walk.
void BM_QuerySweep(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    World world = two_component_world(count);
    PlainArrays plain(count);
    paired(
        state, (count + 1) / 2,
        [&](Stopwatch& watch) {
            watch.time([&] {
                std::vector<Entity> hits = world.query<Position, Velocity>();
                auto positions = world.storage_mut<Position>();
                auto velocities = world.storage<Velocity>();
                for (Entity e : hits) positions->get_mut(e)->x += velocities->get(e)->x;
                benchmark::ClobberMemory();
            });
        },
        [&](Stopwatch& watch) { watch.time([&] { plain.sweep(); }); });
}

// ---- Bulk clear -------------------------------------------------------------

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
                velocity_sparse.push_back(kAbsent);
            }
        }
    }
    void clear() {
        for (Entity e : position_owners) position_sparse[e.index] = kAbsent;
        position_owners.clear();
        positions.clear();
        for (Entity e : velocity_owners) velocity_sparse[e.index] = kAbsent;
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

void BM_DespawnAll(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    paired(
        state, count,
        [count](Stopwatch& watch) {
            World world = two_component_world(count);
            watch.time([&] { world.despawn_all(); });
            benchmark::DoNotOptimize(world.entity_count());
        },
        [count](Stopwatch& watch) {
            PlainStore store(count);
            watch.time([&] { store.clear(); });
            benchmark::DoNotOptimize(store.free.data());
        });
}

// ---- Others, without a floor ------------------------------------------------

void report(benchmark::State& state, std::int64_t per_iteration) {
    state.counters["entities_per_second"] = benchmark::Counter(
        double(state.iterations()) * double(per_iteration), benchmark::Counter::kIsRate);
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

constexpr std::int64_t kSizes[] = {10'000, 100'000, 1'000'000};

void sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMicrosecond)->UseManualTime();
}

BENCHMARK(BM_Spawn)->Apply(sizes);
BENCHMARK(BM_SpawnFresh)->Apply(sizes);
BENCHMARK(BM_ViewSweep)->Apply(sizes);
BENCHMARK(BM_QuerySweep)->Apply(sizes);
BENCHMARK(BM_DespawnAll)->Apply(sizes);
BENCHMARK(BM_QuerySweepPerEntityGuards)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRemoveComponent)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropagateTransforms)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Freed blocks stay with the allocator instead of going back to the
    // system: otherwise whichever side runs first pays the page faults
    // while glibc adapts its mmap threshold, and pairs compare unevenly.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::vector<zuv_bench::Ratio> ratios;
    const struct {
        const char* label;
        const char* name;
    } cases[] = {{"spawn through insert / through held storages", "BM_Spawn"},
                 {"spawn into a fresh world / paged sparse set", "BM_SpawnFresh"},
                 {"view sweep / floor", "BM_ViewSweep"},
                 {"query sweep / floor", "BM_QuerySweep"},
                 {"despawn_all / plain clear", "BM_DespawnAll"}};
    for (const auto& c : cases) {
        for (std::int64_t n : kSizes) {
            const std::string name = fmt::format("{}/{}", c.name, n);
            ratios.push_back(
                {fmt::format("{} at {}", c.label, n), name, name, "ours_ns", "floor_ns"});
        }
    }
    return zuv_bench::run_with_ratios(argc, argv, std::move(ratios));
}
