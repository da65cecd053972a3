/*
 * Sets up the game systems' shared queues and registers the per-frame systems that work on them.
 * install runs once per app, while clear_play_queues puts the same queues back to empty later;
 * both go through insert_empty_queues, so a new queue needs adding in one place.
 */
#include "zuv_gamesys/module.hpp"

#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/housekeeping.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_requests.hpp"

namespace zuv_gamesys {

namespace {

void insert_empty_queues(zuv_ecs::World& world) {
    world.insert_resource(SoundCommands{});
    world.insert_resource(PlayingSounds{});
    world.insert_resource(EventQueue{});
    world.insert_resource(ScriptCalls{});
    world.insert_resource(scenes::SceneRequests{});
    world.insert_resource(scenes::SceneEvents{});
    world.insert_resource(DebugDraw{});
    world.insert_resource(InterfaceRequests{});
    world.insert_resource(CinematicRequests{});
    world.insert_resource(CinematicOverlay{});
}

}  // namespace

void install(zuv_core::App& app) {
    using zuv_core::Stage;
    insert_empty_queues(app.world);

    // Order matters within the stage: scene events are cleared before debug lines expire.
    app.stage_systems(Stage::First).push_back({"clear_scene_events", clear_scene_events, true});
    app.stage_systems(Stage::First).push_back({"debug_draw_expire", debug_draw_expire, true});
    app.stage_systems(Stage::Update).push_back({"animation_clocks", animation_clocks, true});
    app.stage_systems(Stage::Last).push_back({"scene_requests", scene_requests, true});
}

void clear_play_queues(zuv_core::App& app) {
    insert_empty_queues(app.world);
    // Removed instead of reset to empty, matching the state after install, which does not insert
    // it.
    app.world.remove_resource<scenes::LoadedScenes>();
}

void animation_clocks(zuv_core::App& app) {
    const float dt = app.world.resource<zuv_core::Time>()->delta;
    auto models = app.world.storage_mut<Model>();
    if (!models) return;
    for (auto [entity, model] : *models) {
        // A model without a clock is skipped, not given one, and a disabled animation keeps its
        // position. Otherwise dt = 0.02 at speed 1.5 moves a clock from 3.0 to 3.03; it is not
        // wrapped at the clip's end here.
        if (!model.animation_clock || !model.animation_enabled) continue;
        // `>= 0` is false for NaN as well.
        const float speed = model.animation_speed >= 0.0f ? model.animation_speed : 0.0f;
        *model.animation_clock =
            *model.animation_clock + static_cast<double>(dt) * static_cast<double>(speed);
    }
}

}  // namespace zuv_gamesys
