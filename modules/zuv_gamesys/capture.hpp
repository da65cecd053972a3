#pragma once
// Turning live entities back into a scene document (saving, the Play
// snapshot, undo tracking, prefabs) and duplicating an entity through a
// capture and a spawn. The inverse of spawn.hpp.
//
// Record order is hierarchy order: each given root followed by its subtree
// in pre-order, children in Children order; ids are the record positions
// 0, 1, 2, ... So entity i of a spawned capture stands where entity i of the
// captured world stood, which the editor relies on to keep its selection
// across Stop, undo and redo.

#include <span>

#include "zuv_base/error.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace zuv_gamesys::scene_file {

// A document (version 1) of the given roots and their subtrees. Each record
// holds the entity's name, local transform (identity when it has none),
// "enabled": false for its own Inactive marker, its disabled features, tags,
// extra keys and deep copies of its game components. A root of the capture
// gets no parent, even when it has one in the world; RootOrder,
// GlobalTransform and run-time state are not captured. Deterministic: an
// unchanged world captures to an equal document.
SceneFile capture(const zuv_ecs::World& world, std::span<const zuv_ecs::Entity> roots);

// The capture of every root of the world in root order.
SceneFile capture_world(const zuv_ecs::World& world);

}  // namespace zuv_gamesys::scene_file

namespace zuv_gamesys {

// Copies the entity with its whole subtree and puts the copy right after it:
// directly after it among its parent's children, or, for a root, at the next
// root order (later roots move up by one). Returns the copy, not renamed;
// spawning's error is passed on unchanged.
zuv_base::Result<zuv_ecs::Entity> duplicate_entity(zuv_ecs::World& world, zuv_ecs::Entity entity);

}  // namespace zuv_gamesys
