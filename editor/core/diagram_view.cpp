#include "zuv_editor_core/diagram_view.hpp"

#include <algorithm>

namespace zuv_editor {

PinRows DiagramView::pin_rows(const zuv_diagram::NodePins& pins) {
    PinRows rows(std::max(pins.inputs.size(), pins.outputs.size()));
    for (std::size_t k = 0; k < pins.inputs.size(); ++k) rows[k].input = pins.inputs[k];
    for (std::size_t k = 0; k < pins.outputs.size(); ++k) rows[k].output = pins.outputs[k];
    return rows;
}

std::optional<zuv_base::Vec2> DiagramView::pin_position(
    std::span<const NodeLayout> layouts, const std::unordered_map<std::uint32_t, PinRows>& rows,
    const PinRef& pin, bool output) {
    const auto layout = std::find_if(layouts.begin(), layouts.end(),
                                     [&](const NodeLayout& l) { return l.node == pin.node; });
    if (layout == layouts.end()) return std::nullopt;
    const auto found = rows.find(pin.node);
    if (found == rows.end()) return std::nullopt;
    const PinRows& node_rows = found->second;
    for (std::size_t h = 0; h < node_rows.size(); ++h) {
        const std::optional<zuv_diagram::PinInfo>& half =
            output ? node_rows[h].output : node_rows[h].input;
        if (!half || half->id != pin.pin) continue;
        // The node's title bar (26), the first row's padding (12) and its
        // centre (2), summed in the order the view draws them.
        const float x = layout->x + (output ? 230.0f : 0.0f);
        const float y = ((static_cast<float>(h) * 24.0f + (layout->y + 26.0f)) + 12.0f) + 2.0f;
        return zuv_base::Vec2{x, y};
    }
    return std::nullopt;
}

std::unordered_map<std::uint32_t, PinRows> build_pin_rows(const zuv_diagram::Graph& graph,
                                                          const zuv_gamedata::GameData& data) {
    std::unordered_map<std::uint32_t, PinRows> table;
    table.reserve(graph.nodes.size());
    for (const auto& node : graph.nodes) {
        table.insert_or_assign(node.id, DiagramView::pin_rows(graph.node_pins(node.kind, data)));
    }
    return table;
}

}  // namespace zuv_editor
