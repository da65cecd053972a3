#pragma once
// The editor's look: four fonts, five text styles, dense spacing and two
// colour schemes on a muted violet-grey palette with a violet accent.
// install_fonts gives a UI context the fonts and then the current scheme;
// apply gives it one scheme and records which is active in the one
// process-wide flag panels read for their own colours.
//
// Main thread only: the flag is a plain boolean, written only by apply.

#include <array>

#include "zuv_ui/context.hpp"
#include "zuv_ui/style.hpp"

namespace zuv_editor::theme {

// Faces, families and the colour emoji face, then apply(is_light()).
void install_fonts(zuv_ui::Context& context);
// Records the scheme in the flag and writes it into the context.
void apply(zuv_ui::Context& context, bool light);
// False at process start.
bool is_light();

// The editor's style for one scheme (what apply writes).
const zuv_ui::Style& style(bool light);

// The colour channels from the sRGB curve to linear light; alpha kept.
std::array<float, 4> srgb_to_linear(std::array<float, 4> rgba);

}  // namespace zuv_editor::theme
