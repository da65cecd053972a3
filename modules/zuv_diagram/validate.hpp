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

}  // namespace zuv_diagram
