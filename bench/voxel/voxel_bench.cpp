// The voxel world's costs, in the default world (seed 1337, a haven of
// radius 56, 64 asteroids in a field of radius 240).
//
// - Chunk generation through the worker pool with 1, 2, 4 and 6 workers:
//   the chunks within 5 of the haven's centre that the generator does not
//   rule out, streamed in without meshing. Counters: chunks per second,
//   "x_plain" (time over a plain loop calling generate_chunk on this
//   thread for the same chunks, measured in the same run) and "x_one"
//   (the one-worker time over this one: the speed-up).
// - mesh_chunk of a haven chunk and an asteroid chunk on one thread, and
//   on one to N threads at once (each meshing its own copy): meshing is pure, so
//   the per-thread rate shows what meshing off the main thread would gain.
// - A cold start at view distance 9: prime around the start point, then
//   stream frames until the wanted list is loaded and every ready chunk
//   meshed. Counters: frames and wall seconds.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_voxel/module.hpp"

namespace {

using namespace zuv_voxel;

std::shared_ptr<const WorldGenerator> default_world() {
    static auto g = std::make_shared<const WorldGenerator>(1337, 56.0f, 64, 240.0f);
    return g;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr Vec3 kStart{0.5f, 5.0f, 3.5f};
constexpr std::int32_t kPoolRadius = 5;

// The chunks the pool is asked for: within kPoolRadius of the start chunk
// and not ruled out by the generator.
std::vector<IVec3> pool_chunks() {
    std::vector<IVec3> out;
    const auto g = default_world();
    const std::int32_t r = kPoolRadius;
    for (std::int32_t z = -r; z <= r; ++z)
        for (std::int32_t y = -r; y <= r; ++y)
            for (std::int32_t x = -r; x <= r; ++x)
                if (x * x + y * y + z * z <= r * r && g->may_contain({x, y, z}))
                    out.push_back({x, y, z});
    return out;
}

double plain_generation_seconds() {
    static const double seconds = [] {
        const auto chunks = pool_chunks();
        const auto g = default_world();
        double best = 1e30;
        for (int rep = 0; rep < 3; ++rep) {
            const auto start = std::chrono::steady_clock::now();
            for (const IVec3 c : chunks) benchmark::DoNotOptimize(g->generate_chunk(c));
            best = std::min(best, seconds_since(start));
        }
        return best;
    }();
    return seconds;
}

std::map<unsigned, double>& pool_seconds() {
    static std::map<unsigned, double> s;
    return s;
}

double pool_run(unsigned workers) {
    zuv_ecs::World world;
    world.insert_resource(zuv_render::Deformed{});
    WorkerOptions options;
    options.workers = workers;
    VoxelWorld w(default_world(), kPoolRadius, zuv_ecs::Entity{}, options);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        w.load(world, kStart);
        bool loaded = w.pending.empty();
        for (const IVec3 c : w.wanted) loaded = loaded && w.chunks.contains(c);
        if (loaded) break;
        std::this_thread::yield();
    }
    return seconds_since(start);
}

void BM_PoolGeneration(benchmark::State& state) {
    const auto workers = static_cast<unsigned>(state.range(0));
    const double plain = plain_generation_seconds();
    const std::size_t chunks = pool_chunks().size();
    double total = 0.0;
    for (auto _ : state) {
        const double s = pool_run(workers);
        state.SetIterationTime(s);
        total += s;
    }
    const double per = total / static_cast<double>(state.iterations());
    pool_seconds()[workers] = per;
    state.counters["chunks_per_s"] = static_cast<double>(chunks) / per;
    state.counters["x_plain"] = per / plain;
    if (auto one = pool_seconds().find(1); one != pool_seconds().end())
        state.counters["x_one"] = one->second / per;
}
BENCHMARK(BM_PoolGeneration)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The padded block of one chunk, its border from the neighbours.
PaddedBlock padded_of(IVec3 c) {
    const auto g = default_world();
    PaddedBlock padded{};
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto block = g->generate_chunk(c + IVec3{dx, dy, dz});
                if (!block) continue;
                for (int y = -1; y <= 16; ++y)
                    for (int z = -1; z <= 16; ++z)
                        for (int x = -1; x <= 16; ++x) {
                            const int lx = x - 16 * dx, ly = y - 16 * dy, lz = z - 16 * dz;
                            if (lx < 0 || ly < 0 || lz < 0 || lx > 15 || ly > 15 || lz > 15)
                                continue;
                            padded[padded_index(x, y, z)] = (*block)[voxel_index(lx, ly, lz)];
                        }
            }
    return padded;
}

// A haven chunk at the surface, and the chunk at the big asteroid's centre's
// edge.
IVec3 chunk_for(int which) {
    if (which == 0) return {1, 0, 1};
    const Vec3 c = default_world()->asteroids[0].center;
    return chunk_of_point({c.x, c.y + 18.0f, c.z});
}

void BM_MeshChunk(benchmark::State& state) {
    const IVec3 c = chunk_for(static_cast<int>(state.range(0)));
    const PaddedBlock padded = padded_of(c);
    std::size_t vertices = 0;
    for (auto _ : state) {
        ChunkMesh mesh = mesh_chunk(padded, {c.x * 16, c.y * 16, c.z * 16});
        vertices = mesh.vertices.size();
        benchmark::DoNotOptimize(mesh);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["vertices"] = static_cast<double>(vertices);
    state.SetLabel(state.range(0) == 0 ? "haven" : "asteroid");
}
BENCHMARK(BM_MeshChunk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshChunk)
    ->Arg(0)
    ->Arg(1)
    ->ThreadRange(1, static_cast<int>(std::max(1U, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ColdStart(benchmark::State& state) {
    for (auto _ : state) {
        zuv_ecs::World world;
        world.insert_resource(zuv_render::Deformed{});
        const zuv_ecs::Entity root = world.spawn();
        const auto start = std::chrono::steady_clock::now();
        VoxelWorld w(default_world(), 9, root);
        w.prime(world, kStart, 2);
        int frames = 0;
        for (;;) {
            w.stream(world, kStart);
            frames += 1;
            bool done = w.pending.empty();
            for (const IVec3 c : w.wanted) done = done && w.chunks.contains(c);
            if (done) {
                for (const auto& [c, entry] : w.chunks)
                    done = done && !(entry.needs_mesh && w.ready(c));
            }
            if (done) break;
            // A frame at 60 Hz leaves the workers the rest of its time.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double s = seconds_since(start);
        state.SetIterationTime(s);
        state.counters["frames"] = frames;
        state.counters["wall_s"] = s;
        state.counters["wanted"] = static_cast<double>(w.wanted.size());
        w.clear_chunks(world);
    }
}
BENCHMARK(BM_ColdStart)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::string model = "unknown";
    std::ifstream cpu("/proc/cpuinfo");
    for (std::string line; std::getline(cpu, line);) {
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    std::printf("nproc %u, CPU %s\n", std::thread::hardware_concurrency(), model.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
