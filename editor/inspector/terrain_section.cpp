/*
 * Edits one terrain tile: the sculpting brush, the tile's shape, generated hills and the
 * height-based colours. terrain_body() gathers the brush from the editor state and the generator
 * settings from UI memory, lets terrain_rows() change a working copy, and then stores each back in
 * its own place. A tile stitched to others needs more care: its size row is locked,
 * generate_hills() fits new hills to the neighbours, and after a height change the group is welded
 * again. That weld must follow the write, because it gathers the tiles from the world.
 */
#include "zuv_editor_inspector/terrain_section.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_core/stitched_terrain.hpp"
#include "zuv_editor_ui/choice_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::terrain::SculptMode;
using zuv_gamesys::terrain::Terrain;
using zuv_ui::Ui;

// Covers the whole height grid as well as the settings, so flattening a tile that is already all
// zeros counts as no change. A new Terrain field needs a term here to be noticed.
bool same_terrain(const Terrain& a, const Terrain& b) {
    return same_field(a.size, b.size) && a.resolution == b.resolution &&
           same_field(a.sand_height, b.sand_height) && same_field(a.snow_height, b.snow_height) &&
           a.collide == b.collide && same_field(a.heights, b.heights) &&
           same_field(a.sand, b.sand) && same_field(a.grass, b.grass) &&
           same_field(a.rock, b.rock) && same_field(a.snow, b.snow);
}

void heading(Ui& ui, std::string_view text) {
    ui.label(text, {.size = 10.0f, .color = widgets::muted_color()});
}

// Where a row's value column starts: past the caption and its spacing.
float value_column(Ui& ui) {
    return 62.0f + ui.context().style().item_spacing.x;
}

// One of a row's two prefixed fields.
template <typename T>
struct PairField {
    std::string_view id;
    widgets::NumberDrag<T> drag;
    // Handed to the drag's clamp_stored in show(). It is set for the fields that are given a range
    // and left off for the seed and the two colour levels, which have none.
    bool clamp = false;

    // The width its prefix and a value of a few digits need.
    float least(Ui& ui) const { return ui.measure(drag.field.prefix).x + ui.measure("000.00").x; }
    // The width is set at draw time because field_pair() knows it only after measuring the room
    // and both fields.
    void show(Ui& ui, float width) {
        drag.width(width);
        drag.field.clamp_stored = clamp;
        drag.show(ui, id);
        ui.mark(id);
    }
};

// A captioned row of two prefixed fields sharing what the caption leaves
// in halves; when a half is too narrow for its prefix and value, the second
// field goes under the first, each the value column's whole width.
template <typename A, typename B>
void field_pair(Ui& ui, std::string_view caption, PairField<A> first, PairField<B> second) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, caption);
        ui.same_line();
        const float spacing = ui.context().style().item_spacing.x;
        const float room = std::max(ui.available().x, 60.0f);
        const float half = (room - spacing) * 0.5f;
        // Both fields must fit, since they share one width. With 200 of room and a spacing of 8,
        // each half is 96; if one field needs 110, they are stacked and each gets the full 200.
        const bool side_by_side = half >= std::max(first.least(ui), second.least(ui));
        const float width = side_by_side ? half : room;
        first.show(ui, width);
        if (side_by_side) {
            ui.same_line();
        } else {
            // Without same_line the second field starts a new line at the left edge, so it has to
            // be moved under the first by hand.
            ui.skip(value_column(ui));
        }
        second.show(ui, width);
    });
}

void colour(Ui& ui, std::string_view caption, zuv_base::Vec4& value) {
    std::array<float, 4> c{value.x, value.y, value.z, value.w};
    // The value is replaced only when the row reports an edit, so merely drawing it cannot alter
    // the stored colour.
    if (widgets::color_row(ui, caption, c)) value = {c[0], c[1], c[2], c[3]};
}

// One choice of the tool row. An empty tool means no sculpting, which lets "Off" be an ordinary
// entry compared and assigned like the others.
struct ToolButton {
    std::string_view label;
    std::optional<SculptMode> tool;
    std::string_view mark;
};
constexpr std::array<ToolButton, 5> kToolButtons{{
    {"Off", std::nullopt, "sculpt_off"},
    {"Raise", SculptMode::Raise, "sculpt_raise"},
    {"Lower", SculptMode::Lower, "sculpt_lower"},
    {"Smooth", SculptMode::Smooth, "sculpt_smooth"},
    {"Flatten", SculptMode::Flatten, "sculpt_flatten"},
}};

void sculpt_tool_row(Ui& ui, std::optional<SculptMode>& tool) {
    // Its own identity keeps the tool's "Flatten" apart from the shape
    // row's "Flatten" button.
    ui.with_id("sculpt_tool", [&](Ui& ui) {
        ui.group([&](Ui& ui) {
            const float spacing = ui.context().style().item_spacing.x;
            for (std::size_t i = 0; i < kToolButtons.size(); ++i) {
                const ToolButton& button = kToolButtons[i];
                // The first button opens the line; each later one joins it if its label fits and
                // otherwise wraps, so a narrow panel shows the tools on several lines.
                if (i > 0) widgets::same_line_if_fits(ui, ui.measure(button.label).x, spacing);
                const bool clicked = ui.selectable(button.label, tool == button.tool).clicked;
                ui.mark(button.mark);
                // Clicking the active tool again keeps it; "Off" is what ends sculpting.
                if (clicked) tool = button.tool;
            }
        });
    });
}

// The inverse of the entity's world matrix, when it has one that is finite
// and can be inverted.
std::optional<zuv_base::Mat4> inverse_world_matrix(const zuv_ecs::World& world,
                                                   zuv_ecs::Entity entity) {
    const auto global = world.get<zuv_scene::GlobalTransform>(entity);
    if (!global) return std::nullopt;
    const zuv_base::Mat4 m = global->matrix;
    const auto finite = [](const zuv_base::Mat4& a) {
        return std::ranges::all_of(a.m, [](float v) { return std::isfinite(v); });
    };
    const float det = zuv_base::determinant4(m);
    // A zero scale on one axis makes the determinant 0, and very large entries can overflow it to
    // infinity; neither leaves a usable inverse.
    if (!finite(m) || det == 0.0f || !std::isfinite(det)) return std::nullopt;
    const zuv_base::Mat4 inverse = zuv_base::inverse(m);
    // A tiny but non-zero determinant can still overflow entries of the inverse, so the result is
    // checked as well.
    if (!finite(inverse)) return std::nullopt;
    return inverse;
}

// A grid point of a diagonal neighbour's height that this tile's corner
// must keep.
struct CornerPin {
    // Position in this tile's own height grid, as row * resolution + column.
    std::size_t index = 0;
    float height = 0.0f;
};

}  // namespace

std::string sculpt_hint(const Gestures& gestures) {
    return fmt::format("{}-drag to sculpt · {} reverses the brush",
                       gesture_button_name(gestures.sculpt),
                       gesture_modifier_name(gestures.reverse_sculpt));
}

// Fills the height grid from noise. A lone tile, or one without a usable world matrix, is
// generated in place at noise offset 0, 0. A stitched tile is built in a copy, sampled at its own
// position, joined to its edge neighbours, and given the corner heights of its diagonal
// neighbours; `terrain` is assigned only at the end, so a failed stitch leaves it as it was.
void generate_hills(const zuv_ecs::World& world, zuv_ecs::Entity entity, bool stitched,
                    const TerrainGeneration& generation, Terrain& terrain) {
    const auto flat_place = [&] {
        zuv_gamesys::terrain::generate_heights(terrain, generation.seed, generation.height,
                                               generation.rough, 0.0f, 0.0f);
    };
    if (!stitched) return flat_place();
    const std::optional<zuv_base::Mat4> to_local = inverse_world_matrix(world, entity);
    if (!to_local) return flat_place();

    const std::size_t r = terrain.resolution;
    std::vector<StitchNeighbour> edges;
    std::vector<CornerPin> pins;
    for (StitchTile& tile : stitch_group_tiles(world, entity)) {
        if (tile.entity == entity) continue;
        const std::int64_t dx = tile.cell[0], dz = tile.cell[1];
        // Cells are read as offsets from this tile: (1, 0) shares an edge, (1, 1) only a corner,
        // and (2, 0) or (1, 2) touches nothing and is passed over.
        if (std::abs(dx) + std::abs(dz) == 1) {
            edges.push_back({static_cast<int>(dx), static_cast<int>(dz), std::move(tile.terrain)});
        } else if (std::abs(dx) == 1 && std::abs(dz) == 1 && r > 0) {
            const std::size_t q = tile.terrain.resolution;
            if (q == 0) continue;
            // With r = 33 and a neighbour at (-1, 1), the corner is column 0, row 32, so index
            // 1056. The neighbour's matching point is its column 32, row 0; if its grid is only 17
            // wide, that column is limited to 16.
            const std::size_t column = dx > 0 ? r - 1 : 0, row = dz > 0 ? r - 1 : 0;
            // The neighbour's opposite corner, kept on its own grid.
            const std::size_t their_column = std::min(dx > 0 ? 0 : r - 1, q - 1);
            const std::size_t their_row = std::min(dz > 0 ? 0 : r - 1, q - 1);
            const std::size_t theirs = their_row * q + their_column;
            // A height list shorter than its resolution implies has no such point, so this corner
            // gets no pin.
            if (theirs >= tile.terrain.heights.size()) continue;
            pins.push_back({row * r + column, tile.terrain.heights[theirs]});
        }
    }

    // Sampling the noise at the tile's own place lets neighbours continue
    // each other's hills.
    Terrain generated = terrain;
    // This is the world origin seen from the tile, so its negative is the tile's place in its own
    // axes. An unrotated, unscaled tile at (40, 0, -20) gets (-40, 0, 20) here and samples the
    // noise from offset 40, -20.
    const zuv_base::Vec3 origin = zuv_base::transform_point(*to_local, {0.0f, 0.0f, 0.0f});
    zuv_gamesys::terrain::generate_heights(generated, generation.seed, generation.height,
                                           generation.rough, -origin.x, -origin.z);
    if (!stitch_edges(generated, std::move(edges))) return;
    // The pins come after the edges are stitched, so the diagonal neighbour's height is the one
    // that remains at the corner.
    for (const CornerPin& pin : pins) {
        if (pin.index < generated.heights.size()) generated.heights[pin.index] = pin.height;
    }
    terrain = std::move(generated);
}

// A fixed sequence rather than true randomness: the same seed always leads to the same next one. 0
// gives 12345, 1 gives 27590, and results stay below 100000.
std::uint32_t next_terrain_seed(std::uint32_t seed) {
    // Unsigned arithmetic wraps modulo 2^32, as the generator wants.
    return (seed * 1103515245u + 12345u) % 100000u;
}

// Draws all rows and applies their edits to `brush`, `terrain` and `generation` at once. The
// editor state is const here, so brush changes reach it through terrain_body().
void terrain_rows(Ui& ui, const EditorState& state, zuv_ecs::Entity entity, bool stitched,
                  TerrainBrush& brush, Terrain& terrain, TerrainGeneration& generation) {
    heading(ui, "SCULPT");
    sculpt_tool_row(ui, brush.tool);
    field_pair(
        ui, "Brush",
        PairField<float>{
            "terrain_brush_size",
            widgets::drag_number(brush.radius).speed(0.05).range(0.25, 200.0).prefix("size "),
            true},
        PairField<float>{
            "terrain_brush_strength",
            widgets::drag_number(brush.strength).speed(0.01).range(0.01, 1.0).prefix("strength "),
            true});
    // Tested after the tool row has run, so the hint appears in the same draw in which a tool is
    // picked.
    if (brush.tool) {
        ui.label(sculpt_hint(state.controls.gestures),
                 {.size = 11.0f, .color = widgets::accent_color()});
        ui.mark("sculpt_hint");
    }
    ui.space(4);

    heading(ui, "SHAPE");
    // Changing one tile's grid would break the match with its neighbours, so the row is shown but
    // locked while the tile is stitched.
    ui.disabled(stitched, [&](Ui& ui) { TerrainSizeRow::show(ui, terrain); });
    if (stitched) {
        ui.label("Stitched tiles share size and resolution.",
                 {.size = 11.0f, .color = widgets::muted_color()});
        ui.mark("terrain_stitched_note");
    }
    field_pair(
        ui, "Generate",
        PairField<std::uint32_t>{"terrain_seed",
                                 widgets::drag_number(generation.seed).speed(0.25).prefix("seed "),
                                 false},
        PairField<float>{
            "terrain_height",
            widgets::drag_number(generation.height).speed(0.1).range(0.0, 500.0).prefix("height "),
            true});
    ui.horizontal([&](Ui& ui) {
        ui.skip(value_column(ui));
        const zuv_ui::TextStyle caption{.size = 11.0f, .color = widgets::caption_color()};
        const float spacing = ui.context().style().item_spacing.x;
        // The slider leaves room for its name after it.
        const float width =
            std::max(ui.available().x - spacing - ui.measure("rough", caption).x, 40.0f);
        ui.slider("terrain_rough", generation.rough, 0.0f, 1.0f, width);
        ui.mark("terrain_rough");
        ui.same_line();
        ui.label("rough", caption);
        ui.mark("terrain_rough_label");
    });
    ui.horizontal([&](Ui& ui) {
        ui.skip(value_column(ui));
        const float spacing = ui.context().style().item_spacing.x;
        // Both this button and the dice set the flag, and the hills are made once after the last
        // button. By then the seed, height and roughness all hold this draw's values.
        bool generate = ui.button("⛰ Generate hills").clicked;
        ui.mark("terrain_generate");
        widgets::same_line_if_fits(ui, ui.measure("🎲").x + 16.0f, spacing);
        const zuv_ui::Response dice = ui.button("🎲");
        ui.mark("terrain_new_seed");
        ui.hover_text(dice, "New random seed");
        if (dice.clicked) {
            // The new seed is stored before generating, so the seed field goes on showing the
            // number the current hills came from.
            generation.seed = next_terrain_seed(generation.seed);
            generate = true;
        }
        widgets::same_line_if_fits(ui, ui.measure("Flatten").x + 16.0f, spacing);
        // A wrapped button stays in the value column.
        if (ui.cursor().x < ui.last_rect().min.x) ui.skip(value_column(ui));
        // Sets heights to zero without resizing the grid; on a stitched tile the neighbours then
        // take the flat edges through the weld in terrain_body().
        if (ui.button("Flatten").clicked) std::ranges::fill(terrain.heights, 0.0f);
        ui.mark("terrain_flatten");
        if (generate) generate_hills(state.app.world, entity, stitched, generation, terrain);
    });
    ui.space(4);

    heading(ui, "COLORS");
    colour(ui, "Sand", terrain.sand);
    colour(ui, "Grass", terrain.grass);
    colour(ui, "Rock", terrain.rock);
    colour(ui, "Snow", terrain.snow);
    field_pair(ui, "Levels",
               PairField<float>{
                   "terrain_sand_level",
                   widgets::drag_number(terrain.sand_height).speed(0.05).prefix("sand < "), false},
               PairField<float>{
                   "terrain_snow_level",
                   widgets::drag_number(terrain.snow_height).speed(0.05).prefix("snow > "), false});
    ui.horizontal([&](Ui& ui) {
        ui.skip(value_column(ui));
        const zuv_ui::Response r = ui.checkbox("Collider", terrain.collide);
        ui.mark("terrain_collide");
        ui.hover_text(r, "Physics objects stand on it");
    });
}

void terrain_body(Ui& ui, EditorState& state, zuv_ecs::Entity entity) {
    zuv_ecs::World& world = state.app.world;
    const bool stitched = stitch_group_shared(world, entity);
    // The generator settings live in UI memory, not in the Terrain component. The key includes the
    // entity's generation as well as its index, so a new entity that reuses an old index does not
    // inherit the old settings.
    TerrainGeneration& generation = ui.context().memory<TerrainGeneration>(zuv_ui::id_from_text(
        fmt::format("terrain_generation {} {}", entity.index, entity.generation)));
    // A local copy of the brush, because terrain_rows() cannot write to the const state; the
    // values are carried back after the edit.
    TerrainBrush brush{state.sculpt_tool, state.brush_radius, state.brush_strength};
    bool new_heights = false;
    const bool wrote = edit_working_copy<Terrain>(world, entity, same_terrain, [&](Terrain& copy) {
        terrain_rows(ui, state, entity, stitched, brush, copy, generation);
        // Must be compared inside the edit, while the world still holds the old heights; after the
        // write both sides would be equal. A lone tile skips the comparison, as it has no
        // neighbours to weld.
        if (stitched) new_heights = !same_field(world.get<Terrain>(entity)->heights, copy.heights);
    });
    state.sculpt_tool = brush.tool;
    if (!same_field(brush.radius, state.brush_radius)) state.brush_radius = brush.radius;
    if (!same_field(brush.strength, state.brush_strength)) state.brush_strength = brush.strength;
    // The neighbours take this tile's new edges, so the seams stay closed.
    if (wrote && new_heights)
        weld_and_store_tiles(world, entity, stitch_group_tiles(world, entity));
}

}  // namespace zuv_editor::inspector
