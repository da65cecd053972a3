#pragma once
// The rig operations of the editor's rig mode, its inspector rows and its
// gizmos: binding, dragging, mirroring, poses and new volumes. Editor only:
// the player never links this library (zuv_rigg_editor). Each acts on the
// world at once and keeps no state; a missing component, name, pose or
// counterpart makes the step do nothing.
//
// The rig root is the rigged model's entity and its volumes are
// rig_volumes(world, root). GT(e) is e's GlobalTransform, or the identity
// without one; root space is the space of GT(root).

#include <optional>
#include <string_view>
#include <utility>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_rigg/module.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_rigg {

using zuv_gamesys::rig::RigShape;

// Binds the rig: every volume's rest becomes inverse(GT(root)) x GT(volume),
// as the volumes stand now, so the skin matrices are all the identity and
// the weights are computed again on the next deformation.
void capture_rest_transforms(World& world, Entity root);

// Moves `volume` to the world point and pulls its chain of parent volumes
// along, each keeping its rest distance to the next; the first volume whose
// parent is not a bound volume takes the rest of the move. Translations
// only; a non-finite step leaves its volume where it is.
void drag_volume_point(World& world, Entity root, Entity volume, Vec3 point);

// Places the L_/R_ counterpart of `volume` as its mirror image across the
// root's own YZ plane and copies the volume's shape, influence and falloff
// into it. The counterpart, or none for a name without an L_/R_ prefix, a
// rig without the counterpart, or a volume without a RigVolume.
std::optional<Entity> mirror_volume(World& world, Entity root, Entity volume);

// Stores the local transforms of the rig's named volumes as the pose
// `name`, replacing any pose of that name (the new one goes last).
void save_pose(World& world, Entity root, std::string_view name);
// Sets the volumes named in the pose `name` from it; false without a Rig or
// such a pose. A stored rotation is normalised; one of length 0 or with a
// non-finite part applies as the identity.
bool apply_pose(World& world, Entity root, std::string_view name);
// Puts every bound volume back at its rest, parents before children.
void reset_pose(World& world, Entity root);

// A new volume named `name` under `parent` (its last child): the shape,
// influence 1, falloff 0.15, no rest until the next binding.
Entity spawn_volume(World& world, Entity parent, std::string_view name, const RigShape& shape,
                    const Transform& transform);

// The bounds of the cached source mesh of `key`; none until the
// deformation system has loaded it, or when it failed to load.
std::optional<std::pair<Vec3, Vec3>> mesh_bounds(const RigRuntime& runtime, std::string_view key);

}  // namespace zuv_rigg
