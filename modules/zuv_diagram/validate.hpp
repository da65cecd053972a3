#pragma once
// Validation: what is wrong with a Diagram as drawn, checked against the
// project's game data. It changes nothing and never fails; a broken Diagram
// gives diagnostics, in the order of the checks: each node (its kind, then
// its typed-in values), each wire, loops among value nodes, then nodes that
// nothing triggers.

#include <vector>

#include "zuv_diagram/diagnostic.hpp"
#include "zuv_diagram/document.hpp"

namespace zuv_diagram {

std::vector<Diagnostic> validate(const Graph& graph, const GameData& data);

// The checks of single kinds, as the kind table (kinds.cpp) names them.
void check_run_script(const Node& node, const Graph& graph, const GameData& data,
                      std::vector<Diagnostic>& out);
// OnCustomEvent and EmitEvent.
void check_event_name(const Node& node, const Graph& graph, const GameData& data,
                      std::vector<Diagnostic>& out);
// GetVariable and SetVariable.
void check_variable(const Node& node, const Graph& graph, const GameData& data,
                    std::vector<Diagnostic>& out);
void check_constant(const Node& node, const Graph& graph, const GameData& data,
                    std::vector<Diagnostic>& out);
void check_dataset_row(const Node& node, const Graph& graph, const GameData& data,
                       std::vector<Diagnostic>& out);

}  // namespace zuv_diagram
