/*
 * Keeps marked scene objects in step with other players over a realtime link. multiplayer_receive
 * starts the link, passes its events to handle and then writes the poses of remote objects;
 * multiplayer_send adopts and announces local objects once the sector is ready, then sends their
 * changes. Both share MultiplayerState: local_objects holds this game's records by entity,
 * remote_objects the received tracks by object id, and pending_creates ties a create to its entity
 * until it is accepted. multiplayer_scenes moves the link along with a scene load, and
 * multiplayer_stop resets the state after a frame without receive.
 */
#include "zuv_multiplayer/module.hpp"

#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/capture.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_multiplayer/settings.hpp"
#include "zuv_multiplayer/token.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_multiplayer {

namespace {

using zuv_core::App;
using zuv_gamesys::ExtraData;
using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::RigidBody;
using zuv_realtime::ClientEvent;
using zuv_realtime::LinkKind;
using zuv_realtime::TransformUpdate;
namespace ev = zuv_realtime::event;
namespace st = zuv_realtime::status;

constexpr std::string_view kLogTarget = "zuv_multiplayer";
constexpr std::uint32_t kDefaultRate = 20;
// Seconds that must pass between two viewer positions, which limits them to about four per second.
constexpr double kViewerInterval = 0.25;

std::array<float, 3> arr(zuv_base::Vec3 v) {
    return {v.x, v.y, v.z};
}
std::array<float, 4> arr(zuv_base::Quat q) {
    return {q.x, q.y, q.z, q.w};
}

// One log record per line: the Console's push logs it, and only a world
// without a Console logs here.
void report(App& app, zuv_base::LogLevel level, zuv_core::ConsoleLevel console,
            std::string_view text) {
    if (auto c = app.world.get_resource_mut<zuv_core::Console>()) {
        c->push(console, "multiplayer", text, kLogTarget);
        return;
    }
    zuv_base::log(level, kLogTarget, "multiplayer: {}", text);
}

// Gives nothing for an entity without ExtraData or without readable sync settings, and
// send_objects then leaves that entity alone.
std::optional<zuv_realtime::RealtimeSync> settings_of(const zuv_ecs::World& world, Entity e) {
    auto extra = world.get<ExtraData>(e);
    if (!extra) return std::nullopt;
    return zuv_realtime::RealtimeSync::from_json(extra->values);
}

// Undoes the takeover made in on_object_created. It also clears object_id, so send_objects will
// announce the object afresh unless the caller sets an id afterwards, as on_owner_changed does.
// Script and body kind are put back only if they were saved, so an object that had no script does
// not gain one.
void restore_local_control(App& app, Entity entity, SyncedObject& record) {
    record.object_id.reset();
    record.remote_driven = false;
    record.tracker.reset();
    if (record.saved_script) {
        app.world.insert(entity, std::move(*record.saved_script));
        record.saved_script.reset();
    }
    if (record.saved_body_kind) {
        if (auto body = app.world.get_mut<RigidBody>(entity)) body->kind = *record.saved_body_kind;
        record.saved_body_kind.reset();
    }
}

// A scene object driven by another player is also a RemoteObject, but it belongs to the scene.
// Only entities made by spawn_player_copy have spawned set and may be deleted.
void despawn_copy(App& app, const RemoteObject& remote) {
    if (remote.spawned) zuv_scene::despawn_recursive(app.world, remote.entity);
}

// Moves the phase from Idle to Off or Running. Off is kept until stop_multiplayer resets the
// state, so a project without the circuit reads its lock file once and not in each frame. If
// connecting throws, the phase is still Idle and the next receive tries again.
void start_multiplayer(App& app, MultiplayerState& state) {
    if (!app.world.get_resource<zuv_resource::Resources>()) {
        state.phase = MultiplayerPhase::Off;
        return;
    }
    // A copy, so that no borrow of the resource is held meanwhile.
    const zuv_resource::ProjectResources resources =
        app.world.get_resource<zuv_resource::Resources>()->resources;
    auto lock = resources.read_text("circuits.lock");
    if (!lock || !multiplayer_circuit_enabled(*lock)) {
        state.phase = MultiplayerPhase::Off;
        return;
    }
    const MultiplayerSettings settings =
        MultiplayerSettings::parse(resources.read_text("circuits.settings.toml").value_or(""));
    if (settings.environment.empty()) {
        report_warning(app, kNoEnvironmentWarning);
        state.phase = MultiplayerPhase::Off;
        return;
    }
    zuv_realtime::RealtimeConfig config{settings.connect_url, settings.environment, settings.world,
                                        std::nullopt};
    auto tokens = TokenSource::make(settings.token_address(), settings.environment);
    auto client = zuv_realtime::RealtimeClient::connect(std::move(config), std::move(tokens));
    // The sector is named after the first loaded scene. Only when there is none, or its name is
    // empty, does the project file decide.
    std::string first;
    if (auto loaded = app.world.get_resource<zuv_gamesys::scenes::LoadedScenes>()) {
        if (!loaded->scenes.empty()) first = loaded->scenes.front().name;
    }
    if (first.empty()) {
        auto project = resources.read_text("zuv.project");
        first = main_scene(project ? std::optional<std::string_view>(*project) : std::nullopt);
    }
    client.enter_sector(first);
    report_info(app, fmt::format("connecting to world/{} ({})", settings.world, first));
    // The client is stored before the phase changes, because receive, send and scenes use
    // state.client unchecked whenever the phase is Running.
    state.client.emplace(std::move(client));
    state.phase = MultiplayerPhase::Running;
}

// A welcome starts a new session in which the old object ids mean nothing. Player copies are
// deleted and local records lose their ids and pending creates, so that send_objects announces
// them again. Sending waits until SectorReady sets sector_ready once more. Records that are
// remote_driven keep what was saved from them.
void on_welcome(App& app, MultiplayerState& state, std::uint32_t player) {
    for (auto& [id, remote] : state.remote_objects) despawn_copy(app, remote);
    state.remote_objects.clear();
    for (auto& [e, record] : state.local_objects) {
        record.object_id.reset();
        record.pending.reset();
    }
    state.pending_creates.clear();
    state.sector_ready = false;
    state.joined = true;
    state.local_player = player;
}

void spawn_player_copy(App& app, MultiplayerState& state, const std::string& name,
                       std::string_view n, std::uint32_t owner, std::uint32_t object,
                       const TransformUpdate& transform, double now) {
    // Prefers this game's own record with the same key, which is known to be a per-player object.
    // Otherwise a scene object with that name is looked for.
    std::optional<Entity> source;
    for (const auto& [e, record] : state.local_objects) {
        if (record.key == name) {
            source = e;
            break;
        }
    }
    // The names are collected first and examined afterwards, so the Name storage is no longer
    // borrowed when settings are read and the entity is duplicated.
    if (!source) {
        // Only an object meant as a per-player template may be copied for a
        // name another game chose.
        std::vector<Entity> candidates;
        if (auto names = app.world.storage<zuv_scene::Name>()) {
            for (const auto [e, name] : *names)
                if (name.value == n) candidates.push_back(e);
        }
        for (Entity e : candidates) {
            auto settings = settings_of(app.world, e);
            if (settings && settings->per_player) {
                source = e;
                break;
            }
        }
    }
    if (!source) {
        report_warning(app, fmt::format("another player has `{}`, but this scene has no object "
                                        "with that name",
                                        n));
        return;
    }
    auto copy = zuv_gamesys::duplicate_entity(app.world, *source);
    if (!copy) {
        report_warning(
            app, fmt::format("couldn't create another player's {}: {}", n, copy.error().text()));
        return;
    }
    // The copy only shows what another player does, so scripts, cameras and diagrams are taken off
    // the whole subtree, or they would act a second time in this game. Bodies turn kinematic so
    // that physics does not fight the received poses. The "realtime" entry goes too, to keep
    // send_objects from taking a child of the copy for an object of this game.
    for (Entity e : zuv_scene::collect_subtree(app.world, *copy)) {
        app.world.remove<zuv_gamesys::Script>(e);
        app.world.remove<zuv_gamesys::Camera>(e);
        app.world.remove<zuv_gamesys::bridge::Diagram>(e);
        if (auto extra = app.world.get_mut<ExtraData>(e)) extra->values.erase("realtime");
        if (auto body = app.world.get_mut<RigidBody>(e)) body->kind = BodyKind::Kinematic;
    }
    // The new name, such as "Hero (player 3)", shows the owner and keeps the root from matching a
    // later search for "Hero".
    if (auto root_name = app.world.get_mut<zuv_scene::Name>(*copy)) {
        root_name->value = fmt::format("{} (player {})", n, owner);
    }
    RemoteObject remote;
    remote.track.push(transform, now);
    remote.entity = *copy;
    remote.spawned = true;
    state.remote_objects.insert_or_assign(object, std::move(remote));
}

// Decides what a created object means here: the echo of an own create, a scene object that another
// player now drives, or another player's object that needs a copy. What fits none of these is
// ignored.
void on_object_created(App& app, MultiplayerState& state, const ev::ObjectCreated& created,
                       double now) {
    const bool mine = state.joined && created.owner == state.local_player;
    SyncedObject* found = nullptr;
    // A record with the right key matches if it has no id yet, already has this id, or still waits
    // for its own create. A record settled on a different id is left alone.
    for (auto& [e, record] : state.local_objects) {
        if (record.key == created.name &&
            (!record.object_id || *record.object_id == created.object || record.pending)) {
            found = &record;
            break;
        }
    }
    if (found && mine) {
        // The id alone does not start updates. The record stays pending, and so is skipped by
        // send_objects, until on_create_accepted clears it.
        found->object_id = created.object;
        return;
    }
    // Every game has the scene object already, so no copy is made: the existing entity is handed
    // to the remote track. Clearing pending drops this game's own claim to it.
    if (found && created.name.starts_with("scene:")) {
        found->pending.reset();
        found->object_id = created.object;
        // Saves script and body kind on the first takeover only. After a new welcome the object
        // can be created again while still remote_driven, and saving then would overwrite the
        // script with nothing and the body kind with Kinematic.
        if (!found->remote_driven) {
            found->remote_driven = true;
            found->saved_script = app.world.remove<zuv_gamesys::Script>(found->entity);
            if (auto body = app.world.get_mut<RigidBody>(found->entity)) {
                found->saved_body_kind = body->kind;
                body->kind = BodyKind::Kinematic;
            }
        }
        RemoteObject remote;
        remote.track.push(created.transform, now);
        remote.entity = found->entity;
        remote.extrapolate = found->settings.extrapolate;
        state.remote_objects.insert_or_assign(created.object, std::move(remote));
        return;
    }
    if (!found && mine) return;
    // A repeated create for a known object must not spawn a second copy.
    if (state.remote_objects.contains(created.object)) return;
    if (created.name.starts_with("player:")) {
        // Cuts off the seven characters of "player:", so "player:Hero" looks for an object named
        // "Hero".
        spawn_player_copy(app, state, created.name, std::string_view(created.name).substr(7),
                          created.owner, created.object, created.transform, now);
    }
}

// Deletes a player's copy, but gives a scene object back to this game. Having no id after that, it
// is announced by a later send_objects as an object of this game. The entry leaves the map before
// the entity is touched.
void on_object_removed(App& app, MultiplayerState& state, std::uint32_t object) {
    auto it = state.remote_objects.find(object);
    if (it == state.remote_objects.end()) return;
    RemoteObject remote = std::move(it->second);
    state.remote_objects.erase(it);
    if (remote.spawned) {
        zuv_scene::despawn_recursive(app.world, remote.entity);
    } else if (auto local = state.local_objects.find(remote.entity);
               local != state.local_objects.end()) {
        restore_local_control(app, remote.entity, local->second);
    }
}

// Matters only when ownership comes to this player for an object that was remote until now.
// Changes between other players need nothing, since their poses keep arriving under the same id.
void on_owner_changed(App& app, MultiplayerState& state, const ev::OwnerChanged& changed) {
    if (!state.joined || changed.owner != state.local_player) return;
    auto it = state.remote_objects.find(changed.object);
    if (it == state.remote_objects.end()) return;
    const Entity entity = it->second.entity;
    state.remote_objects.erase(it);
    if (auto local = state.local_objects.find(entity); local != state.local_objects.end()) {
        restore_local_control(app, entity, local->second);
        // Has to follow restore_local_control, which clears the id. With the id kept, the next
        // send updates the existing object instead of creating another.
        local->second.object_id = changed.object;
    }
}

// The entity may be gone by now, or a welcome may have cleared the pending creates, and in both
// cases the answer is dropped.
void on_create_accepted(MultiplayerState& state, const ev::CreateAccepted& accepted) {
    auto it = state.pending_creates.find(accepted.local_id);
    if (it == state.pending_creates.end()) return;
    const Entity entity = it->second;
    state.pending_creates.erase(it);
    if (auto local = state.local_objects.find(entity); local != state.local_objects.end()) {
        local->second.pending.reset();
        // If another player took the object over while the create was on its way, its id is
        // already that player's and must stay.
        if (!local->second.remote_driven) local->second.object_id = accepted.object;
    }
}

std::string_view action_text(zuv_realtime::PresenceAction action) {
    switch (action) {
        case zuv_realtime::PresenceAction::Joined:
            return "joined";
        case zuv_realtime::PresenceAction::Left:
            return "left";
        case zuv_realtime::PresenceAction::Reconnected:
            return "reconnected";
    }
    return "reconnected";
}

// Of the world link only a closed connection is reported. The objects, presence and notices
// handled below come from the sector link.
void handle(App& app, MultiplayerState& state, const ClientEvent& e, double now) {
    if (e.link == LinkKind::World) {
        if (const auto* s = std::get_if<ev::Status>(&e.event)) {
            if (const auto* closed = std::get_if<st::Closed>(&s->status)) {
                report_warning(app, fmt::format("world connection closed: {}", closed->reason));
            }
        }
        return;
    }
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ev::Welcome>) {
                on_welcome(app, state, m.player);
                report_info(app, fmt::format("joined {}", m.scope));
            } else if constexpr (std::is_same_v<M, ev::SectorReady>) {
                state.sector_ready = true;
            } else if constexpr (std::is_same_v<M, ev::ObjectCreated>) {
                on_object_created(app, state, m, now);
            } else if constexpr (std::is_same_v<M, ev::ObjectRemoved>) {
                on_object_removed(app, state, m.object);
            } else if constexpr (std::is_same_v<M, ev::ObjectMoved>) {
                // A move for an id without a track, such as an object for which no copy could be
                // made, is dropped.
                if (auto it = state.remote_objects.find(m.object);
                    it != state.remote_objects.end()) {
                    it->second.track.push(m.transform, now);
                }
            } else if constexpr (std::is_same_v<M, ev::OwnerChanged>) {
                on_owner_changed(app, state, m);
            } else if constexpr (std::is_same_v<M, ev::CreateAccepted>) {
                on_create_accepted(state, m);
            } else if constexpr (std::is_same_v<M, ev::Presence>) {
                report_info(app, fmt::format("player {} {}", m.player, action_text(m.action)));
            } else if constexpr (std::is_same_v<M, ev::Notice>) {
                report_warning(app, m.text);
            } else if constexpr (std::is_same_v<M, ev::Status>) {
                if (const auto* r = std::get_if<st::Reconnecting>(&m.status)) {
                    // Reconnecting goes to the log alone and not to the Console, unlike a closed
                    // connection, which also warns there.
                    zuv_base::log_info(kLogTarget, "multiplayer: reconnecting in {} ms ({})",
                                       r->delay_ms, r->reason);
                } else if (const auto* c = std::get_if<st::Closed>(&m.status)) {
                    report_warning(app, fmt::format("sector connection closed: {}", c->reason));
                }
            }
        },
        e.event);
}

// Runs after the events of the frame, so poses that have just arrived count at once. Without a
// sample or a Transform the entity stays where it is. Scale is not sampled between updates: the
// last known value is used, and if none was sent the entity keeps its own.
void apply_remote_poses(App& app, MultiplayerState& state, double now) {
    for (auto& [id, remote] : state.remote_objects) {
        auto pose = remote.track.sample(remote.extrapolate, now);
        if (!pose) continue;
        auto t = app.world.get_mut<zuv_scene::Transform>(remote.entity);
        if (!t) continue;
        t->translation = {pose->first[0], pose->first[1], pose->first[2]};
        t->rotation = {pose->second[0], pose->second[1], pose->second[2], pose->second[3]};
        if (const auto& s = remote.track.last_known().scale) t->scale = {(*s)[0], (*s)[1], (*s)[2]};
    }
}

// Works in three steps: adopt new entities with sync settings, forget dead ones, then announce or
// update the rest. Settings and key are read once at adoption, so later changes to name or
// settings do not reach a record until local_objects is cleared.
void send_objects(App& app, MultiplayerState& state, double now) {
    zuv_realtime::RealtimeClient& client = *state.client;
    std::unordered_set<Entity, RandomHash> driven;
    // Entities driven by a remote track must not be adopted, or another player's copy would be
    // announced as an object of this game.
    for (const auto& [id, remote] : state.remote_objects) driven.insert(remote.entity);
    for (Entity e : app.world.query<ExtraData>()) {
        if (state.local_objects.contains(e) || driven.contains(e)) continue;
        if (!zuv_scene::is_active(app.world, e)) continue;
        if (zuv_gamesys::feature_disabled(app.world, e, "realtime")) continue;
        auto settings = settings_of(app.world, e);
        if (!settings) continue;
        std::string name;
        if (auto n = app.world.get<zuv_scene::Name>(e)) name = n->value;
        SyncedObject record;
        record.entity = e;
        record.settings = *settings;
        record.key = fmt::format("{}:{}", settings->per_player ? "player" : "scene", name);
        state.local_objects.emplace(e, std::move(record));
    }
    std::erase_if(state.local_objects,
                  [&](const auto& item) { return !app.world.is_alive(item.first); });

    std::optional<std::array<float, 3>> viewer;
    for (auto& [e, record] : state.local_objects) {
        // A remote-driven object would send back the poses it receives, and a pending one has no
        // accepted id to send under.
        if (record.remote_driven || record.pending) continue;
        std::optional<zuv_scene::Transform> transform;
        if (auto t = app.world.get<zuv_scene::Transform>(e)) transform = *t;
        if (!transform) continue;
        const auto t = arr(transform->translation);
        const auto q = arr(transform->rotation);
        const auto s = arr(transform->scale);
        std::array<float, 3> v{};
        // Velocity is the change in position over the time since the last visit: from x = 1 to x =
        // 1.5 in 0.05 s gives 10 units per second. It stays zero on the first visit and when no
        // time has passed, which also avoids dividing by zero.
        if (record.has_previous && now > record.previous_time) {
            const auto dt = static_cast<float>(now - record.previous_time);
            for (std::size_t i = 0; i < 3; ++i) v[i] = (t[i] - record.previous_translation[i]) / dt;
        }
        record.has_previous = true;
        record.previous_time = now;
        record.previous_translation = t;
        // The first per-player object of this pass stands for where the player is. With several of
        // them, the map's order decides which one that is.
        if (record.settings.per_player && !viewer) viewer = t;
        if (record.object_id) {
            if (auto update = record.tracker.poll(record.settings, kDefaultRate, t, q, s, v, now)) {
                client.queue_update(LinkKind::Sector, *record.object_id, *update);
            }
            continue;
        }
        // An object without an id is announced with its full pose. It is then marked pending, so
        // the next frames do not create it again, and the tracker is polled with that same pose
        // while its result is discarded, because the create already carries it.
        TransformUpdate announce;
        announce.position = t;
        announce.rotation = q;
        if (record.settings.scale) announce.scale = s;
        const std::uint16_t local = client.queue_create(LinkKind::Sector, record.key,
                                                        record.settings.create_flags(), announce);
        record.pending = local;
        state.pending_creates.insert_or_assign(local, e);
        (void)record.tracker.poll(record.settings, kDefaultRate, t, q, s, v, now);
    }
    if (viewer && now - state.last_viewer_send > kViewerInterval) {
        client.queue_viewer((*viewer)[0], (*viewer)[1], (*viewer)[2], 0.0f);
        state.last_viewer_send = now;
    }
}

}  // namespace

// The two keys are drawn for each hash object, so iteration order differs between containers and
// between runs. Nothing may rely on the order of local_objects or remote_objects.
RandomHash::RandomHash() : k0(random_u64()), k1(random_u64()) {}

std::size_t RandomHash::operator()(std::uint32_t v) const {
    zuv_base::SipHasher<1, 3> h(k0, k1);
    h.u32(v);
    return static_cast<std::size_t>(h.finish());
}
std::size_t RandomHash::operator()(std::uint16_t v) const {
    return (*this)(std::uint32_t{v});
}
std::size_t RandomHash::operator()(Entity e) const {
    // Index and generation both go in, matching an entity's identity: a reused index with a new
    // generation hashes as a different entity.
    zuv_base::SipHasher<1, 3> h(k0, k1);
    h.u32(e.index);
    h.u32(e.generation);
    return static_cast<std::size_t>(h.finish());
}

// Seconds since the first call, which itself returns 0. The steady clock does not jump when the
// system time is changed. Whole seconds and the remainder are converted apart, so 2.5 s becomes 2
// + 500000000 / 1e9. Resetting the state restarts the count.
double MultiplayerState::clock() {
    const auto now = std::chrono::steady_clock::now();
    if (!clock_start) clock_start = now;
    const auto elapsed = now - *clock_start;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
    return static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9;
}

void report_info(App& app, std::string_view text) {
    report(app, zuv_base::LogLevel::Info, zuv_core::ConsoleLevel::Info, text);
}

void report_warning(App& app, std::string_view text) {
    report(app, zuv_base::LogLevel::Warn, zuv_core::ConsoleLevel::Warning, text);
}

// Receiving before the game's update and sending after it means that scripts see fresh remote
// poses and that their own changes leave in the same frame. multiplayer_stop is registered with
// false, unlike the others, because it has to run in the very frames in which multiplayer_receive
// does not.
void install(App& app) {
    app.world.insert_resource(MultiplayerState{});
    app.stage_systems(zuv_core::Stage::PreUpdate)
        .push_back({"multiplayer_receive", multiplayer_receive, true});
    app.stage_systems(zuv_core::Stage::PostUpdate)
        .push_back({"multiplayer_send", multiplayer_send, true});
    app.stage_systems(zuv_core::Stage::Last)
        .push_back({"multiplayer_scenes", multiplayer_scenes, true});
    app.stage_systems(zuv_core::Stage::Last)
        .push_back({"multiplayer_stop", multiplayer_stop, false});
}

void multiplayer_receive(App& app) {
    // Lent out for the run and put back however it ends: a realtime link
    // that cannot start throws, and the state must survive that.
    auto taken = app.world.hold<MultiplayerState>();
    if (!taken) return;
    MultiplayerState& state = *taken;
    // Set before anything that can throw, so that multiplayer_stop does not take a failed start
    // for the end of play.
    state.receive_ran = true;
    if (state.phase == MultiplayerPhase::Idle) start_multiplayer(app, state);
    // One time stamp serves the whole run, so moves are stored and sampled against the same
    // moment.
    const double now = state.clock();
    std::vector<ClientEvent> events;
    if (state.phase == MultiplayerPhase::Running) events = state.client->poll_events();
    for (const ClientEvent& e : events) handle(app, state, e, now);
    apply_remote_poses(app, state, now);
}

void multiplayer_send(App& app) {
    auto taken = app.world.hold<MultiplayerState>();
    if (!taken) return;
    MultiplayerState& state = *taken;
    if (state.phase == MultiplayerPhase::Running) {
        if (state.sector_ready) send_objects(app, state, state.clock());
        // Flushes even before the sector is ready, when no objects are queued yet.
        state.client->flush();
    }
}

// Follows only loads that replace the scene, as an additive one leaves the player in the same
// sector. If several happen in one frame the last wins: after A and then B, only B is entered.
void multiplayer_scenes(App& app) {
    std::optional<std::string> last;
    if (auto events = app.world.get_resource<zuv_gamesys::scenes::SceneEvents>()) {
        for (const auto& e : events->events) {
            if (const auto* loaded =
                    std::get_if<zuv_gamesys::scenes::SceneEvent::Loaded>(&e.value)) {
                if (!loaded->additive) last = loaded->scene;
            }
        }
    }
    if (!last) return;
    auto taken = app.world.hold<MultiplayerState>();
    if (!taken) return;
    MultiplayerState& state = *taken;
    if (state.phase == MultiplayerPhase::Running) {
        // The old records name entities and ids of the previous scene. With sector_ready false
        // nothing is sent until the new link reports ready, and send_objects then adopts the
        // objects of the new scene.
        state.local_objects.clear();
        state.remote_objects.clear();
        state.pending_creates.clear();
        state.sector_ready = false;
        // Always a new link, also for the scene already served: the welcome
        // and SectorReady it brings are what lets sending start again.
        state.client->enter_sector(*last, true);
        report_info(app, fmt::format("moving to {}", *last));
    }
}

void multiplayer_stop(App& app) {
    {
        auto state = app.world.get_resource_mut<MultiplayerState>();
        if (!state) return;
        // Reads the flag and clears it for the next frame. If receive did not run and the phase is
        // not Idle, play has stopped. An Off phase is reset as well, so the next play reads the
        // project's lock file and settings again.
        const bool ran = std::exchange(state->receive_ran, false);
        if (ran || state->phase == MultiplayerPhase::Idle) return;
    }
    stop_multiplayer(app);
}

// Replacing the state destroys the client and returns the phase to Idle, from which the next
// receive starts over. The phase is noted beforehand so that only a running link is reported as
// disconnected, and the inner block ends the borrow before the Console is fetched.
void stop_multiplayer(App& app) {
    bool was_running = false;
    {
        auto state = app.world.get_resource_mut<MultiplayerState>();
        if (!state) return;
        was_running = state->phase == MultiplayerPhase::Running;
        *state = MultiplayerState{};
    }
    if (was_running) report_info(app, "disconnected (play stopped)");
}

// Forgets the objects but keeps client, phase and player, unlike stop_multiplayer. Player copies
// are deleted from the world as well. Sending waits for the next SectorReady event, after which
// send_objects adopts the scene's objects anew.
void reset_multiplayer_scene(App& app) {
    auto state = app.world.hold<MultiplayerState>();
    if (!state) return;
    for (const auto& [id, remote] : state->remote_objects) despawn_copy(app, remote);
    state->remote_objects.clear();
    state->local_objects.clear();
    state->pending_creates.clear();
    state->sector_ready = false;
}

}  // namespace zuv_multiplayer
