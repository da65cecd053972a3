#include "zuv_editor_inspector/terrain_section.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_core/terrain_queries.hpp"
#include "zuv_editor_ui/choice_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::terrain::Terrain;
using zuv_ui::Ui;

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

// One of a row's two prefixed fields, half of what the caption leaves.
template <typename T>
void half_field(Ui& ui, std::string_view id, widgets::NumberDrag<T> drag, bool clamp) {
    drag.width(std::max((ui.available().x - 8.0f) * 0.5f, 30.0f));
    drag.field.clamp_stored = clamp;
    drag.show(ui, id);
    ui.mark(id);
}

void colour(Ui& ui, std::string_view caption, zuv_base::Vec4& value) {
    std::array<float, 4> c{value.x, value.y, value.z, value.w};
    if (widgets::color_row(ui, caption, c)) value = {c[0], c[1], c[2], c[3]};
}

}  // namespace

std::uint32_t next_terrain_seed(std::uint32_t seed) {
    // Unsigned arithmetic wraps modulo 2^32, as the generator wants.
    return (seed * 1103515245u + 12345u) % 100000u;
}

bool terrain_stitched(const zuv_ecs::World& world, zuv_ecs::Entity entity) {
    const std::optional<std::string> group = stitch_group_of(world, entity);
    if (!group) return false;
    const std::vector<zuv_ecs::Entity> all = world.entities();
    return other_entity_in_stitch_group(world, all, entity, *group);
}

void terrain_rows(Ui& ui, float& brush_radius, float& brush_strength, bool stitched,
                  Terrain& terrain, TerrainGeneration& generation) {
    heading(ui, "SCULPT");
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Brush");
        ui.same_line();
        half_field(
            ui, "terrain_brush_size",
            widgets::drag_number(brush_radius).speed(0.05).range(0.25, 200.0).prefix("size "),
            true);
        ui.same_line();
        half_field(
            ui, "terrain_brush_strength",
            widgets::drag_number(brush_strength).speed(0.01).range(0.01, 1.0).prefix("strength "),
            true);
    });
    ui.space(4);

    heading(ui, "SHAPE");
    ui.disabled(stitched, [&](Ui& ui) { TerrainSizeRow::show(ui, terrain); });
    if (stitched) {
        ui.label("Stitched tiles share size and resolution.",
                 {.size = 11.0f, .color = widgets::muted_color()});
        ui.mark("terrain_stitched_note");
    }
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Generate");
        ui.same_line();
        half_field(ui, "terrain_seed",
                   widgets::drag_number(generation.seed).speed(0.25).prefix("seed "), false);
        ui.same_line();
        half_field(
            ui, "terrain_height",
            widgets::drag_number(generation.height).speed(0.1).range(0.0, 500.0).prefix("height "),
            true);
    });
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        ui.slider("terrain_rough", generation.rough, 0.0f, 1.0f);
        ui.mark("terrain_rough");
        ui.same_line();
        ui.label("rough", {.size = 11.0f, .color = widgets::caption_color()});
    });
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        // A stitched tile's heights must change with its neighbours' so
        // that the seams stay closed; until the stitched tools do that,
        // its heights are not rewritten here.
        bool generate = false;
        ui.disabled(stitched, [&](Ui& ui) {
            generate = ui.button("⛰ Generate hills").clicked;
            ui.mark("terrain_generate");
            ui.same_line();
            const zuv_ui::Response dice = ui.button("🎲");
            ui.mark("terrain_new_seed");
            ui.hover_text(dice, "New random seed");
            if (dice.clicked) {
                generation.seed = next_terrain_seed(generation.seed);
                generate = true;
            }
            ui.same_line();
            if (ui.button("Flatten").clicked) std::ranges::fill(terrain.heights, 0.0f);
            ui.mark("terrain_flatten");
        });
        if (generate && !stitched) {
            zuv_gamesys::terrain::generate_heights(terrain, generation.seed, generation.height,
                                                   generation.rough, 0.0f, 0.0f);
        }
    });
    ui.space(4);

    heading(ui, "COLORS");
    colour(ui, "Sand", terrain.sand);
    colour(ui, "Grass", terrain.grass);
    colour(ui, "Rock", terrain.rock);
    colour(ui, "Snow", terrain.snow);
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Levels");
        ui.same_line();
        half_field(ui, "terrain_sand_level",
                   widgets::drag_number(terrain.sand_height).speed(0.05).prefix("sand < "), false);
        ui.same_line();
        half_field(ui, "terrain_snow_level",
                   widgets::drag_number(terrain.snow_height).speed(0.05).prefix("snow > "), false);
    });
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        const zuv_ui::Response r = ui.checkbox("Collider", terrain.collide);
        ui.mark("terrain_collide");
        ui.hover_text(r, "Physics objects stand on it");
    });
}

void terrain_body(Ui& ui, EditorState& state, zuv_ecs::Entity entity) {
    zuv_ecs::World& world = state.app.world;
    const bool stitched = terrain_stitched(world, entity);
    TerrainGeneration& generation = ui.context().memory<TerrainGeneration>(zuv_ui::id_from_text(
        fmt::format("terrain_generation {} {}", entity.index, entity.generation)));
    float radius = state.brush_radius, strength = state.brush_strength;
    edit_working_copy<Terrain>(world, entity, same_terrain, [&](Terrain& copy) {
        terrain_rows(ui, radius, strength, stitched, copy, generation);
    });
    if (!same_field(radius, state.brush_radius)) state.brush_radius = radius;
    if (!same_field(strength, state.brush_strength)) state.brush_strength = strength;
}

}  // namespace zuv_editor::inspector
