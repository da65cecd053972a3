#pragma once
// The pin catalogue: which pins every node kind has. Pins are never stored
// in a document; wires and typed-in values name them by id, and everyone
// who shows, checks or runs a node recomputes them here from its kind, the
// game data and (for variable nodes) the graph's variables. Nothing is
// cached: each call builds fresh lists.
//
// Titles and templates live with the kind (NodeKind::title, ::templates);
// each kind's row in the kind table (kinds.hpp) names the functions, whose
// code is in catalogue.cpp beside the pins.

#include <optional>
#include <string>
#include <vector>

#include "zuv_gamedata/value.hpp"

namespace zuv_diagram {

struct PinInfo {
    std::string id;
    std::string label;
    // None: an execution pin. A Row type carries its dataset id.
    std::optional<zuv_gamedata::ValueType> value_type;
    // None for execution pins, "target" pins and unresolved variable pins.
    std::optional<zuv_gamedata::Value> default_value;

    static PinInfo exec(std::string id, std::string label);
    // A value pin whose default is the type's default value.
    static PinInfo value(std::string id, std::string label, zuv_gamedata::ValueType type);
    // A value pin of the value's type with that default.
    static PinInfo with_default(std::string id, std::string label, zuv_gamedata::Value value);

    bool is_exec() const { return !value_type.has_value(); }
    bool operator==(const PinInfo&) const = default;
};

struct NodePins {
    std::vector<PinInfo> inputs;
    std::vector<PinInfo> outputs;

    const PinInfo* input(std::string_view id) const;
    const PinInfo* output(std::string_view id) const;
    // No pin, input or output, is an execution pin.
    bool is_value_node() const;
    bool operator==(const NodePins&) const = default;
};

}  // namespace zuv_diagram
