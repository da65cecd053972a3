#pragma once
// Texts cut to a width with "…", so that a text of any length (a name the
// user typed, a pasted page) takes a bounded room in a row or a hover box.

#include <functional>
#include <string>
#include <string_view>

#include "zuv_ui/ui.hpp"

namespace zuv_ui {

// The text cut to `width` as `width_of` measures texts: the whole text when
// it fits, else its longest start of whole UTF-8 characters that fits with
// "…" after it, else "…" alone. The search doubles the start it measures
// until one is wider than `width` (or is the whole text), then halves the
// range below it with "…" after each start tried, so a text of any length
// costs a few measures of about what fits.
std::string fit_text(std::string_view text, float width,
                     const std::function<float(std::string_view)>& width_of);
// The same measured in `style` by the UI's fonts, "…" in its own width.
std::string fit_text(Ui& ui, std::string_view text, float width, const TextStyle& style = {});

}  // namespace zuv_ui
