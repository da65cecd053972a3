#include "zuv_editor_core/diagram_view.hpp"

#include <algorithm>

namespace zuv_editor {

PinRows DiagramView::pin_rows(const zuv_diagram::NodePins& pins) {
    PinRows rows(std::max(pins.inputs.size(), pins.outputs.size()));
    for (std::size_t k = 0; k < pins.inputs.size(); ++k) rows[k].input = pins.inputs[k];
    for (std::size_t k = 0; k < pins.outputs.size(); ++k) rows[k].output = pins.outputs[k];
    return rows;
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
