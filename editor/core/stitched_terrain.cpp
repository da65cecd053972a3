/*
 * Finds free slots beside existing terrain tiles, plans a new tile whose edge heights match its
 * neighbours exactly, and keeps a stitched group joined while it is sculpted. A ray gives
 * candidate sides, which are planned in turn until one yields a placement; creating it spawns the
 * terrain and puts it and its neighbours under one group name. Sculpting edits copies of the tiles
 * in reach, evens out their common border vertices and only then writes them back. Placement is
 * read from GlobalTransform, so transforms must be propagated beforehand. Heights are stored row
 * by row, and neighbouring tiles each hold their own copy of a shared border.
 */
#include "zuv_editor_core/stitched_terrain.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "zuv_base/fatal.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_gamesys::ExtraData;
using zuv_scene::GlobalTransform;

// The ExtraData key for a tile's group name; tiles belong together when these strings are equal.
constexpr std::string_view kGroupKey = "terrain_stitch_group";

// at() takes the column first, then the row. Columns 0 to 2 are the scaled axes and column 3 is
// the position.
Vec3 column(const Mat4& m, int c) {
    return {m.at(c, 0), m.at(c, 1), m.at(c, 2)};
}

// Affine only: the bottom row is ignored and nothing is divided by w.
Vec3 transform_point(const Mat4& m, Vec3 p) {
    return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0),
            m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1),
            m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2)};
}

float distance(Vec3 a, Vec3 b) {
    return zuv_base::length(a - b);
}

// isnormal turns away zero, subnormals, infinities and NaN, so the size can be used as a divisor.
bool size_ok(float size) {
    return std::isnormal(size) && size > 0.0f;
}

bool all_finite(const Mat4& m) {
    return std::ranges::all_of(m.m, [](float f) { return std::isfinite(f); });
}

// Two samples a side is the minimum because grid spacing divides by resolution - 1; the height
// count must match so that row and column indices stay inside the vector.
bool grid_ok(const Terrain& terrain) {
    const std::size_t r = terrain.resolution;
    return terrain.resolution >= 2 && terrain.heights.size() == r * r;
}

// The tile's terrain and world matrix when it can be stitched.
struct UsableTile {
    Terrain terrain;
    Mat4 matrix;
};

std::optional<UsableTile> usable_tile(const World& world, Entity entity) {
    auto terrain = world.get<Terrain>(entity);
    auto global = world.get<GlobalTransform>(entity);
    if (!terrain || !global) return std::nullopt;
    if (!grid_ok(*terrain) || !size_ok(terrain->size) || !std::isfinite(terrain->size) ||
        !is_plain_transform(global->matrix))
        return std::nullopt;
    return UsableTile{*terrain, global->matrix};
}

struct SlotCandidate {
    Entity entity;
    int dx = 0;
    int dz = 0;
    // Distance from the ray's hit to the centre of the neighbouring slot, in tile sizes: 0 is a
    // direct hit, 0.8 the limit.
    float key = 0.0f;
};

// Steps (dx, dz) along the tile's local x and z axes. The order settles ties between candidates,
// since their sort is stable.
constexpr std::array<std::array<int, 2>, 4> kSides = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};

// The entities and sides the ray points near, best first.
std::vector<SlotCandidate> slot_candidates(const World& world, const zuv_render::Ray& ray) {
    std::vector<SlotCandidate> candidates;
    for (const Entity entity : world.query<Terrain>()) {
        if (!zuv_scene::is_active(world, entity)) continue;
        auto global = world.get<GlobalTransform>(entity);
        if (!global) continue;
        const Mat4 m = global->matrix;
        if (!is_plain_transform(m)) continue;
        const float size = world.get<Terrain>(entity)->size;
        if (!size_ok(size)) continue;

        const Vec3 up = column(m, 1);
        const float up_length = zuv_base::length(up);
        // An unusable up axis leaves n at zero, so facing is zero too and the next test drops the
        // tile.
        const Vec3 n = up_length > 0.0f && std::isfinite(up_length) ? up / up_length : Vec3{};
        const float facing = zuv_base::dot(n, ray.direction);
        if (std::fabs(facing) < 1e-5f) continue;
        // The ray is met with the tile's flat base plane, not its relief. The range test below is
        // written negated so that a NaN t is rejected as well.
        const float t = zuv_base::dot(n, column(m, 3) - ray.origin) / facing;
        if (!(t > 0.0f && t < 10000.0f)) continue;
        const Vec3 local = transform_point(zuv_base::inverse(m), ray.origin + ray.direction * t);
        // With size 10 and a hit at local (6, 0), the +x slot centre is 4 away, giving key 0.4,
        // while the z slots are about 11.7 away, beyond the limit of 8. A hit at the tile's own
        // centre is 10 from each slot and gives no candidate.
        for (const auto& [dx, dz] : kSides) {
            const float ox = local.x - static_cast<float>(dx) * size;
            const float oz = local.z - static_cast<float>(dz) * size;
            const float dist = std::sqrt(ox * ox + oz * oz);
            if (dist <= 0.8f * size) candidates.push_back({entity, dx, dz, dist / size});
        }
    }
    std::ranges::stable_sort(candidates, {}, &SlotCandidate::key);
    return candidates;
}

std::optional<StitchPlacement> first_placement(
    const World& world, const zuv_render::Ray& ray,
    const std::function<std::optional<StitchPlacement>(const SlotCandidate&)>& plan) {
    // Planning is costly, so it stops at the first candidate that succeeds; a refused one falls
    // through to the next best.
    for (const SlotCandidate& candidate : slot_candidates(world, ray)) {
        if (auto placement = plan(candidate)) return placement;
    }
    return std::nullopt;
}

// The smoothstep fade of a stitch correction, j steps in from the edge.
float edge_weight(int j, std::uint32_t r) {
    // l runs from 0 at the edge to 1 at the middle of the tile. With r = 5, j = 1 gives l = 0.5
    // and weight 0.5, and j = 2 gives weight 0.
    const float l = 2.0f * static_cast<float>(j) / static_cast<float>(r - 1);
    const float s = l * l * (3.0f - 2.0f * l);
    return 1.0f - s;
}

}  // namespace

// Starts from the entity's present ExtraData because the insert replaces the whole component; a
// blank one would lose the other values.
void set_stitch_group(World& world, Entity entity, std::string_view group) {
    ExtraData extra;
    if (auto old = world.get<ExtraData>(entity)) extra = *old;
    extra.values.insert(std::string(kGroupKey), zuv_json::Value(group));
    world.insert(entity, std::move(extra));
}

bool stitch_group_shared(const World& world, Entity entity) {
    const auto group = stitch_group_of(world, entity);
    if (!group) return false;
    const std::vector<Entity> entities = world.query<ExtraData>();
    return other_entity_in_stitch_group(world, entities, entity, *group);
}

// True when translation, rotation and scale alone can reproduce the matrix, which a sheared one
// fails. The determinant test comes first to refuse flattened axes: a uniform scale of 0.002 gives
// 8e-9 and is turned away.
bool is_plain_transform(const Mat4& matrix) {
    if (!all_finite(matrix)) return false;
    const Vec3 a = column(matrix, 0), b = column(matrix, 1), c = column(matrix, 2);
    if (std::fabs(zuv_base::dot(a, zuv_base::cross(b, c))) < 1e-8f) return false;
    const zuv_scene::Transform parts = zuv_scene::Transform::from_matrix(matrix);
    const Mat4 rebuilt = parts.to_matrix();
    for (int c_index = 0; c_index < 3; ++c_index) {
        if (!(distance(column(rebuilt, c_index), column(matrix, c_index)) <= 0.001f)) return false;
    }
    const Vec3 t = column(matrix, 3);
    return distance(t, parts.translation) <= 0.001f && std::fabs(matrix.at(3, 3) - 1.0f) <= 0.001f;
}

std::optional<StitchPlacement> find_stitch_slot(const World& world, const zuv_render::Ray& ray) {
    return first_placement(world, ray, [&](const SlotCandidate& candidate) {
        return plan_stitched_tile(world, candidate.entity, candidate.dx, candidate.dz, 1);
    });
}

// Plans the tile dx, dz steps from the source without changing the world. Returns nothing if the
// slot is occupied or if a terrain touching it along an edge does not line up in position, axes,
// size and resolution.
std::optional<StitchPlacement> plan_stitched_tile(const World& world, Entity source, int dx, int dz,
                                                  std::uint32_t seed) {
    const auto tile = usable_tile(world, source);
    if (!tile) return std::nullopt;
    const float size = tile->terrain.size;
    const std::uint32_t resolution = tile->terrain.resolution;
    const float tol = size * 0.0001f + 0.0001f;
    const float half = size * 0.5f;

    Mat4 slot = tile->matrix;
    // The step follows the source's own axes, scale included, so a rotated or scaled tile gets its
    // neighbour flush against its edge.
    const Vec3 moved = column(slot, 3) + column(slot, 0) * (size * static_cast<float>(dx)) +
                       column(slot, 2) * (size * static_cast<float>(dz));
    slot.at(3, 0) = moved.x;
    slot.at(3, 1) = moved.y;
    slot.at(3, 2) = moved.z;
    const Mat4 to_slot = zuv_base::inverse(slot);

    std::vector<Entity> neighbour_entities;
    std::vector<StitchNeighbour> neighbours;
    for (const Entity entity : world.query<Terrain, GlobalTransform>()) {
        const Mat4 world_matrix = world.get<GlobalTransform>(entity)->matrix;
        const Mat4 local = to_slot * world_matrix;
        if (!all_finite(local)) continue;
        auto other = world.get<Terrain>(entity);
        if (!size_ok(other->size)) continue;

        const Vec3 centre = column(local, 3);
        const Vec3 x_axis = column(local, 0), z_axis = column(local, 2);
        // Half the width, in slot space, of the box around the other tile, which may be turned
        // relative to the slot.
        const float extent_x = (std::fabs(x_axis.x) + std::fabs(z_axis.x)) * other->size * 0.5f;
        const float extent_z = (std::fabs(x_axis.z) + std::fabs(z_axis.z)) * other->size * 0.5f;
        // Positive means overlap, zero contact, negative a gap. For a slot of size 10 and an equal
        // tile centred at x = -10, ox is -5 - (-5) = 0 while oz is 10: contact along one edge.
        const float ox = std::min(centre.x + extent_x, half) - std::max(centre.x - extent_x, -half);
        const float oz = std::min(centre.z + extent_z, half) - std::max(centre.z - extent_z, -half);
        // Height plays no part here, so a terrain far above or below the slot also counts as
        // occupying it.
        if (ox > tol && oz > tol) return std::nullopt;
        if (ox < -tol || oz < -tol) continue;
        // Tiles that meet the slot only at a corner are skipped: they neither block it nor become
        // neighbours.
        if (std::fabs(ox) <= tol && std::fabs(oz) <= tol) continue;

        // It touches the slot along an edge: it must line up exactly.
        if (std::fabs(centre.y) > tol) return std::nullopt;
        std::optional<std::array<int, 2>> side;
        for (const auto& [sx, sz] : kSides) {
            if (std::fabs(centre.x - static_cast<float>(sx) * size) <= tol &&
                std::fabs(centre.z - static_cast<float>(sz) * size) <= tol) {
                side = std::array{sx, sz};
                break;
            }
        }
        if (!side) return std::nullopt;
        for (int c = 0; c < 3; ++c) {
            // Equal axes mean that both edges run the same way and that a height has the same
            // world scale on both tiles, so values can be copied across.
            if (!(distance(column(world_matrix, c), column(slot, c)) <= 1e-4f)) return std::nullopt;
        }
        if (std::fabs(other->size - size) > tol || other->resolution != resolution ||
            !grid_ok(*other))
            return std::nullopt;
        neighbour_entities.push_back(entity);
        neighbours.push_back({(*side)[0], (*side)[1], *other});
    }
    // The source goes through the same checks as the others; if it did not come out as a
    // neighbour, the new tile would not be joined to it.
    if (std::ranges::find(neighbour_entities, source) == neighbour_entities.end())
        return std::nullopt;

    // The copy carries over the source's settings; its heights are then generated afresh and bent
    // to meet the neighbours.
    Terrain terrain = tile->terrain;
    generate_tile_heights(terrain, slot, seed);
    if (!stitch_edges(terrain, std::move(neighbours))) return std::nullopt;
    return StitchPlacement{zuv_scene::Transform::from_matrix(slot), std::move(terrain),
                           std::move(neighbour_entities)};
}

void generate_tile_heights(Terrain& terrain, const Mat4& slot, std::uint32_t seed) {
    // This is the world origin in slot space, so its negation is the tile's offset along its own
    // axes. An unrotated, unscaled slot at (10, 0, 20) passes 10 and 20.
    const Vec3 p = column(zuv_base::inverse(slot), 3);
    zuv_gamesys::terrain::generate_heights(terrain, seed, 6.0f, 0.5f, -p.x, -p.z);
}

// Pulls each shared edge to the neighbour's heights and fades the change out towards the middle.
// The terrain must hold resolution squared heights. On false it may already be partly altered, so
// the caller has to discard it, as planning does with its copy.
bool stitch_edges(Terrain& terrain, std::vector<StitchNeighbour> neighbours) {
    std::ranges::stable_sort(neighbours, [](const StitchNeighbour& a, const StitchNeighbour& b) {
        return std::pair{a.dx, a.dz} < std::pair{b.dx, b.dz};
    });
    const std::uint32_t r = terrain.resolution;
    // Corrections stop at the middle and never reach the opposite edge. For r = 5 this is 3, so j
    // takes 1 and 2; for r = 2 it is 1 and only the edge itself changes.
    const std::uint32_t inward_steps = r - r / 2;
    std::map<std::size_t, float> assigned;
    std::vector<float>& heights = terrain.heights;
    for (const StitchNeighbour& neighbour : neighbours) {
        const std::size_t q = neighbour.terrain.resolution;
        const std::vector<float>& other = neighbour.terrain.heights;
        // The index step that leads from the shared edge into this tile: along a row for x
        // neighbours, across rows for z neighbours.
        std::ptrdiff_t step = 0;
        if (neighbour.dx == -1 && neighbour.dz == 0)
            step = 1;
        else if (neighbour.dx == 1 && neighbour.dz == 0)
            step = -1;
        else if (neighbour.dx == 0 && neighbour.dz == -1)
            step = static_cast<std::ptrdiff_t>(r);
        else if (neighbour.dx == 0 && neighbour.dz == 1)
            step = -static_cast<std::ptrdiff_t>(r);
        else
            zuv_base::fatal("stitch neighbour offset ({}, {})", neighbour.dx, neighbour.dz);

        for (std::size_t i = 0; i < r; ++i) {
            const std::size_t m = std::min<std::size_t>(i, q - 1);
            // f is the vertex on this tile's edge, g its twin on the neighbour's facing edge. With
            // r = q = 3, dx = -1 and i = 1, f is 3 (left column) and g is 5 (right column).
            std::size_t f = 0, g = 0;
            if (neighbour.dx == -1)
                f = i * r, g = m * q + (q - 1);
            else if (neighbour.dx == 1)
                f = i * r + (r - 1), g = m * q;
            else if (neighbour.dz == -1)
                f = i, g = m + q * (q - 1);
            else
                f = i + static_cast<std::size_t>(r) * (r - 1), g = m;
            if (g >= other.size()) return false;
            const float target = other[g];
            if (!std::isfinite(target)) return false;
            // A corner can belong to two neighbours. They must agree exactly, or no height could
            // satisfy both.
            const auto [at, fresh] = assigned.try_emplace(f, target);
            if (!fresh && at->second != target) return false;

            // At a corner already set by an earlier neighbour this is zero, so the fade leaves
            // that finished edge untouched.
            const float difference = target - heights[f];
            for (std::uint32_t j = 1; inward_steps >= 2 && j < inward_steps; ++j) {
                const auto index =
                    static_cast<std::ptrdiff_t>(f) + step * static_cast<std::ptrdiff_t>(j);
                heights[static_cast<std::size_t>(index)] +=
                    difference * edge_weight(static_cast<int>(j), r);
            }
            heights[f] = target;
        }
    }
    return true;
}

Entity create_stitched_terrain(EditorState& editor, const StitchPlacement& placement) {
    World& world = editor.app.world;
    StitchGroups joined;
    stitch_groups_of_entities(world, placement.neighbours, joined);

    std::string group;
    if (!joined.empty()) {
        // Neighbours from several groups merge under the smallest name, compared as text, so
        // "terrain-10" comes before "terrain-2".
        group = *std::ranges::min_element(joined);
    } else {
        StitchGroups in_use;
        stitch_groups_of_entities(world, world.query<ExtraData>(), in_use);
        for (std::uint64_t n = 1;; ++n) {
            group = "terrain-" + std::to_string(n);
            if (!in_use.contains(group)) break;
        }
    }
    // Collected before any name is rewritten, so members of the merged groups that do not touch
    // the new tile are renamed too. Neighbours without a group are added next.
    std::vector<Entity> members =
        entities_in_stitch_groups(world, world.query<ExtraData>(), joined);
    members.insert(members.end(), placement.neighbours.begin(), placement.neighbours.end());
    for (const Entity member : members) set_stitch_group(world, member, group);

    // Spawned without a parent, so the planned world transform can serve directly as its local
    // one. The inserts below replace the default name, transform and heights; the new object also
    // becomes the selection.
    const Entity entity = editor.spawn_object(ObjectKind::Terrain);
    world.insert(entity, zuv_scene::Name{"Stitched Terrain"});
    world.insert(entity, placement.transform);
    world.insert(entity, placement.terrain);
    set_stitch_group(world, entity, group);
    // spawn_object propagated the default placement, so the world matrix has to be refreshed for
    // the new one.
    zuv_scene::propagate_transforms(world);
    return entity;
}

// Returns copies of the group's tiles with their grid cells counted from the entity, which is cell
// (0, 0). Members with another size, resolution, axes or an off-grid position are left out. With a
// filter the entity itself can be missing if the brush is far from it.
std::vector<StitchTile> stitch_group_tiles(const World& world, Entity entity,
                                           std::optional<BrushFilter> filter) {
    const auto group = stitch_group_of(world, entity);
    const auto own = usable_tile(world, entity);
    if (!group || !own) return {};
    const float size = own->terrain.size;
    const Mat4 to_own = zuv_base::inverse(own->matrix);

    std::vector<StitchTile> tiles;
    for (const Entity member : world.query<Terrain, GlobalTransform>()) {
        const auto member_group = stitch_group_of(world, member);
        if (!member_group || *member_group != *group) continue;
        const Terrain& terrain = *world.get<Terrain>(member);
        const Mat4 n = world.get<GlobalTransform>(member)->matrix;
        if (terrain.resolution != own->terrain.resolution ||
            std::fabs(terrain.size - size) > 1e-4f || !grid_ok(terrain))
            continue;
        bool same_axes = true;
        for (int c = 0; c < 3; ++c)
            same_axes = same_axes && distance(column(n, c), column(own->matrix, c)) <= 1e-4f;
        if (!same_axes) continue;
        const Vec3 c = transform_point(to_own, column(n, 3));
        // At size 10, an offset of 19.9995 rounds to cell 2 and is 0.0005 off, within tolerance;
        // 19.9 is refused.
        const float gx = std::round(c.x / size), gz = std::round(c.z / size);
        if (!(std::fabs(c.x - size * gx) <= 0.001f && std::fabs(c.z - size * gz) <= 0.001f &&
              std::fabs(c.y) <= 0.001f))
            continue;
        if (filter) {
            const Vec3 p = transform_point(zuv_base::inverse(n), filter->point);
            // ax and az are how far the brush point lies outside the tile's square, zero inside
            // it. The reach adds one grid spacing: size 10 at resolution 11 with radius 2 reaches
            // 3.
            const float ax = std::max(std::fabs(p.x) - size * 0.5f, 0.0f);
            const float az = std::max(std::fabs(p.z) - size * 0.5f, 0.0f);
            const float reach = filter->radius + size / static_cast<float>(terrain.resolution - 1);
            if (std::sqrt(ax * ax + az * az) > reach) continue;
        }
        tiles.push_back(
            {terrain, member, {static_cast<std::int64_t>(gx), static_cast<std::int64_t>(gz)}});
    }
    return tiles;
}

// Returns false and changes nothing when no tile is in reach or the entity has no group.
bool sculpt_stitch_group(World& world, Entity entity, Vec3 brush_point, SculptMode mode,
                         float radius, float amount, float target) {
    std::vector<StitchTile> tiles =
        stitch_group_tiles(world, entity, BrushFilter{brush_point, radius});
    if (tiles.empty()) return false;
    for (StitchTile& tile : tiles) {
        auto global = world.get<GlobalTransform>(tile.entity);
        if (!global) continue;
        // The brush is moved into each tile's own space, so one stroke carries on across the
        // borders.
        const Vec3 local = transform_point(zuv_base::inverse(global->matrix), brush_point);
        zuv_gamesys::terrain::sculpt(tile.terrain, mode, local.x, local.z, radius, amount, target);
    }
    weld_and_store_tiles(world, entity, std::move(tiles));
    return true;
}

// Gives border vertices at the same grid position one height, then stores the tiles. All tiles
// must have the same resolution and cells counted from the same origin, as stitch_group_tiles
// delivers them.
void weld_and_store_tiles(World& world, Entity primary, std::vector<StitchTile> tiles) {
    struct Share {
        std::size_t tile;
        std::size_t vertex;
    };
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<Share>> shared;
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const std::uint32_t r = tiles[t].terrain.resolution;
        const auto last = static_cast<std::int64_t>(r) - 1;
        for (std::int64_t row = 0; row <= last; ++row) {
            for (std::int64_t col = 0; col <= last; ++col) {
                if (row != 0 && row != last && col != 0 && col != last) continue;
                // A vertex index across the whole group. At resolution 5, column 4 of cell 0 and
                // column 0 of cell 1 both give 4, so they land in one entry; an inner corner can
                // gather four tiles.
                const std::pair key{last * tiles[t].cell[0] + col, last * tiles[t].cell[1] + row};
                shared[key].push_back({t, static_cast<std::size_t>(row * (last + 1) + col)});
            }
        }
    }
    for (const auto& [key, entries] : shared) {
        if (entries.size() < 2) continue;
        // The primary tile's height wins where it has a share; otherwise the first tile in the
        // list decides.
        const auto winner = std::ranges::find_if(
            entries, [&](const Share& share) { return tiles[share.tile].entity == primary; });
        const Share& from = winner != entries.end() ? *winner : entries.front();
        const float height = tiles[from.tile].terrain.heights[from.vertex];
        for (const Share& share : entries) tiles[share.tile].terrain.heights[share.vertex] = height;
    }
    for (StitchTile& tile : tiles) {
        if (world.is_alive(tile.entity)) world.insert(tile.entity, std::move(tile.terrain));
    }
}

std::optional<StitchPlacement> StitchSlotCache::find(const World& world,
                                                     const zuv_render::Ray& ray) {
    return first_placement(world, ray, [&](const SlotCandidate& candidate) {
        // The key ties a plan to the source's content and to the world's serial and write
        // counters, so a counted change to a terrain or transform makes it miss.
        const Key key{candidate.entity,
                      candidate.dx,
                      candidate.dz,
                      world.get<Terrain>(candidate.entity)->content_hash(),
                      world.serial(),
                      world.writes<Terrain>(),
                      world.writes<zuv_scene::Transform>()};
        for (const Entry& entry : entries_) {
            // Refusals are stored too, so a blocked slot is not planned again while the scene
            // stays the same.
            if (entry.key == key) return entry.plan;
        }
        ++computed_;
        // Plans of an older scene never match again: start over.
        if (!entries_.empty() && (entries_.front().key.serial != key.serial ||
                                  entries_.front().key.terrain_writes != key.terrain_writes ||
                                  entries_.front().key.transform_writes != key.transform_writes))
            entries_.clear();
        entries_.push_back(
            {key, plan_stitched_tile(world, candidate.entity, candidate.dx, candidate.dz, 1)});
        return entries_.back().plan;
    });
}

}  // namespace zuv_editor
