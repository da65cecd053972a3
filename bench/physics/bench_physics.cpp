// A thousand dynamic boxes falling onto a ground, stepped once through the
// engine's physics layer (collision_step: transform propagation, sync,
// fixed step with contact events, write-back) and once in bare Bullet set
// up with the layer's own settings (friction, restitution, damping, sleep
// thresholds, one step of 1/60 s per frame). Two grounds: a static box and
// a height field. The difference is what the layer costs on top of the
// simulation itself.
//
// Each iteration builds both scenes afresh (not timed) and runs kFrames
// frames: the boxes fall, pile up and come to rest. Every frame is timed on
// its own; the figure compared is the median frame over all iterations.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include "../common/ratios.hpp"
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

constexpr int kFrames = 180;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSide = 10;  // kSide^3 boxes
constexpr std::uint32_t kSamples = 65;
constexpr float kGroundSize = 64.0f;

// The layer's settings, as its collider module gives them to Bullet.
constexpr float kBoxFriction = 0.6f;      // Collider default
constexpr float kBoxRestitution = 0.1f;   // Collider default
constexpr float kAngularDamping = 0.05f;  // RigidBody default, per second
constexpr float kTerrainFriction = 0.8f;
constexpr float kLinearSleep = 0.4f;
constexpr float kAngularSleep = 0.5f;

enum class Ground { Box, HeightField };

float terrain_height(std::uint32_t row, std::uint32_t column) {
    return 0.5f * std::sin(0.3f * static_cast<float>(column)) *
           std::cos(0.25f * static_cast<float>(row));
}

zuv_base::Vec3 box_position(int i, int j, int k) {
    return {1.6f * static_cast<float>(i - kSide / 2), 4.0f + 1.6f * static_cast<float>(j),
            1.6f * static_cast<float>(k - kSide / 2) + 0.1f * static_cast<float>(j % 3)};
}

std::vector<float> terrain_heights() {
    std::vector<float> heights(kSamples * kSamples);
    for (std::uint32_t r = 0; r < kSamples; ++r)
        for (std::uint32_t c = 0; c < kSamples; ++c)
            heights[r * kSamples + c] = terrain_height(r, c);
    return heights;
}

std::unique_ptr<zuv_core::App> layered_scene(Ground ground) {
    auto app = std::make_unique<zuv_core::App>();
    app->world.insert_resource(zuv_core::Time{});
    zuv_collider::install(*app);
    zuv_resource::PhysicsSection settings;
    settings.gravity = {0.0f, -9.81f, 0.0f};
    zuv_collider::apply_physics_settings(*app, settings);

    if (ground == Ground::HeightField) {
        zuv_gamesys::terrain::Terrain terrain;
        terrain.size = kGroundSize;
        terrain.resolution = kSamples;
        terrain.heights = terrain_heights();
        const zuv_ecs::Entity land = zuv_scene::spawn_named(app->world, "terrain", {});
        app->world.insert(land, terrain);
    } else {
        const zuv_ecs::Entity floor = zuv_scene::spawn_named(
            app->world, "floor", zuv_scene::Transform{{0, -0.5f, 0}, {}, {1, 1, 1}});
        zuv_gamesys::physics::Collider slab;
        slab.shape = zuv_gamesys::physics::ColliderShape::Box{{kGroundSize, 1.0f, kGroundSize}};
        zuv_gamesys::physics::RigidBody fixed;
        fixed.kind = zuv_gamesys::physics::BodyKind::Static;
        app->world.insert(floor, slab);
        app->world.insert(floor, fixed);
    }

    zuv_gamesys::physics::Collider collider;  // a 1 x 1 x 1 box
    zuv_gamesys::physics::RigidBody body;     // dynamic, mass 1
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            for (int k = 0; k < kSide; ++k) {
                const zuv_ecs::Entity e = zuv_scene::spawn_named(
                    app->world, "box", zuv_scene::Transform{box_position(i, j, k), {}, {1, 1, 1}});
                app->world.insert(e, collider);
                app->world.insert(e, body);
            }
    return app;
}

// The same scene in bare Bullet.
struct BareScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<float> heights = terrain_heights();
    std::unique_ptr<btCollisionShape> ground_shape;
    std::unique_ptr<btRigidBody> ground;
    std::unique_ptr<btBoxShape> box_shape;
    std::vector<std::unique_ptr<btRigidBody>> boxes;

    explicit BareScene(Ground kind) {
        world.setGravity(btVector3(0, -9.81f, 0));
        btTransform at;
        at.setIdentity();
        float friction = kBoxFriction, restitution = kBoxRestitution;
        if (kind == Ground::HeightField) {
            const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
            auto field = std::make_unique<btHeightfieldTerrainShape>(
                kSamples, kSamples, heights.data(), *lo, *hi, 1, false);
            const float spacing = kGroundSize / static_cast<float>(kSamples - 1);
            field->setLocalScaling(btVector3(spacing, 1, spacing));
            field->setMargin(0);
            field->buildAccelerator();
            at.setOrigin(btVector3(0, 0.5f * (*lo + *hi), 0));
            ground_shape = std::move(field);
            friction = kTerrainFriction;
            restitution = 0.0f;
        } else {
            ground_shape = std::make_unique<btBoxShape>(
                btVector3(0.5f * kGroundSize, 0.5f, 0.5f * kGroundSize));
            at.setOrigin(btVector3(0, -0.5f, 0));
        }
        btRigidBody::btRigidBodyConstructionInfo ground_info(0, nullptr, ground_shape.get());
        ground_info.m_startWorldTransform = at;
        ground_info.m_friction = friction;
        ground_info.m_restitution = restitution;
        ground_info.m_angularDamping = 1.0f - std::exp(-kAngularDamping);
        ground_info.m_linearSleepingThreshold = kLinearSleep;
        ground_info.m_angularSleepingThreshold = kAngularSleep;
        ground = std::make_unique<btRigidBody>(ground_info);
        // Added in the layer's order (the order affects the simulation): a
        // floor entity with a Collider comes before the boxes, a terrain
        // after them.
        if (kind == Ground::Box) world.addRigidBody(ground.get());

        box_shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        box_shape->calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j)
                for (int k = 0; k < kSide; ++k) {
                    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, box_shape.get(),
                                                                  inertia);
                    const zuv_base::Vec3 p = box_position(i, j, k);
                    info.m_startWorldTransform.setIdentity();
                    info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
                    info.m_friction = kBoxFriction;
                    info.m_restitution = kBoxRestitution;
                    info.m_angularDamping = 1.0f - std::exp(-kAngularDamping);
                    info.m_linearSleepingThreshold = kLinearSleep;
                    info.m_angularSleepingThreshold = kAngularSleep;
                    auto body = std::make_unique<btRigidBody>(info);
                    world.addRigidBody(body.get());
                    boxes.push_back(std::move(body));
                }
        if (kind == Ground::HeightField) world.addRigidBody(ground.get());
    }
    ~BareScene() {
        for (auto& b : boxes) world.removeRigidBody(b.get());
        world.removeRigidBody(ground.get());
    }
};

void layered_frame(zuv_core::App& app) {
    app.world.resource_mut<zuv_core::Time>()->delta = kStep;
    zuv_collider::collision_step(app);
    benchmark::DoNotOptimize(app.world.resource<zuv_gamesys::physics::CollisionEvents>()->events);
}

void bare_frame(BareScene& scene) {
    scene.world.stepSimulation(kStep, 0, kStep);
    benchmark::DoNotOptimize(scene.boxes[0]->getWorldTransform());
}

// Both scenes side by side, frame by frame in alternation, so that a
// change in the machine's load falls on both alike. Reports the median
// frame of each as "layer_median_step_us" and "bare_median_step_us"; the
// iteration time is the layer's.
void layer_beside_bare(benchmark::State& state, Ground ground) {
    std::vector<double> layer_steps, bare_steps;
    for (auto _ : state) {
        std::unique_ptr<zuv_core::App> app = layered_scene(ground);
        auto bare = std::make_unique<BareScene>(ground);
        double total = 0.0;
        for (int f = 0; f < kFrames; ++f) {
            double start = zuv_bench::thread_seconds();
            layered_frame(*app);
            const double layer = zuv_bench::thread_seconds() - start;
            start = zuv_bench::thread_seconds();
            bare_frame(*bare);
            const double plain = zuv_bench::thread_seconds() - start;
            layer_steps.push_back(layer * 1e6);
            bare_steps.push_back(plain * 1e6);
            total += layer;
        }
        state.SetIterationTime(total);
    }
    state.counters["layer_median_step_us"] = zuv_bench::median(std::move(layer_steps));
    state.counters["bare_median_step_us"] = zuv_bench::median(std::move(bare_steps));
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_BoxGround(benchmark::State& state) {
    layer_beside_bare(state, Ground::Box);
}
void BM_HeightField(benchmark::State& state) {
    layer_beside_bare(state, Ground::HeightField);
}

BENCHMARK(BM_BoxGround)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);
BENCHMARK(BM_HeightField)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

}  // namespace

int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(
        argc, argv,
        {{"layer / bare Bullet, median step, box ground", "BM_BoxGround", "BM_BoxGround",
          "layer_median_step_us", "bare_median_step_us"},
         {"layer / bare Bullet, median step, height field", "BM_HeightField", "BM_HeightField",
          "layer_median_step_us", "bare_median_step_us"}});
}
