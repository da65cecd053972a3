#pragma once
// The "collider" and "physics" modules: the physics world resource, the
// per-frame collision step, the project's physics settings and the reset
// the editor runs when play stops.
//
// Frame order: collision_step runs in Update after the scripts, paths,
// diagrams and rigs have moved things, so the CollisionEvents that scripts
// see are those of the previous frame's step.

#include <array>
#include <string_view>

#include "zuv_ecs/world.hpp"
#include "zuv_resource/project_config.hpp"

namespace zuv_core {
class App;
}

namespace zuv_collider {

// Inserts Physics holding a new PhysicsWorld (disabled until the "physics"
// module's settings switch it on) and an empty CollisionEvents, replacing
// any held, and appends collision_step to Update, pausable.
void install(zuv_core::App& app);

// The system: propagates transforms, then with the Physics resource taken
// out of the world for the duration (when a PhysicsWorld is behind it)
// syncs, steps by the frame's scaled delta and writes back, and replaces
// the list of CollisionEvents with the new events. Without Physics it does
// nothing further. Needs Time.
void collision_step(zuv_core::App& app);

// Sets the PhysicsWorld's gravity, enabled switch and step length, 1 / rate
// seconds with the rate held to 10..1000. A gravity with a component that is
// not finite is not taken: the default (0, -9.81, 0) is used, and the first
// time for the world a warning naming zuv.project is logged. Nothing happens
// without the Physics resource or with another implementation behind it.
void apply_physics_settings(zuv_core::App& app, const zuv_resource::PhysicsSection& settings);

// Empties the physics world (keeping its settings and gravity) and the list
// of CollisionEvents; the next collision_step rebuilds from the components.
void reset_physics(zuv_ecs::World& world);

struct ColliderModule {
    static constexpr std::string_view name = "collider";
    static constexpr std::array<std::string_view, 2> prerequisites{"scene", "gamesys"};
    static void install(zuv_core::App& app) { zuv_collider::install(app); }
};

// Installs the project's physics settings: those of the zuv.project read
// through the world's Resources, or the defaults (enabled, gravity
// (0, -9.81, 0), 60 steps a second) when there is no readable project file.
struct PhysicsModule {
    static constexpr std::string_view name = "physics";
    static constexpr std::array<std::string_view, 1> prerequisites{"collider"};
    static void install(zuv_core::App& app);
};

// Adds the "physics" module with the given settings instead. Like every
// module it is installed once: when it is already there, nothing changes
// and the settings are dropped.
void add_physics_module(zuv_core::App& app, const zuv_resource::PhysicsSection& settings);

}  // namespace zuv_collider
