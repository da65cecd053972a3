#include "zuv_engine/module_table.hpp"

#include <filesystem>
#include <vector>

#include "zuv_audio/audio.hpp"
#include "zuv_cinematics/module.hpp"
#include "zuv_collider/module.hpp"
#include "zuv_core/app.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_engine/grass.hpp"
#include "zuv_engine/path_physics.hpp"
#include "zuv_engine/water.hpp"
#include "zuv_fog/fog.hpp"
#include "zuv_gamedata/module.hpp"
#include "zuv_gamesys/module.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_input/input.hpp"
#include "zuv_localization/localization.hpp"
#include "zuv_multiplayer/module.hpp"
#include "zuv_particles/particles.hpp"
#include "zuv_path/path.hpp"
#include "zuv_rigg/module.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_sky/sky.hpp"
#include "zuv_voxel/module.hpp"
#include "zuv_xui/runtime/runtime.hpp"

namespace zuv_engine {

void ResourceModule::install(zuv_core::App& app) {
    app.world.insert_resource(
        zuv_resource::Resources{zuv_resource::ProjectResources(std::filesystem::path{})});
}

void add_resource_module(zuv_core::App& app, zuv_resource::ProjectResources resources) {
    if (app.has_module(ResourceModule::name)) return;
    // Modules carry no values through App::add_module: the module goes in
    // with its default, which is then replaced by the files asked for.
    app.add_module<ResourceModule>();
    app.world.insert_resource(zuv_resource::Resources{std::move(resources)});
}

void SceneModule::install(zuv_core::App& app) {
    app.stage_systems(zuv_core::Stage::PostUpdate)
        .push_back({"propagate_transforms", zuv_scene::propagate_transforms_system, false});
}

namespace {

using zuv_core::App;

template <zuv_core::Module M>
void add_plain(App& app, const RuntimeSettings&) {
    app.add_module<M>();
}

// A module that takes no settings.
template <zuv_core::Module M>
constexpr RuntimeModule plain(Presence presence = Presence::Always) {
    return {M::name, presence, add_plain<M>};
}

// A row with its stop and reset_scene columns filled.
constexpr RuntimeModule with(RuntimeModule row, LifecycleFn stop, LifecycleFn reset_scene) {
    row.stop = stop;
    row.reset_scene = reset_scene;
    return row;
}

// A World-level reset in an App-level column.
template <void (*F)(zuv_ecs::World&)>
void on_world(App& app) {
    F(app.world);
}

// One line per module, in installation order; a new module joins as one
// line in its slot (a Circuit's as plain<...>(Presence::SkyInLock) does).
constexpr RuntimeModule kModules[] = {
    {ResourceModule::name, Presence::Always,
     [](App& app, const RuntimeSettings& s) { add_resource_module(app, s.resources); }},
    {zuv_localization::LocalizationModule::name, Presence::Always,
     [](App& app, const RuntimeSettings& s) {
         zuv_localization::add_localization_module(app, s.locale);
     }},
    plain<SceneModule>(),
    plain<zuv_input::InputModule>(),
    with({zuv_gamesys::GameSysModule::name, Presence::Always,
          [](App& app, const RuntimeSettings&) {
              app.add_module<zuv_gamesys::GameSysModule>();
              // A game's scene Load reaches the modules above it only here.
              app.world.insert_resource(zuv_gamesys::scenes::SceneReset{reset_scene});
          }},
         zuv_gamesys::clear_play_queues, nullptr),
    with(plain<grass::GrassModule>(), on_world<grass::clear_grass>, on_world<grass::clear_grass>),
    with(plain<water::WaterModule>(), on_world<water::clear_water>, on_world<water::clear_water>),
    with(plain<zuv_script::ScriptModule>(), on_world<zuv_script::ScriptRuntime::reset>,
         on_world<zuv_script::ScriptRuntime::reset>),
    with(plain<zuv_xui::XuiModule>(), on_world<zuv_xui::reset_interfaces>,
         on_world<zuv_xui::reset_interfaces>),
    with(plain<zuv_path::PathModule>(), on_world<zuv_path::reset_paths>,
         on_world<zuv_path::reset_paths>),
    plain<zuv_gamedata::GameDataModule>(),
    with(plain<zuv_diagram::DiagramModule>(), on_world<zuv_diagram::DiagramRuntime::reset>,
         on_world<zuv_diagram::DiagramRuntime::reset>),
    with(plain<zuv_rigg::RigModule>(), on_world<zuv_rigg::stop_rig_clips>,
         on_world<zuv_rigg::reset_rigs>),
    with(plain<zuv_collider::ColliderModule>(), on_world<zuv_collider::reset_physics>,
         on_world<zuv_collider::reset_physics>),
    {zuv_collider::PhysicsModule::name, Presence::Always,
     [](App& app, const RuntimeSettings& s) {
         zuv_collider::add_physics_module(app, s.physics);
         // Path following reaches the physics world only through this link.
         app.world.insert_resource(path_physics_link());
     }},
    with({zuv_audio::AudioModule::name, Presence::Always,
          [](App& app, const RuntimeSettings& s) {
              zuv_audio::add_audio_module(app, s.audio_output_allowed);
          }},
         on_world<zuv_audio::Audio::stop_game_sounds>,
         on_world<zuv_audio::Audio::stop_game_sounds>),
    with(plain<zuv_particles::ParticlesModule>(), on_world<zuv_particles::reset_particles>,
         on_world<zuv_particles::reset_particles>),
    with(plain<zuv_fog::FogModule>(), on_world<zuv_fog::reset_fog>, on_world<zuv_fog::reset_fog>),
    with(plain<zuv_voxel::VoxelModule>(), zuv_voxel::stop_voxel_world, zuv_voxel::stop_voxel_world),
    with(plain<zuv_multiplayer::MultiplayerModule>(), zuv_multiplayer::stop_multiplayer,
         zuv_multiplayer::reset_multiplayer_scene),
    with(plain<zuv_cinematics::CinematicsModule>(), on_world<zuv_cinematics::reset_cinematics>,
         on_world<zuv_cinematics::reset_cinematics>),
    with(plain<zuv_sky::SkyModule>(Presence::SkyInLock), on_world<zuv_sky::reset_sky_clock>,
         on_world<zuv_sky::reset_sky_clock>),
};

const RuntimeModule* find_row(std::string_view name) {
    for (const RuntimeModule& row : kModules) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// The column's function of every installed module, latest installed first.
// The names are copied first: a reset must not see the list it is walked
// from change under it.
void walk_installed(App& app, LifecycleFn RuntimeModule::*column) {
    const std::vector<std::string_view> installed = app.modules();
    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
        const RuntimeModule* row = find_row(*it);
        if (row && row->*column) (row->*column)(app);
    }
}

}  // namespace

std::span<const RuntimeModule> runtime_modules() {
    return kModules;
}

void stop_play(App& app) {
    walk_installed(app, &RuntimeModule::stop);
}

void reset_scene(App& app) {
    walk_installed(app, &RuntimeModule::reset_scene);
}

}  // namespace zuv_engine
