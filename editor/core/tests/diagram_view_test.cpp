/*
 * Checks how a node's pins become rows on its card, and how rows become places on the canvas. The
 * pins of a node kind are arranged by pin_rows, build_pin_rows collects the result by node id, and
 * pin_position combines that table with the cards' layouts to find where a wire ends. The last
 * test runs the same chain over the Diagrams found in the examples folder, so a change to card
 * size or row order can fail there even when the small cases still pass.
 */
#include "zuv_editor_core/diagram_view.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace zuv_diagram;
using zuv_editor::build_pin_rows;
using zuv_editor::DiagramView;

// Seven pins make five rows: "exec" and "then" share the first, "late" gets none, and the other
// four take one each. Value inputs come before the leftover outputs whatever the order in the pin
// lists.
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
    // A blank execution row here would push each later pin down by a slot, and wires would end
    // beside their pins.
    ASSERT_EQ(DiagramView::pin_rows(values).size(), 1u)
        << "no execution row without execution pins";
    EXPECT_TRUE(DiagramView::pin_rows(NodePins{}).empty());
}

// Nodes 4 and 4 share an id on purpose. The table has one entry per id, so three nodes give two
// entries, and the later one, the setter, must replace the getter.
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
    // Node 9 is a getter of the same variable, so the two entries would be equal if the first node
    // 4 had won.
    EXPECT_NE(table.at(4), table.at(9));
}

// Rows begin 40 below the card's top and are 24 apart; inputs lie on the left edge, outputs 230 to
// the right. For node 7 at (100, 50), "value" is in the third row: 50 + 40 + 2 * 24 = 138, with x
// at 330.
TEST(PinPosition, RowSlotsCountEveryRowAndTheSideDecides) {
    using zuv_diagram::PinInfo;
    std::unordered_map<std::uint32_t, zuv_editor::PinRows> rows;
    rows[7] = {
        zuv_editor::PinRow{PinInfo::exec("exec", "In"), PinInfo::exec("then", "Then")},
        zuv_editor::PinRow{std::nullopt, PinInfo::exec("done", "Done")},
        zuv_editor::PinRow{PinInfo::exec("b", "B"), PinInfo::exec("value", "Value")},
    };
    // Present in the table but without rows, unlike node 3, which has a layout and no entry, and
    // node 9, which has neither. All of these must give no position rather than fail.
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

// The Diagrams the examples bring are laid out so that every wire shows:
// cards, as the canvas sizes them, stand apart, and each wire runs over
// open canvas from its output to its input.
TEST(BundledDiagrams, CardsStandApartAndEveryWireShows) {
    namespace fs = std::filesystem;
    // The least gap between two cards, and also the least distance a wire must run to the right.
    constexpr float kRoom = 40.0f;
    const zuv_gamedata::GameData data;
    int diagrams = 0;
    for (const fs::directory_entry& example : fs::directory_iterator(ZUV_EXAMPLES_DIR)) {
        if (!fs::is_directory(example.path() / "diagrams")) continue;
        for (const fs::directory_entry& file :
             fs::directory_iterator(example.path() / "diagrams")) {
            if (file.path().extension() != ".zdiagram") continue;
            SCOPED_TRACE(file.path().string());
            ++diagrams;
            std::ifstream in(file.path(), std::ios::binary);
            auto graph = Graph::read_json(std::string(std::istreambuf_iterator<char>(in), {}));
            // Stops the test at the first file that can't be read, since the graph is dereferenced
            // right after.
            ASSERT_TRUE(graph) << graph.error().text();
            const zuv_editor::NodeRows rows = build_pin_rows(*graph, data);
            const auto card = [&](const Node& n) {
                const float h = DiagramView::card_height(rows.at(n.id).size());
                return zuv_editor::DiagramRect{n.pos,
                                               {n.pos.x + DiagramView::card_width, n.pos.y + h}};
            };
            for (std::size_t i = 0; i < graph->nodes.size(); ++i) {
                for (std::size_t j = i + 1; j < graph->nodes.size(); ++j) {
                    const zuv_editor::DiagramRect a = card(graph->nodes[i]);
                    const zuv_editor::DiagramRect b = card(graph->nodes[j]);
                    // A gap along one axis is enough. If one card ends at x = 230, another may
                    // start at x = 270 at any height; cards closer than that sideways need the
                    // same gap from top to bottom.
                    const bool apart = a.max.x + kRoom <= b.min.x || b.max.x + kRoom <= a.min.x ||
                                       a.max.y + kRoom <= b.min.y || b.max.y + kRoom <= a.min.y;
                    EXPECT_TRUE(apart)
                        << "nodes " << graph->nodes[i].id << " and " << graph->nodes[j].id;
                }
            }
            const std::vector<zuv_editor::NodeLayout> layouts = DiagramView::layouts_of(*graph);
            for (const Link& link : graph->links) {
                const auto from = DiagramView::pin_position(layouts, rows, link.from, true);
                const auto to = DiagramView::pin_position(layouts, rows, link.to, false);
                // A link naming a pin that its node doesn't have gives no position, so a wire left
                // over from a renamed pin is caught here as well.
                ASSERT_TRUE(from && to) << "a wire out of node " << link.from.node;
                // The difference is signed, so a wire running back to the left fails too, not only
                // one that is too short.
                EXPECT_GE(to->x - from->x, kRoom) << "the wire out of node " << link.from.node;
            }
        }
    }
    // Without this, a folder holding no Diagrams would pass with nothing checked.
    EXPECT_GT(diagrams, 0);
}

}  // namespace
