// The Diagram view drawn headless: which file and object it shows, the
// empty states and headers, the variables block, the node search and the
// run trace on a playing graph.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_editor_diagram/diagram_canvas.hpp"
#include "zuv_editor_diagram/diagram_panel.hpp"
#include "zuv_editor_diagram/diagram_popups.hpp"
#include "zuv_editor_diagram/diagram_toolbars.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using namespace zuv_editor::diagram_view;
using zuv_diagram::Graph;
using zuv_diagram::NodeKind;
using zuv_diagram::Variable;
using zuv_diagram::VariableScope;
using zuv_gamedata::Value;
using zuv_gamedata::ValueKind;
using zuv_gamedata::ValueType;

class DiagramPanelTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        draw = [this](zuv_ui::Ui& ui) { panel.draw(state, ui_state, ui); };
    }
    // The Diagram Starter project, opened, with its lift selected.
    zuv_ecs::Entity open_lift() {
        make_project(ProjectTemplate::DiagramStarter);
        EXPECT_TRUE(state.open_project(project_folder()));
        for (const zuv_ecs::Entity root : zuv_scene::roots(state.app.world)) {
            if (state.entity_name(root) == "Lift") state.selection = root;
        }
        EXPECT_TRUE(state.selection);
        return state.selection.value_or(zuv_ecs::Entity{});
    }
    std::string file(const std::string& relative) const { return read(relative); }
    DiagramView& view() { return ui_state.diagram_view_state; }

    DiagramPanel panel;
};

TEST_F(DiagramPanelTest, TheEmptyStatesSayWhatIsMissing) {
    open_project();
    harness.frame();
    EXPECT_TRUE(harness.has_mark("diagram_hint"));
    EXPECT_FALSE(harness.has_mark("diagram_hint_action")) << "nothing selected: no button";

    const zuv_ecs::Entity door = zuv_scene::spawn_named(state.app.world, "Main Door", {});
    state.selection = door;
    harness.frame();
    harness.click("diagram_hint_action");
    harness.frame();
    const auto diagram = state.app.world.get_cloned<zuv_gamesys::bridge::Diagram>(door);
    ASSERT_TRUE(diagram);
    EXPECT_EQ(diagram->graph, "diagrams/main_door.zdiagram");
    EXPECT_EQ(view().path, "diagrams/main_door.zdiagram");
    EXPECT_TRUE(harness.has_mark("diagram_canvas"));
    EXPECT_TRUE(harness.has_mark("card 1"));

    // A despawned selection shows the hint again.
    state.app.world.despawn(door);
    harness.frame();
    EXPECT_TRUE(harness.has_mark("diagram_hint"));
    EXPECT_FALSE(harness.has_mark("diagram_canvas"));
}

TEST_F(DiagramPanelTest, ALongNameKeepsTheUseOnButtonSmall) {
    open_lift();
    state.selection = zuv_scene::spawn_named(state.app.world, std::string(30'000, 'n'), {});
    open_diagram(state, ui_state, "diagrams/lift.zdiagram");
    harness.frames(2);
    EXPECT_LT(harness.rect_of("diagram_use_on").width(), 300.0f);
}

TEST_F(DiagramPanelTest, ARequestedFileShowsItsFirstOwnerAndDropsWhenTheSelectionMoves) {
    const zuv_ecs::Entity lift = open_lift();
    const zuv_ecs::Entity other = zuv_scene::spawn_named(state.app.world, "Other", {});
    state.selection = other;
    open_diagram(state, ui_state, "diagrams/lift.zdiagram");
    EXPECT_TRUE(state.diagram_view);
    harness.frame();
    EXPECT_EQ(view().path, "diagrams/lift.zdiagram");
    EXPECT_TRUE(harness.has_mark("diagram_usage"));
    EXPECT_TRUE(harness.has_mark("diagram_use_on")) << "Other doesn't use the file yet";
    harness.click("diagram_use_on");
    const auto used = state.app.world.get_cloned<zuv_gamesys::bridge::Diagram>(other);
    ASSERT_TRUE(used);
    EXPECT_EQ(used->graph, "diagrams/lift.zdiagram");
    harness.frame();
    EXPECT_FALSE(harness.has_mark("diagram_use_on"));

    state.selection = lift;
    harness.frame();
    EXPECT_FALSE(view().open_request) << "made with another selection";
    EXPECT_TRUE(harness.has_mark("diagram_title"));
}

TEST_F(DiagramPanelTest, ARequestWithNoObjectsInTheSceneAsksForOne) {
    open_project();
    for (const zuv_ecs::Entity e : zuv_scene::roots(state.app.world)) state.app.world.despawn(e);
    write("diagrams/x.zdiagram", Graph{}.write_json());
    state.selection.reset();
    open_diagram(state, ui_state, "");
    EXPECT_TRUE(state.diagram_view);
    EXPECT_FALSE(view().open_request) << "no file, no request";
    open_diagram(state, ui_state, "diagrams/x.zdiagram");
    harness.frame();
    EXPECT_TRUE(harness.has_mark("diagram_hint"));
    EXPECT_FALSE(harness.has_mark("diagram_canvas"));
}

TEST_F(DiagramPanelTest, APreviewedDiagramFileLoadsIntoTheView) {
    open_lift();
    state.selection.reset();
    ui_state.diagram_open_before_preview = 0;
    ui_state.diagram_preview_path = "diagrams/lift.zdiagram";
    harness.frame();
    EXPECT_EQ(view().path, "diagrams/lift.zdiagram");
    EXPECT_FALSE(view().graph.nodes.empty());
    EXPECT_TRUE(harness.has_mark("diagram_canvas"));

    // Once the preview ends the view follows the selection again.
    ui_state.diagram_open_before_preview = 2;
    harness.frame();
    EXPECT_FALSE(view().open_request);
    EXPECT_TRUE(harness.has_mark("diagram_hint"));
}

TEST_F(DiagramPanelTest, ABrokenFileIsShownWithItsErrorAndLeftByteForByte) {
    const zuv_ecs::Entity lift = open_lift();
    const std::string broken = "{\"version\": 1, \"nodes\": [";
    write("diagrams/lift.zdiagram", broken);
    harness.frame();
    EXPECT_TRUE(harness.has_mark("diagram_error"));
    ASSERT_TRUE(view().error);
    EXPECT_TRUE(view().read_only());

    // Adding a variable and dragging on the canvas write nothing.
    view().new_variable_name = "hp";
    harness.frame();
    harness.click("add_variable");
    const zuv_ui::Rect canvas = harness.rect_of("diagram_canvas");
    harness.drag(canvas.center(), {canvas.center().x + 40, canvas.center().y + 10});
    EXPECT_EQ(file("diagrams/lift.zdiagram"), broken);
    EXPECT_TRUE(view().undo.empty());
    EXPECT_TRUE(state.app.world.is_alive(lift));
}

TEST_F(DiagramPanelTest, DraggingACardIsOneUndoStepSnappedAndSaved) {
    open_lift();
    harness.frame();
    harness.frame();
    ASSERT_TRUE(harness.has_mark("card 1"));
    const zuv_ui::Rect card = harness.rect_of("card 1");
    const zuv_base::Vec2 before = view().graph.find_node(1)->pos;
    const zuv_ui::Vec2 grab{card.min.x + 60, card.min.y + 10};
    harness.drag(grab, {grab.x + 37, grab.y + 21}, 6);
    harness.frame();
    const zuv_base::Vec2 after = view().graph.find_node(1)->pos;
    EXPECT_NE(after, before);
    EXPECT_EQ(std::fmod(after.x, 8.0f), 0.0f);
    EXPECT_EQ(std::fmod(after.y, 8.0f), 0.0f);
    EXPECT_EQ(view().undo.size(), 1u);
    EXPECT_EQ(Graph::read_json(file("diagrams/lift.zdiagram")).value(), view().graph);
}

TEST_F(DiagramPanelTest, AHoveredWireShowsAPointingHand) {
    open_lift();
    harness.frames(2);
    const zuv_ui::Vec2 from = harness.rect_of("pin 1 out then").center();
    const zuv_ui::Vec2 to = harness.rect_of("pin 2 in exec").center();
    // The wire's curve is symmetric about the middle of its two ends.
    harness.move_to({(from.x + to.x) / 2, (from.y + to.y) / 2});
    harness.frames(2);
    EXPECT_EQ(harness.context().pointer_shape(), zuv_ui::PointerShape::hand);
    const zuv_ui::Rect canvas = harness.rect_of("diagram_canvas");
    harness.move_to({canvas.min.x + 12, canvas.max.y - 12});
    harness.frames(2);
    EXPECT_EQ(harness.context().pointer_shape(), zuv_ui::PointerShape::arrow);
}

TEST_F(DiagramPanelTest, ARightDragOutOfAPinStartsAWireAndTheMiddleButtonPans) {
    open_lift();
    harness.frames(2);
    const auto drag_with = [&](zuv_ui::PointerButton button, zuv_ui::Vec2 from, zuv_ui::Vec2 to) {
        harness.move_to(from);
        harness.frame();
        harness.press(button);
        harness.frame();
        for (int i = 1; i <= 4; ++i) {
            harness.move_to({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
            harness.frame();
        }
        harness.release(button);
        harness.frame();
    };
    // Out of the On Interact's "then" into the empty canvas below: the
    // picker opens with the wire.
    const zuv_ui::Rect pin = harness.rect_of("pin 1 out then");
    drag_with(zuv_ui::PointerButton::secondary, pin.center(),
              {pin.center().x + 20, pin.center().y + 120});
    ASSERT_TRUE(view().picker);
    ASSERT_TRUE(view().picker->wire);
    EXPECT_EQ(view().picker->wire->pin, (zuv_diagram::PinRef{1, "then"}));
    harness.tap_key("Escape");
    ASSERT_FALSE(view().picker);

    const auto shown = view().scene_rect;
    ASSERT_TRUE(shown);
    const zuv_ui::Rect canvas = harness.rect_of("diagram_canvas");
    const zuv_ui::Vec2 empty{canvas.min.x + 12, canvas.max.y - 12};
    drag_with(zuv_ui::PointerButton::middle, empty, {empty.x + 40, empty.y});
    ASSERT_TRUE(view().scene_rect);
    EXPECT_LT(view().scene_rect->min.x, shown->min.x) << "dragging right shows what lies left";
    EXPECT_FALSE(view().picker) << "a drag is no click";
}

TEST_F(DiagramPanelTest, VariablesAreAddedOnceAndRemovedAsOneStep) {
    open_lift();
    view().selection.clear();
    harness.frame();
    const std::size_t had = view().graph.variables.size();
    view().new_variable_name = "  ";
    harness.frame();
    harness.click("add_variable");
    EXPECT_EQ(view().graph.variables.size(), had) << "blank names are refused";

    view().new_variable_name = " Score ";
    harness.frame();
    harness.click("add_variable");
    harness.frame();
    ASSERT_EQ(view().graph.variables.size(), had + 1);
    const Variable& added = view().graph.variables.back();
    EXPECT_EQ(added.name, "Score");
    EXPECT_EQ(added.scope, VariableScope::Object);
    EXPECT_EQ(added.default_value, Value::floating(0.0));
    EXPECT_TRUE(view().new_variable_name.empty());
    EXPECT_EQ(view().undo.size(), 1u);

    view().new_variable_name = "Score";
    harness.frame();
    harness.click("add_variable");
    EXPECT_EQ(view().graph.variables.size(), had + 1) << "a taken name is refused";

    harness.click(fmt::format("combo vs{}", had));
    harness.frame();
    harness.click("option Shared in scene");
    harness.frame();
    EXPECT_EQ(view().graph.variables.back().scope, VariableScope::Scene);
    harness.click(fmt::format("combo vt{}", had));
    harness.frame();
    harness.click("option Text");
    harness.frame();
    EXPECT_EQ(view().graph.variables.back().default_value, Value::text(""));
    EXPECT_EQ(view().undo.size(), 3u);

    harness.click(fmt::format("remove variable {}", had));
    harness.frame();
    EXPECT_EQ(view().graph.variables.size(), had);
    EXPECT_EQ(view().undo.size(), 4u);
}

TEST(VariableTypes, NewDefaultsAndTheOfferedTypes) {
    const std::pair<ValueType, Value> cases[] = {
        {ValueKind::Bool, Value::boolean(false)},
        {ValueKind::Int, Value::integer(0)},
        {ValueKind::Float, Value::floating(0.0)},
        {ValueKind::Text, Value::text("")},
        {ValueKind::Color, Value::color({1, 1, 1, 1})},
        {ValueKind::Vector2, Value::vector2({0, 0})},
        {ValueKind::Vector3, Value::vector3({0, 0, 0})},
        {ValueKind::Transform, Value::transform({})},
        {ValueKind::Entity, Value::entity(std::nullopt)},
        {ValueType::row("items"), Value::row("items", std::nullopt)},
    };
    for (const auto& [type, value] : cases)
        EXPECT_EQ(new_default(type), value) << type.display_name();

    zuv_gamedata::GameData data;
    EXPECT_EQ(variable_types(data).size(), 7u);
    zuv_gamedata::Dataset items;
    items.id = "items";
    items.name = "Items";
    data.datasets.push_back(items);
    const auto types = variable_types(data);
    ASSERT_EQ(types.size(), 8u);
    EXPECT_EQ(types.back().second, "Row of Items");
    EXPECT_EQ(types[6].second, "Object");
}

TEST(DiagramHeaders, CountsAndUsage) {
    using zuv_diagram::Diagnostic;
    EXPECT_EQ(error_count_text({}), "");
    const std::vector<Diagnostic> one{Diagnostic::node_error(1, "a"),
                                      Diagnostic::pin_warning(1, "x", "w")};
    EXPECT_EQ(error_count_text(one), "\u25cf 1 error");
    const std::vector<Diagnostic> two{Diagnostic::node_error(1, "a"),
                                      Diagnostic::node_error(2, "b")};
    EXPECT_EQ(error_count_text(two), "\u25cf 2 errors");

    EditorState state;
    const zuv_ecs::Entity a = zuv_scene::spawn_named(state.app.world, "Door", {});
    const zuv_ecs::Entity b = zuv_scene::spawn_named(state.app.world, "Gate", {});
    EXPECT_EQ(usage_text(state, {}), "not used by any object");
    EXPECT_EQ(usage_text(state, std::vector{a}), "used by Door");
    EXPECT_EQ(usage_text(state, std::vector{a, b}), "used by 2 objects");
    EXPECT_EQ(object_title(state, a, "diagrams/door.zdiagram"),
              "Door \u203a diagrams/door.zdiagram");
}

class NodeSearchTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        kinds = NodeKind::templates(data, {});
        draw = [this](zuv_ui::Ui& ui) { node_search(ui, search, kinds, graph, data, choice); };
    }
    // The group captions in the order the list shows them.
    std::vector<std::string_view> groups() const {
        std::vector<std::string_view> out;
        for (const NodeKind* k : node_matches(search, kinds, graph, data)) {
            if (out.empty() || out.back() != palette_group(*k)) out.push_back(palette_group(*k));
        }
        return out;
    }
    zuv_gamedata::GameData data;
    Graph graph;
    std::vector<NodeKind> kinds;
    NodeSearch search;
    std::optional<NodeKind> choice;
};

TEST_F(NodeSearchTest, GroupsFilterAndEnterTakesTheFirstMatch) {
    // Every group: variables with a variable, script fields with a script.
    graph.variables = {{"hp", VariableScope::Object, Value::floating(1)}};
    kinds = NodeKind::templates(data, graph.variables);
    kinds.push_back(NodeKind::get_script_field("speed", ValueKind::Float));
    kinds.push_back(NodeKind::dataset_row("items", std::nullopt));
    harness.frame();
    EXPECT_FALSE(search.focus_request);
    EXPECT_TRUE(harness.has_mark("group EVENTS"));
    std::vector<std::string_view> shown = groups();
    EXPECT_EQ(shown.size(), 8u) << "one caption per run of a group";
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(std::unique(shown.begin(), shown.end()), shown.end());

    search.query = "MATH";
    harness.frame();
    EXPECT_TRUE(harness.has_mark("group DECISIONS & MATH"));
    EXPECT_EQ(groups(), std::vector<std::string_view>{"DECISIONS & MATH"});
    harness.tap_key("Enter");
    ASSERT_TRUE(choice);
    EXPECT_EQ(palette_group(*choice), "DECISIONS & MATH");

    choice.reset();
    search.query = "zzzz";
    harness.frame();
    EXPECT_TRUE(harness.has_mark("no_matching_nodes"));
    harness.tap_key("Enter");
    EXPECT_FALSE(choice);
}

TEST_F(NodeSearchTest, ADraggedWireLeavesOnlyKindsThatTakeIt) {
    search.wire = PendingWire{{1, "then"}, std::nullopt, true};
    harness.frame();
    EXPECT_FALSE(harness.has_mark("group EVENTS")) << "events have no execution input";
    EXPECT_TRUE(harness.has_mark("group OBJECTS"));
}

// A typed-in value never reaches past its card onto the next, whatever its
// type: every kind the list offers, the numeric ones in each number type,
// and variable setters of every type a field edits.
TEST_F(DiagramPanelTest, EveryTypedInValueStaysInsideItsCard) {
    open_lift();
    const zuv_gamedata::GameData data;
    std::vector<Variable> variables;
    for (const ValueKind k : {ValueKind::Bool, ValueKind::Int, ValueKind::Float, ValueKind::Text,
                              ValueKind::Color, ValueKind::Vector2, ValueKind::Vector3})
        variables.push_back({fmt::format("v{}", variables.size()), VariableScope::Object,
                             ValueType(k).default_value()});
    std::vector<NodeKind> kinds = NodeKind::templates(data, variables);
    for (const auto number : {zuv_diagram::NumberType::Int, zuv_diagram::NumberType::Float,
                              zuv_diagram::NumberType::Vector3}) {
        kinds.push_back(NodeKind::compare_of(zuv_diagram::CompareOp::Less, number));
        kinds.push_back(NodeKind::math_of(zuv_diagram::MathOp::Add, number));
    }
    view().graph.variables = variables;
    int fields = 0;
    for (const NodeKind& kind : kinds) {
        zuv_diagram::Node node;
        node.id = 1;
        node.kind = kind;
        view().graph.nodes = {node};
        view().graph.links.clear();
        harness.frames(2);
        const zuv_ui::Rect card = harness.rect_of("card 1");
        for (const zuv_diagram::PinInfo& pin : kind.pins(data).inputs) {
            const std::string mark = fmt::format("value 1 {}", pin.id);
            if (!harness.has_mark(mark)) continue;
            ++fields;
            const zuv_ui::Rect field = harness.rect_of(mark);
            EXPECT_GE(field.min.x, card.min.x) << kind.title(data) << " " << pin.id;
            EXPECT_LE(field.max.x, card.max.x) << kind.title(data) << " " << pin.id;
        }
    }
    EXPECT_GT(fields, 0) << "the kinds type values in";
}

TEST_F(DiagramPanelTest, TheRunTraceLightsTheNodesThatJustRan) {
    open_lift();
    const auto glow_vertices = [&] {
        std::size_t n = 0;
        for (const auto& list : harness.painter().last.lists) {
            for (const auto& v : list.vertices) {
                // The accent at 35 %: (53, 41, 86, 89) premultiplied.
                if (v.color[3] == 89 && v.color[2] > v.color[0] && v.color[2] > 200) ++n;
            }
        }
        return n;
    };
    harness.frame();
    EXPECT_EQ(glow_vertices(), 0u);
    state.start_play();
    ASSERT_TRUE(state.playing);
    for (int i = 0; i < 3; ++i) state.app.update(1.0f / 60.0f);
    harness.frame();
    EXPECT_GT(glow_vertices(), 0u) << "On Start ran this instant";
    state.stop_play();
}

}  // namespace
}  // namespace zuv_editor
