#include "zuv_editor_core/diagram_view.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zuv_diagram;
using zuv_editor::build_pin_rows;
using zuv_editor::DiagramView;

TEST(PinRows, ExecutionPairFirstThenValueInputsThenTheOtherOutputs) {
    NodePins pins;
    pins.inputs = {PinInfo::exec("exec", "In"), PinInfo::value("a", "A", ValueKind::Float),
                   PinInfo::exec("late", "Late"), PinInfo::value("b", "B", ValueKind::Int)};
    pins.outputs = {PinInfo::exec("then", "Then"), PinInfo::exec("else", "Else"),
                    PinInfo::value("v", "V", ValueKind::Bool)};
    const auto rows = DiagramView::pin_rows(pins);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (zuv_editor::PinRow{pins.inputs[0], pins.outputs[0]}));
    EXPECT_EQ(rows[1], (zuv_editor::PinRow{pins.inputs[1], std::nullopt}));
    EXPECT_EQ(rows[2], (zuv_editor::PinRow{pins.inputs[3], std::nullopt}))
        << "a second exec input has no row";
    EXPECT_EQ(rows[3], (zuv_editor::PinRow{std::nullopt, pins.outputs[1]}));
    EXPECT_EQ(rows[4], (zuv_editor::PinRow{std::nullopt, pins.outputs[2]}));

    NodePins values;
    values.outputs = {PinInfo::value("v", "V", ValueKind::Bool)};
    ASSERT_EQ(DiagramView::pin_rows(values).size(), 1u)
        << "no execution row without execution pins";
    EXPECT_TRUE(DiagramView::pin_rows(NodePins{}).empty());
}

TEST(PinRows, TableByNodeIdWithTheLaterNodeOfAnIdWinning) {
    const zuv_gamedata::GameData data;
    Graph graph;
    EXPECT_TRUE(build_pin_rows(graph, data).empty());

    graph.variables = {{"hp", VariableScope::Object, Value::integer(5)}};
    Node get;
    get.id = 4;
    get.kind = NodeKind::get_variable("hp");
    Node set;
    set.id = 4;
    set.kind = NodeKind::set_variable("hp");
    Node other;
    other.id = 9;
    other.kind = NodeKind::get_variable("hp");
    graph.nodes = {get, set, other};

    const auto table = build_pin_rows(graph, data);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(4), DiagramView::pin_rows(graph.node_pins(set.kind, data)));
    EXPECT_EQ(table.at(9), DiagramView::pin_rows(graph.node_pins(other.kind, data)));
    EXPECT_NE(table.at(4), table.at(9));
}

TEST(PinPosition, RowSlotsCountEveryRowAndTheSideDecides) {
    using zuv_diagram::PinInfo;
    std::unordered_map<std::uint32_t, zuv_editor::PinRows> rows;
    rows[7] = {
        zuv_editor::PinRow{PinInfo::exec("exec", "In"), PinInfo::exec("then", "Then")},
        zuv_editor::PinRow{std::nullopt, PinInfo::exec("done", "Done")},
        zuv_editor::PinRow{PinInfo::exec("b", "B"), PinInfo::exec("value", "Value")},
    };
    rows[8] = {};
    const std::vector<zuv_editor::NodeLayout> layouts{{3, 0, 0}, {7, 100, 50}, {8, 0, 0}};
    EXPECT_EQ(DiagramView::pin_position(layouts, rows, {7, "value"}, true),
              (zuv_base::Vec2{330, 138}));
    EXPECT_EQ(DiagramView::pin_position(layouts, rows, {7, "exec"}, false),
              (zuv_base::Vec2{100, 90}));
    EXPECT_EQ(DiagramView::pin_position(layouts, rows, {7, "done"}, true),
              (zuv_base::Vec2{330, 114}));
    EXPECT_FALSE(DiagramView::pin_position(layouts, rows, {7, "done"}, false))
        << "the row's input half is empty";
    EXPECT_FALSE(DiagramView::pin_position(layouts, rows, {7, "missing"}, true));
    EXPECT_FALSE(DiagramView::pin_position(layouts, rows, {8, "exec"}, false)) << "no rows";
    EXPECT_FALSE(DiagramView::pin_position(layouts, rows, {9, "exec"}, false)) << "no layout";
    EXPECT_FALSE(DiagramView::pin_position(layouts, rows, {3, "exec"}, false)) << "not in the map";
}

}  // namespace
