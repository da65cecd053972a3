// Fog against the engine's own physics world rather than a stand-in.

#include <gtest/gtest.h>

#include <memory>

#include "fog_fixture.hpp"
#include "zuv_collider/physics_world.hpp"
#include "zuv_gamesys/physics.hpp"

namespace zuv_fog::testing {
namespace {

using zuv_gamesys::physics::Collider;
using zuv_gamesys::physics::ColliderShape;

// The puff starts at y 0.5, off the box's centre, and has to gain an upward velocity; the puff at
// x 5 is the control, keeping a clearance of 1 and no velocity.
TEST(FogPhysicsWorld, PuffsInsideABoxAreDimmedAndPushedOut) {
    World world;
    Entity box = world.spawn();
    Collider collider;
    collider.shape = ColliderShape::Box{{2.0f, 2.0f, 2.0f}};
    world.insert(box, collider);
    world.insert(box, GlobalTransform{translation({0.0f, 0.0f, 0.0f})});
    auto physics = std::make_unique<zuv_collider::PhysicsWorld>();
    // The box has its collider and transform before sync is handed the World, and sync comes
    // before the std::move, which leaves the local pointer null.
    physics->sync(world);
    world.insert_resource(zuv_collider::Physics(std::move(physics)));

    Entity inside = spawn_with_puff(world, resting_puff({0.0f, 0.5f, 0.0f}, 0.4f));
    Entity outside = spawn_with_puff(world, resting_puff({5.0f, 0.0f, 0.0f}, 0.4f));
    update_fog(world, 0.1f);
    const FogPuff in = only_puff(world, inside);
    EXPECT_FLOAT_EQ(in.clearance, 0.6f);
    EXPECT_FLOAT_EQ(in.velocity.y, 0.125f);
    EXPECT_EQ(only_puff(world, outside).clearance, 1.0f);
    EXPECT_EQ(only_puff(world, outside).velocity, Vec3{});
}

}  // namespace
}  // namespace zuv_fog::testing
