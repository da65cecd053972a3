#pragma once
// Small pieces the panels of several areas place inside their cards: a
// card's header row, the Inspector's empty state, the "+  Add component"
// button and the assistant panel's row layout.

#include <string_view>

#include "zuv_editor_ui/panel.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// A card's header row: the caps caption, then `button` in a child area of
// its own id (the Objects view's "+", the Assets "+", the Console "Clear").
void card_header(zuv_ui::Ui& ui, std::string_view caption, const PanelBody& button);

// "Nothing selected" and its hint.
void inspector_empty_state(zuv_ui::Ui& ui);
// The accent "+  Add component" menu button over `contents`, marked
// "add_component_menu".
void add_component_button(zuv_ui::Ui& ui, const PanelBody& contents);
// The assistant panel's row: a 150-wide header block, a separator, then
// the rest beside it, `height` high.
void assistant_body_layout(zuv_ui::Ui& ui, float height, const PanelBody& header,
                           const PanelBody& rest);

}  // namespace zuv_editor
