#pragma once
// Small pieces that other areas' panels draw inside themselves: the export
// wizard's title, a Diagram wire's hover text, the option list of a
// Circuit setting of the choice kind and the interface editor's source box.
// Each draws where its panel's cursor stands.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_json/value.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::ui {

// "Export for {target}" as the accent title (no note), faded and taking no
// input while not `enabled`; true when it was clicked while enabled.
bool export_title(zuv_ui::Ui& ui, bool enabled, std::string_view target);
// The text shown while the pointer is over a Diagram wire.
inline constexpr std::string_view kWireHoverText = "Click to select \u00b7 Del removes the wire";
// kWireHoverText at 11 points in the text colour.
void wire_hover_text(zuv_ui::Ui& ui);
// One selectable per option, in order, selected when it equals `current`
// exactly, marked "choice_option {option}". A click writes the option into `value` as text and sets
// `changed` (never cleared here), the selected option's click too; the
// options after it are still drawn.
void choice_options(zuv_ui::Ui& ui, std::span<const std::string> options, std::string_view current,
                    zuv_json::Value& value, bool& changed);
// The interface document's text in a multi-line code field, without a
// length limit, of `size` points: by default as wide as there is room and
// 12 lines high (the interface view gives its whole pane). True when the
// user changed it this frame (the caller records the text as it was for
// undo).
bool interface_source_box(zuv_ui::Ui& ui, std::string& text,
                          std::optional<zuv_ui::Vec2> size = std::nullopt);

// A floating area laid over a view, framed: `place` turns the area's size
// into its top-left corner. The size is what the content took last frame
// (the first frame guesses), plus the inner margins. The scene view's
// toolbars and the rig mode's toolbar float this way.
void floating_area(zuv_ui::Ui& ui, std::string_view id, zuv_ui::Vec2 margin, zuv_ui::Color32 fill,
                   zuv_ui::Color32 stroke, float rounding,
                   const std::function<zuv_ui::Vec2(zuv_ui::Vec2)>& place,
                   const std::function<void(zuv_ui::Ui&)>& body);

}  // namespace zuv_editor::ui
