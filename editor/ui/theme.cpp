/*
 * Builds the editor's two styles and gives them to UI contexts. make_style fills one style per
 * scheme, style keeps both for the life of the process, and apply copies the chosen one's look
 * into a context after recording the scheme. install_fonts registers the fonts and then goes
 * through apply with the recorded scheme, so a window opened later matches the others. Contexts
 * that already exist are not tracked: each needs its own apply call after a switch.
 */
#include "zuv_editor_ui/theme.hpp"

#include <cmath>
#include <string>

#include "zuv_editor_ui/font_registry.hpp"

namespace zuv_editor::theme {
namespace {

bool g_light = false;

using zuv_ui::Color32;
using zuv_ui::rgb;

// Takes 0xRRGGBB. The narrowing casts drop the higher bits: for 0xF4F3F8 a shift by 8 leaves
// 0xF4F3, and the cast keeps 0xF3.
constexpr Color32 hex(std::uint32_t v) {
    return rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
               static_cast<std::uint8_t>(v));
}
// Black needs no scaling for premultiplied alpha, because its channels are zero at any alpha.
constexpr Color32 black_alpha(std::uint8_t a) {
    return {0, 0, 0, a};
}

}  // namespace

bool is_light() {
    return g_light;
}

namespace {

// Starts from the library's default style, so any field not set here keeps the library's value.
// Sizes and spacing are the same in both schemes; only colours, shadows and the disabled alpha
// depend on `light`.
zuv_ui::Style make_style(bool light) {
    zuv_ui::Style s;
    s.light = light;
    const std::string proportional(kProportional);
    s.fonts.heading = {std::string(kInterSemiBold), 20.0f};
    s.fonts.body = {proportional, 13.0f};
    s.fonts.button = {std::string(kInterMedium), 13.0f};
    s.fonts.small = {proportional, 11.5f};
    s.fonts.monospace = {std::string(kMonospace), 13.0f};

    s.item_spacing = {8, 6};
    s.button_padding = {12, 6};
    s.interact_height = 28;
    s.window_margin = 16;
    s.menu_margin = 4;
    s.slider_width = 150;
    s.slider_rail = 6;
    s.icon_width = 16;
    s.icon_spacing = 8;
    s.menu_spacing = 2;
    s.widget_rounding = 6;
    s.widget_stroke = 1;
    s.window_rounding = 10;
    s.window_stroke = 1;
    s.menu_rounding = 8;
    s.selection_stroke = 1;
    s.disabled_alpha = light ? 0.6f : 0.4f;

    // The light value comes first and the dark one second in every pair below; swapping them
    // compiles without complaint.
    auto pick = [light](std::uint32_t l, std::uint32_t d) { return hex(light ? l : d); };
    s.text = pick(0x24212D, 0xF0EEF5);
    s.weak_text = pick(0xA19DAA, 0x656170);
    s.text_edit_background = pick(0xF7F6FA, 0x25242B);
    s.panel_background = pick(0xF4F3F8, 0x18171C);
    s.window_background = pick(0xFFFFFF, 0x29272F);
    s.window_stroke_color = pick(0xDDD9E7, 0x37343F);
    s.faint_background = pick(0xFFFFFF, 0x201F25);
    s.extreme_background = pick(0xF7F6FA, 0x25242B);
    s.code_background = pick(0xF7F6FA, 0x25242B);
    s.warning_text = pick(0xA06200, 0xFFD08A);
    s.error_text = pick(0xC42B4B, 0xFF8FA3);
    s.hyperlink = pick(0x7651D5, 0x9875F5);
    // The accent at alpha 58 (light) or 80 (dark), premultiplied.
    s.selection_fill = light ? Color32{0x1B, 0x12, 0x30, 58} : Color32{0x30, 0x25, 0x4D, 80};
    s.selection_stroke_color = pick(0x7651D5, 0x9875F5);
    s.noninteractive = {pick(0xFFFFFF, 0x201F25), pick(0xFFFFFF, 0x201F25),
                        pick(0xE7E4ED, 0x302E37), pick(0x686473, 0xB5B1C0)};
    s.inactive = {pick(0xDDD9E7, 0x3A3744), pick(0xF7F6FA, 0x25242B), pick(0xDDD9E7, 0x37343F),
                  pick(0x24212D, 0xF0EEF5)};
    s.hovered = {pick(0xEEECF4, 0x302E38), pick(0xEEECF4, 0x302E38), pick(0xC9C3D9, 0x4A4656),
                 pick(0x1A1822, 0xFAF9FC)};
    s.active = {pick(0xEAE4FA, 0x39304E), pick(0xEAE4FA, 0x39304E), pick(0x7651D5, 0x9875F5),
                pick(0x5934AE, 0xD9CCFF)};
    s.window_shadow = black_alpha(light ? 28 : 110);
    s.popup_shadow = black_alpha(light ? 22 : 80);
    return s;
}

}  // namespace

const zuv_ui::Style& style(bool light) {
    // Built once per scheme: the panels read their colours from it every frame.
    static const zuv_ui::Style light_style = make_style(true);
    // The first call builds both styles, whichever is asked for. The returned reference stays
    // valid until the process ends and always names the same scheme, so a caller that keeps it
    // does not follow a later switch.
    static const zuv_ui::Style dark_style = make_style(false);
    return light ? light_style : dark_style;
}

void apply(zuv_ui::Context& context, bool light) {
    g_light = light;
    context.set_style(style(light));
}

void install_fonts(zuv_ui::Context& context) {
    // The style applied next names these font families, so they are registered first.
    register_editor_fonts(context.fonts());
    // Passing the flag back to apply leaves the recorded scheme as it was.
    apply(context, g_light);
}

std::array<float, 4> srgb_to_linear(std::array<float, 4> rgba) {
    // Stops before index 3, since alpha is a coverage value and not on the curve.
    for (std::size_t i = 0; i < 3; ++i) {
        const float c = rgba[i];
        // Small values use the straight part: 0.04 / 12.92 is about 0.0031. Negative input also
        // goes there, so pow never gets a negative base from it.
        rgba[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return rgba;
}

}  // namespace zuv_editor::theme
