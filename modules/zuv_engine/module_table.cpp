#include "zuv_engine/module_table.hpp"

#include <filesystem>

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
#include "zuv_input/input.hpp"
#include "zuv_localization/localization.hpp"
#include "zuv_multiplayer/lib.hpp"
#include "zuv_particles/particles.hpp"
#include "zuv_path/path.hpp"
#include "zuv_rigg/lib.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_sky/sky.hpp"
#include "zuv_voxel/lib.hpp"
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

// One line per module, in installation order. The commented slots belong to
// modules not in this build yet; each joins as one line in its slot, the sky
// as plain<...>(Presence::SkyInLock).
constexpr RuntimeModule kModules[] = {
    {ResourceModule::name, Presence::Always,
     [](App& app, const RuntimeSettings& s) { add_resource_module(app, s.resources); }},
    {zuv_localization::LocalizationModule::name, Presence::Always,
     [](App& app, const RuntimeSettings& s) {
         zuv_localization::add_localization_module(app, s.locale);
     }},
    plain<SceneModule>(),
    plain<zuv_input::InputModule>(),
    plain<zuv_gamesys::GameSysModule>(),
    plain<grass::GrassModule>(),
    plain<water::WaterModule>(),
    plain<zuv_script::ScriptModule>(),
    plain<zuv_xui::XuiModule>(),
    plain<zuv_path::PathModule>(),
    plain<zuv_gamedata::GameDataModule>(),
    plain<zuv_diagram::DiagramModule>(),
    plain<zuv_rigg::RigModule>(),
    plain<zuv_collider::ColliderModule>(),
    {zuv_collider::PhysicsModule::name, Presence::Always,
     [](App& app, const RuntimeSettings& s) {
         zuv_collider::add_physics_module(app, s.physics);
         // Path following reaches the physics world only through this link.
         app.world.insert_resource(path_physics_link());
     }},
    {zuv_audio::AudioModule::name, Presence::Always,
     [](App& app, const RuntimeSettings& s) {
         zuv_audio::add_audio_module(app, s.audio_output_allowed);
     }},
    plain<zuv_particles::ParticlesModule>(),
    plain<zuv_fog::FogModule>(),
    plain<zuv_voxel::VoxelModule>(),
    plain<zuv_multiplayer::MultiplayerModule>(),
    plain<zuv_cinematics::CinematicsModule>(),
    plain<zuv_sky::SkyModule>(Presence::SkyInLock),
};

}  // namespace

std::span<const RuntimeModule> runtime_modules() {
    return kModules;
}

}  // namespace zuv_engine
