/*
 * Turns the pointer's place in the view into a terrain hit, then uses that hit to record the brush
 * overlay or to apply one frame of sculpting. Both paths go through terrain_under_pointer, which
 * searches from the selected entity and may answer with another tile, so the entity hit and the
 * selected one can differ. Drawing only reads the world. The sculpt step first offers its edit to
 * the stitch group and writes the selected terrain itself only when that call returns false. The
 * caller's SculptStroke carries the target height from a stroke's first hit to its later frames.
 */
#include "zuv_editor_viewport/terrain_tools.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zuv_base/matrix.hpp"
#include "zuv_editor_core/stitched_terrain.hpp"
#include "zuv_editor_core/terrain_queries.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"
#include "zuv_gamesys/terrain_field.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_gamesys::terrain::SculptMode;
using zuv_gamesys::terrain::Terrain;

// Alpha is scaled along with the colour, so the inner ring's 255 at 0.45 becomes 115. The opacity
// must stay within 0 to 1 for the result to fit a byte.
Color32 scaled(Color32 c, float opacity) {
    const auto channel = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * opacity));
    };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

}  // namespace

std::optional<TerrainPick> terrain_under_pointer(const EditorState& state, const ViewRect& view,
                                                 const Mat4& view_proj, ScreenPoint pointer) {
    if (!state.selection) return std::nullopt;
    const World& world = state.app.world;
    const zuv_render::Ray ray = view_ray(view_proj, view, pointer);
    const std::vector<Entity> terrains = world.query<Terrain>();
    const auto best =
        nearest_stitched_terrain_hit(world, terrains, *state.selection, ray, std::nullopt);
    if (!best) return std::nullopt;
    auto global = world.get<zuv_scene::GlobalTransform>(best->entity);
    auto terrain = world.get<Terrain>(best->entity);
    if (!global || !terrain) return std::nullopt;
    // The hit is in world space, while the ring and its heights are worked out in the terrain's
    // own space.
    const Vec3 local =
        zuv_base::transform_point(zuv_base::inverse(global->matrix), best->hit.point);
    return TerrainPick{best->entity, best->hit.point, local, global->matrix, *terrain};
}

void draw_terrain_brush(OverlayPainter& painter, const EditorState& state, const ViewRect& view,
                        const Mat4& view_proj, std::optional<ScreenPoint> pointer,
                        bool light_theme) {
    if (!state.sculpt_tool || !pointer) return;
    if (pointer->x < view.min.x || pointer->x > view.max.x || pointer->y < view.min.y ||
        pointer->y > view.max.y)
        return;
    const auto pick = terrain_under_pointer(state, view, view_proj, *pointer);
    if (!pick) return;
    const Vec3 x_axis{pick->world_matrix.at(0, 0), pick->world_matrix.at(0, 1),
                      pick->world_matrix.at(0, 2)};
    // Brings the world-space brush radius into local units: a radius of 4 on a terrain scaled by 2
    // gives 2. The floor keeps a collapsed scale from dividing by zero.
    const float radius = state.brush_radius / std::max(zuv_base::length(x_axis), 0.001f);
    const Color32 accent = light_theme ? Color32{118, 81, 213, 255} : Color32{152, 117, 245, 255};
    for (const auto& [ring_radius, opacity] :
         {std::pair{radius, 1.0f}, std::pair{radius * 0.5f, 0.45f}}) {
        // The ring points at the terrain held inside pick, so pick must outlive it.
        const gizmos::TerrainBrushRing ring{.centre = {pick->local_point.x, pick->local_point.z},
                                            .radius = ring_radius,
                                            .fallback_height = pick->local_point.y,
                                            .terrain = &pick->terrain,
                                            .world_matrix = pick->world_matrix,
                                            .view_proj = view_proj,
                                            .view = view};
        std::optional<zuv_ui::Vec2> previous;
        // Step 48 has the same angle as step 0, which closes the ring.
        for (int i = 0; i <= 48; ++i) {
            const auto point = gizmos::terrain_brush_ring_point(ring, i);
            if (!point) continue;  // dropped points join their neighbours
            if (previous) painter.line(*previous, *point, 1.8f, scaled(accent, opacity));
            previous = point;
        }
    }
    if (const auto centre = project_point(view_proj, view, pick->world_point))
        painter.fill_circle(*centre, 2.5f,
                            light_theme ? Color32{104, 66, 196, 255} : Color32{170, 139, 255, 255});
}

bool sculpt_terrain_step(EditorState& state, SculptStroke& stroke, const ViewRect& view,
                         const Mat4& view_proj, const SculptInput& input) {
    if (!state.sculpt_tool) return false;
    if (!input.held_on_view) return false;
    if (!input.pointer || !state.selection) return true;
    const auto pick = terrain_under_pointer(state, view, view_proj, *input.pointer);
    if (!pick) return true;
    World& world = state.app.world;
    const Entity selected = *state.selection;
    std::optional<Mat4> matrix;
    if (auto global = world.get<zuv_scene::GlobalTransform>(selected)) matrix = global->matrix;
    if (!matrix) return true;
    // Worked out again from the world point, because pick->local_point belongs to the tile that
    // was hit, which need not be the selected one.
    const Vec3 local = zuv_base::transform_point(zuv_base::inverse(*matrix), pick->world_point);
    const float scale =
        std::max(std::fabs(zuv_scene::Transform::from_matrix(*matrix).scale.x), 0.001f);

    SculptMode mode = *state.sculpt_tool;
    if (input.reverse && mode == SculptMode::Raise)
        mode = SculptMode::Lower;
    else if (input.reverse && mode == SculptMode::Lower)
        mode = SculptMode::Raise;
    // A long frame counts as at most 0.1 s, so a hitch cannot dig a deep hole in one step.
    const float dt = std::clamp(input.dt, 1.0f / 240.0f, 0.1f);
    const float radius = state.brush_radius / scale;
    const bool heights_mode = mode == SculptMode::Raise || mode == SculptMode::Lower;
    // With strength 2, radius 4 and dt 0.1, raising gives 2 x 4 x 1.5 x 0.1 = 1.2, and the other
    // modes give 2 x 10 x 0.1 = 2.
    const float amount = (heights_mode ? state.brush_strength * std::max(radius, 1.0f) * 1.5f
                                       : state.brush_strength * 10.0f) *
                         dt;
    // Nothing here clears the flag, so each new stroke needs a fresh SculptStroke to take its own
    // height.
    if (!stroke.started) {
        stroke.started = true;
        stroke.target = local.y;
    }
    if (sculpt_stitch_group(world, selected, pick->world_point, mode, radius, amount,
                            stroke.target))
        return true;
    // Edits a copy; the handle from get goes out of scope before insert replaces the component.
    Terrain edited;
    {
        auto terrain = world.get<Terrain>(selected);
        if (!terrain) return true;
        edited = *terrain;
    }
    zuv_gamesys::terrain::sculpt(edited, mode, local.x, local.z, radius, amount, stroke.target);
    world.insert(selected, std::move(edited));
    return true;
}

}  // namespace zuv_editor
