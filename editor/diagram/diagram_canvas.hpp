#pragma once
// The Diagram canvas: the cards, pins and wires of the open graph drawn
// under the view's pan-and-zoom transform, the inline value editors of
// unwired inputs, and the frame pass that reads the pointer and hands what
// the user did to the view's headless rules (zuv_editor_core/diagram_view).

#include <optional>
#include <span>
#include <unordered_map>

#include "zuv_diagram/diagnostic.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_editor_core/controls.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::diagram_view {

// The run trace of the shown object's Diagram while the game plays: its
// instance's fire times and last values, read in place.
struct DiagramTrace {
    double now = 0.0;
    const zuv_diagram::exec::DiagramInstance* instance = nullptr;
    bool node_fired(std::uint32_t node) const;
    bool wire_fired(const zuv_diagram::Link& link) const;
    std::optional<std::uint32_t> stop_node() const;
};

// What paint_graph draws from.
struct GraphInputs {
    const DiagramView& view;
    const NodeRows& rows;
    const DiagramTrace* trace = nullptr;
    std::span<const zuv_diagram::Diagnostic> diagnostics;
    const zuv_gamedata::GameData& data;
    GestureModifier multiselect = GestureModifier::shift;
};

// Edits a value in place by its type, its fields sharing `width` points
// (0: the library's widths); true when the user changed it.
bool value_editor(zuv_ui::Ui& ui, zuv_gamedata::Value& value, float width = 0.0f);

// Draws the graph into `canvas` (screen points) under `transform` and
// records the user's card and pin actions in `events`.
CanvasHits paint_graph(zuv_ui::Ui& ui, const zuv_ui::Rect& canvas, const CanvasTransform& transform,
                       const GraphInputs& in, CanvasEvents& events);

// One frame of the canvas over `region` for the shown object.
void show_canvas(zuv_ui::Ui& ui, const zuv_ui::Rect& region, EditorState& state, DiagramView& view,
                 const zuv_gamedata::GameData& data, std::optional<zuv_ecs::Entity> shown,
                 std::span<const zuv_diagram::Diagnostic> diagnostics);

// The wire curve's control points: g = max(|B.x - A.x| / 2, 40) out of A to
// the right and into B from the left.
std::pair<zuv_base::Vec2, zuv_base::Vec2> wire_controls(zuv_base::Vec2 a, zuv_base::Vec2 b);
// The colours of value wires and pins, by value kind.
zuv_ui::Color32 type_color(const zuv_gamedata::ValueType& type);
// The header colour of a kind's card.
zuv_ui::Color32 header_color(const zuv_diagram::NodeKind& kind);
// The accent of selection and recent activity.
zuv_ui::Color32 accent();

}  // namespace zuv_editor::diagram_view
