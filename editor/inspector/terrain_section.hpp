#pragma once
// The Terrain section: the brush, the terrain's size and resolution, hills
// generated from a seed, flattening, the material colours and levels and
// the collider switch.
//
// Stitched tiles (a stitch group another object shares) keep their shared
// size and resolution, and their heights change only together with their
// neighbours', so this section leaves their heights to the scene view's
// stitched terrain tools.

#include <cstdint>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
struct EditorState;
}

namespace zuv_editor::inspector {

// The generation values of one terrain, remembered in the UI memory per
// entity while the editor runs.
struct TerrainGeneration {
    std::uint32_t seed = 1;
    float height = 6.0f;
    float rough = 0.5f;
};

// The seed "🎲" gives: the next value of the generator, below 100000
// (0 gives 12345, 99999 gives 28268).
std::uint32_t next_terrain_seed(std::uint32_t seed);

// Whether the entity's stitch group is shared by another object.
bool terrain_stitched(const zuv_ecs::World& world, zuv_ecs::Entity entity);

// The rows over `terrain`, edited in place, with the editor's brush.
void terrain_rows(zuv_ui::Ui& ui, float& brush_radius, float& brush_strength, bool stitched,
                  zuv_gamesys::terrain::Terrain& terrain, TerrainGeneration& generation);

// The body over the entity's Terrain, written back on a real change.
void terrain_body(zuv_ui::Ui& ui, EditorState& state, zuv_ecs::Entity entity);

}  // namespace zuv_editor::inspector
