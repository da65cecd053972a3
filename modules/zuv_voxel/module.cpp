/*
 * Drives the life of a single voxel world kept in VoxelState. Each update looks up the settings in
 * the scene, compares them with those the run started from, and then stops, starts or advances the
 * run. A flag set by the update and cleared at the end of the frame tells the stopping system
 * whether the update took place. Player and streaming positions are in voxel space; VoxelOrigin
 * holds the offset to scene space and is added or subtracted where the two meet.
 */
#include "zuv_voxel/module.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_input/input.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_voxel/quat.hpp"

namespace zuv_voxel {

namespace {

using zuv_gamesys::scene_file::ExtraData;

constexpr std::string_view kLogTarget = "zuv_voxel";

struct Found {
    Entity entity;
    VoxelSettings settings;
};

// The first usable entity in query order wins. Inactive or disabled entities, and those whose
// value does not parse into settings, are passed over, so a later entity can still supply the
// world.
std::optional<Found> find_world_settings(const World& world) {
    for (const Entity e : world.query<zuv_scene::Transform, ExtraData>()) {
        if (!zuv_scene::is_active(world, e)) continue;
        if (zuv_gamesys::feature_disabled(world, e, "voxel_world")) continue;
        auto extra = world.get<ExtraData>(e);
        const zuv_json::Value* value = extra->values.find("voxel_world");
        if (!value) continue;
        if (auto settings = VoxelSettings::from_json(*value)) return Found{e, *settings};
    }
    return std::nullopt;
}

// The first entity with a "voxel_player" key, with its settings.
std::optional<std::pair<Entity, PlayerSettings>> find_player_settings(const World& world) {
    for (const Entity e : world.query<zuv_scene::Transform, ExtraData>()) {
        auto extra = world.get<ExtraData>(e);
        if (const zuv_json::Value* value = extra->values.find("voxel_player"))
            return std::pair{e, PlayerSettings::from_json(value)};
    }
    return std::nullopt;
}

// A difference in one of these fields restarts the world. A new setting has to be compared here
// too, or changing it during play has no effect until the next start.
bool same_settings(const VoxelSettings& a, const VoxelSettings& b) {
    return a.seed == b.seed && a.haven_radius == b.haven_radius && a.asteroids == b.asteroids &&
           a.field_radius == b.field_radius && a.view_distance == b.view_distance &&
           a.stars == b.stars && a.backdrop == b.backdrop && a.spawn == b.spawn;
}

// Takes the lower of the haven's bottom and 1.4 radii below each asteroid's centre, rounds down to
// a multiple of 16 and goes 48 further. With a depth of 20 and no asteroids: -28 rounds down to
// -32, giving -80.
float fall_limit_of(const WorldGenerator& g) {
    float lowest = -8.0f - g.depth;
    for (const Asteroid& a : g.asteroids) lowest = std::min(lowest, a.center.y - 1.4f * a.radius);
    return static_cast<float>(floor_to_i32(lowest * 0.0625f) * 16) - 48.0f;
}

// Leaves the run without its VoxelWorld, so the caller has to discard the run straight afterwards.
// The chunks are cleared first because that call needs the VoxelWorld, which is released last.
void stop_run(World& world, VoxelRun& run) {
    run.world->clear_chunks(world);
    if (run.player) {
        run.player->despawn_entities(world);
        run.player.reset();
    }
    // The stars and bodies are children of the root, so removing it recursively takes them along.
    if (run.backdrop) zuv_scene::despawn_recursive(world, run.backdrop->root);
    if (auto input = world.get_resource_mut<zuv_input::Input>()) {
        input->cursor_locked = false;
        input->cursor_hidden = false;
    }
    run.world.reset();
}

// Builds a complete run from the settings. The origin is read once here, and moving the settings
// entity later does not count as a change, so the world stays where it started.
VoxelRun start_run(World& world, const Found& found) {
    const VoxelSettings& s = found.settings;
    Vec3 origin{};
    if (auto t = world.get<zuv_scene::Transform>(found.entity)) origin = t->translation;
    world.insert_resource(VoxelOrigin{origin});

    auto generator =
        std::make_shared<const WorldGenerator>(s.seed, s.haven_radius, s.asteroids, s.field_radius);
    VoxelRun run;
    run.settings_entity = found.entity;
    run.settings = s;
    run.fall_limit = fall_limit_of(*generator);
    const Vec3 start = s.spawn ? Vec3{(*s.spawn)[0], (*s.spawn)[1], (*s.spawn)[2]} : kDefaultStart;
    run.world = std::make_unique<VoxelWorld>(generator, s.view_distance, found.entity);
    run.world->prime(world, start, 2);

    std::optional<std::pair<Entity, PlayerSettings>> chosen = find_player_settings(world);
    // Without a player entity the active camera becomes the player, with default settings. Without
    // a camera either, the run has no player and update_run takes its viewer from elsewhere.
    if (!chosen) {
        if (auto camera = zuv_gamesys::find_active_camera(world))
            chosen = std::pair{*camera, PlayerSettings{}};
    }
    if (chosen) {
        float yaw = 0.0f, pitch = 0.0f;
        if (auto t = world.get<zuv_scene::Transform>(chosen->first)) {
            // Recovers the view angles from the entity's forward direction: looking along -Z gives
            // yaw 0, looking along +X gives about -1.571. The inner clamp keeps a rounding excess
            // above 1 from turning asin into NaN; the outer one limits the pitch to 1.2 radians,
            // about 69 degrees.
            const Vec3 f = rotate(t->rotation, {0.0f, 0.0f, -1.0f});
            yaw = -std::atan2(f.x, -f.z);
            pitch = std::clamp(std::asin(std::clamp(f.y, -1.0f, 1.0f)), -1.2f, 1.2f);
        }
        run.player.emplace(chosen->second, chosen->first, start, yaw, pitch);
    }
    if (s.backdrop) run.backdrop = spawn_space_backdrop(world, s.seed, s.stars);
    zuv_base::log_info(kLogTarget,
                       "voxel world: seed {}, {} asteroids — click to look, WASD move, Space "
                       "jump/jetpack, F fly, LMB mine, RMB place, 1-9 blocks",
                       s.seed, generator->asteroids.size());
    return run;
}

// Reads the world-space position, or zero when the entity has no global transform.
Vec3 translation_of(const World& world, Entity e) {
    if (auto g = world.get<zuv_scene::GlobalTransform>(e)) {
        return {g->matrix.at(3, 0), g->matrix.at(3, 1), g->matrix.at(3, 2)};
    }
    return {};
}

// Moves the player first, so that streaming and the backdrop use this frame's position rather than
// the last one.
void update_run(World& world, VoxelRun& run) {
    float dt = 1.0f / 60.0f;
    if (auto time = world.get_resource<zuv_core::Time>()) dt = time->delta;
    Vec3 origin{};
    if (auto o = world.get_resource<VoxelOrigin>()) origin = o->translation;

    Vec3 viewer;
    // The player's view entity can be despawned during play, so it is checked before the player is
    // updated.
    if (run.player && world.is_alive(run.player->view)) {
        update_voxel_player(*run.player, dt, run.fall_limit, *run.world, world);
        viewer = run.player->position;
    } else {
        const Entity source = zuv_gamesys::find_active_camera(world).value_or(run.settings_entity);
        // Global transforms are in scene space, so the origin is subtracted: a camera at x = 110
        // with the origin at 100 gives a viewer at x = 10.
        viewer = translation_of(world, source) - origin;
    }
    run.world->stream(world, viewer);
    if (run.backdrop) {
        const Vec3 eye = run.player ? run.player->position + Vec3{0.0f, 1.62f, 0.0f} : viewer;
        // The backdrop's root lives in scene space, so the origin is added back to the voxel-space
        // eye.
        update_space_backdrop(*run.backdrop, world, origin + eye);
    }
}

}  // namespace

void install(zuv_core::App& app) {
    // The state has to exist before the systems run, since they return at once without it.
    app.world.insert_resource(VoxelState{});
    zuv_gamesys::scene_file::reads_extra_key(app.world, "voxel_world", kWorldKeys);
    zuv_gamesys::scene_file::reads_extra_key(app.world, "voxel_player", kPlayerKeys);
    app.stage_systems(zuv_core::Stage::Update).push_back({"voxel_world", voxel_world, true});
    app.stage_systems(zuv_core::Stage::Last).push_back({"voxel_stop", voxel_stop, false});
}

void voxel_world(zuv_core::App& app) {
    World& world = app.world;
    // Put back when the system ends, also when a step throws.
    auto state = world.hold<VoxelState>();
    if (!state) return;
    // Set before any other work, so a frame without settings still counts as one in which the
    // system ran.
    state->ran_this_frame = true;

    const std::optional<Found> found = find_world_settings(world);
    if (state->run) {
        const VoxelRun& run = *state->run;
        // Settings that vanished, moved to another entity or changed all end the run. If settings
        // are still found, the replacement starts below within the same frame.
        const bool restart = !found || !(found->entity == run.settings_entity) ||
                             !same_settings(found->settings, run.settings);
        if (restart) {
            stop_run(world, *state->run);
            state->run.reset();
        }
    }
    if (!state->run && found) state->run = start_run(world, *found);
    if (state->run) update_run(world, *state->run);
}

void voxel_stop(zuv_core::App& app) {
    World& world = app.world;
    // Put back when the system ends, also when a step throws.
    auto state = world.hold<VoxelState>();
    if (!state) return;
    const bool ran = state->ran_this_frame;
    // Cleared every frame so the next one has to set it again. After a normal frame it is false;
    // if the update is then skipped, it is still false here and the run is stopped.
    state->ran_this_frame = false;
    if (!ran && state->run) {
        stop_run(world, *state->run);
        state->run.reset();
    }
}

// Stops at once instead of waiting for the end of the frame. Calling it again, or with no run,
// does no harm: only the empty state and the cleared flag remain.
void stop_voxel_world(zuv_core::App& app) {
    World& world = app.world;
    // Put back when the system ends, also when a step throws.
    auto state = world.hold<VoxelState>();
    if (!state) return;
    if (state->run) stop_run(world, *state->run);
    state->run.reset();
    state->ran_this_frame = false;
}

}  // namespace zuv_voxel
