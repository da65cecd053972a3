#pragma once
// Small pieces that other areas' panels draw inside themselves: the export
// wizard's title, a Diagram wire's hover text, the option list of a
// Circuit setting of the choice kind and the interface editor's source box.
// Each draws where its panel's cursor stands.

#include <span>
#include <string>
#include <string_view>

#include "zuv_json/value.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::ui {

// "Export for {target}" as the accent title (no note), faded and taking no
// input while not `enabled`.
void export_title(zuv_ui::Ui& ui, bool enabled, std::string_view target);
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
// The interface document's text in a multi-line field as wide as there is
// room and 12 lines high, without a length limit; true when the user
// changed it this frame (the caller records the text as it was for undo).
bool interface_source_box(zuv_ui::Ui& ui, std::string& text);

}  // namespace zuv_editor::ui
