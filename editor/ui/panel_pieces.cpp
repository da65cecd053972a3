/*
 * Draws small pieces into the caller's Ui and hands results back through return values or the
 * caller's own references. The title, the hover text, the options and the source box hold nothing
 * between frames. The floating area does: it stores its content's measured size in the context's
 * memory under its id, and the next frame lays out its window from that.
 */
#include "zuv_editor_ui/panel_pieces.hpp"

#include <fmt/format.h>

#include <optional>

#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor::ui {

bool export_title(zuv_ui::Ui& ui, bool enabled, std::string_view target) {
    bool clicked = false;
    ui.disabled(!enabled, [&](zuv_ui::Ui& ui) {
        clicked = widgets::title_with_note(ui, fmt::format("Export for {}", target), std::nullopt)
                      .clicked;
    });
    // The second test keeps the result false while disabled, whatever the title reports.
    return clicked && enabled;
}

void wire_hover_text(zuv_ui::Ui& ui) {
    ui.label(kWireHoverText, {.size = 11});
}

void choice_options(zuv_ui::Ui& ui, std::span<const std::string> options, std::string_view current,
                    zuv_json::Value& value, bool& changed) {
    for (const std::string& option : options) {
        const bool clicked = ui.selectable(option, option == current).clicked;
        widgets::mark(ui, fmt::format("choice_option {}", option));
        if (clicked) {
            value = zuv_json::Value(option);
            changed = true;
        }
    }
}

bool interface_source_box(zuv_ui::Ui& ui, std::string& text, std::optional<zuv_ui::Vec2> size) {
    // Counts font sizes, not spaced lines: a 14-point font gives 14 * 12 = 168 points.
    const float lines = 12;
    return ui
        .code_edit("interface_source", text,
                   size.value_or(zuv_ui::Vec2{ui.available().x, ui.current_font_size() * lines}))
        .changed;
}

void floating_area(zuv_ui::Ui& ui, std::string_view id, zuv_ui::Vec2 margin, zuv_ui::Color32 fill,
                   zuv_ui::Color32 stroke, float rounding,
                   const std::function<zuv_ui::Vec2(zuv_ui::Vec2)>& place,
                   const std::function<void(zuv_ui::Ui&)>& body) {
    zuv_ui::Vec2& content = ui.context().memory<zuv_ui::Vec2>(zuv_ui::child_id("view_float", id));
    // The negated test also catches a NaN width, besides zero and negative ones.
    if (!(content.x > 0.0f)) content = {200.0f, 30.0f};
    // Margins count on both sides: the first guess with margins 8 and 4 gives 216 x 38.
    const zuv_ui::Vec2 size{content.x + 2.0f * margin.x, content.y + 2.0f * margin.y};
    const zuv_ui::Vec2 at = place(size);
    ui.window(id,
              {.position = at,
               .size = size,
               .background = false,
               .scroll_bars = false,
               .focus_on_appearing = false,
               .padding = 0.0f},
              [&](zuv_ui::Ui& ui) {
                  const zuv_ui::Rect frame = zuv_ui::Rect::from_min_size(at, size);
                  ui.fill_rect(frame, fill, rounding);
                  ui.stroke_rect(frame, stroke, rounding, 1.0f);
                  ui.set_cursor({at.x + margin.x, at.y + margin.y});
                  const zuv_ui::Response r = ui.group(body);
                  // Stored without the margins, which are added again next frame; storing `size`
                  // instead would make the area grow every frame.
                  content = {r.rect.width(), r.rect.height()};
              });
}

}  // namespace zuv_editor::ui
