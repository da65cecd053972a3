/*
 * Draws lists of selectable values that write straight into the variable the caller binds, and
 * reports whether that variable changed. The drop-down lists share the helper entry, which draws
 * and marks one row and returns its click; each list then decides what to store. TerrainSizeRow
 * builds on this: it hosts the resolution list in a combo and applies the choice to the terrain
 * itself. No list keeps state between frames.
 */
#include "zuv_editor_ui/choice_rows.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/terrain_field.hpp"

namespace zuv_editor {

bool FogInspector::style_row(zuv_ui::Ui& ui, zuv_gamesys::fog::FogKind& kind) {
    ui.label_in({72, 20}, "Style", {.size = 12, .color = widgets::caption_color()});
    bool changed = false;
    // The index is cast to the kind, so the names must stand in the order of the enum's values,
    // counted from 0.
    for (std::size_t i = 0; i < zuv_gamesys::fog::kFogKindNames.size(); ++i) {
        const auto value = static_cast<zuv_gamesys::fog::FogKind>(i);
        ui.same_line();
        if (ui.selectable(zuv_gamesys::fog::kFogKindNames[i], kind == value).clicked &&
            kind != value) {
            kind = value;
            changed = true;
        }
    }
    return changed;
}

zuv_ui::Response SearchKindChoice::show(zuv_ui::Ui& ui, std::uint8_t& kind) {
    bool changed = false;
    zuv_ui::Response list = ui.group([&](zuv_ui::Ui& ui) {
        for (std::size_t i = 0; i < kSearchKinds.size(); ++i) {
            // The byte is the index into kSearchKinds: 2 stands for "Assets". A byte of 7 or more
            // matches no entry, so none shows as selected until a click stores a valid one.
            const auto value = static_cast<std::uint8_t>(i);
            const bool clicked = ui.selectable(kSearchKinds[i], kind == value).clicked;
            widgets::mark(ui, fmt::format("search_kind {}", kSearchKinds[i]));
            if (clicked && kind != value) {
                kind = value;
                changed = true;
            }
        }
    });
    // The flag is set inside the group's body, so it is copied to the group's response afterwards;
    // the caller can then treat the whole list as one control.
    list.changed = changed;
    return list;
}

namespace {

// One entry of a list: selected when `current`; true when clicked.
bool entry(zuv_ui::Ui& ui, std::string_view list, std::string_view label, bool current,
           std::string_view hover = {}) {
    const zuv_ui::Response r = ui.selectable(label, current);
    widgets::mark(ui, fmt::format("choice {} {}", list, label));
    if (!hover.empty()) ui.hover_text(r, hover);
    return r.clicked;
}

}  // namespace

bool FalloffChoice::show(zuv_ui::Ui& ui, zuv_gamesys::audio::Rolloff& rolloff) {
    using zuv_gamesys::audio::Rolloff;
    static constexpr std::array<std::pair<std::string_view, Rolloff>, 3> entries{{
        {"Natural", Rolloff::Inverse},
        {"Linear", Rolloff::Linear},
        {"Smooth", Rolloff::Smooth},
    }};
    bool changed = false;
    for (const auto& [label, value] : entries) {
        // entry must come first in the condition because it also draws the row. With the
        // comparison first, the current value would be missing from the list.
        if (entry(ui, "falloff", label, rolloff == value) && rolloff != value) {
            rolloff = value;
            changed = true;
        }
    }
    return changed;
}

bool SoundClipChoice::show(zuv_ui::Ui& ui, std::string& clip, std::span<const std::string> sounds) {
    if (sounds.empty()) {
        ui.label("Drop .wav / .mp3 / .ogg files into Zuv",
                 {.size = 11.0f, .color = widgets::muted_color()});
        return false;
    }
    bool changed = false;
    for (const std::string& path : sounds) {
        // "audio/steps/run.wav" is shown as "run.wav", and a path without a slash is shown whole.
        // The view points into the path, which outlives this turn of the loop.
        const std::size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string::npos
                                          ? std::string_view(path)
                                          : std::string_view(path).substr(slash + 1);
        // Compared and stored by the full path, not by the name shown.
        if (entry(ui, "audio_clip", name, clip == path, path) && clip != path) {
            clip = path;
            changed = true;
        }
    }
    return changed;
}

bool ColliderShapeChoice::show(zuv_ui::Ui& ui, zuv_gamesys::physics::ColliderShape& shape) {
    using Shape = zuv_gamesys::physics::ColliderShape;
    // The position of the shape's current alternative. It is compared with the row's index below,
    // so the entries must keep the order of the alternatives in ColliderShape.
    const std::size_t kind = shape.value.index();
    const std::array<std::pair<std::string_view, Shape>, 4> entries{{
        {"Box", Shape::Box{{1.0f, 1.0f, 1.0f}}},
        {"Sphere", Shape::Sphere{0.5f}},
        {"Capsule", Shape::Capsule{2.0f, 0.5f}},
        {"Cylinder", Shape::Cylinder{1.0f, 0.5f}},
    }};
    bool changed = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entry(ui, "collider_shape", entries[i].first, kind == i)) {
            // Compares sizes as well as kind, before the overwrite. Clicking "Sphere" on a sphere
            // of 2 sets it to 0.5 and reports a change; on a sphere already at 0.5 it reports
            // none.
            changed = changed || !(shape == entries[i].second);
            shape = entries[i].second;
        }
    }
    return changed;
}

std::string terrain_resolution_text(std::uint32_t resolution) {
    return fmt::format("{0} × {0}", resolution);
}

bool TerrainResolutionChoice::show(zuv_ui::Ui& ui, std::uint32_t& resolution) {
    bool changed = false;
    // A terrain with a resolution outside this table, say 100, shows no entry as selected and
    // keeps its value until one is clicked.
    for (const std::uint32_t value : kTerrainResolutions) {
        if (entry(ui, "terrain_resolution", terrain_resolution_text(value), resolution == value) &&
            resolution != value) {
            resolution = value;
            changed = true;
        }
    }
    return changed;
}

bool TerrainSizeRow::show(zuv_ui::Ui& ui, zuv_gamesys::terrain::Terrain& terrain) {
    bool changed = false;
    ui.horizontal([&](zuv_ui::Ui& ui) {
        widgets::field_label(ui, "Size");
        ui.same_line();
        // The grid's list is as wide as its text and arrow need; the size
        // takes the rest of the value column.
        const std::string grid = terrain_resolution_text(terrain.resolution);
        const float spacing = ui.context().style().item_spacing.x;
        const float list = ui.measure(grid).x + 48.0f;
        // With 300 available, a spacing of 8 and a text 60 wide, the list takes 108 and the field
        // 184. In a narrow panel the field stops shrinking at 40, even if the row then runs over.
        const float rest = std::max(ui.available().x - spacing - list, 40.0f);
        changed =
            widgets::drag_number_suffix(
                widgets::drag_number(terrain.size).speed(0.25).range(1.0, 4096.0).width(rest), " u")
                .show(ui, "terrain_size")
                .changed;
        widgets::mark(ui, "terrain_size");
        ui.same_line();
        // The list edits a copy. Were it bound to the terrain's own field, the comparison below
        // would find no difference and set_resolution would not run.
        std::uint32_t resolution = terrain.resolution;
        ui.combo("terrain_resolution", grid, list,
                 [&](zuv_ui::Ui& ui) { TerrainResolutionChoice::show(ui, resolution); });
        widgets::mark(ui, "combo terrain_resolution");
        if (resolution != terrain.resolution) {
            zuv_gamesys::terrain::set_resolution(terrain, resolution);
            changed = true;
        }
    });
    return changed;
}

}  // namespace zuv_editor
