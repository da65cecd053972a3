#pragma once
// The game-systems module ("gamesys"): installs the shared request and event
// resources of the runtime modules and the scene runtime's four systems.
// Runtime assembly installs it after "resource", localization, "scene" and
// input, and before every module that uses its resources.
//
// It registers no component storage: a game component's storage comes into
// being with the first value inserted, and every reader treats a missing
// storage as "no entity has it". The game components, in their canonical
// order: Inactive, RootOrder, DisabledFeatures, InterfaceAttachment, Tags,
// Light, Model, Camera, Script, Sprite, ExtraData, FogEmitter, Rig,
// RigVolume, PostVolume, AudioSource, Diagram, ShadowCaster, ShadowSettings,
// PathFollow, Collider, RigidBody, Terrain, ParticleEmitter.

#include <array>
#include <string_view>

namespace zuv_core {
class App;
}

namespace zuv_gamesys {

// Inserts, empty and in this order, SoundCommands, PlayingSounds,
// EventQueue, ScriptCalls, SceneRequests, SceneEvents, DebugDraw,
// InterfaceRequests, CinematicRequests and CinematicOverlay (replacing any
// held), then registers, all pausable: clear_scene_events and
// debug_draw_expire in First, animation_clocks in Update, scene_requests in
// Last. Reached through App::add_module<GameSysModule>.
void install(zuv_core::App& app);

// Advances the playback clock of every Model that has one and whose
// animation is enabled by the frame's scaled delta times its speed (a
// negative or NaN speed counts as 0), in f64. Needs Time.
void animation_clocks(zuv_core::App& app);

// Puts every resource install() inserts back to empty and removes
// LoadedScenes, so nothing a game queued or loaded reaches the next play:
// the first request of that play records the world as it then stands. Runs
// at the end of play, after the modules that consume the queues have
// stopped, so what their stops queue (a script's Final playing a sound)
// goes too.
void clear_play_queues(zuv_core::App& app);

struct GameSysModule {
    static constexpr std::string_view name = "gamesys";
    static constexpr std::array<std::string_view, 1> prerequisites{"scene"};
    static void install(zuv_core::App& app) { zuv_gamesys::install(app); }
};

}  // namespace zuv_gamesys
