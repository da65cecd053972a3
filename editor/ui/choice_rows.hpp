#pragma once
// Rows of one selectable per value, the current one selected: a fog
// emitter's style in its inspector section and the kinds of result the
// project search looks at.

#include <array>
#include <cstdint>
#include <string_view>

#include "zuv_gamesys/fog.hpp"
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

}  // namespace zuv_editor
