// The node kind reference of docs/diagrams.md, drawn from the kinds' own
// records and the catalogue.

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "zuv_diagram/catalogue.hpp"
#include "zuv_diagram/node_kind.hpp"
#include "zuv_json/json.hpp"

namespace zuv_diagram {

namespace {

// A value as a file holds it, on one line: {"Float": 1.0}.
std::string one_line(const Value& value) {
    // The writer lays a value out over several lines. The loop copies its text but swallows a line
    // break together with the indentation after it, while spaces inside a line stay.
    zuv_json::Writer out;
    zuv_json::write(out, value);
    const std::string pretty = std::move(out).take();
    std::string line;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        if (pretty[i] != '\n') {
            line += pretty[i];
            continue;
        }
        while (i + 1 < pretty.size() && pretty[i + 1] == ' ') ++i;
        // A break after a comma leaves one space and a break after a bracket leaves nothing, so
        // `[`, `1,`, `2`, `]` on four lines become `[1, 2]`.
        if (!line.empty() && line.back() == ',') line += ' ';
    }
    return line;
}

// Builds one table cell. Pins are parted by `; ` because the text of a default may hold commas of
// its own.
std::string pin_list(const std::vector<PinInfo>& pins, bool inputs) {
    std::string out;
    for (const PinInfo& pin : pins) {
        if (!out.empty()) out += "; ";
        out += fmt::format("`{}`", pin.id);
        // An execution pin has no type or default to show, so the loop moves on before value_type
        // is dereferenced.
        if (pin.is_exec()) {
            out += " (execution)";
            continue;
        }
        out += ' ';
        out += pin.value_type->display_name();
        // Outputs are listed with `inputs` false, so a default stored on an output pin is not
        // printed.
        if (inputs && pin.default_value)
            out += fmt::format(" = `{}`", one_line(*pin.default_value));
    }
    return out.empty() ? std::string("none") : out;
}

// One text for the GetScriptField and SetScriptField rows, so a change to the wording reaches
// both.
constexpr std::string_view value_type_text =
    "a value type: `\"Bool\"`, `\"Int\"`, `\"Float\"`, `\"Text\"`, `\"Color\"`, "
    "`\"Vector2\"`, `\"Vector3\"`, `\"Transform\"`, `\"Entity\"` (an object), or "
    "`{\"Row\": \"<dataset id>\"}`";

// The settings whose values are not an enumeration's names, by kind and key.
struct Described {
    // Tag and key together pick a row, as a key alone is not unique: OnCustomEvent and EmitEvent
    // both have `event`.
    NodeKind::Tag tag;
    std::string_view key;
    bool required;
    // Views a string literal, which lives as long as the program, so a SettingReference may keep a
    // copy of the view.
    std::string_view allowed;
};

using Tag = NodeKind::Tag;

// clang-format off
constexpr Described described[] = {
    {Tag::OnCustomEvent, "event", true, "a text, the event's name (not blank)"},
    {Tag::OnCustomEvent, "payload", false, "`null` for none, or a value type as for `value_type`"},
    {Tag::DatasetRow, "dataset", true, "a text, the id of a dataset of the game data"},
    {Tag::DatasetRow, "row", false, "`null`, or a text, the id of a row of that dataset"},
    {Tag::Constant, "constant", true, "a text, the id of a constant of the game data"},
    {Tag::GetVariable, "name", true, "a text, the name of one of the Diagram's `variables`"},
    {Tag::SetVariable, "name", true, "a text, the name of one of the Diagram's `variables`"},
    {Tag::Sequence, "outputs", true, "a whole number from 0 to 255, the number of outputs (below 2 gives 2)"},
    {Tag::GetScriptField, "field", true, "a text, the name of a field of the target's script"},
    {Tag::GetScriptField, "value_type", true, value_type_text},
    {Tag::SetScriptField, "field", true, "a text, the name of a field of the target's script"},
    {Tag::SetScriptField, "value_type", true, value_type_text},
    {Tag::EmitEvent, "event", true, "a text, the event's name (not blank)"},
    {Tag::EmitEvent, "payload", false, "`null` for none, or a value type as for `value_type`"},
    {Tag::RunScript, "function", true, "a text, the name of a function of the target's script (not blank)"},
    {Tag::RunScript, "args", true, "a list of value types, one per argument (`[]` for none)"},
};
// clang-format on

// The enumeration a kind's setting holds, by its name table; empty for the
// described ones.
std::span<const std::string_view> choices_of(Tag tag, std::string_view key) {
    // An empty result is also a signal: node_setting_references then looks for the setting in
    // `described`. A new setting therefore needs a case here or a row there.
    switch (tag) {
        case Tag::GetPosition:
        case Tag::SetPosition:
        case Tag::SetRotation:
        case Tag::SetTransform:
            if (key == "space") return space_names;
            break;
        case Tag::Compare:
            if (key == "op") return compare_op_names;
            if (key == "number") return number_type_names;
            break;
        case Tag::Math:
            if (key == "op") return math_op_names;
            if (key == "number") return number_type_names;
            break;
        case Tag::Logic:
            if (key == "op") return logic_op_names;
            break;
        case Tag::Convert:
            if (key == "conversion") return conversion_names;
            break;
        default:
            break;
    }
    return {};
}

}  // namespace

// Goes through the tags by number, so they must run from 0 to count - 1 without gaps, and
// node_kind_names must follow the same order.
std::vector<SettingReference> node_setting_references() {
    std::vector<SettingReference> out;
    for (std::size_t i = 0; i < NodeKind::count; ++i) {
        const auto tag = static_cast<Tag>(i);
        for (std::string_view key : NodeKind::setting_keys(tag)) {
            // The entry starts out as required, and only a row of `described` can change that, so
            // a setting with choices is listed as required.
            SettingReference entry{.tag = tag,
                                   .key = key,
                                   .required = true,
                                   .choices = choices_of(tag, key),
                                   .allowed = {}};
            if (entry.choices.empty()) {
                const auto* found =
                    std::find_if(std::begin(described), std::end(described),
                                 [&](const Described& d) { return d.tag == tag && d.key == key; });
                // A setting found in neither place stops the whole reference and names its key and
                // kind, so it cannot end up in the table with a blank cell.
                if (found == std::end(described))
                    throw std::logic_error(fmt::format("the setting `{}` of {} is not described",
                                                       key, node_kind_names[i]));
                entry.required = found->required;
                entry.allowed = found->allowed;
            }
            out.push_back(entry);
        }
    }
    return out;
}

// Turns the entries into Markdown rows. The `row` setting of DatasetRow is not required, so its
// cell ends in "a row of that dataset; may be left out".
std::string node_setting_reference() {
    std::string out = "| `type` | Setting | Allowed values |\n|---|---|---|\n";
    for (const SettingReference& s : node_setting_references()) {
        std::string allowed;
        for (std::string_view name : s.choices)
            allowed += fmt::format("{}`\"{}\"`", allowed.empty() ? "" : ", ", name);
        // With choices the cell already holds their quoted names, joined by commas; without them
        // it is still empty and takes the described text.
        if (s.choices.empty()) allowed = s.allowed;
        out += fmt::format("| `{}` | `{}` | {}{} |\n",
                           node_kind_names[static_cast<std::size_t>(s.tag)], s.key, allowed,
                           s.required ? "" : "; may be left out");
    }
    return out;
}

// Unlike node_setting_reference, this gives a row to a kind without settings too, with "none" in
// that column.
std::string node_kind_reference() {
    const GameData data;
    std::string out = "| `type` | Settings | Inputs (default) | Outputs |\n|---|---|---|---|\n";
    for (std::size_t i = 0; i < NodeKind::count; ++i) {
        const auto tag = static_cast<NodeKind::Tag>(i);
        const NodeKind kind(tag);
        std::string settings;
        for (std::string_view key : NodeKind::setting_keys(tag))
            settings += fmt::format("{}`{}`", settings.empty() ? "" : ", ", key);
        // The kind is built from its tag alone and the game data is empty, so the pins are those
        // of an unconfigured node.
        const NodePins pins = kind.pins(data);
        out += fmt::format("| `{}` | {} | {} | {} |\n", kind.name(),
                           settings.empty() ? std::string("none") : settings,
                           pin_list(pins.inputs, true), pin_list(pins.outputs, false));
    }
    return out;
}

}  // namespace zuv_diagram
