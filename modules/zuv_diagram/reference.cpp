// The node kind reference of docs/diagrams.md, drawn from the kinds' own
// records and the catalogue.

#include <fmt/format.h>

#include "zuv_diagram/catalogue.hpp"
#include "zuv_diagram/node_kind.hpp"
#include "zuv_json/json.hpp"

namespace zuv_diagram {

namespace {

// A value as a file holds it, on one line: {"Float": 1.0}.
std::string one_line(const Value& value) {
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
        if (!line.empty() && line.back() == ',') line += ' ';
    }
    return line;
}

std::string pin_list(const std::vector<PinInfo>& pins, bool inputs) {
    std::string out;
    for (const PinInfo& pin : pins) {
        if (!out.empty()) out += "; ";
        out += fmt::format("`{}`", pin.id);
        if (pin.is_exec()) {
            out += " (execution)";
            continue;
        }
        out += ' ';
        out += pin.value_type->display_name();
        if (inputs && pin.default_value)
            out += fmt::format(" = `{}`", one_line(*pin.default_value));
    }
    return out.empty() ? std::string("none") : out;
}

}  // namespace

std::string node_kind_reference() {
    const GameData data;
    std::string out = "| `type` | Settings | Inputs (default) | Outputs |\n|---|---|---|---|\n";
    for (std::size_t i = 0; i < NodeKind::count; ++i) {
        const auto tag = static_cast<NodeKind::Tag>(i);
        const NodeKind kind(tag);
        std::string settings;
        for (std::string_view key : NodeKind::setting_keys(tag))
            settings += fmt::format("{}`{}`", settings.empty() ? "" : ", ", key);
        const NodePins pins = kind.pins(data);
        out += fmt::format("| `{}` | {} | {} | {} |\n", kind.name(),
                           settings.empty() ? std::string("none") : settings,
                           pin_list(pins.inputs, true), pin_list(pins.outputs, false));
    }
    return out;
}

}  // namespace zuv_diagram
