#include "zuv_xui/runtime/overlay.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zuv_xui/doc/element.hpp"

namespace zuv_xui {

namespace {

// An amount the cinematics hand over, as 0 to 1; NaN counts as none.
float unit_amount(float value) {
    if (!(value > 0.0f)) return 0.0f;
    return std::min(value, 1.0f);
}

// The shortest decimal that reads back as the same f32. The values written
// here lie between 0.01 and 100, where that form never takes an exponent,
// and whole values drop their fraction ("11", "94.5").
std::string number(float value) {
    return fmt::format("{}", value);
}

}  // namespace

bool cinematic_panels_needed(const zuv_gamesys::CinematicOverlay& overlay) {
    return overlay.letterbox > 0.001f || overlay.fade > 0.001f || !overlay.caption.empty();
}

std::string cinematic_overlay_markup(const zuv_gamesys::CinematicOverlay& overlay) {
    // Bar height in percent of the screen height: full bars cover 11 % at
    // the top and 11 % at the bottom.
    const float bar = unit_amount(overlay.letterbox) * 11.0f;
    const long alpha = std::min(std::lround(unit_amount(overlay.fade) * 255.0f), 255L);

    std::string out = "<interface>";
    if (bar > 0.01f) {
        out += fmt::format(
            "<panel id=\"__cinematic-top\" style=\"position: absolute; x: 0; y: 0; width: 100%; "
            "height: {}%; background: #000000ff; border-radius: 0;\" />",
            number(bar));
        out += fmt::format(
            "<panel id=\"__cinematic-bottom\" style=\"position: absolute; x: 0; y: {}%; width: "
            "100%; height: {}%; background: #000000ff; border-radius: 0;\" />",
            number(100.0f - bar), number(bar));
    }
    if (!overlay.caption.empty()) {
        out += fmt::format(
            "<panel id=\"__cinematic-caption\" style=\"position: absolute; x: 0; y: 90%; width: "
            "100%; height: 7%; background: #00000000; border-radius: 0;\" align=\"center\">"
            "<label text=\"{}\" font-size=\"1.35em\" color=\"#f4f6ffff\" /></panel>",
            escape_attribute(overlay.caption));
    }
    if (alpha != 0) {
        out += fmt::format(
            "<panel id=\"__cinematic-fade\" style=\"position: absolute; x: 0; y: 0; width: 100%; "
            "height: 100%; background: #000000{:02x}; border-radius: 0;\" />",
            alpha);
    }
    out += "</interface>";
    return out;
}

}  // namespace zuv_xui
