#pragma once
// The colours the editor's panels share, chosen by the theme flag on
// every call so that a theme switch shows in the next frame: the theme's
// own where it has one.

#include <functional>
#include <string>
#include <string_view>

#include "zuv_editor_ui/theme.hpp"
#include "zuv_ui/types.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::look {

inline zuv_ui::Color32 pick(zuv_ui::Color32 light, zuv_ui::Color32 dark) {
    return theme::is_light() ? light : dark;
}
inline zuv_ui::Color32 strong() {
    return pick(zuv_ui::rgb(0x1a, 0x18, 0x22), zuv_ui::rgb(0xfa, 0xf9, 0xfc));
}
inline zuv_ui::Color32 muted() {
    return pick(zuv_ui::rgb(0x6f, 0x6b, 0x7a), zuv_ui::rgb(0x91, 0x8d, 0x9e));
}
inline const zuv_ui::Style& style() {
    return theme::style(theme::is_light());
}
inline zuv_ui::Color32 button_text() {
    return style().text;
}
inline zuv_ui::Color32 accent() {
    return style().hyperlink;
}
inline zuv_ui::Color32 alert() {
    return style().error_text;
}
inline zuv_ui::Color32 card_stroke() {
    return style().window_stroke_color;
}
inline zuv_ui::Color32 card_fill() {
    return style().faint_background;
}
// The fill of the window's panels.
inline zuv_ui::Color32 panel_fill() {
    return style().panel_background;
}
// Modal windows and the notice.
inline zuv_ui::Color32 modal_fill() {
    return style().window_background;
}

// A button whose menu opens as a popup where it was clicked; `draw_button`
// draws the button itself and returns its response. The button's rectangle
// is marked `mark` when one is given.
inline zuv_ui::Response menu_button(zuv_ui::Ui& ui, std::string_view id, std::string_view mark,
                                    const std::function<zuv_ui::Response(zuv_ui::Ui&)>& draw_button,
                                    const std::function<void(zuv_ui::Ui&)>& body) {
    const zuv_ui::Response r = draw_button(ui);
    if (!mark.empty()) ui.mark(mark);
    const std::string popup = std::string("menu ") + std::string(id);
    if (r.clicked) ui.open_popup(popup);
    ui.popup(popup, body);
    return r;
}

}  // namespace zuv_editor::look
