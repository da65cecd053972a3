/*
 * Finds the scene's cinematics through the JSON records kept in ExtraData, and adds shots to them.
 * Listing passes each entity with ExtraData to director_entry and sorts the results by name.
 * Adding a shot spawns a camera object under the cinematic, places it where the editor camera
 * stands, and gives it a record that new_record fills from the installed Circuit's manifest. Play
 * requests are just appended to a resource in the world.
 */
#include "zuv_editor_core/cinematics.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_circuit/lock.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_core/terrain_queries.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

namespace {

using zuv_base::Vec3;
using zuv_gamesys::ExtraData;

// Empty text counts as blank too, so an empty "name" falls back to the entity's Name.
bool blank(std::string_view text) {
    return std::ranges::all_of(text, [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

}  // namespace

std::optional<cinematic::CinematicDirectorEntry> cinematic::director_entry(const World& world,
                                                                           Entity entity) {
    auto extra = world.get<ExtraData>(entity);
    if (!extra) return std::nullopt;
    const zuv_json::Value* record = extra->values.find("cinematic");
    if (!record) return std::nullopt;
    // Stays empty when neither source gives a name; the entity is still listed.
    std::string name;
    const zuv_json::Value* own = record->find("name");
    if (own && own->is_string() && !blank(*own->if_string())) {
        name = *own->if_string();
    } else if (auto entity_name = world.get<zuv_scene::Name>(entity)) {
        name = entity_name->value;
    }
    return CinematicDirectorEntry{entity.index, entity.generation, std::move(name)};
}

std::vector<CinematicEntry> Cinematics::list(const World& world) {
    // Holds the lowered name beside its entry, so the sort doesn't lower names again at each
    // comparison.
    struct Keyed {
        std::string key;
        CinematicEntry entry;
    };
    std::vector<Keyed> keyed;
    for (const Entity entity : world.query<ExtraData>()) {
        auto found = cinematic::director_entry(world, entity);
        if (!found) continue;
        std::string key = zuv_core::lower_case(found->name);
        keyed.push_back({std::move(key), {entity, std::move(found->name)}});
    }
    // "Intro" and "intro" share the key "intro"; the stable sort leaves them in query order.
    std::ranges::stable_sort(keyed, {}, &Keyed::key);
    std::vector<CinematicEntry> entries;
    entries.reserve(keyed.size());
    for (Keyed& item : keyed) entries.push_back(std::move(item.entry));
    return entries;
}

Entity Cinematics::add_shot_from_view(EditorState& state, Entity cinematic) {
    World& world = state.app.world;
    // Collected before the spawn, so the new camera is not in the list its number is counted from.
    const std::vector<Entity> subtree = zuv_scene::collect_subtree(world, cinematic);
    const std::size_t number = count_cinematic_shots(world, subtree, cinematic, 1);

    const EditorCamera& camera = state.camera;
    const Vec3 target = camera.target;
    Vec3 eye{target.x, target.y, 50.0f};
    if (!camera.mode_2d) {
        // Yaw 0 and pitch 0 put the eye at target + (0, 0, distance); a positive pitch raises it.
        const float c = std::cos(camera.pitch);
        eye = target +
              Vec3{c * std::sin(camera.yaw), std::sin(camera.pitch), c * std::cos(camera.yaw)} *
                  camera.distance;
    }

    const Entity shot = state.spawn_object(ObjectKind::Camera, cinematic);
    zuv_scene::Transform placement;
    placement.translation = eye;
    placement = placement.look_at(target, Vec3{0.0f, 1.0f, 0.0f});
    // The placement so far is in world space, but a Transform is relative to the parent. With the
    // cinematic moved to x = 10, an eye at x = 12 is stored as x = 2. Without a GlobalTransform
    // the world placement is stored unchanged.
    zuv_base::Mat4 parent_inverse = zuv_base::Mat4::identity();
    if (auto global = world.get<zuv_scene::GlobalTransform>(cinematic))
        parent_inverse = zuv_base::inverse(global->matrix);
    world.insert(shot, zuv_scene::Transform::from_matrix(parent_inverse * placement.to_matrix()));
    if (auto lens = world.get_mut<zuv_gamesys::Camera>(shot)) lens->active = false;
    world.insert(shot, zuv_scene::Name{"Shot " + std::to_string(number)});

    zuv_json::Object record = new_record(state, "cinematic_shot");
    if (number > 1) record.insert("transition", zuv_json::Value("blend"));
    // Starts from a copy of the shot's present ExtraData, so that keys it already holds survive
    // the insert below.
    ExtraData extra;
    if (auto old = world.get<ExtraData>(shot)) extra = *old;
    extra.values.insert("cinematic_shot", zuv_json::Value(std::move(record)));
    world.insert(shot, std::move(extra));

    zuv_scene::propagate_transforms(world);
    state.selection = shot;
    return shot;
}

// A failure to list the circuits also gives an empty record rather than an error, so a shot can
// still be added.
zuv_json::Object Cinematics::new_record(const EditorState& state, std::string_view key) {
    zuv_json::Object record;
    if (!state.project) return record;
    auto installed = zuv_circuit::installed_circuits(state.project->resources.root());
    if (!installed) return record;
    for (const zuv_circuit::InstalledCircuit& circuit : *installed) {
        if (circuit.entry.id != kCinematicsCircuit || !circuit.entry.enabled || !circuit.manifest)
            continue;
        for (const zuv_circuit::ComponentDef& component : circuit.manifest->component) {
            if (component.id != key) continue;
            for (const zuv_circuit::NamedField& field : component.fields)
                record.insert(field.key, field.field.initial_value());
            return record;
        }
    }
    return record;
}

// Without a CinematicRequests resource in the world, the request is dropped silently.
void EditorState::queue_cinematic_command(zuv_gamesys::CinematicRequest request) {
    if (auto requests = app.world.get_resource_mut<zuv_gamesys::CinematicRequests>())
        requests->requests.push_back(std::move(request));
}

}  // namespace zuv_editor
