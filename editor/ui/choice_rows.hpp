#pragma once
// Rows of one selectable per value, the current one selected: a fog
// emitter's style in its inspector section and the kinds of result the
// project search looks at; and the lists of the inspector's drop-downs for
// a sound's falloff and clip, a collider's shape and a terrain's
// resolution, with the terrain's size row.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

struct FogInspector {
    // The caption "Style" at 12 points in a 72 x 20 cell, then "Mist" …
    // "Radiance" in the order of the kinds' values; a click sets `kind`.
    // True when it changed.
    static bool style_row(zuv_ui::Ui& ui, zuv_gamesys::fog::FogKind& kind);
};

// The project search's kinds, by their stored byte.
inline constexpr std::array<std::string_view, 7> kSearchKinds{
    "All", "Objects", "Assets", "Scenes", "Views", "Circuits", "Components"};

struct SearchKindChoice {
    // One entry per kind, the current one selected, marked "search_kind
    // {name}". A click on another stores its byte and reports a change; the
    // current one changes nothing.
    static zuv_ui::Response show(zuv_ui::Ui& ui, std::uint8_t& kind);
};

// The lists inside the inspector's drop-downs. Entries are selectables
// marked "choice {list} {label}", the one equal to the bound value
// selected; unless said otherwise, a click on another entry stores its
// value and reports a change, and a click on the current one changes
// nothing. True when the bound value changed.

struct FalloffChoice {
    // "Natural" (Inverse), "Linear", "Smooth".
    static bool show(zuv_ui::Ui& ui, zuv_gamesys::audio::Rolloff& rolloff);
};

struct SoundClipChoice {
    // One entry per sound file, by the name after its last "/" with the
    // path as hover text; without any, the hint to drop sound files in.
    static bool show(zuv_ui::Ui& ui, std::string& clip, std::span<const std::string> sounds);
};

struct ColliderShapeChoice {
    // "Box" (1, 1, 1), "Sphere" 0.5, "Capsule" 2 × 0.5, "Cylinder" 1 × 0.5.
    // A click always writes its shape with those sizes, so choosing the
    // current kind resets it.
    static bool show(zuv_ui::Ui& ui, zuv_gamesys::physics::ColliderShape& shape);
};

// The resolutions a terrain offers, samples per side, shown "{0} × {0}".
inline constexpr std::array<std::uint32_t, 4> kTerrainResolutions{33, 65, 129, 257};
std::string terrain_resolution_text(std::uint32_t resolution);

struct TerrainResolutionChoice {
    static bool show(zuv_ui::Ui& ui, std::uint32_t& resolution);
};

struct TerrainSizeRow {
    // "Size" with its field (1 to 4096, " u"), then the resolution list
    // ("terrain_resolution"); another resolution resamples the heights.
    // True when the terrain changed.
    static bool show(zuv_ui::Ui& ui, zuv_gamesys::terrain::Terrain& terrain);
};

}  // namespace zuv_editor
