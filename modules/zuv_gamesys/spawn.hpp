#pragma once
// Turning a scene document into live entities: the one way a scene's content
// enters the world (opening a scene, Stop, undo and redo, prefabs, run-time
// scene loading, duplication, scripts). Its inverse is capture.hpp.

#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace zuv_gamesys::scene_file {

// Spawns one entity per record, in record order, and returns them in that
// order: entry i is record i's entity. Each gets its Name, local Transform,
// GlobalTransform and a deep copy of every component the record holds
// (terrains normalised to a valid grid), Inactive for "enabled": false, and
// DisabledFeatures, Tags and ExtraData when non-empty. Parent links follow
// once every record has its entity, so a parent may stand after its child;
// children are appended in record order. Records without a parent get
// RootOrder n, n+1, ... where n is the number of roots before the call.
// A link the hierarchy refuses (a record naming itself, or closing a cycle)
// is passed over: that entity stays a root without RootOrder. Global
// transforms of the whole world are propagated once at the end.
//
// Ids mean something only within this document and this call. Errors:
// "duplicate entity id {} in scene" and "entity {} has unknown parent {}".
// A failed spawn despawns every entity it created before returning the
// error, so the world is left as it was before the call.
zuv_base::Result<std::vector<zuv_ecs::Entity>> spawn(zuv_ecs::World& world, const SceneFile& scene);

// As spawn, without the propagation at the end: each new entity's
// GlobalTransform is its record's local matrix until the caller propagates.
// For a pass that spawns many documents into one world, where a whole
// propagation after each would cost the number of documents times the
// world's size: the pass propagates once after its last.
zuv_base::Result<std::vector<zuv_ecs::Entity>> spawn_unpropagated(zuv_ecs::World& world,
                                                                  const SceneFile& scene);

}  // namespace zuv_gamesys::scene_file
