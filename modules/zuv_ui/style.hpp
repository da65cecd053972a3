#pragma once
// A context's look in the facade's words: text styles, spacing, shapes and
// colour roles. Context::set_style writes it over the library's default
// look of the same scheme (dark or light); what a style does not name keeps
// that default. Colours are premultiplied.

#include <string>

#include "zuv_ui/types.hpp"

namespace zuv_ui {

struct FontStyle {
    std::string family;  // a Fonts family; empty: the default family
    float size = 13.0f;  // points
};

// The five text styles: body text is the context's default font.
struct TextStyles {
    FontStyle heading{"", 20.0f};
    FontStyle body{"", 13.0f};
    FontStyle button{"", 13.0f};
    FontStyle small{"", 11.5f};
    FontStyle monospace{"", 13.0f};
};

// The look of a widget in one state.
struct WidgetLook {
    Color32 fill{};       // frames of fields, check boxes, slider rails
    Color32 weak_fill{};  // button backgrounds
    Color32 outline{};
    Color32 foreground{};  // text and marks drawn on the widget
};

struct Style {
    bool light = false;  // the library's light or dark defaults underneath
    TextStyles fonts;

    // Spacing, points.
    Vec2 item_spacing{8, 4};
    Vec2 button_padding{4, 3};
    float interact_height = 0;  // minimum height of fields and buttons; 0: none
    float window_margin = 8;
    float menu_margin = 6;
    float slider_width = 0;  // 0: the library's item width
    float slider_rail = 0;   // 0: the frame's height
    float icon_width = 14;   // check box square
    float icon_spacing = 4;
    float menu_spacing = 4;

    // Shapes.
    float widget_rounding = 0;
    float widget_stroke = 0;
    float window_rounding = 0;
    float window_stroke = 1;
    float menu_rounding = 0;
    float selection_stroke = 1;
    // What a disabled item's colours are faded to. The painter blends in
    // linear light, where a fade over a dark background shows lighter than
    // over a light one, so a dark scheme wants less.
    float disabled_alpha = 0.6f;

    // Colours.
    Color32 text{};
    Color32 weak_text{};
    Color32 text_edit_background{};
    Color32 panel_background{};  // what the program clears behind the windows
    Color32 window_background{};
    Color32 window_stroke_color{};
    Color32 faint_background{};
    Color32 extreme_background{};
    Color32 code_background{};
    Color32 warning_text{};
    Color32 error_text{};
    Color32 hyperlink{};
    Color32 selection_fill{};
    Color32 selection_stroke_color{};
    WidgetLook noninteractive;
    WidgetLook inactive;
    WidgetLook hovered;
    WidgetLook active;  // also the open state of menus and combo boxes
    Color32 window_shadow{};
    Color32 popup_shadow{};
};

}  // namespace zuv_ui
