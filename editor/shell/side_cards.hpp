#pragma once
// The rounded cards of the side panels and the frames of the docked views,
// with their bodies: the left card's Objects/Assets tabs, the right card's
// Inspector, and the small pieces other panels place (the Console's
// "Clear", the Objects header's "+" area, the Shortcuts overlay).

#include <cstdint>
#include <string_view>
#include <vector>

#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_shell/object_menus.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// Inner margins, points.
struct Margins {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// `body` inside the card frame (1-point stroke, radius 8) with `margins`,
// filling the space available.
void card_frame(zuv_ui::Ui& ui, std::string_view id, Margins margins, const PanelBody& body);

// A side card: margin 12 on every side.
void side_panel_card(zuv_ui::Ui& ui, std::string_view id, const PanelBody& body);

// The bodies the cards choose between; empty ones draw nothing.
struct SideBodies {
    PanelBody objects;
    PanelBody assets;
    PanelBody inspector;
    PanelBody interface_hierarchy;
    PanelBody interface_properties;
};
// Objects and Assets: both open show the tabs, a separator and the chosen
// one; one open shows only it; none shows nothing. While an interface
// document is open its hierarchy takes the objects side.
void left_card_body(zuv_ui::Ui& ui, UiState& ui_state, const SideBodies& bodies);
// The Inspector, or the interface properties while a document is open.
void right_card_body(zuv_ui::Ui& ui, const UiState& ui_state, const SideBodies& bodies);

// The "Objects" and "Assets" tabs, marked "objects_tab" and "assets_tab".
// An object or asset dragged over "Objects" chooses it.
void dock_tabs(zuv_ui::Ui& ui, std::uint8_t& tab);

// The docked views' frames. The assistant and the Console have side margins
// of 14 points and top and bottom margins of 10; the Diagram's side margins
// are 2 points narrower.
void view_frame_assistant(zuv_ui::Ui& ui, const PanelBody& body);
void view_frame_diagram(zuv_ui::Ui& ui, const PanelBody& body);
void view_frame_console(zuv_ui::Ui& ui, const PanelBody& body);

// A frameless muted "Clear"; a click sets `clear_requested`.
void console_clear_button(zuv_ui::Ui& ui, bool& clear_requested);
// The Objects header's "+" menu button, disabled while playing.
void objects_add_area(zuv_ui::Ui& ui, bool playing, std::vector<ObjectAction>& actions);

// The Shortcuts overlay's body: every shortcut with its keys in a scroll
// area at most H − 170 and at least 100 high, H the height of the area it
// is drawn in (the screen, or a dialog window below its title strip), the
// rebinding line, and the "Got it" button that clears `open`.
void shortcuts_overlay(zuv_ui::Ui& ui, const Controls& controls, bool& open, float area_height);
// The scroll area's height for an area `screen_height` high.
float shortcuts_list_height(float screen_height);

}  // namespace zuv_editor
