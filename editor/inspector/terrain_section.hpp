#pragma once
// The Terrain section: the scene view's sculpt tool and brush, the
// terrain's size and resolution, hills generated from a seed, flattening,
// the material colours and levels and the collider switch.
//
// Stitched tiles (a stitch group another object shares) keep their shared
// size and resolution. Their hills are generated at their place in the
// world and bent to meet their neighbours, and after any change of their
// heights the group's seams are welded again with this tile winning, so
// the neighbours follow its new edges.

#include <cstdint>
#include <optional>
#include <string>

#include "zuv_ecs/world.hpp"
#include "zuv_editor_core/controls.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
class EditorState;
}

namespace zuv_editor::inspector {

// The generation values of one terrain, remembered in the UI memory per
// entity while the editor runs.
struct TerrainGeneration {
    std::uint32_t seed = 1;
    float height = 6.0f;
    float rough = 0.5f;
};

// The editor's sculpt tool (none: sculpting is off) and brush, as the
// section edits them.
struct TerrainBrush {
    std::optional<zuv_gamesys::terrain::SculptMode> tool;
    float radius = 4.0f;
    float strength = 0.5f;
};

// The seed "🎲" gives: the next value of the generator, below 100000
// (0 gives 12345, 99999 gives 28268).
std::uint32_t next_terrain_seed(std::uint32_t seed);

// "Left-drag to sculpt · Ctrl reverses the brush", from the sculpt and
// reverse-sculpt gestures.
std::string sculpt_hint(const Gestures& gestures);

// Fills `terrain` (the entity's working copy) with hills. An unstitched
// tile, or one whose world matrix cannot be inverted, samples the noise at
// (0, 0); a stitched one samples it at its place in the world, its edges
// bent to its edge neighbours and its corners pinned to its diagonal ones.
// When those cannot be met the copy stays as it was.
void generate_hills(const zuv_ecs::World& world, zuv_ecs::Entity entity, bool stitched,
                    const TerrainGeneration& generation, zuv_gamesys::terrain::Terrain& terrain);

// The rows over `terrain`, edited in place, with the editor's brush.
void terrain_rows(zuv_ui::Ui& ui, const EditorState& state, zuv_ecs::Entity entity, bool stitched,
                  TerrainBrush& brush, zuv_gamesys::terrain::Terrain& terrain,
                  TerrainGeneration& generation);

// The body over the entity's Terrain, written back on a real change; new
// heights on a stitched tile re-weld its group.
void terrain_body(zuv_ui::Ui& ui, EditorState& state, zuv_ecs::Entity entity);

}  // namespace zuv_editor::inspector
