#pragma once
// The node picker: the search popup that lists the kinds a node can be
// added as, grouped by palette, and the pass that places it, closes it and
// adds the chosen kind to the Diagram.

#include <optional>
#include <span>

#include "zuv_diagram/node_kind.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::diagram_view {

// The kinds of the list the search shows for its query and wire, in list
// order.
std::vector<const zuv_diagram::NodeKind*> node_matches(const NodeSearch& search,
                                                       std::span<const zuv_diagram::NodeKind> kinds,
                                                       const zuv_diagram::Graph& graph,
                                                       const zuv_gamedata::GameData& data);

// One frame of the search: the field, Enter for the first match and the
// grouped list. Fills `choice` when the user picks a kind.
void node_search(zuv_ui::Ui& ui, NodeSearch& search, std::span<const zuv_diagram::NodeKind> kinds,
                 const zuv_diagram::Graph& graph, const zuv_gamedata::GameData& data,
                 std::optional<zuv_diagram::NodeKind>& choice);

// The kinds the picker offers: the general templates, then the Get and Set
// fields of the shown object's script.
std::vector<zuv_diagram::NodeKind> picker_kinds(EditorState& state, const DiagramView& view,
                                                const zuv_gamedata::GameData& data,
                                                std::optional<zuv_ecs::Entity> shown);

// The picker pass: shows the open picker, closes it on Escape or a click
// elsewhere after its first frame, and adds a chosen node.
void show_picker(zuv_ui::Ui& ui, EditorState& state, DiagramView& view,
                 const zuv_gamedata::GameData& data, std::optional<zuv_ecs::Entity> shown);

}  // namespace zuv_editor::diagram_view
