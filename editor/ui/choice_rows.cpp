#include "zuv_editor_ui/choice_rows.hpp"

#include <fmt/format.h>

#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

bool FogInspector::style_row(zuv_ui::Ui& ui, zuv_gamesys::fog::FogKind& kind) {
    ui.label_in({72, 20}, "Style", {.size = 12, .color = widgets::caption_color()});
    bool changed = false;
    for (std::size_t i = 0; i < zuv_gamesys::fog::kFogKindNames.size(); ++i) {
        const auto value = static_cast<zuv_gamesys::fog::FogKind>(i);
        ui.same_line();
        if (ui.selectable(zuv_gamesys::fog::kFogKindNames[i], kind == value).clicked &&
            kind != value) {
            kind = value;
            changed = true;
        }
    }
    return changed;
}

zuv_ui::Response SearchKindChoice::show(zuv_ui::Ui& ui, std::uint8_t& kind) {
    bool changed = false;
    zuv_ui::Response list = ui.group([&](zuv_ui::Ui& ui) {
        for (std::size_t i = 0; i < kSearchKinds.size(); ++i) {
            const auto value = static_cast<std::uint8_t>(i);
            const bool clicked = ui.selectable(kSearchKinds[i], kind == value).clicked;
            widgets::mark(ui, fmt::format("search_kind {}", kSearchKinds[i]));
            if (clicked && kind != value) {
                kind = value;
                changed = true;
            }
        }
    });
    list.changed = changed;
    return list;
}

}  // namespace zuv_editor
