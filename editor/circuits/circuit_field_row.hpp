#pragma once
// One Circuit setting's row, shared by the Circuit settings panel and the
// inspector's Circuit component sections: the control the field's type
// names, showing the current value and writing an edited one back. Showing
// never changes a value: a missing or mistyped one is shown as off, 0,
// empty or white and stays as it is until the user edits it.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "zuv_circuit/config_field.hpp"
#include "zuv_json/value.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// A colour setting's red, green and blue: "#", an optional "+" and one to
// eight hexadecimal digits whose lowest 24 bits are the colour; anything
// else (and any value that is not a text) is white.
std::array<std::uint8_t, 3> circuit_field_colour(const zuv_json::Value& value);

// The row for `field` (type compared exactly), labelled `label`. Sets
// `changed` when the user edits the value; never clears it. `salt` keeps the
// ids of rows with equal keys apart.
void circuit_field_row(zuv_ui::Ui& ui, const zuv_circuit::ConfigField& field,
                       std::string_view label, zuv_json::Value& value, bool& changed,
                       std::string_view salt);

// A setting's label: the field's own, else the key with "_" shown as " ".
std::string setting_label(std::string_view key, const zuv_circuit::ConfigField& field);

// One setting's row over a map of values: a missing value is first set to
// the field's initial value. True when the user changed it.
bool setting_row(zuv_ui::Ui& ui, std::string_view key, const zuv_circuit::ConfigField& field,
                 std::map<std::string, zuv_json::Value>& values);
bool setting_row(zuv_ui::Ui& ui, std::string_view key, const zuv_circuit::ConfigField& field,
                 zuv_json::Object& values);

}  // namespace zuv_editor
