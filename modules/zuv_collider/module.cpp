/*
 * Connects the physics world to the app's frame and to the project's settings. Installation puts a
 * Physics resource and an empty event list into the world and registers the system that syncs
 * components into the PhysicsWorld, steps it, writes poses back and publishes the new events.
 * Settings and reset reach that same PhysicsWorld by holding the Physics resource for a moment,
 * and leave it alone when another implementation is behind it.
 */
#include "zuv_collider/module.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_collider/collision_events.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_collider/physics_world.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_collider {

using zuv_gamesys::physics::CollisionEvents;

namespace {

// The PhysicsWorld behind a held Physics resource, if that is what it holds.
PhysicsWorld* physics_world(const zuv_ecs::ResourceHold<Physics>& held) {
    return held ? held->as<PhysicsWorld>() : nullptr;
}

}  // namespace

void install(zuv_core::App& app) {
    app.world.insert_resource(Physics(std::make_unique<PhysicsWorld>()));
    app.world.insert_resource(CollisionEvents{});
    app.stage_systems(zuv_core::Stage::Update).push_back({"collision_step", collision_step, true});
}

void collision_step(zuv_core::App& app) {
    zuv_ecs::World& world = app.world;
    const float delta = world.resource<zuv_core::Time>()->delta;
    // sync places bodies from world matrices, so those must reflect this frame's moves before it
    // reads them.
    zuv_scene::propagate_transforms(world);

    std::vector<zuv_gamesys::physics::CollisionEvent> events;
    {
        // Out of the world for the step, and back even if the step throws.
        zuv_ecs::ResourceHold<Physics> held = world.hold<Physics>();
        PhysicsWorld* physics = physics_world(held);
        if (!physics) return;
        // The order matters: sync brings in component changes and queued commands, step moves the
        // bodies, and write_back publishes the poses that resulted.
        physics->sync(world);
        events = physics->step(delta);
        physics->write_back(world);
    }
    // The list may have been taken out of the world since install, and the next line needs one to
    // write to.
    if (!world.get_resource<CollisionEvents>()) world.insert_resource(CollisionEvents{});
    world.resource_mut<CollisionEvents>()->events = std::move(events);
}

void apply_physics_settings(zuv_core::App& app, const zuv_resource::PhysicsSection& settings) {
    zuv_ecs::ResourceHold<Physics> held = app.world.hold<Physics>();
    PhysicsWorld* physics = physics_world(held);
    if (!physics) return;
    std::array<float, 3> gravity = settings.gravity;
    // The project file may hold any number (a NaN reads back as itself).
    if (!finite_for_physics({gravity[0], gravity[1], gravity[2]})) {
        const std::array<float, 3> fallback = zuv_resource::PhysicsSection{}.gravity;
        if (physics->first_gravity_refusal())
            zuv_base::log_warn(
                "zuv_collider",
                "{}: the gravity [{}, {}, {}] of [physics] is not a vector with each part {}; "
                "the default gravity [{}, {}, {}] is used",
                zuv_resource::kProjectFileName, gravity[0], gravity[1], gravity[2], kPhysicsRange,
                fallback[0], fallback[1], fallback[2]);
        gravity = fallback;
    }
    physics->set_gravity({gravity[0], gravity[1], gravity[2]});
    physics->set_enabled(settings.enabled);
    // A rate of 0 becomes 10, so the division below has a positive divisor; 60 gives steps of
    // about 0.0167 s.
    const std::uint32_t rate = std::min(std::max(settings.rate, 10u), 1000u);
    physics->set_fixed_step(1.0f / static_cast<float>(rate));
}

void reset_physics(zuv_ecs::World& world) {
    {
        zuv_ecs::ResourceHold<Physics> held = world.hold<Physics>();
        if (PhysicsWorld* physics = physics_world(held)) physics->clear();
    }
    if (auto events = world.get_resource_mut<CollisionEvents>()) events->events.clear();
}

void PhysicsModule::install(zuv_core::App& app) {
    // The defaults stand unless the resources, the file's text and its parsing all succeed.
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
    // Applied after the module is added, so these settings overwrite those its install took from
    // the project file.
    apply_physics_settings(app, settings);
}

}  // namespace zuv_collider
