#pragma once
// The Diagram view's pin rows: how a node's pins are laid out, an input on
// the left and an output on the right of each row.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuv_base/math.hpp"

#include "zuv_diagram/document.hpp"

namespace zuv_editor {

struct PinRow {
    std::optional<zuv_diagram::PinInfo> input;
    std::optional<zuv_diagram::PinInfo> output;
    bool operator==(const PinRow&) const = default;
};

using PinRows = std::vector<PinRow>;

// Where the view laid a node out: the top-left corner of its box, screen
// points.
struct NodeLayout {
    std::uint32_t node = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// A pin of a node, by its id.
struct PinRef {
    std::uint32_t node = 0;
    std::string pin;
};

struct DiagramView {
    // Row k holds input k and output k; as many rows as the longer side.
    static PinRows pin_rows(const zuv_diagram::NodePins& pins);
    // The screen point wires of the pin attach to: outputs 230 points right
    // of the node's left edge, inputs on it; row h at 40 + 24 h below its
    // top. A row keeps its slot when its half on that side is empty. None
    // when the node has no layout or rows, or no row holds the pin.
    static std::optional<zuv_base::Vec2> pin_position(
        std::span<const NodeLayout> layouts, const std::unordered_map<std::uint32_t, PinRows>& rows,
        const PinRef& pin, bool output);
};

// Every node's pin rows by node id; of two nodes with one id the later's
// rows stay.
std::unordered_map<std::uint32_t, PinRows> build_pin_rows(const zuv_diagram::Graph& graph,
                                                          const zuv_gamedata::GameData& data);

}  // namespace zuv_editor
