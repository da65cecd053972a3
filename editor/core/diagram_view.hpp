#pragma once
// The Diagram view's pin rows: how a node's pins are laid out, an input on
// the left and an output on the right of each row.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "zuv_diagram/document.hpp"

namespace zuv_editor {

struct PinRow {
    std::optional<zuv_diagram::PinInfo> input;
    std::optional<zuv_diagram::PinInfo> output;
    bool operator==(const PinRow&) const = default;
};

using PinRows = std::vector<PinRow>;

struct DiagramView {
    // Row k holds input k and output k; as many rows as the longer side.
    static PinRows pin_rows(const zuv_diagram::NodePins& pins);
};

// Every node's pin rows by node id; of two nodes with one id the later's
// rows stay.
std::unordered_map<std::uint32_t, PinRows> build_pin_rows(const zuv_diagram::Graph& graph,
                                                          const zuv_gamedata::GameData& data);

}  // namespace zuv_editor
