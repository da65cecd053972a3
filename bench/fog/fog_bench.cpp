// One fog frame at the world's puff limit: 4,096 puffs from 16 emitters
// drifting among 20 colliders of the physics world, optionally over a
// collidable terrain. Reported as time per frame. The run without physics
// shows the fog's own share: with it, nearly all the time goes into the
// physics world's sphere overlaps and casts.
//
// The reference asks bare Bullet the same questions about the same puffs:
// the colliders and the height field built as a Bullet program builds them,
// and for every puff the sphere contact test and the sphere sweep that the
// fog's obstacle probe stands for, written with Bullet's own callbacks and
// without a cull. The fog gets the same answers for less: its overlap leaves
// out the terrains, whose hits it drops, and the physics world offers a
// probe sphere only the height-field triangles within its reach.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "../common/ratios.hpp"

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

constexpr std::uint32_t kTerrainSamples = 65;
constexpr float kTerrainSize = 40.0f;
constexpr float kTerrainY = -1.0f;

float terrain_height(std::size_t i) {
    return 0.2f * static_cast<float>(i % 7);
}

Vec3 collider_position(int i) {
    const float x = static_cast<float>(i % 5) * 2.5f - 5.0f;
    const float z = static_cast<float>(i / 5) * 2.5f - 4.0f;
    return {x, 0.5f + 0.3f * static_cast<float>(i % 3), z};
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
        world.insert(e, GlobalTransform{at(collider_position(i))});
    }
    if (with_terrain) {
        Entity e = world.spawn();
        zuv_gamesys::terrain::Terrain terrain;
        terrain.size = kTerrainSize;
        terrain.resolution = kTerrainSamples;
        terrain.heights.assign(kTerrainSamples * kTerrainSamples, 0.0f);
        for (std::size_t i = 0; i < terrain.heights.size(); ++i)
            terrain.heights[i] = terrain_height(i);
        world.insert(e, terrain);
        world.insert(e, GlobalTransform{at({0.0f, kTerrainY, 0.0f})});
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

// The colliders and the terrain in a Bullet world of their own: the boxes
// and spheres as static bodies, the terrain as a height field with the
// same samples, spacing and placement.
struct BareWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape box{btVector3(0.75f, 0.75f, 0.75f)};
    btSphereShape ball{0.9f};
    std::vector<float> heights;
    std::unique_ptr<btHeightfieldTerrainShape> field;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BareWorld() {
        for (int i = 0; i < 20; ++i) {
            btCollisionShape* shape = i % 2 == 0 ? static_cast<btCollisionShape*>(&box) : &ball;
            const Vec3 p = collider_position(i);
            add(shape, btVector3(p.x, p.y, p.z));
        }
        heights.resize(std::size_t{kTerrainSamples} * kTerrainSamples);
        for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = terrain_height(i);
        const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
        field = std::make_unique<btHeightfieldTerrainShape>(kTerrainSamples, kTerrainSamples,
                                                            heights.data(), *lo, *hi, 1, false);
        const float spacing = kTerrainSize / static_cast<float>(kTerrainSamples - 1);
        field->setLocalScaling(btVector3(spacing, 1.0f, spacing));
        field->setMargin(0.0f);
        field->buildAccelerator();
        add(field.get(), btVector3(0.0f, kTerrainY + 0.5f * (*lo + *hi), 0.0f));
    }
    ~BareWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    void add(btCollisionShape* shape, const btVector3& origin) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(origin);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
};

// The objects a sphere touches or overlaps.
struct Overlaps final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::vector<const btCollisionObject*> found;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (cp.getDistance() <= 0.0f) {
            const btCollisionObject* other = a->getCollisionObject() == probe
                                                 ? b->getCollisionObject()
                                                 : a->getCollisionObject();
            found.push_back(other);
        }
        return 0.0f;
    }
};

// For every puff what the fog's obstacle probe asks: which colliders its
// sphere overlaps, and where a smaller sphere swept along its heading
// first hits something within the probe length. Bullet's sweep passes
// through what the sphere already overlaps, so a cast that must stop where
// it starts tests the start with a contact test first, as the physics
// world's cast does.
void bare_queries(BareWorld& bare, const World& world) {
    auto storage = world.storage<zuv_fog::FogState>();
    btSphereShape sphere(1.0f);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    Overlaps overlaps;
    overlaps.probe = &probe;
    for (const auto& state : storage->values()) {
        for (const zuv_fog::FogPuff& puff : state.puffs) {
            const float r = std::max(puff.size, 0.01f) / 2.0f;
            const btVector3 from(puff.position.x, puff.position.y, puff.position.z);
            sphere.setUnscaledRadius(r);
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), from));
            overlaps.found.clear();
            bare.world.contactTest(&probe, overlaps);
            std::sort(overlaps.found.begin(), overlaps.found.end());
            benchmark::DoNotOptimize(std::unique(overlaps.found.begin(), overlaps.found.end()));

            const float speed = zuv_base::length(puff.velocity);
            if (!(speed > 0.0f)) continue;
            const Vec3 heading = puff.velocity / speed;
            const float length = std::clamp(r + 0.75f * speed, r, 4.0f * r);
            const btVector3 to = from + btVector3(heading.x, heading.y, heading.z) * length;
            btSphereShape cast(0.7f * r);
            btCollisionObject start;
            start.setCollisionShape(&cast);
            start.setWorldTransform(btTransform(btQuaternion::getIdentity(), from));
            overlaps.probe = &start;
            overlaps.found.clear();
            bare.world.contactTest(&start, overlaps);
            overlaps.probe = &probe;
            if (!overlaps.found.empty()) continue;
            btCollisionWorld::ClosestConvexResultCallback sweep(from, to);
            bare.world.convexSweepTest(&cast, btTransform(btQuaternion::getIdentity(), from),
                                       btTransform(btQuaternion::getIdentity(), to), sweep);
            benchmark::DoNotOptimize(sweep.m_closestHitFraction);
        }
    }
}

// A fog frame over terrain and physics and the bare queries over the same
// puffs, in alternation so that a change in the machine's load falls on
// both alike. Reports the median of each as "fog_median_ms" and
// "bare_median_ms"; the iteration time is the fog frame's.
void BM_FogBesideBullet(benchmark::State& state) {
    World world;
    build_scene(world, true, true);
    BareWorld bare;
    std::vector<double> fog_frames, bare_frames;
    for (auto _ : state) {
        double start = zuv_bench::thread_seconds();
        zuv_fog::update_fog(world, kFrame);
        benchmark::ClobberMemory();
        const double fog = zuv_bench::thread_seconds() - start;
        start = zuv_bench::thread_seconds();
        bare_queries(bare, world);
        const double plain = zuv_bench::thread_seconds() - start;
        fog_frames.push_back(fog * 1e3);
        bare_frames.push_back(plain * 1e3);
        state.SetIterationTime(fog);
    }
    state.counters["fog_median_ms"] = zuv_bench::median(std::move(fog_frames));
    state.counters["bare_median_ms"] = zuv_bench::median(std::move(bare_frames));
    state.counters["puffs"] = static_cast<double>(puffs(world));
}
BENCHMARK(BM_FogBesideBullet)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(
        argc, argv,
        {{"fog frame with terrain and physics / the same queries in bare Bullet",
          "BM_FogBesideBullet", "BM_FogBesideBullet", "fog_median_ms", "bare_median_ms"}});
}
