#pragma once
// Stitched terrain: equal square tiles grown beside one another, whose
// shared edges meet exactly. Tiles that belong together carry the same
// stitch group text under the kept scene key "terrain_stitch_group", so the
// group survives in the scene file. Placement snaps a new Terrain to the
// free slot beside an existing one; the brush and the Inspector edit a
// whole group and weld its seams again. Every refusal is silent: the caller
// falls back on the single-tile behaviour.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_editor_core/terrain_queries.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

class EditorState;

using zuv_gamesys::terrain::SculptMode;
using zuv_gamesys::terrain::Terrain;

// A neighbour of a tile being built: on its +x (1, 0), -x (-1, 0), +z (0, 1)
// or -z (0, -1) side in the tile's local frame.
struct StitchNeighbour {
    int dx = 0;
    int dz = 0;
    Terrain terrain;
};

// The tile to create: where, with what heights, and beside whom.
struct StitchPlacement {
    zuv_scene::Transform transform;
    Terrain terrain;
    std::vector<Entity> neighbours;
};

// One group member as the group operations carry it; the cell is its place
// in the group grid, in tile sizes, from the tile the operation started on.
struct StitchTile {
    Terrain terrain;
    Entity entity;
    std::array<std::int64_t, 2> cell{};
};

// Only members that the brush may reach: a world point and a radius.
struct BrushFilter {
    zuv_base::Vec3 point;
    float radius = 0.0f;
};

// Sets the entity's group, keeping its other kept keys.
void set_stitch_group(World& world, Entity entity, std::string_view group);
// Some other entity is in the entity's group; false without a group.
bool stitch_group_shared(const World& world, Entity entity);

// Finite, invertible, and rebuilt from its translation, rotation and scale
// within 0.001: no shear, so tiles can line up on a grid.
bool is_plain_transform(const zuv_base::Mat4& matrix);

// The best free slot beside an active terrain that the pointer ray points
// at, with a tile planned for it (seed 1); none when there is no slot.
std::optional<StitchPlacement> find_stitch_slot(const World& world, const zuv_render::Ray& ray);

// The tile beside `source` on its (dx, dz) side, with generated hills bent
// to meet every exact edge neighbour; none when the slot is taken, a
// touching tile does not line up, or the neighbours disagree.
std::optional<StitchPlacement> plan_stitched_tile(const World& world, Entity source, int dx, int dz,
                                                  std::uint32_t seed);

// Generates the heights for a tile at `slot` so that neighbouring tiles
// sample one continuous noise field.
void generate_tile_heights(Terrain& terrain, const zuv_base::Mat4& slot, std::uint32_t seed);

// Bends the edges to the neighbours' and fades the correction out halfway
// across. False when two neighbours disagree at a shared vertex or one holds
// a non-finite height.
bool stitch_edges(Terrain& terrain, std::vector<StitchNeighbour> neighbours);

// Spawns "Stitched Terrain" for the placement, in the least group of its
// neighbours (merging the groups it joins) or a new "terrain-N".
Entity create_stitched_terrain(EditorState& editor, const StitchPlacement& placement);

// The entity's group members that line up on its grid (itself included),
// in entity order; with a filter only those the brush may reach.
std::vector<StitchTile> stitch_group_tiles(const World& world, Entity entity,
                                           std::optional<BrushFilter> filter = std::nullopt);

// One brush dab over every member the brush reaches, seams welded with the
// entity's tile winning. `amount` is the dab's strength for this frame and
// `target` the Flatten height. False when the entity has no usable group:
// the caller sculpts the single terrain itself.
bool sculpt_stitch_group(World& world, Entity entity, zuv_base::Vec3 brush_point, SculptMode mode,
                         float radius, float amount, float target);

// Makes shared border vertices equal (the primary tile's value, else the
// first's) and stores every tile's terrain back on its entity.
void weld_and_store_tiles(World& world, Entity primary, std::vector<StitchTile> tiles);

// find_stitch_slot for a placement that runs every frame: a plan is kept by
// its source, side and the world's terrains and transforms, so an unchanged
// scene is not planned again.
class StitchSlotCache {
  public:
    std::optional<StitchPlacement> find(const World& world, const zuv_render::Ray& ray);
    // How many plans were computed rather than reused.
    std::size_t plans_computed() const { return computed_; }

  private:
    struct Key {
        Entity source;
        int dx = 0;
        int dz = 0;
        std::uint64_t content_hash = 0;
        std::uint64_t serial = 0;
        std::uint64_t terrain_writes = 0;
        std::uint64_t transform_writes = 0;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::optional<StitchPlacement> plan;
    };
    std::vector<Entry> entries_;
    std::size_t computed_ = 0;
};

}  // namespace zuv_editor
