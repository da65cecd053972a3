#pragma once
// How wide a closed combo box (Ui::combo) must be for its shown text to
// stand whole left of its arrow, whichever of its entries is current. The
// box clips its text at the arrow, so a fixed width cuts the longest names.

#include <span>
#include <string_view>

#include "zuv_ui/ui.hpp"

namespace zuv_ui {

// Points: the frame's padding either side of the longest entry in the
// body text style, plus the arrow's square.
float combo_width(Ui& ui, std::span<const std::string_view> entries);
// Points: the room a closed combo box `width` points wide leaves its text
// between its left padding and the arrow, so a caller can fit the text to
// it.
float combo_text_room(Ui& ui, float width);

}  // namespace zuv_ui
