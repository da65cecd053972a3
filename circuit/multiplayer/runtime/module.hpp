#pragma once
// The "multiplayer" module: while the game plays it joins a world of the
// realtime service, announces and sends the scene objects whose records
// carry "realtime", shows copies of other players' objects and moves the
// connection with each scene change. It ends its run in the first frame in
// which its receiving system did not run (the game stopped or paused).

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zuv_base/siphash.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_realtime/realtime_client.hpp"
#include "zuv_realtime/sync.hpp"

namespace zuv_core {
class App;
}

namespace zuv_multiplayer {

using zuv_ecs::Entity;

// Hash keys drawn from the platform's random source, new for every table.
struct RandomHash {
    RandomHash();
    std::uint64_t k0 = 0, k1 = 0;
    std::size_t operator()(std::uint32_t v) const;
    std::size_t operator()(std::uint16_t v) const;
    std::size_t operator()(Entity e) const;
};

enum class MultiplayerPhase : std::uint8_t { Idle, Off, Running };

struct SyncedObject {
    Entity entity;
    zuv_realtime::SyncTracker tracker;
    bool has_previous = false;
    std::array<float, 3> previous_translation{};
    double previous_time = 0.0;
    std::optional<zuv_gamesys::Script> saved_script;
    zuv_realtime::RealtimeSync settings;
    std::string key;
    std::optional<std::uint32_t> object_id;
    std::optional<std::uint16_t> pending;
    bool remote_driven = false;
    std::optional<zuv_gamesys::physics::BodyKind> saved_body_kind;
};

struct RemoteObject {
    zuv_realtime::RemoteTrack track;
    Entity entity;
    bool extrapolate = false;
    bool spawned = false;
};

struct MultiplayerState {
    MultiplayerPhase phase = MultiplayerPhase::Idle;
    std::optional<zuv_realtime::RealtimeClient> client;
    bool joined = false;
    std::uint32_t local_player = 0;
    std::optional<std::chrono::steady_clock::time_point> clock_start;
    std::unordered_map<Entity, SyncedObject, RandomHash> local_objects;
    std::unordered_map<std::uint32_t, RemoteObject, RandomHash> remote_objects;
    std::unordered_map<std::uint16_t, Entity, RandomHash> pending_creates;
    double last_viewer_send = 0.0;
    bool sector_ready = false;
    bool receive_ran = false;

    // Seconds since the first use after a reset.
    double clock();
};
ZUV_TYPE_NAME(MultiplayerState, "zuv_multiplayer::MultiplayerState")

void install(zuv_core::App& app);

void multiplayer_receive(zuv_core::App& app);
void multiplayer_send(zuv_core::App& app);
void multiplayer_scenes(zuv_core::App& app);
void multiplayer_stop(zuv_core::App& app);

// The end of play, at once: the links close (their threads end at their
// next check) and the state starts afresh, reporting "disconnected (play
// stopped)" when a connection was running. What multiplayer_stop does in
// the first frame without play.
void stop_multiplayer(zuv_core::App& app);

// Before another scene: other players' copies are despawned and every
// object record dropped; the link stays, and multiplayer_scenes moves it to
// the new scene's sector once the scene has loaded.
void reset_multiplayer_scene(zuv_core::App& app);

void report_info(zuv_core::App& app, std::string_view text);
void report_warning(zuv_core::App& app, std::string_view text);

struct MultiplayerModule {
    static constexpr std::string_view name = "multiplayer";
    static constexpr std::array<std::string_view, 1> prerequisites{"gamesys"};
    static void install(zuv_core::App& app) { zuv_multiplayer::install(app); }
};

}  // namespace zuv_multiplayer
