#include "zuv_editor_ui/panel_pieces.hpp"

#include <fmt/format.h>

#include <optional>

#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor::ui {

void export_title(zuv_ui::Ui& ui, bool enabled, std::string_view target) {
    ui.disabled(!enabled, [&](zuv_ui::Ui& ui) {
        widgets::title_with_note(ui, fmt::format("Export for {}", target), std::nullopt);
    });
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

bool interface_source_box(zuv_ui::Ui& ui, std::string& text) {
    const float lines = 12;
    return ui
        .multiline_edit("interface_source", text,
                        {ui.available().x, ui.current_font_size() * lines})
        .changed;
}

}  // namespace zuv_editor::ui
