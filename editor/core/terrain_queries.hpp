#pragma once
// Small entity queries of the editor's tools: the terrain tools and the
// stitched-terrain builder, cinematic shot numbering, framing all objects,
// the rig volume inspector and Hook launch preparation. They read the world
// and never change it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_render_frame/picking.hpp"

namespace zuv_editor {

using zuv_ecs::Entity;
using zuv_ecs::World;

// The entity's terrain stitch group: the text of its kept scene key
// "terrain_stitch_group"; none when absent or not a text.
std::optional<std::string> stitch_group_of(const World& world, Entity entity);
// Both entities have a stitch group and the texts are equal.
bool same_stitch_group(const World& world, Entity a, Entity b);

struct StitchedHit {
    Entity entity;
    zuv_render::TerrainHit hit;
};

// The nearest hit of the ray on the target terrain or a terrain stitched to
// it, starting from `best`; a hit replaces the best only when strictly
// nearer.
std::optional<StitchedHit> nearest_stitched_terrain_hit(const World& world,
                                                        std::span<const Entity> entities,
                                                        Entity target, const zuv_render::Ray& ray,
                                                        std::optional<StitchedHit> best);

// `start` plus the entities, other than `left_out`, whose kept scene keys
// hold "cinematic_shot".
std::size_t count_cinematic_shots(const World& world, std::span<const Entity> entities,
                                  Entity left_out, std::size_t start);

// The entities with a Model or a Sprite, less those whose Model is the
// built-in Plane (the ground), in order.
std::vector<Entity> framing_candidates(const World& world, std::span<const Entity> entities);

using StitchGroups = std::unordered_set<std::string>;

// Adds the stitch group of every entity that has one.
void stitch_groups_of_entities(const World& world, std::span<const Entity> entities,
                               StitchGroups& groups);
// The entities whose stitch group is one of `groups`, in order.
std::vector<Entity> entities_in_stitch_groups(const World& world, std::span<const Entity> entities,
                                              const StitchGroups& groups);
// Whether an entity other than `left_out` is in the group.
bool other_entity_in_stitch_group(const World& world, std::span<const Entity> entities,
                                  Entity left_out, std::string_view group);

// The next entity from `position` on that has a RigVolume; `position` moves
// past it (to the end when there is none).
std::optional<Entity> next_rig_volume_entity(const World& world, std::span<const Entity> entities,
                                             std::size_t& position);

// The names that stand in both lists, in order.
std::vector<std::string> names_in_both_lists(std::vector<std::string> names,
                                             std::span<const std::string> first,
                                             std::span<const std::string> second);

}  // namespace zuv_editor
