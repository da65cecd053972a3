/*
 * Turns queued scene requests into changes of the world. push_scene_event only fills the
 * SceneRequests queue; scene_requests empties it, normalises the path of each request and passes
 * it to the handler for its kind. The handlers share LoadedScenes, which pairs a path with the
 * entities it brought, so that an unload or a replacing load knows what to despawn. Scene files
 * come in through load_scene, which also logs warnings about suspect keys, and become entities
 * through scene_file::spawn. Outcomes gather in a local list that is logged from and then moved
 * into SceneEvents.
 */
#include "zuv_gamesys/scene_requests.hpp"

#include <algorithm>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_gamesys::scenes {

namespace {

using zuv_ecs::Entity;
using zuv_ecs::World;

constexpr std::string_view kLogTarget = "zuv_gamesys::scenes";
constexpr std::string_view kSceneExtension = ".zscene";

// A fixed set of characters, so the result does not depend on the locale and the bytes of
// non-ASCII UTF-8 characters never count as space.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Every entity reachable from the roots, root by root in root order.
std::vector<Entity> reachable_entities(const World& world) {
    // This list becomes entry 0 of LoadedScenes, so an entity missing from it is not despawned by
    // name when a Load replaces the starting world.
    std::vector<Entity> all;
    for (Entity root : zuv_scene::roots(world)) {
        std::vector<Entity> subtree = zuv_scene::collect_subtree(world, root);
        all.insert(all.end(), subtree.begin(), subtree.end());
    }
    return all;
}

// Compares whole normalised paths and needs LoadedScenes to exist. Entry 0 counts too; the empty
// name of the starting world matches no request, since a normalised path ends in ".zscene".
bool is_loaded(const World& world, std::string_view name) {
    const auto loaded = world.resource<LoadedScenes>();
    return std::any_of(loaded->scenes.begin(), loaded->scenes.end(),
                       [&](const LoadedScene& scene) { return scene.name == name; });
}

// The spawn of one request; on failure the spawner has already removed what
// it made, so the world is as before.
zuv_base::Result<std::vector<Entity>> read_and_spawn(World& world, const std::string& path) {
    // Reading and spawning in one go suits an additive load; handle_load takes the two steps apart
    // because the scene reset has to run between them.
    auto scene = load_scene(world, path);
    if (!scene) return std::unexpected(std::move(scene.error()));
    return scene_file::spawn(world, *scene);
}

void run_scene_reset(zuv_core::App& app) {
    void (*run)(zuv_core::App&) = nullptr;
    // The pointer is copied out so that the borrow of SceneReset ends with this statement.
    if (auto reset = app.world.get_resource<SceneReset>()) run = reset->run;
    // Called with no borrow held: the resets change resources of every kind.
    if (run) run(app);
}

void handle_load(zuv_core::App& app, const std::string& path, std::vector<SceneEvent>& events) {
    World& world = app.world;
    auto scene = load_scene(world, path);
    if (!scene) {
        events.push_back(SceneEvent::Failed{path, scene.error().text()});
        return;
    }
    // The old scene's per-scene state goes while its entities still live (a
    // script's Final still sees its object), and before the new scene's
    // entities exist, so no module keeps them as leftovers of the old one.
    run_scene_reset(app);
    // Spawned before the loaded scenes go, so that a scene which fails to
    // load leaves the running game's entities as they were.
    auto spawned = scene_file::spawn(world, *scene);
    if (!spawned) {
        events.push_back(SceneEvent::Failed{path, spawned.error().text()});
        return;
    }
    // Taking the list out in one statement leaves LoadedScenes empty and unborrowed while the old
    // entities are despawned. The new scene's entities are not in it, so they survive.
    std::vector<LoadedScene> previous =
        std::exchange(world.resource_mut<LoadedScenes>()->scenes, {});
    for (const LoadedScene& scene : previous) despawn_scene_entities(world, scene.entities);
    // With a.zscene as main scene and b.zscene added, loading c.zscene reports Unloaded a,
    // Unloaded b, then Loaded c. The unnamed starting world goes without an event.
    for (const LoadedScene& scene : previous) {
        if (!scene.name.empty()) events.push_back(SceneEvent::Unloaded{scene.name});
    }
    // The list was emptied above, so this becomes entry 0, the main scene.
    world.resource_mut<LoadedScenes>()->scenes.push_back({path, std::move(*spawned)});
    events.push_back(SceneEvent::Loaded{path, false});
}

void handle_load_additive(World& world, const std::string& path, std::vector<SceneEvent>& events) {
    // A scene already loaded, as main or added, is not spawned twice, and the request reports no
    // event.
    if (is_loaded(world, path)) return;
    auto spawned = read_and_spawn(world, path);
    if (!spawned) {
        events.push_back(SceneEvent::Failed{path, spawned.error().text()});
        return;
    }
    world.resource_mut<LoadedScenes>()->scenes.push_back({path, std::move(*spawned)});
    events.push_back(SceneEvent::Loaded{path, true});
}

void handle_unload(World& world, const std::string& path, std::vector<SceneEvent>& events) {
    LoadedScene removed;
    {
        auto loaded = world.resource_mut<LoadedScenes>();
        auto& list = loaded->scenes;
        // Entry 0, the main scene, is never unloaded this way.
        if (list.size() < 2) return;
        const auto found =
            std::find_if(list.begin() + 1, list.end(),
                         [&](const LoadedScene& scene) { return scene.name == path; });
        if (found == list.end()) return;
        // Moved out before the erase, which would destroy the entity list; the despawn then runs
        // after the block has released LoadedScenes.
        removed = std::move(*found);
        list.erase(found);
    }
    despawn_scene_entities(world, removed.entities);
    events.push_back(SceneEvent::Unloaded{path});
}

}  // namespace

// For example, " ././levels\cave " is trimmed, loses both "./", becomes "levels/cave" and ends as
// "levels/cave.zscene". Empty text gives ".zscene". The result is also the name by which
// LoadedScenes finds a scene, so the same spelling rules must hold for loading and unloading.
std::string scene_request_path(std::string_view scene) {
    while (!scene.empty() && is_space(scene.front())) scene.remove_prefix(1);
    while (!scene.empty() && is_space(scene.back())) scene.remove_suffix(1);
    while (scene.starts_with("./")) scene.remove_prefix(2);
    std::string path(scene);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.ends_with(kSceneExtension)) path.append(kSceneExtension);
    return path;
}

zuv_base::Result<SceneFile> load_scene(const World& world, std::string_view path) {
    auto resources = zuv_resource::project_resources(world);
    if (!resources) return std::unexpected(std::move(resources.error()));
    // The limit is 256 << 20, or 268435456 bytes.
    auto text = resources->read_text(path, scene_file_limit);
    if (!text)
        return std::unexpected(std::move(text.error()).with_context("loading scene `{}`", path));
    std::vector<scene_file::SkippedKey> skipped;
    auto scene = SceneFile::parse(*text, skipped);
    if (!scene) return std::unexpected(std::move(scene.error()).with_context("in {}", path));
    // None of the warnings from here on makes the load fail. entity_index is a position in the
    // entities just parsed.
    for (const scene_file::SkippedKey& key : skipped) {
        zuv_base::log_warn(
            "zuv_gamesys", "{}",
            scene_file::skipped_key_warning(path, scene->entities[key.entity_index].name, key));
    }
    // parse() sees only the text, so keys that modules registered in the world need this second
    // pass.
    for (std::size_t i = 0; i < scene->entities.size(); ++i) {
        for (const auto& key : scene_file::skipped_extra_keys(world, i, scene->entities[i])) {
            zuv_base::log_warn("zuv_gamesys", "{}",
                               scene_file::skipped_key_warning(path, scene->entities[i].name, key));
        }
    }
    // Unknown keys stay as extra data; one that looks like a misspelt key
    // would otherwise vanish into it without a word.
    for (const scene_file::EntityData& entity : scene->entities) {
        for (const auto& [key, value] : entity.extra.values) {
            if (auto likely = scene_file::likely_entity_key(world, key)) {
                zuv_base::log_warn("zuv_gamesys",
                                   "{}: entity `{}` has the unknown key `{}`, kept as extra data; "
                                   "did you mean `{}`?",
                                   path, entity.name, key, *likely);
            }
        }
    }
    // A key of a Circuit left off: once per key and scene, at the first
    // entity that holds it.
    if (auto off = world.get_resource<scene_file::OffCircuitKeys>()) {
        // The keys form the outer loop and the search stops at the first holder, which limits each
        // listed key to one warning however many entities carry it.
        for (const auto& [key, circuit] : off->keys) {
            const auto holder = std::find_if(
                scene->entities.begin(), scene->entities.end(),
                [&](const scene_file::EntityData& e) { return e.extra.values.contains(key); });
            if (holder == scene->entities.end()) continue;
            zuv_base::log_warn("zuv_gamesys",
                               "{}: entity `{}` has `{}`, which does nothing while the Circuit "
                               "`{}` is off (circuits.lock does not enable it)",
                               path, holder->name, key, circuit);
        }
    }
    return std::move(*scene);
}

void despawn_scene_entities(World& world, const std::vector<Entity>& entities) {
    for (Entity entity : entities) {
        // Liveness is tested anew for each entry, because despawning an earlier one may have taken
        // this one along with its subtree.
        if (world.is_alive(entity) && !world.has<zuv_scene::Parent>(entity)) {
            zuv_scene::despawn_recursive(world, entity);
        }
    }
    // What is left had a parent that the first pass did not remove, such as a scene entity
    // attached under one from outside the list.
    for (Entity entity : entities) {
        if (world.is_alive(entity)) zuv_scene::despawn_recursive(world, entity);
    }
}

}  // namespace zuv_gamesys::scenes

namespace zuv_gamesys {

void push_scene_event(zuv_ecs::World& world, scenes::SceneRequest request) {
    if (auto queue = world.get_resource_mut<scenes::SceneRequests>()) {
        queue->requests.push_back(std::move(request));
    }
}

void scene_requests(zuv_core::App& app) {
    using namespace scenes;
    zuv_ecs::World& world = app.world;

    std::vector<SceneRequest> requests;
    {
        auto queue = world.get_resource_mut<SceneRequests>();
        if (!queue || queue->requests.empty()) return;
        // Takes the whole batch and releases the queue before any handler runs; a request pushed
        // during handling waits for the next run.
        requests = std::exchange(queue->requests, {});
    }

    // Must come before the first request is handled: the handlers expect the resource, and the
    // snapshot may hold only entities from before any scene was spawned.
    if (!world.resource_cell<LoadedScenes>()) {
        LoadedScenes loaded;
        loaded.scenes.push_back({std::string(), reachable_entities(world)});
        world.insert_resource(std::move(loaded));
    }

    std::vector<SceneEvent> events;
    for (const SceneRequest& request : requests) {
        const std::string path = scene_request_path(request.scene);
        switch (request.kind) {
            case SceneRequestKind::Load:
                handle_load(app, path, events);
                break;
            case SceneRequestKind::LoadAdditive:
                handle_load_additive(world, path, events);
                break;
            case SceneRequestKind::Unload:
                handle_unload(world, path, events);
                break;
        }
    }

    // Logged before the events are moved out below, while their texts are still intact.
    for (const SceneEvent& event : events) {
        if (const auto* failed = std::get_if<SceneEvent::Failed>(&event.value)) {
            zuv_base::log_error(kLogTarget, "scene {}: {}", failed->scene, failed->message);
        }
    }
    // Appends, so events already recorded this frame stay in front. SceneEvents has to be in the
    // world by now, as nothing here inserts it.
    auto out = world.resource_mut<SceneEvents>();
    out->events.insert(out->events.end(), std::make_move_iterator(events.begin()),
                       std::make_move_iterator(events.end()));
}

}  // namespace zuv_gamesys
