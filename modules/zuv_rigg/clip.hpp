#pragma once
// Clip keys and sampling, and the small lookups that tie a clip's tracks to
// a rig's volumes. A track names its volume by the volume entity's Name.
// Two key times count as the same key when they differ by less than 0.001 s.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_rigg {

using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::rig::RigClip;
using zuv_gamesys::rig::RigPose;
using zuv_gamesys::rig::RigTrack;
using zuv_scene::Transform;

inline constexpr float kSameKeyTime = 0.001f;

// The track's pose at time t (finite): the first key before the first key
// time, the last after the last, and between two keys an eased (smoothstep)
// blend with the rotation on the shortest arc. None for a track without keys.
std::optional<Transform> sample(const RigTrack& track, float t);

// Stores `pose` as the volume's key at t: overwrites the first key within
// 0.001 s of t (taking t as its time), else adds one, keeping the keys in
// ascending time. A volume without a track gets one at the end.
void set_key(RigClip& clip, std::string_view volume, float t, const Transform& pose);

// The clip's distinct key times, ascending; each time within 0.001 s of the
// last one kept is dropped.
std::vector<float> key_times(const RigClip& clip);

// Removes the tracks without keys, keeping the others in order.
void drop_empty_tracks(RigClip& clip);

// Removes every pose named exactly `name`.
void remove_named_poses(std::vector<RigPose>& poses, std::string_view name);

// Keeps, in order, the entities that are not `root` and have a RigVolume.
void retain_rig_volumes(const World& world, std::vector<Entity>& entities, Entity root);

// The rig's volume list: the root's subtree without the root, volumes only,
// in subtree order. Position i is joint i of skinning.
std::vector<Entity> rig_volumes(const World& world, Entity root);
// The same into `out`, with `stack` as working room (see collect_subtree).
void rig_volumes(const World& world, Entity root, std::vector<Entity>& out,
                 std::vector<Entity>& stack);

// Name text to entity over the list; a later entity wins a shared name.
std::unordered_map<std::string, Entity> volume_name_map(const World& world,
                                                        const std::vector<Entity>& entities);

// Every enabled Rig with an autoplay name, in Rig storage order.
std::vector<std::pair<Entity, std::string>> autoplay_rigs(const World& world);

}  // namespace zuv_rigg
