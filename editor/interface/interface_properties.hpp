#pragma once
// The right panel while an interface document is open: "INTERFACE
// PROPERTIES", the Canvas/Source/Save row and a fixed set of fields for the
// selected element (sprite, text, size, place, colours, opacity, rounding,
// class). Fields set attributes in the document at once; a frame that
// changed any of them writes the source again as one undo step. Main
// thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

void interface_properties_panel(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// The project's images a sprite can be chosen from (".png", ".jpg" and
// ".jpeg" in any case), in the asset list's order.
std::vector<std::string> interface_sprite_choices(const std::vector<std::string>& assets);

// The straight-alpha bytes the colour picker starts from for a property's
// text (opaque white when it is not a hex colour), and the text a picked
// colour is written as ("#rrggbbaa").
std::array<std::uint8_t, 4> interface_color_bytes(std::optional<std::string_view> text);
std::string interface_color_text(const std::array<std::uint8_t, 4>& rgba);

}  // namespace zuv_editor
