// Steps per second of 1,000 dynamic boxes falling onto a terrain, once
// through the engine's physics layer (collision_step: transform
// propagation, sync, fixed step with contact events, write-back) and once
// as the same scene stepped in bare Bullet. The difference is what the
// layer costs on top of the simulation itself.
//
// Each iteration builds the scene afresh (not timed) and runs FRAMES frames
// of 1/60 s, one step each: the boxes fall, pile up and come to rest.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include "zuv_collider/collision_events.hpp"
#include "zuv_collider/module.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

constexpr int FRAMES = 180;
constexpr float STEP = 1.0f / 60.0f;
constexpr int SIDE = 10;  // SIDE^3 boxes
constexpr std::uint32_t SAMPLES = 65;
constexpr float TERRAIN_SIZE = 64.0f;

float terrain_height(std::uint32_t row, std::uint32_t column) {
    return 0.5f * std::sin(0.3f * static_cast<float>(column)) *
           std::cos(0.25f * static_cast<float>(row));
}

zuv_base::Vec3 box_position(int i, int j, int k) {
    return {1.6f * static_cast<float>(i - SIDE / 2), 4.0f + 1.6f * static_cast<float>(j),
            1.6f * static_cast<float>(k - SIDE / 2) + 0.1f * static_cast<float>(j % 3)};
}

std::vector<float> terrain_heights() {
    std::vector<float> heights(SAMPLES * SAMPLES);
    for (std::uint32_t r = 0; r < SAMPLES; ++r)
        for (std::uint32_t c = 0; c < SAMPLES; ++c) heights[r * SAMPLES + c] = terrain_height(r, c);
    return heights;
}

std::unique_ptr<zuv_core::App> layered_scene() {
    auto app = std::make_unique<zuv_core::App>();
    app->world.insert_resource(zuv_core::Time{});
    zuv_collider::install(*app);
    zuv_resource::PhysicsSection settings;
    settings.gravity = {0.0f, -9.81f, 0.0f};
    zuv_collider::apply_physics_settings(*app, settings);

    zuv_gamesys::terrain::Terrain terrain;
    terrain.size = TERRAIN_SIZE;
    terrain.resolution = SAMPLES;
    terrain.heights = terrain_heights();
    const zuv_ecs::Entity land = zuv_scene::spawn_named(app->world, "terrain", {});
    app->world.insert(land, terrain);

    zuv_gamesys::physics::Collider collider;  // a 1 x 1 x 1 box
    zuv_gamesys::physics::RigidBody body;     // dynamic, mass 1
    for (int i = 0; i < SIDE; ++i)
        for (int j = 0; j < SIDE; ++j)
            for (int k = 0; k < SIDE; ++k) {
                const zuv_ecs::Entity e = zuv_scene::spawn_named(
                    app->world, "box", zuv_scene::Transform{box_position(i, j, k), {}, {1, 1, 1}});
                app->world.insert(e, collider);
                app->world.insert(e, body);
            }
    return app;
}

void layered_frame(zuv_core::App& app) {
    app.world.resource_mut<zuv_core::Time>()->delta = STEP;
    zuv_collider::collision_step(app);
}

// The same scene in bare Bullet, with the settings the layer gives it.
struct BareScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<float> heights = terrain_heights();
    std::unique_ptr<btHeightfieldTerrainShape> field;
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> boxes;

    BareScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        float lo = heights[0], hi = heights[0];
        for (float h : heights) lo = std::min(lo, h), hi = std::max(hi, h);
        field = std::make_unique<btHeightfieldTerrainShape>(SAMPLES, SAMPLES, heights.data(), lo,
                                                            hi, 1, false);
        const float spacing = TERRAIN_SIZE / static_cast<float>(SAMPLES - 1);
        field->setLocalScaling(btVector3(spacing, 1, spacing));
        field->setMargin(0);
        field->buildAccelerator();
        btRigidBody::btRigidBodyConstructionInfo ground_info(0, nullptr, field.get());
        ground_info.m_startWorldTransform.setIdentity();
        ground_info.m_startWorldTransform.setOrigin(btVector3(0, 0.5f * (lo + hi), 0));
        ground_info.m_friction = 0.8f;
        ground_info.m_restitution = 0;
        ground = std::make_unique<btRigidBody>(ground_info);
        world.addRigidBody(ground.get());

        for (int i = 0; i < SIDE; ++i)
            for (int j = 0; j < SIDE; ++j)
                for (int k = 0; k < SIDE; ++k) {
                    auto shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
                    btVector3 inertia;
                    shape->calculateLocalInertia(1.0f, inertia);
                    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape.get(),
                                                                  inertia);
                    const zuv_base::Vec3 p = box_position(i, j, k);
                    info.m_startWorldTransform.setIdentity();
                    info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
                    info.m_friction = 0.6f;
                    info.m_restitution = 0.1f;
                    info.m_angularDamping = 1.0f - std::exp(-0.05f);
                    info.m_linearSleepingThreshold = 0.4f;
                    info.m_angularSleepingThreshold = 0.5f;
                    auto body = std::make_unique<btRigidBody>(info);
                    world.addRigidBody(body.get());
                    shapes.push_back(std::move(shape));
                    boxes.push_back(std::move(body));
                }
    }
    ~BareScene() {
        for (auto& b : boxes) world.removeRigidBody(b.get());
        world.removeRigidBody(ground.get());
    }
};

void BM_PhysicsWorldSteps(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<zuv_core::App> app = layered_scene();
        state.ResumeTiming();
        for (int f = 0; f < FRAMES; ++f) layered_frame(*app);
        state.PauseTiming();
        benchmark::DoNotOptimize(
            app->world.resource<zuv_gamesys::physics::CollisionEvents>()->events);
        app.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_PhysicsWorldSteps)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BareBulletSteps(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<BareScene>();
        state.ResumeTiming();
        for (int f = 0; f < FRAMES; ++f) scene->world.stepSimulation(STEP, 0, STEP);
        state.PauseTiming();
        benchmark::DoNotOptimize(scene->boxes[0]->getWorldTransform());
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_BareBulletSteps)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
