// One fog frame at the world's puff limit: 4,096 puffs from 16 emitters
// drifting among 20 colliders of the physics world, optionally over a
// collidable terrain. Reported as time per frame. The run without physics
// shows the fog's own share: with it, nearly all the time goes into the
// physics world's sphere overlaps and casts.

#include <benchmark/benchmark.h>

#include <memory>

#include "zuv_collider/physics.hpp"
#include "zuv_collider/physics_world.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_fog/fog.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::physics::Collider;
using zuv_gamesys::physics::ColliderShape;
using zuv_scene::GlobalTransform;

constexpr float kFrame = 1.0f / 60.0f;

Mat4 at(Vec3 p) {
    Mat4 m;
    m.at(3, 0) = p.x;
    m.at(3, 1) = p.y;
    m.at(3, 2) = p.z;
    return m;
}

// 16 emitters on a 4 x 4 grid, 3 units apart, each holding its 256 puffs;
// 20 boxes and spheres among them; the terrain (when asked for) lies just
// below the emitters so that low puffs rest on it.
void build_scene(World& world, bool with_terrain, bool with_physics) {
    for (int i = 0; i < 20; ++i) {
        Entity e = world.spawn();
        Collider collider;
        if (i % 2 == 0) {
            collider.shape = ColliderShape::Box{{1.5f, 1.5f, 1.5f}};
        } else {
            collider.shape = ColliderShape::Sphere{0.9f};
        }
        world.insert(e, collider);
        const float x = static_cast<float>(i % 5) * 2.5f - 5.0f;
        const float z = static_cast<float>(i / 5) * 2.5f - 4.0f;
        world.insert(e, GlobalTransform{at({x, 0.5f + 0.3f * static_cast<float>(i % 3), z})});
    }
    if (with_terrain) {
        Entity e = world.spawn();
        zuv_gamesys::terrain::Terrain terrain;
        terrain.size = 40.0f;
        terrain.resolution = 65;
        terrain.heights.assign(65 * 65, 0.0f);
        for (std::size_t i = 0; i < terrain.heights.size(); ++i)
            terrain.heights[i] = 0.2f * static_cast<float>(i % 7);
        world.insert(e, terrain);
        world.insert(e, GlobalTransform{at({0.0f, -1.0f, 0.0f})});
    }
    if (with_physics) {
        auto physics = std::make_unique<zuv_collider::PhysicsWorld>();
        physics->sync(world);
        world.insert_resource(zuv_collider::Physics(std::move(physics)));
    }

    zuv_gamesys::fog::FogEmitter emitter;
    emitter.burst = 256;
    emitter.rate = 40.0f;  // replaces the puffs that die, so the count holds
    emitter.lifetime = 120.0f;
    emitter.turbulence = 1.0f;
    for (int i = 0; i < 16; ++i) {
        Entity e = world.spawn();
        world.insert(e, emitter);
        const float x = static_cast<float>(i % 4) * 3.0f - 4.5f;
        const float z = static_cast<float>(i / 4) * 3.0f - 4.5f;
        world.insert(e, GlobalTransform{at({x, 0.5f, z})});
    }
    zuv_fog::update_fog(world, kFrame);  // the bursts: 4,096 puffs
}

std::size_t puffs(const World& world) {
    std::size_t total = 0;
    auto storage = world.storage<zuv_fog::FogState>();
    for (const auto& state : storage->values()) total += state.puffs.size();
    return total;
}

void BM_FogFrame(benchmark::State& state) {
    World world;
    build_scene(world, state.range(0) != 0, state.range(1) != 0);
    for (auto _ : state) {
        zuv_fog::update_fog(world, kFrame);
        benchmark::ClobberMemory();
    }
    state.counters["puffs"] = static_cast<double>(puffs(world));
}
BENCHMARK(BM_FogFrame)
    ->ArgNames({"terrain", "physics"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
