/*
 * Builds entities from a scene document in two passes over its records. The first creates every
 * entity, attaches its components and maps document ids to entities; the second uses that map to
 * link parents or number the roots. An error in either pass removes all entities made so far, so
 * callers see the whole scene or none of it. Propagating global transforms is a separate last
 * step, taken only after success.
 */
#include "zuv_gamesys/spawn.hpp"

#include <cstdint>
#include <unordered_map>

#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/terrain_field.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_gamesys::scene_file {

namespace {

using zuv_ecs::Entity;
using zuv_ecs::World;

template <typename T>
void insert_if_present(World& world, Entity entity, const std::optional<T>& value) {
    // An empty optional adds no component at all, rather than a default one.
    if (value) world.insert(entity, *value);
}

void insert_components(World& world, Entity entity, const EntityData& record) {
    insert_if_present(world, entity, record.camera);
    insert_if_present(world, entity, record.interface);
    insert_if_present(world, entity, record.model);
    insert_if_present(world, entity, record.sprite);
    insert_if_present(world, entity, record.particle_emitter);
    insert_if_present(world, entity, record.fog_emitter);
    insert_if_present(world, entity, record.light);
    insert_if_present(world, entity, record.script);
    insert_if_present(world, entity, record.collider);
    insert_if_present(world, entity, record.rigid_body);
    insert_if_present(world, entity, record.path);
    if (record.terrain) {
        // The scene is const and normalising may change size, resolution and heights, so it works
        // on a copy, which is then moved into the world.
        terrain::Terrain terrain = *record.terrain;
        terrain::normalize_terrain(terrain);
        world.insert(entity, std::move(terrain));
    }
    insert_if_present(world, entity, record.audio);
    insert_if_present(world, entity, record.post_volume);
    insert_if_present(world, entity, record.diagram);
    insert_if_present(world, entity, record.rig);
    insert_if_present(world, entity, record.rig_volume);
    insert_if_present(world, entity, record.shadow_caster);
    insert_if_present(world, entity, record.shadow_settings);
    if (!record.tags.empty()) world.insert(entity, Tags{record.tags});
    // Being active is the absence of this marker, so no other value of enabled inserts anything.
    if (record.enabled == false) world.insert(entity, zuv_scene::Inactive{});
    if (!record.disabled.empty()) world.insert(entity, DisabledFeatures{record.disabled});
    if (!record.extra.values.empty()) world.insert(entity, record.extra);
}

// Removes what a failed spawn made. The new entities are linked only among
// themselves, so despawning each of them leaves no trace in the rest of the
// world.
void despawn_all(World& world, const std::vector<Entity>& spawned) {
    for (Entity entity : spawned) world.despawn(entity);
}

}  // namespace

zuv_base::Result<std::vector<Entity>> spawn(World& world, const SceneFile& scene) {
    auto spawned = spawn_unpropagated(world, scene);
    if (spawned) zuv_scene::propagate_transforms(world);
    return spawned;
}

zuv_base::Result<std::vector<Entity>> spawn_unpropagated(World& world, const SceneFile& scene) {
    std::unordered_map<std::uint32_t, Entity> by_id;
    std::vector<Entity> spawned;
    spawned.reserve(scene.entities.size());
    // Counted before anything is spawned, because new entities have no parent until the second
    // pass and would otherwise raise the count. With 2 roots in the world and records A, B (child
    // of A) and C, A gets 2 and C gets 3.
    auto root_order = static_cast<std::uint32_t>(zuv_scene::roots(world).size());

    for (const EntityData& record : scene.entities) {
        const Entity entity = zuv_scene::spawn_named(world, record.name, record.transform);
        // Recorded before the id check, so that when the id is a duplicate this entity is
        // despawned with the others.
        spawned.push_back(entity);
        if (!by_id.emplace(record.id, entity).second) {
            despawn_all(world, spawned);
            return zuv_base::fail("duplicate entity id {} in scene", record.id);
        }
        insert_components(world, entity, record);
    }

    // Needs the finished id map, since a parent may come later in the document. Both lists are in
    // record order, so index i pairs a record with its entity.
    for (std::size_t i = 0; i < scene.entities.size(); ++i) {
        const EntityData& record = scene.entities[i];
        const Entity entity = spawned[i];
        if (record.parent) {
            const auto parent = by_id.find(*record.parent);
            if (parent == by_id.end()) {
                despawn_all(world, spawned);
                return zuv_base::fail("entity {} has unknown parent {}", record.id, *record.parent);
            }
            // A refused link (self or cycle) leaves the entity an unordered root.
            zuv_scene::set_parent(world, entity, parent->second, zuv_scene::kAtEnd);
        } else {
            world.insert(entity, zuv_scene::RootOrder{root_order});
            // Advances only for records that name no parent, so children and refused links leave
            // no gaps in the numbering.
            ++root_order;
        }
    }
    return spawned;
}

}  // namespace zuv_gamesys::scene_file
