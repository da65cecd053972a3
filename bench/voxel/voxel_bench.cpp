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
//
// References, each run in alternation with ours and printed as a ratio:
// meshing beside a face-culling mesher with corner occlusion written the
// way a voxel program writes one (neighbour offsets worked out once per
// face direction, output storage kept from call to call); the cold start
// beside a plain loop on this thread that generates the same wanted chunks
// and meshes each of them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "../common/ratios.hpp"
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

// Copies what of the neighbour block at offset (dx, dy, dz) falls inside
// the padded block around the centre chunk.
void copy_neighbour(const VoxelBlock& block, int dx, int dy, int dz, PaddedBlock& padded) {
    for (int y = -1; y <= 16; ++y)
        for (int z = -1; z <= 16; ++z)
            for (int x = -1; x <= 16; ++x) {
                const int lx = x - 16 * dx, ly = y - 16 * dy, lz = z - 16 * dz;
                if (lx < 0 || ly < 0 || lz < 0 || lx > 15 || ly > 15 || lz > 15) continue;
                padded[padded_index(x, y, z)] = block[voxel_index(lx, ly, lz)];
            }
}

// The padded block of one chunk, its border from the neighbours.
PaddedBlock padded_of(IVec3 c) {
    const auto g = default_world();
    PaddedBlock padded{};
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto block = g->generate_chunk(c + IVec3{dx, dy, dz});
                if (block) copy_neighbour(*block, dx, dy, dz, padded);
            }
    return padded;
}

// The padded block of one chunk from already generated blocks (missing
// ones are empty).
PaddedBlock padded_from(const std::map<std::array<std::int32_t, 3>, VoxelBlock>& blocks, IVec3 c) {
    PaddedBlock padded{};
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto found = blocks.find({c.x + dx, c.y + dy, c.z + dz});
                if (found == blocks.end()) continue;
                copy_neighbour(found->second, dx, dy, dz, padded);
            }
    return padded;
}

// The reference mesher: the same faces, corners, occlusion levels,
// diagonal choice and colours as mesh_chunk, from a table per face
// direction of offsets into the padded block.
class ReferenceMesher {
  public:
    ReferenceMesher() {
        for (std::size_t k = 0; k < kBlockKinds; ++k) {
            const Vec3 c = BLOCKS[k].color;
            linear_[k] = {srgb_to_linear(c.x), srgb_to_linear(c.y), srgb_to_linear(c.z)};
        }
        constexpr int kStride[3] = {1, 324, 18};
        static constexpr int kPlus[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        static constexpr int kMinus[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        int f = 0;
        for (int n = 0; n < 3; ++n) {
            for (int s : {1, -1}) {
                Face& face = faces_[f++];
                const int a = (n + 1) % 3, b = (n + 2) % 3;
                face.neighbour = s * kStride[n];
                face.normal = {0.0f, 0.0f, 0.0f};
                face.normal[n] = static_cast<float>(s);
                const auto& corners = s > 0 ? kPlus : kMinus;
                for (int i = 0; i < 4; ++i) {
                    const int ca = corners[i][0], cb = corners[i][1];
                    std::array<int, 3> p{0, 0, 0};
                    if (s > 0) p[n] = 1;
                    p[a] += ca;
                    p[b] += cb;
                    face.corner[i] = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                                      static_cast<float>(p[2])};
                    const int da = (2 * ca - 1) * kStride[a], db = (2 * cb - 1) * kStride[b];
                    face.side1[i] = face.neighbour + da;
                    face.side2[i] = face.neighbour + db;
                    face.diagonal[i] = face.neighbour + da + db;
                }
            }
        }
    }

    const ChunkMesh& mesh(const PaddedBlock& padded, IVec3 origin) {
        out_.vertices.clear();
        out_.colors.clear();
        const std::uint8_t* voxels = padded.data();
        for (int y = 0; y < kChunk; ++y) {
            for (int z = 0; z < kChunk; ++z) {
                for (int x = 0; x < kChunk; ++x) {
                    const int at = static_cast<int>(padded_index(x, y, z));
                    const std::uint8_t m = voxels[at];
                    if (m == 0) continue;
                    const BlockInfo& info = BLOCKS[m];
                    const float u = unit(hash3(0x51abU, origin.x + x, origin.y + y, origin.z + z));
                    const float l =
                        (1.0f + info.jitter * (u - 0.5f) * 2.0f) * std::max(info.glow, 1.0f);
                    const Vec3 base{linear_[m].x * l, linear_[m].y * l, linear_[m].z * l};
                    const bool glowing = info.glow != 0.0f;
                    const std::array<float, 3> here{static_cast<float>(x), static_cast<float>(y),
                                                    static_cast<float>(z)};
                    for (const Face& face : faces_) {
                        if (voxels[at + face.neighbour] != 0) continue;
                        int level[4];
                        for (int i = 0; i < 4; ++i) {
                            if (glowing) {
                                level[i] = 3;
                                continue;
                            }
                            const bool s1 = voxels[at + face.side1[i]] != 0;
                            const bool s2 = voxels[at + face.side2[i]] != 0;
                            const bool c = voxels[at + face.diagonal[i]] != 0;
                            level[i] = (s1 && s2) ? 0 : 3 - (int{s1} + int{s2} + int{c});
                        }
                        static constexpr int kFlipped[6] = {1, 2, 3, 1, 3, 0};
                        static constexpr int kNormal[6] = {0, 1, 2, 0, 2, 3};
                        const int* order =
                            level[0] + level[2] < level[1] + level[3] ? kFlipped : kNormal;
                        for (int k = 0; k < 6; ++k) {
                            const int i = order[k];
                            const auto& c = face.corner[i];
                            out_.vertices.push_back(
                                {{here[0] + c[0], here[1] + c[1], here[2] + c[2]},
                                 face.normal,
                                 {0.0f, 0.0f}});
                            const float light = kAoLight[level[i]];
                            out_.colors.push_back({base.x * light, base.y * light, base.z * light});
                        }
                    }
                }
            }
        }
        return out_;
    }

  private:
    struct Face {
        int neighbour = 0;
        std::array<float, 3> normal{};
        std::array<std::array<float, 3>, 4> corner{};
        std::array<int, 4> side1{}, side2{}, diagonal{};
    };
    std::array<Vec3, kBlockKinds> linear_{};
    std::array<Face, 6> faces_{};
    ChunkMesh out_;
};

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

void BM_MeshChunkBesideReference(benchmark::State& state) {
    const IVec3 c = chunk_for(static_cast<int>(state.range(0)));
    const PaddedBlock padded = padded_of(c);
    ReferenceMesher reference;
    const IVec3 origin{c.x * 16, c.y * 16, c.z * 16};
    zuv_bench::alternate(
        state,
        [&] {
            benchmark::DoNotOptimize(mesh_chunk(padded, {origin.x, origin.y, origin.z}));
        },
        [&] { benchmark::DoNotOptimize(reference.mesh(padded, origin).vertices.data()); });
    state.SetLabel(state.range(0) == 0 ? "haven" : "asteroid");
}
BENCHMARK(BM_MeshChunkBesideReference)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Generates every wanted chunk, then meshes each that holds voxels, all on
// this thread.
double reference_cold_start(const std::vector<IVec3>& wanted) {
    const auto start = std::chrono::steady_clock::now();
    const auto g = default_world();
    std::map<std::array<std::int32_t, 3>, VoxelBlock> blocks;
    for (const IVec3 c : wanted)
        if (auto block = g->generate_chunk(c)) blocks.emplace(std::array{c.x, c.y, c.z}, *block);
    for (const IVec3 c : wanted) {
        if (!blocks.contains({c.x, c.y, c.z})) continue;
        benchmark::DoNotOptimize(
            mesh_chunk(padded_from(blocks, c), {c.x * 16, c.y * 16, c.z * 16}));
    }
    return seconds_since(start);
}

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
        const std::vector<IVec3> wanted = w.wanted;
        w.clear_chunks(world);
        state.counters["reference_s"] = reference_cold_start(wanted);
    }
}
BENCHMARK(BM_ColdStart)
    ->Iterations(1)
    ->Repetitions(5)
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
    using zuv_bench::alternated;
    return zuv_bench::run_with_ratios(
        argc, argv,
        {alternated("mesh a haven chunk / reference mesher", "BM_MeshChunkBesideReference/0"),
         alternated("mesh an asteroid chunk / reference mesher", "BM_MeshChunkBesideReference/1"),
         {"cold start, wall time / plain generate-and-mesh loop", "BM_ColdStart", "BM_ColdStart",
          "wall_s", "reference_s"}});
}
