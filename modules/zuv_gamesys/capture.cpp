#include "zuv_gamesys/capture.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_gamesys::scene_file {

namespace {

using zuv_ecs::Entity;
using zuv_ecs::World;

template <typename T>
void copy_component(const World& world, Entity entity, std::optional<T>& out) {
    out = world.get_cloned<T>(entity);
}

EntityData capture_record(const World& world, Entity entity) {
    EntityData record;
    if (auto name = world.get<zuv_scene::Name>(entity)) record.name = name->value;
    if (world.has<zuv_scene::Inactive>(entity)) record.enabled = false;
    if (auto disabled = world.get<DisabledFeatures>(entity)) record.disabled = disabled->names;
    if (auto transform = world.get<zuv_scene::Transform>(entity)) record.transform = *transform;
    copy_component(world, entity, record.camera);
    copy_component(world, entity, record.interface);
    copy_component(world, entity, record.model);
    copy_component(world, entity, record.sprite);
    copy_component(world, entity, record.particle_emitter);
    copy_component(world, entity, record.fog_emitter);
    copy_component(world, entity, record.light);
    copy_component(world, entity, record.script);
    copy_component(world, entity, record.collider);
    copy_component(world, entity, record.rigid_body);
    copy_component(world, entity, record.path);
    copy_component(world, entity, record.terrain);
    copy_component(world, entity, record.audio);
    copy_component(world, entity, record.post_volume);
    copy_component(world, entity, record.diagram);
    copy_component(world, entity, record.rig);
    copy_component(world, entity, record.rig_volume);
    copy_component(world, entity, record.shadow_caster);
    copy_component(world, entity, record.shadow_settings);
    if (auto tags = world.get<Tags>(entity)) record.tags = tags->tags;
    if (auto extra = world.get<ExtraData>(entity)) record.extra = *extra;
    return record;
}

}  // namespace

SceneFile capture(const World& world, std::span<const Entity> roots) {
    SceneFile scene;
    scene.version = kSceneFileVersion;
    std::unordered_map<Entity, std::uint32_t, EntityHash> ids;
    for (Entity root : roots) {
        for (Entity entity : zuv_scene::collect_subtree(world, root)) {
            const auto id = static_cast<std::uint32_t>(scene.entities.size());
            ids.insert_or_assign(entity, id);
            EntityData record = capture_record(world, entity);
            record.id = id;
            if (entity != root) {
                if (auto parent = world.get<zuv_scene::Parent>(entity)) {
                    const auto found = ids.find(parent->entity);
                    if (found != ids.end()) record.parent = found->second;
                }
            }
            scene.entities.push_back(std::move(record));
        }
    }
    return scene;
}

SceneFile capture_world(const World& world) {
    const std::vector<Entity> roots = zuv_scene::roots(world);
    return capture(world, roots);
}

}  // namespace zuv_gamesys::scene_file

namespace zuv_gamesys {

zuv_base::Result<zuv_ecs::Entity> duplicate_entity(zuv_ecs::World& world, zuv_ecs::Entity entity) {
    using zuv_ecs::Entity;
    std::optional<Entity> parent;
    if (auto link = world.get<zuv_scene::Parent>(entity)) parent = link->entity;

    std::vector<Entity> spawned;
    {
        const Entity source[] = {entity};
        const SceneFile copy = scene_file::capture(world, source);
        auto result = scene_file::spawn(world, copy);
        if (!result) return std::unexpected(std::move(result.error()));
        spawned = std::move(*result);
    }
    const Entity copy = spawned.front();

    if (parent) {
        const std::vector<Entity> siblings = zuv_scene::children_of(world, *parent);
        const auto at = std::find(siblings.begin(), siblings.end(), entity);
        const std::uint64_t position = at == siblings.end()
                                           ? zuv_scene::kAtEnd
                                           : static_cast<std::uint64_t>(at - siblings.begin()) + 1;
        world.remove<zuv_scene::RootOrder>(copy);
        zuv_scene::set_parent(world, copy, *parent, position);
        return copy;
    }

    const auto source_order = world.get_cloned<zuv_scene::RootOrder>(entity);
    if (!source_order) return copy;
    const std::uint32_t r = source_order->value;
    for (Entity root : zuv_scene::roots(world)) {
        if (root == copy) continue;
        if (auto order = world.get_mut<zuv_scene::RootOrder>(root); order && order->value > r) {
            order->value += 1;
        }
    }
    world.insert(copy, zuv_scene::RootOrder{r + 1});
    return copy;
}

}  // namespace zuv_gamesys
