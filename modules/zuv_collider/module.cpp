#include "zuv_collider/module.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "zuv_collider/collision_events.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_collider/physics_world.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_collider {

namespace {

using zuv_gamesys::physics::CollisionEvents;

// Takes Physics out of the world and puts it back when leaving scope, also
// when the work in between throws, so a failing frame does not lose it.
class TakenPhysics {
  public:
    explicit TakenPhysics(zuv_ecs::World& world)
        : world_(world), physics_(world.remove_resource<Physics>()) {}
    ~TakenPhysics() {
        if (physics_) world_.insert_resource(std::move(*physics_));
    }
    TakenPhysics(const TakenPhysics&) = delete;
    TakenPhysics& operator=(const TakenPhysics&) = delete;

    PhysicsWorld* world() { return physics_ ? physics_->as<PhysicsWorld>() : nullptr; }

  private:
    zuv_ecs::World& world_;
    std::optional<Physics> physics_;
};

}  // namespace

void install(zuv_core::App& app) {
    app.world.insert_resource(Physics(std::make_unique<PhysicsWorld>()));
    app.world.insert_resource(CollisionEvents{});
    app.stage_systems(zuv_core::Stage::Update).push_back({"collision_step", collision_step, true});
}

void collision_step(zuv_core::App& app) {
    zuv_ecs::World& world = app.world;
    const float delta = world.resource<zuv_core::Time>()->delta;
    zuv_scene::propagate_transforms(world);

    std::vector<zuv_gamesys::physics::CollisionEvent> events;
    {
        TakenPhysics taken(world);
        PhysicsWorld* physics = taken.world();
        if (!physics) return;
        physics->sync(world);
        events = physics->step(delta);
        physics->write_back(world);
    }
    if (!world.get_resource<CollisionEvents>()) world.insert_resource(CollisionEvents{});
    world.resource_mut<CollisionEvents>()->events = std::move(events);
}

void apply_physics_settings(zuv_core::App& app, const zuv_resource::PhysicsSection& settings) {
    TakenPhysics taken(app.world);
    PhysicsWorld* physics = taken.world();
    if (!physics) return;
    physics->set_gravity({settings.gravity[0], settings.gravity[1], settings.gravity[2]});
    physics->set_enabled(settings.enabled);
    const std::uint32_t rate = std::min(std::max(settings.rate, 10u), 1000u);
    physics->set_fixed_step(1.0f / static_cast<float>(rate));
}

void reset_physics(zuv_ecs::World& world) {
    {
        TakenPhysics taken(world);
        if (PhysicsWorld* physics = taken.world()) physics->clear();
    }
    if (auto events = world.get_resource_mut<CollisionEvents>()) events->events.clear();
}

void PhysicsModule::install(zuv_core::App& app) {
    zuv_resource::PhysicsSection settings;
    if (auto files = zuv_resource::project_resources(app.world)) {
        if (auto text = files->read_text(zuv_resource::kProjectFileName)) {
            if (auto config = zuv_resource::ProjectConfig::parse(*text)) settings = config->physics;
        }
    }
    apply_physics_settings(app, settings);
}

void add_physics_module(zuv_core::App& app, const zuv_resource::PhysicsSection& settings) {
    if (app.has_module(PhysicsModule::name)) return;
    app.add_module<PhysicsModule>();
    apply_physics_settings(app, settings);
}

}  // namespace zuv_collider
