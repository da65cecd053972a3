/*
 * Test support for turning small documents into worlds and worlds back into plain strings. Records
 * from record() are gathered by document() into a SceneFile, and the readers map entities to names
 * so that a whole hierarchy can be compared in a single assertion.
 */
#pragma once
// Helpers for tests that move documents in and out of a world: building
// entity records and reading back names and hierarchy.

#include <optional>
#include <string>
#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_gamesys::testing {

inline EntityData record(std::uint32_t id, std::string name,
                         std::optional<std::uint32_t> parent = {}) {
    EntityData data;
    data.id = id;
    data.name = std::move(name);
    data.parent = parent;
    return data;
}

inline SceneFile document(std::vector<EntityData> records) {
    SceneFile scene;
    scene.entities = std::move(records);
    return scene;
}

// An entity without a Name yields a placeholder, so a missing name appears as a readable mismatch
// in the compared list.
inline std::string name_of(const zuv_ecs::World& world, zuv_ecs::Entity e) {
    auto name = world.get<zuv_scene::Name>(e);
    return name ? name->value : std::string("<no name>");
}

inline std::vector<std::string> names_of(const zuv_ecs::World& world,
                                         const std::vector<zuv_ecs::Entity>& list) {
    std::vector<std::string> out;
    for (zuv_ecs::Entity e : list) out.push_back(name_of(world, e));
    return out;
}

inline std::vector<std::string> root_names(const zuv_ecs::World& world) {
    return names_of(world, zuv_scene::roots(world));
}

inline std::vector<std::string> child_names(const zuv_ecs::World& world, zuv_ecs::Entity e) {
    return names_of(world, zuv_scene::children_of(world, e));
}

// An empty result means the entity carries no RootOrder, which keeps it apart from one whose order
// is 0.
inline std::optional<std::uint32_t> root_order(const zuv_ecs::World& world, zuv_ecs::Entity e) {
    auto order = world.get<zuv_scene::RootOrder>(e);
    if (!order) return std::nullopt;
    return order->value;
}

}  // namespace zuv_gamesys::testing
