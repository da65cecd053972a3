/*
 * Draws one row of a Circuit's settings: circuit_field_row picks the control from the field's type
 * text, and writes to the value only when that control reports an edit. Both setting_row overloads
 * first find the value in their container or insert the field's initial one, then hand it to
 * circuit_field_row with the key as salt. That insertion does not count as a change, so they
 * return true only for an edit.
 */
#include "zuv_editor_circuits/circuit_field_row.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "zuv_editor_ui/panel_pieces.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

namespace {

using zuv_ui::Ui;

// Gives 0 to 15 for a digit in either case ('b' and 'B' both give 11) and -1 for anything else,
// which the caller must test before shifting the result in.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The label cell before every control but the checkbox.
void label_cell(Ui& ui, std::string_view label, const zuv_circuit::ConfigField& field) {
    // The description hangs on the label cell, not on the control, and same_line then leaves the
    // control to be drawn to the right of the label.
    const zuv_ui::Response cell =
        ui.label_in({110, 20}, label, {.size = 12, .color = widgets::caption_color()});
    if (!field.description.empty()) ui.hover_text(cell, field.description);
    ui.same_line();
}

// A missing bound becomes the widest finite double. The lower one has to be lowest(), because
// numeric_limits<double>::min() is the smallest positive number and would shut out zero and
// negatives.
zuv_ui::NumberField range(const zuv_circuit::ConfigField& field, double speed, int decimals) {
    return {.speed = speed,
            .min = field.min.value_or(std::numeric_limits<double>::lowest()),
            .max = field.max.value_or(std::numeric_limits<double>::max()),
            .decimals = decimals};
}

}  // namespace

// Reads the digits as one number and takes the colour from its low three bytes: "#ff8000" gives
// 255, 128, 0, the short "#f" gives 0, 0, 15, and "#11223344" drops the 11 and gives 0x22, 0x33,
// 0x44.
std::array<std::uint8_t, 3> circuit_field_colour(const zuv_json::Value& value) {
    constexpr std::array<std::uint8_t, 3> white{255, 255, 255};
    const std::string* text = value.if_string();
    if (!text || !text->starts_with('#')) return white;
    std::string_view digits = std::string_view(*text).substr(1);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // Eight digits of four bits each just fill the 32-bit number, so the shifts below never push a
    // digit out.
    if (digits.empty() || digits.size() > 8) return white;
    std::uint32_t number = 0;
    for (const char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return white;
        number = (number << 4) | static_cast<std::uint32_t>(d);
    }
    return {static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number)};
}

void circuit_field_row(Ui& ui, const zuv_circuit::ConfigField& field, std::string_view label,
                       zuv_json::Value& value, bool& changed, std::string_view salt) {
    const std::string& type = field.type;
    // The checkbox draws its own label, so this case returns before label_cell would draw a second
    // one.
    if (type == "boolean") {
        bool on = value.if_bool() ? *value.if_bool() : false;
        const zuv_ui::Response box = ui.checkbox(label, on);
        if (!field.description.empty()) ui.hover_text(box, field.description);
        if (box.changed) {
            value = on;
            changed = true;
        }
        return;
    }
    label_cell(ui, label, field);
    const std::string id = fmt::format("circuit_field_{}_{}", salt, label);
    if (type == "integer") {
        // Through the facade's integer field: a typed 2.5 stores 3, -2.5
        // stores -3 (halves away from zero).
        const double shown = value.number().value_or(0.0);
        std::int64_t whole = zuv_ui::integer_from<std::int64_t>(shown, zuv_ui::Rounding::nearest);
        if (ui.number(id, whole, range(field, 0.2, 0)).changed) {
            value = whole;
            changed = true;
        }
    } else if (type == "number") {
        double number = value.number().value_or(0.0);
        if (ui.number(id, number, range(field, 0.05, -1)).changed) {
            // JSON has no infinity or NaN, so a number that is not finite is stored as null.
            value = std::isfinite(number) ? zuv_json::Value(number) : zuv_json::Value(nullptr);
            changed = true;
        }
    } else if (type == "choice") {
        // A copy, so the text stays valid while choice_options, which sets value and changed
        // itself, replaces the value it came from.
        const std::string current = value.if_string() ? *value.if_string() : std::string();
        ui.combo(fmt::format("circuit_field{}", salt), current, [&](Ui& list) {
            zuv_editor::ui::choice_options(list, field.options, current, value, changed);
        });
    } else if (type == "color") {
        const auto [r, g, b] = circuit_field_colour(value);
        // Alpha is fixed at 255 and left out when writing back, since the stored text holds only
        // red, green and blue.
        std::array<std::uint8_t, 4> rgba{r, g, b, 255};
        if (ui.color_button(id, rgba).changed) {
            value = widgets::hex_color(rgba[0], rgba[1], rgba[2]);
            changed = true;
        }
    } else {
        // Every type not named above lands here and is edited as text; the comparison is exact, so
        // "Color" would too.
        std::string text = value.if_string() ? *value.if_string() : std::string();
        const zuv_ui::Response edit =
            field.secret ? ui.masked_edit(id, text) : ui.text_edit(id, text);
        if (edit.changed) {
            value = std::move(text);
            changed = true;
        }
    }
    widgets::mark(ui, id);
}

// A key such as "max_speed" becomes "max speed"; letter case is left alone.
std::string setting_label(std::string_view key, const zuv_circuit::ConfigField& field) {
    if (!field.label.empty()) return field.label;
    std::string label(key);
    for (char& c : label) {
        if (c == '_') c = ' ';
    }
    return label;
}

bool setting_row(Ui& ui, std::string_view key, const zuv_circuit::ConfigField& field,
                 std::map<std::string, zuv_json::Value>& values) {
    auto it = values.find(std::string(key));
    // The initial value goes into the map as soon as the row is drawn, even if the user never
    // touches it.
    if (it == values.end()) it = values.emplace(std::string(key), field.initial_value()).first;
    bool changed = false;
    circuit_field_row(ui, field, setting_label(key, field), it->second, changed, key);
    return changed;
}

bool setting_row(Ui& ui, std::string_view key, const zuv_circuit::ConfigField& field,
                 zuv_json::Object& values) {
    zuv_json::Value* value = values.find(key);
    // The pointer aims at the value inside the object, so the row edits the stored value directly.
    if (!value) value = &values.insert(std::string(key), field.initial_value());
    bool changed = false;
    circuit_field_row(ui, field, setting_label(key, field), *value, changed, key);
    return changed;
}

}  // namespace zuv_editor
