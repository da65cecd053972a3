// The node picker's popup, the node inspector's working copies and the
// inline value editor, drawn headless.

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_editor_diagram/diagram_canvas.hpp"
#include "zuv_editor_diagram/diagram_panel.hpp"
#include "zuv_editor_diagram/diagram_popups.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using namespace zuv_editor::diagram_view;
using zuv_diagram::Graph;
using zuv_diagram::Node;
using zuv_diagram::NodeKind;
using zuv_diagram::NodeTarget;
using zuv_gamedata::Value;
using Tag = NodeKind::Tag;

Node node(std::uint32_t id, NodeKind kind) {
    Node n;
    n.id = id;
    n.kind = std::move(kind);
    return n;
}

class DiagramPiecesTest : public testing::PanelTest {
  protected:
    DiagramView view;
    zuv_gamedata::GameData data;
};

TEST_F(DiagramPiecesTest, ThePickerSurvivesItsOpeningClickAndClosesOnEscape) {
    view.graph.nodes = {node(1, Tag::OnStart)};
    view.graph.next_id = 1;
    draw = [&](zuv_ui::Ui& ui) { show_picker(ui, state, view, data, std::nullopt); };
    view.open_picker(std::nullopt, {40, 40}, {600, 300});
    harness.press();  // the click that opened it, far from the popup
    harness.move_to({20, 700});
    harness.frame();
    ASSERT_TRUE(view.picker) << "the opening frame's click keeps it";
    harness.release();
    harness.frame();
    harness.tap_key("Escape");
    EXPECT_FALSE(view.picker);
    EXPECT_EQ(view.graph.nodes.size(), 1u);

    // A later click elsewhere closes it too.
    view.open_picker(std::nullopt, {40, 40}, {600, 300});
    harness.frame();
    harness.click_at({20, 700});
    EXPECT_FALSE(view.picker);
}

TEST_F(DiagramPiecesTest, EnterAddsTheFirstMatchAtThePickersPointAndSelectsIt) {
    view.graph.nodes = {node(1, Tag::OnStart)};
    view.graph.next_id = 0;
    draw = [&](zuv_ui::Ui& ui) { show_picker(ui, state, view, data, std::nullopt); };
    view.open_picker(zuv_editor::PendingWire{{1, "then"}, std::nullopt, true}, {64, 96},
                     {300, 200});
    harness.frame();
    view.picker->query = "delay";
    harness.frame();
    harness.tap_key("Enter");
    EXPECT_FALSE(view.picker);
    ASSERT_EQ(view.graph.nodes.size(), 2u);
    const Node& added = view.graph.nodes.back();
    EXPECT_EQ(added.id, 2u);
    EXPECT_EQ(added.kind, NodeKind(Tag::Delay));
    EXPECT_EQ(added.pos, (zuv_base::Vec2{64, 96}));
    EXPECT_EQ(view.graph.links, (std::vector<zuv_diagram::Link>{{{1, "then"}, {2, "exec"}}}));
    EXPECT_EQ(view.selection, std::set<std::uint32_t>{2});
    EXPECT_EQ(view.undo.size(), 1u);
}

TEST_F(DiagramPiecesTest, AnUntouchedInspectorWritesNothingEvenOutOfRange) {
    // A Sequence with 20 outputs stays at 20 until the user drags it.
    view.graph.nodes = {node(1, NodeKind::sequence(20))};
    view.selection = {1};
    draw = [&](zuv_ui::Ui& ui) { show_settings_panel(ui, state, view, data); };
    harness.frames(3);
    EXPECT_TRUE(harness.has_mark("node_outputs"));
    EXPECT_EQ(view.graph.nodes[0].kind.outputs, 20);
    EXPECT_TRUE(view.undo.empty());
}

TEST_F(DiagramPiecesTest, PickingATargetIsOneStepThatKeepsInputsAndPlace) {
    zuv_scene::spawn_named(state.app.world, "Door", {});
    Node move = node(1, Tag::MoveOverTime);
    move.pos = {16, 24};
    move.inputs["duration"] = Value::floating(2.0);
    view.graph.nodes = {move};
    view.selection = {1};
    draw = [&](zuv_ui::Ui& ui) { show_settings_panel(ui, state, view, data); };
    harness.frame();
    harness.click("combo target");
    harness.frame();
    harness.click("option Door");
    harness.frame();
    EXPECT_EQ(view.graph.nodes[0].target, NodeTarget::picked_path("Door"));
    EXPECT_EQ(view.graph.nodes[0].pos, move.pos);
    EXPECT_EQ(view.graph.nodes[0].inputs, move.inputs);
    EXPECT_EQ(view.undo.size(), 1u);

    // A target no object has any more is offered as missing.
    view.graph.nodes[0].target = NodeTarget::picked_path("Gone");
    harness.frame();
    harness.click("combo target");
    harness.frame();
    EXPECT_TRUE(harness.has_mark("option Gone (missing)"));
}

TEST_F(DiagramPiecesTest, RunScriptArgumentsGrowAndShrink) {
    view.graph.nodes = {node(1, NodeKind::run_script("open", {}))};
    view.selection = {1};
    draw = [&](zuv_ui::Ui& ui) { show_settings_panel(ui, state, view, data); };
    harness.frame();
    EXPECT_FALSE(harness.has_mark("node_args_remove"));
    harness.click("node_args_add");
    harness.frame();
    ASSERT_EQ(view.graph.nodes[0].kind.args.size(), 1u);
    EXPECT_EQ(view.graph.nodes[0].kind.args[0],
              zuv_gamedata::ValueType(zuv_gamedata::ValueKind::Float));
    harness.click("node_args_remove");
    EXPECT_TRUE(view.graph.nodes[0].kind.args.empty());
    EXPECT_EQ(view.undo.size(), 2u);
}

TEST_F(DiagramPiecesTest, AnIntDragChangesItAndOtherTypesDrawNothing) {
    Value value = Value::integer(0);
    bool changed = false;
    draw = [&](zuv_ui::Ui& ui) {
        changed |= value_editor(ui, value, 120.0f);
        ui.mark("value");
    };
    harness.frame();
    const zuv_ui::Rect field = harness.rect_of("value");
    harness.drag(field.center(), {field.center().x + 27, field.center().y});
    EXPECT_TRUE(changed);
    ASSERT_TRUE(value.get_if<std::int64_t>());
    EXPECT_GT(*value.get_if<std::int64_t>(), 0);

    for (Value other :
         {Value::row("items", std::nullopt), Value::entity(std::nullopt), Value::transform({})}) {
        const Value before = other;
        bool touched = false;
        draw = [&](zuv_ui::Ui& ui) { touched |= value_editor(ui, other, 120.0f); };
        harness.frames(2);
        EXPECT_FALSE(touched);
        EXPECT_EQ(other, before);
    }
}

}  // namespace
}  // namespace zuv_editor
