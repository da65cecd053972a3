/*
 * Answers questions about a caller-supplied span of entities by walking it in order and probing
 * each one's components through a const World. The terrain functions take group membership from
 * stitch_group_of, so an entity without a usable group text is left out in the same way by the ray
 * test, the collecting and the filtering. Whatever must last from one call to the next belongs to
 * the caller: the best hit so far, the starting count, the set of groups and the scan position.
 */
#include "zuv_editor_core/terrain_queries.hpp"

#include <algorithm>
#include <bit>

#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

namespace {

using zuv_gamesys::ExtraData;

// IEEE total order, for distances that may be NaN.
bool total_less(float a, float b) {
    // Non-negative floats already sort by their bits read as a signed integer. Negative ones sort
    // backwards, so their lower 31 bits are flipped: -0.0f (0x80000000) becomes -1, just below
    // +0.0f at 0. A NaN with a clear sign bit lands above infinity and so loses to a real
    // distance, where plain < would answer false both ways.
    auto key = [](float f) {
        const auto bits = std::bit_cast<std::int32_t>(f);
        return bits < 0 ? bits ^ 0x7fffffff : bits;
    };
    return key(a) < key(b);
}

}  // namespace

std::optional<std::string> stitch_group_of(const World& world, Entity entity) {
    auto extra = world.get<ExtraData>(entity);
    if (!extra) return std::nullopt;
    const auto* value = extra->values.find("terrain_stitch_group");
    if (!value || !value->is_string()) return std::nullopt;
    return *value->if_string();
}

bool same_stitch_group(const World& world, Entity a, Entity b) {
    auto group_a = stitch_group_of(world, a);
    // Returns early because two empty optionals compare equal, which would otherwise stitch
    // together terrains that have no group.
    if (!group_a) return false;
    auto group_b = stitch_group_of(world, b);
    return group_b && *group_a == *group_b;
}

std::optional<StitchedHit> nearest_stitched_terrain_hit(const World& world,
                                                        std::span<const Entity> entities,
                                                        Entity target, const zuv_render::Ray& ray,
                                                        std::optional<StitchedHit> best) {
    for (const Entity entity : entities) {
        // The target is let through by identity, since a target without a group doesn't even match
        // itself. It is still tested only if it stands in the span.
        if (entity != target && !same_stitch_group(world, target, entity)) continue;
        if (!world.has<zuv_scene::GlobalTransform>(entity)) continue;
        auto terrain = world.get<zuv_gamesys::terrain::Terrain>(entity);
        if (!terrain) continue;
        const auto hit = zuv_render::raycast_terrain(world, entity, *terrain, ray);
        if (!hit.hit) continue;
        // On a tie the earlier hit stays. Passing one call's result as the next call's `best`
        // carries the search over several spans.
        if (!best || total_less(hit.distance, best->hit.distance)) best = StitchedHit{entity, hit};
    }
    return best;
}

std::size_t count_cinematic_shots(const World& world, std::span<const Entity> entities,
                                  Entity left_out, std::size_t start) {
    std::size_t count = start;
    for (const Entity entity : entities) {
        if (entity == left_out) continue;
        auto extra = world.get<ExtraData>(entity);
        // Having the key is enough; its value isn't looked at.
        if (extra && extra->values.contains("cinematic_shot")) ++count;
    }
    return count;
}

std::vector<Entity> framing_candidates(const World& world, std::span<const Entity> entities) {
    std::vector<Entity> kept;
    for (const Entity entity : entities) {
        bool has_model = false;
        if (auto model = world.get<zuv_gamesys::Model>(entity)) {
            // Skips the entity altogether, so a Plane that also has a Sprite isn't framed either.
            if (model->mesh == zuv_gamesys::BuiltinMesh::Plane) continue;
            has_model = true;
        }
        if (has_model || world.has<zuv_gamesys::Sprite>(entity)) kept.push_back(entity);
    }
    return kept;
}

void stitch_groups_of_entities(const World& world, std::span<const Entity> entities,
                               StitchGroups& groups) {
    for (const Entity entity : entities) {
        // Groups already in the set stay, and a repeated group is stored once.
        if (auto group = stitch_group_of(world, entity)) groups.insert(std::move(*group));
    }
}

std::vector<Entity> entities_in_stitch_groups(const World& world, std::span<const Entity> entities,
                                              const StitchGroups& groups) {
    std::vector<Entity> kept;
    for (const Entity entity : entities) {
        auto group = stitch_group_of(world, entity);
        if (group && groups.contains(*group)) kept.push_back(entity);
    }
    return kept;
}

bool other_entity_in_stitch_group(const World& world, std::span<const Entity> entities,
                                  Entity left_out, std::string_view group) {
    return std::ranges::any_of(entities, [&](Entity entity) {
        if (entity == left_out) return false;
        auto own = stitch_group_of(world, entity);
        return own && *own == group;
    });
}

std::optional<Entity> next_rig_volume_entity(const World& world, std::span<const Entity> entities,
                                             std::size_t& position) {
    while (position < entities.size()) {
        // Moves on before testing, so the next call resumes after the entity returned. With
        // volumes at indices 1 and 4, `position` goes from 0 to 2, then 5, then the span's size.
        // The span must keep its order between calls.
        const Entity entity = entities[position++];
        if (world.has<zuv_gamesys::rig::RigVolume>(entity)) return entity;
    }
    return std::nullopt;
}

std::vector<std::string> names_in_both_lists(std::vector<std::string> names,
                                             std::span<const std::string> first,
                                             std::span<const std::string> second) {
    // Works on the by-value copy, so order and repeats come from `names`: {a, b, c} against {a, c}
    // and {c, d} leaves {c}.
    std::erase_if(names, [&](const std::string& name) {
        return std::ranges::find(first, name) == first.end() ||
               std::ranges::find(second, name) == second.end();
    });
    return names;
}

}  // namespace zuv_editor
