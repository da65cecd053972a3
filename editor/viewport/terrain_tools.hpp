#pragma once
// The Scene View's terrain brush: the terrain point under the pointer, the
// brush rings drawn on the surface, and one frame of a sculpt stroke. A
// stroke edits the selected terrain, or every tile of its stitch group the
// brush reaches. Main thread only.

#include <optional>

#include "zuv_base/math.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_viewport/gizmos.hpp"
#include "zuv_gamesys/terrain.hpp"

namespace zuv_editor {

// The terrain under the pointer: the selected one or a tile of its group.
struct TerrainPick {
    Entity entity;
    zuv_base::Vec3 world_point;
    zuv_base::Vec3 local_point;
    zuv_base::Mat4 world_matrix;
    zuv_gamesys::terrain::Terrain terrain;
};

// One stroke's memory: the Flatten height is taken at its first frame.
struct SculptStroke {
    bool started = false;
    float target = 0.0f;
};

std::optional<TerrainPick> terrain_under_pointer(const EditorState& state, const ViewRect& view,
                                                 const zuv_base::Mat4& view_proj,
                                                 ScreenPoint pointer);

// The brush rings (full and half radius) and the centre dot while a
// terrain tool is active and the pointer is over the view.
void draw_terrain_brush(OverlayPainter& painter, const EditorState& state, const ViewRect& view,
                        const zuv_base::Mat4& view_proj, std::optional<ScreenPoint> pointer,
                        bool light_theme);

// What one frame of the brush reads from the view's pointer.
struct SculptInput {
    std::optional<ScreenPoint> pointer = std::nullopt;
    bool held_on_view = false;  // the sculpt button, held since a press on the view
    bool reverse = false;       // the reverse-sculpt modifier
    float dt = 1.0f / 60.0f;
};

// One frame of a stroke; true when the pointer belongs to the brush (even
// when nothing changed), so the view neither selects nor orbits with it.
bool sculpt_terrain_step(EditorState& state, SculptStroke& stroke, const ViewRect& view,
                         const zuv_base::Mat4& view_proj, const SculptInput& input);

}  // namespace zuv_editor
