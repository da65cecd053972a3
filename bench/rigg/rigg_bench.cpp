// The rig runtime's per-frame costs. Skinning 100,000 vertices with four
// influences each, linear and dual-quaternion, beside a bare linear blend
// (four matrix-weighted sums per vertex, nothing else) as the floor; the
// skin weights of 100,000 vertices against 27 volumes; and deform_rigs over
// 50 rigs of 10,000 vertices, moving every frame and standing still (the
// fingerprint path that skips skinning).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_rigg/module.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using namespace zuv_rigg;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;

std::vector<MeshVertex> grid_vertices(std::size_t n) {
    std::vector<MeshVertex> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i % 100) * 0.01f - 0.5f;
        const float y = static_cast<float>((i / 100) % 100) * 0.01f - 0.5f;
        const float z = static_cast<float>(i / 10000) * 0.1f - 0.5f;
        v[i] = {{x, y, z}, {0, 1, 0}, {x, y}};
    }
    return v;
}

std::vector<SkinJoint> palette_of(int joints, float angle) {
    std::vector<SkinJoint> palette;
    for (int j = 0; j < joints; ++j) {
        const zuv_scene::Transform t{
            {0.01f * j, 0, 0}, zuv_scene::rotation_from_degrees(0, 0, angle * j), {1, 1, 1}};
        palette.push_back(SkinJoint::from_matrix(t.to_matrix()));
    }
    return palette;
}

std::vector<SkinInfluences> four_influences(std::size_t n, int joints) {
    std::vector<SkinInfluences> w(n);
    for (std::size_t i = 0; i < n; ++i)
        for (int s = 0; s < 4; ++s)
            w[i].slots[s] = {static_cast<std::uint16_t>((i + s) % joints), 0.25f};
    return w;
}

// The floor: the linear blend's arithmetic alone, positions only.
void bare_linear_blend(const std::vector<MeshVertex>& vertices,
                       const std::vector<SkinInfluences>& weights,
                       const std::vector<SkinJoint>& palette, std::vector<MeshVertex>& out) {
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& p = vertices[i].position;
        float x = 0, y = 0, z = 0;
        for (const auto& slot : weights[i].slots) {
            const auto& m = palette[slot.joint].matrix.m;
            x += slot.weight * (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]);
            y += slot.weight * (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]);
            z += slot.weight * (m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
        }
        out[i].position = {x, y, z};
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reports vertices per second and, as "x_bare", the time per call divided
// by the bare blend's, measured in the same run.
void BM_SkinVertices(benchmark::State& state) {
    const std::size_t n = 100000;
    const auto vertices = grid_vertices(n);
    const auto weights = four_influences(n, 16);
    const auto palette = palette_of(16, 5.0f);
    std::vector<MeshVertex> out;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        skin_vertices(vertices, weights, palette, state.range(0) != 0, out);
        benchmark::DoNotOptimize(out.data());
    }
    const double ours = seconds_since(start) / static_cast<double>(state.iterations());
    std::vector<MeshVertex> bare_out(n);
    const int bare_runs = 20;
    const auto bare_start = std::chrono::steady_clock::now();
    for (int i = 0; i < bare_runs; ++i) {
        bare_linear_blend(vertices, weights, palette, bare_out);
        benchmark::DoNotOptimize(bare_out.data());
    }
    state.counters["x_bare"] = ours / (seconds_since(bare_start) / bare_runs);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.SetLabel(state.range(0) ? "dual quaternion" : "linear");
}
BENCHMARK(BM_SkinVertices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ComputeSkinWeights(benchmark::State& state) {
    const auto vertices = grid_vertices(100000);
    std::vector<SkinVolume> volumes;
    for (int i = 0; i < 27; ++i) {
        RigVolume v;
        v.shape = i % 3 == 0   ? RigShape{RigShape::Sphere{0.15f}}
                  : i % 3 == 1 ? RigShape{RigShape::Capsule{0.1f, 0.2f}}
                               : RigShape{RigShape::Box{{0.2f, 0.2f, 0.2f}}};
        const zuv_scene::Transform at{
            {(i % 3) * 0.33f - 0.33f, ((i / 3) % 3) * 0.33f - 0.33f, (i / 9) * 0.33f - 0.33f},
            {},
            {1, 1, 1}};
        volumes.push_back({v, at.to_matrix()});
    }
    for (auto _ : state) benchmark::DoNotOptimize(compute_skin_weights(vertices, volumes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * vertices.size()));
}
BENCHMARK(BM_ComputeSkinWeights)->Unit(benchmark::kMillisecond);

// 50 rigs of eight chained capsules over a 10,000-vertex grid. The grid is
// put straight into the mesh cache under a key of its own, so no model file
// is needed.
struct RigScene {
    zuv_core::App app;
    std::vector<Entity> volumes;

    RigScene() {
        install(app);
        const auto vertices = grid_vertices(10000);
        auto runtime = app.world.resource_mut<RigRuntime>();
        CachedMesh mesh{vertices, {{0, 0, 10000}}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
        runtime->mesh_cache.emplace("bench:grid", std::move(mesh));
    }
    void build(World& world) {
        for (int r = 0; r < 50; ++r) {
            const Entity root =
                zuv_scene::spawn_named(world, "Rig", {{r * 2.0f, 0, 0}, {}, {1, 1, 1}});
            zuv_gamesys::Model model;
            model.mesh_asset = "bench:grid";
            world.insert(root, model);
            world.insert(root, zuv_gamesys::rig::Rig{});
            Entity parent = root;
            for (int j = 0; j < 8; ++j) {
                const Entity v =
                    zuv_scene::spawn_named(world, "Bone", {{0, 0.12f, 0}, {}, {1, 1, 1}});
                zuv_scene::set_parent(world, v, parent);
                RigVolume volume;
                volume.shape = RigShape::Capsule{0.1f, 0.1f};
                world.insert(v, volume);
                volumes.push_back(v);
                parent = v;
            }
        }
        zuv_scene::propagate_transforms(world);
        deform_rigs(world);
    }
};

void BM_DeformRigs(benchmark::State& state) {
    RigScene scene;
    World& world = scene.app.world;
    scene.build(world);
    const bool animated = state.range(0) != 0;
    float angle = 0.0f;
    for (auto _ : state) {
        if (animated) {
            angle += 1.0f;
            for (Entity v : scene.volumes)
                world.get_mut<zuv_scene::Transform>(v)->rotation =
                    zuv_scene::rotation_from_degrees(0, 0, std::fmod(angle, 30.0f));
        }
        zuv_scene::propagate_transforms(world);
        deform_rigs(world);
    }
    state.SetLabel(animated ? "50 animated rigs" : "50 still rigs");
}
BENCHMARK(BM_DeformRigs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
