// The Objects view: its rows and filter, where a dropped object lands, the
// in-place rename, and the actions its clicks and drags carry out.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "zuv_editor_shell/objects_panel.hpp"
#include "zuv_editor_shell/side_cards.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Vec2;

class ObjectsPanelTest : public testing::ShellTest {
  protected:
    Entity named(std::string_view name, std::optional<Entity> parent = std::nullopt,
                 zuv_base::Vec3 at = {}) {
        const Entity e = zuv_scene::spawn_named(state.app.world, name, {.translation = at});
        if (parent) zuv_scene::set_parent(state.app.world, e, *parent);
        return e;
    }
    // Hall { Lamp { Bulb }, Door }, Garden.
    void make_tree() {
        hall = named("Hall");
        lamp = named("Lamp", hall);
        bulb = named("Bulb", lamp);
        door = named("Door", hall);
        garden = named("Garden", std::nullopt, {5.0f, 0.0f, 0.0f});
    }
    std::vector<std::string> names(const std::vector<ObjectRow>& rows) const {
        std::vector<std::string> out;
        for (const ObjectRow& row : rows) out.push_back(row.name);
        return out;
    }
    void show_panel() {
        draw = [this](zuv_ui::Ui& ui) { panel.show(ui, state, ui_state); };
    }
    void double_click(std::string_view mark) {
        const Vec2 at = harness.rect_of(mark).center();
        harness.click_at(at);
        harness.press();
        harness.frame();
        harness.release();
        harness.frame();
    }

    Entity hall, lamp, bulb, door, garden;
    ObjectsPanel panel;
};

TEST_F(ObjectsPanelTest, RowsAreDepthFirstAndACollapsedSubtreeIsLeftOut) {
    make_tree();
    const std::vector<ObjectRow> rows = object_rows(state, {}, "");
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Hall", "Lamp", "Bulb", "Door", "Garden"}));
    struct Expect {
        std::uint64_t depth, sibling_index;
        std::optional<Entity> parent;
        bool has_children;
    };
    const std::vector<Expect> expected{{0, 0, std::nullopt, true},
                                       {1, 0, hall, true},
                                       {2, 0, lamp, false},
                                       {1, 1, hall, false},
                                       {0, 1, std::nullopt, false}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].depth, expected[i].depth) << rows[i].name;
        EXPECT_EQ(rows[i].sibling_index, expected[i].sibling_index) << rows[i].name;
        EXPECT_EQ(rows[i].parent, expected[i].parent) << rows[i].name;
        EXPECT_EQ(rows[i].has_children, expected[i].has_children) << rows[i].name;
        EXPECT_EQ(rows[i].icon, "\u25CB") << "an empty object";
    }
    EXPECT_EQ(names(object_rows(state, {lamp}, "")),
              (std::vector<std::string>{"Hall", "Lamp", "Door", "Garden"}));
}

// The object being renamed stays listed, with its ancestors, whatever the
// filter.
TEST_F(ObjectsPanelTest, AFilterKeepsMatchesWithTheirAncestorsWhateverIsCollapsed) {
    make_tree();
    named("Cam Light");
    named("Cam");
    named("Light");
    struct Case {
        std::string filter;
        std::vector<std::string> shown;
        std::optional<Entity> kept = std::nullopt;
    };
    const std::vector<Case> cases{
        {"bulb", {"Hall", "Lamp", "Bulb"}},
        {"cam light", {"Cam Light"}},
        {"empty gar", {"Garden"}},  // the kind label counts too
        {"nothing here", {}},
        {"nothing here", {"Hall", "Lamp", "Bulb"}, bulb},
        {"door", {"Hall", "Door", "Garden"}, garden},
        {"bulb", {"Hall", "Lamp", "Bulb"}, lamp},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(object_rows(state, {hall}, c.filter, c.kept)), c.shown) << c.filter;
    }
}

TEST_F(ObjectsPanelTest, IconsFollowTheKindLabel) {
    EXPECT_EQ(object_icon("LIGHT"), "\u2600");
    EXPECT_EQ(object_icon("CAMERA"), "\U0001F3A5");
    EXPECT_EQ(object_icon("VOLUME"), "\u2728");
    EXPECT_EQ(object_icon("EMPTY"), "\u25CB");
}

TEST_F(ObjectsPanelTest, DropZonesPickParentAndIndex) {
    const Entity parent{7, 0}, row_object{8, 0}, dropped{9, 0};
    const ObjectRow row{"Row", "", row_object, 1, 2, parent, false};
    struct Case {
        float fraction;
        std::optional<std::size_t> current;
        std::optional<Entity> parent;
        std::size_t index;
    };
    const std::vector<Case> cases{
        {0.50f, std::nullopt, row_object, object_action::kMoveToEnd},
        {0.25f, std::nullopt, row_object, object_action::kMoveToEnd},
        {0.75f, std::nullopt, row_object, object_action::kMoveToEnd},
        {0.10f, std::nullopt, parent, 2},  // before the row
        {0.90f, std::nullopt, parent, 3},  // after it
        {0.10f, 1, parent, 1},             // the next sibling's top: no change
        {0.90f, 0, parent, 2},             // down the same list
        {0.10f, 4, parent, 2},             // up the same list
    };
    for (const Case& c : cases) {
        const object_action::Move move = object_drop_move(row, dropped, c.fraction, c.current);
        EXPECT_EQ(move.entity, dropped);
        EXPECT_EQ(move.new_parent, c.parent) << c.fraction;
        EXPECT_EQ(move.index, c.index) << c.fraction << " from " << c.current.value_or(99);
    }
}

TEST_F(ObjectsPanelTest, DraggedRowsBecomeMovesAppliedAfterTheList) {
    make_tree();
    show_panel();
    harness.frames(3);
    // Door onto Garden's middle: Door becomes Garden's child.
    harness.drag(harness.rect_of("object_row Door").center(),
                 harness.rect_of("object_row Garden").center(), 6);
    harness.frame();
    ASSERT_TRUE(state.app.world.get<zuv_scene::Parent>(door));
    EXPECT_EQ(state.app.world.get<zuv_scene::Parent>(door)->entity, garden);

    // Lamp onto the empty area: a root, last.
    harness.frames(2);
    harness.drag(harness.rect_of("object_row Lamp").center(),
                 harness.rect_of("objects_empty").center(), 6);
    harness.frame();
    EXPECT_FALSE(state.app.world.get<zuv_scene::Parent>(lamp));
    EXPECT_EQ(zuv_scene::roots(state.app.world).back(), lamp);

    // Garden onto its own row: nothing.
    const std::vector<Entity> roots = zuv_scene::roots(state.app.world);
    harness.frames(2);
    harness.drag(harness.rect_of("object_row Garden").center(),
                 harness.rect_of("object_row Garden").center(), 6);
    harness.frame();
    EXPECT_EQ(zuv_scene::roots(state.app.world), roots);
}

TEST_F(ObjectsPanelTest, ClicksSelectToggleAndClear) {
    make_tree();
    show_panel();
    harness.frames(3);
    harness.click("object_row Door");
    EXPECT_EQ(state.selection, door);

    // The triangle of a row with children collapses it...
    const zuv_ui::Rect hall_row = harness.rect_of("object_row Hall");
    harness.click_at({hall_row.min.x + 8.0f, hall_row.center().y});
    EXPECT_TRUE(ui_state.collapsed_objects.contains(hall));
    EXPECT_EQ(state.selection, door);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("object_row Lamp"));

    // ...but while a search filters, it selects.
    ui_state.project_search_text = "  lamp ";
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("object_row Lamp")) << "collapse is ignored while filtering";
    // Long enough after the last click on the triangle for no double-click.
    harness.frame(0.5);
    harness.click_at({harness.rect_of("object_row Hall").min.x + 8.0f,
                      harness.rect_of("object_row Hall").center().y});
    EXPECT_EQ(state.selection, hall);
    EXPECT_TRUE(ui_state.collapsed_objects.contains(hall));

    ui_state.project_search_text = "no such thing";
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("objects_no_match"));
    EXPECT_FALSE(harness.has_mark("object_row Hall"));

    ui_state.project_search_text.clear();
    harness.frames(2);
    harness.click("objects_empty");
    EXPECT_FALSE(state.selection) << "a click below the rows clears the selection";
}

TEST_F(ObjectsPanelTest, RenameCommitsTrimmedTextAndKeepsTheNameOnBlankOrEscape) {
    make_tree();
    show_panel();
    harness.frames(3);
    struct Case {
        std::string typed;
        std::string_view key;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"  Front door ", "Enter", "Front door"},
        {"   ", "Enter", "Front door"},
        {"Back door", "Escape", "Front door"},
    };
    for (const Case& c : cases) {
        const std::string shown = state.entity_name(door);
        double_click("object_row " + shown);
        ASSERT_TRUE(panel.rename()) << c.typed;
        EXPECT_EQ(panel.rename()->text, shown) << "the rename starts from the name";
        harness.frames(3);
        harness.type(c.typed);
        harness.frame();
        harness.tap_key(c.key);
        harness.frame();
        EXPECT_FALSE(panel.rename()) << "the rename ended: " << c.key;
        EXPECT_EQ(state.entity_name(door), c.expected) << "'" << c.typed << "' " << c.key;
        harness.frame(0.5);
    }

    state.playing = true;
    harness.frames(2);
    double_click("object_row Front door");
    EXPECT_FALSE(panel.rename()) << "no rename while playing";
}

TEST_F(ObjectsPanelTest, SelectFramesUnlessTheGamePlaysInTheGameViewAndAddingExpands) {
    make_tree();
    struct Case {
        bool playing, game_view, frames;
    };
    for (const Case c :
         {Case{false, false, true}, Case{true, false, true}, Case{true, true, false}}) {
        state.playing = c.playing;
        state.game_view_active = c.game_view;
        state.camera = {};
        const EditorCamera before = state.camera;
        std::vector<ObjectAction> actions{object_action::Select{garden}};
        apply_object_actions(state, ui_state, actions);
        EXPECT_EQ(state.selection, garden);
        EXPECT_EQ(state.camera.goal_target != before.goal_target, c.frames)
            << c.playing << c.game_view;
    }
    state.playing = false;
    ui_state.collapsed_objects.insert(hall);
    std::vector<ObjectAction> actions{object_action::AddObject{ObjectKind::Empty, hall}};
    apply_object_actions(state, ui_state, actions);
    EXPECT_FALSE(ui_state.collapsed_objects.contains(hall));
}

// The rename shortcut, pressed with an object selected, starts the same
// in-place rename as a double-click, its row shown even under a collapsed
// parent; typing and Enter rename the object.
TEST_F(ObjectsPanelTest, TheRenameShortcutRenamesTheSelectedObject) {
    make_tree();
    window.panels.objects = &panel;
    harness.frames(3);
    ui_state.collapsed_objects.insert(lamp);
    state.selection = bulb;
    harness.frames(2);
    ASSERT_FALSE(harness.has_mark("object_row Bulb"));
    const Binding rename = *default_bindings(Shortcut::rename).primary;
    harness.tap_key(rename.key);
    ASSERT_TRUE(panel.rename());
    EXPECT_EQ(panel.rename()->entity, bulb);
    EXPECT_FALSE(ui_state.collapsed_objects.contains(lamp)) << "its row is shown";
    harness.frames(2);
    harness.type("Filament");
    harness.frame();
    harness.tap_key("Enter");
    harness.frame();
    EXPECT_EQ(state.entity_name(bulb), "Filament");

    // Nothing selected, or playing: no rename.
    state.selection.reset();
    harness.tap_key(rename.key);
    EXPECT_FALSE(panel.rename());
    state.selection = door;
    state.playing = true;
    harness.tap_key(rename.key);
    EXPECT_FALSE(panel.rename());
}

// F2 with no Objects list to draw the rename field in: the keys typed for
// the new name go with it, never to the shortcuts (BackSpace deletes the
// selection); a key pressed once all that settled is a shortcut again.
TEST_F(ObjectsPanelTest, KeysTypedForARenameFieldThatNeverComesAreDropped) {
    make_tree();
    harness.frames(3);
    state.selection = door;
    const Binding rename = *default_bindings(Shortcut::rename).primary;
    harness.key(rename.key, true);
    harness.key("Backspace", true);
    harness.key("Backspace", false);
    harness.key(rename.key, false);
    harness.frames(12);
    EXPECT_TRUE(state.app.world.is_alive(door)) << "BackSpace typed for the name deleted it";
    EXPECT_EQ(harness.context().events_waiting(), 0u);

    harness.tap_key("Backspace");
    EXPECT_FALSE(state.app.world.is_alive(door)) << "a later BackSpace deletes";
}

// A right-click on a row that is not selected selects it, so the menu it
// opens shows which object it acts on.
TEST_F(ObjectsPanelTest, ARightClickSelectsTheRowItsMenuActsOn) {
    make_tree();
    show_panel();
    harness.frames(3);
    harness.click("object_row Door");
    ASSERT_EQ(state.selection, door);
    harness.frame(0.5);
    harness.click_at(harness.rect_of("object_row Garden").center(),
                     zuv_ui::PointerButton::secondary);
    EXPECT_EQ(state.selection, garden);
}

// While an object is dragged over a row only the drop that a release there
// makes is marked: the line above, the outline or the line below.
TEST_F(ObjectsPanelTest, ADragOverARowMarksOnlyTheDropItWouldMake) {
    make_tree();
    show_panel();
    harness.frames(3);
    const zuv_ui::Rect garden_row = harness.rect_of("object_row Garden");
    const struct {
        float fraction;
        std::string_view shown;
    } cases[] = {
        {0.1f, "object_drop_before"}, {0.5f, "object_drop_inside"}, {0.9f, "object_drop_after"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        harness.move_to(harness.rect_of("object_row Door").center());
        harness.frame();
        harness.press();
        harness.frame();
        const Vec2 over{garden_row.center().x, garden_row.min.y + garden_row.height() * c.fraction};
        for (int i = 0; i < 4; ++i) {
            harness.move_to(over);
            harness.frame();
        }
        for (std::string_view mark :
             {"object_drop_before", "object_drop_inside", "object_drop_after"})
            EXPECT_EQ(harness.has_mark(mark), mark == c.shown) << mark;
        // The library's own outline of a hovered target (yellow in the dark
        // scheme) would stand around the whole row beside the marker.
        bool library_outline = false;
        for (const zuv_ui::DrawList& list : harness.painter().last.lists) {
            for (const zuv_xui::UiVertex& v : list.vertices)
                library_outline =
                    library_outline || (v.color[0] == 255 && v.color[1] == 255 && v.color[2] == 0);
        }
        EXPECT_FALSE(library_outline);
        harness.move_to(harness.rect_of("object_row Door").center());
        harness.frame();
        harness.release();
        harness.frames(2, 0.5);
    }
}

// A deep tree's rows step in by less once 14 points a level would leave the
// name under 100 points, each level still further in than its parent.
TEST(ObjectRowIndent, DeepLevelsCloseUpAndKeepTheNameWide) {
    EXPECT_EQ(object_row_indent(0, 260.0f), 0.0f);
    EXPECT_EQ(object_row_indent(3, 260.0f), 42.0f) << "14 a level while there is room";
    for (const float width : {180.0f, 260.0f, 400.0f}) {
        SCOPED_TRACE(width);
        float last = -1.0f;
        for (std::uint64_t depth = 0; depth <= 12; ++depth) {
            const float indent = object_row_indent(depth, width);
            EXPECT_GE(width - 46.0f - indent, std::min(100.0f, width - 46.0f)) << depth;
            if (depth > 0 && width - 146.0f > 0.0f) {
                EXPECT_GT(indent, last) << depth;
            }
            last = indent;
        }
    }
}

// Ten levels under a root in a narrow panel: the deepest name still shows
// beside its icon, and a name cut to fit shows whole on hover.
TEST_F(ObjectsPanelTest, ADeepTreeKeepsItsNamesAndShowsACutOneWholeOnHover) {
    std::optional<Entity> parent = named("Player Cube");
    for (int level = 1; level <= 10; ++level)
        parent = named(fmt::format("L_UpperArm_Twist_Level_{}", level), parent);
    draw = [this](zuv_ui::Ui& ui) {
        ui.child("narrow", {240.0f, 600.0f}, false,
                 [&](zuv_ui::Ui& ui) { panel.show(ui, state, ui_state); });
    };
    harness.frames(3);
    const std::string deepest = "L_UpperArm_Twist_Level_10";
    const zuv_ui::Rect row = harness.rect_of("object_row " + deepest);
    EXPECT_GE(row.width() - 46.0f - object_row_indent(10, row.width()), 100.0f);
    harness.move_to(row.center());
    harness.frames(3);
    EXPECT_TRUE(harness.has_mark("object_full_name " + deepest));
    harness.move_to(harness.rect_of("object_row Player Cube").center());
    harness.frames(3);
    EXPECT_FALSE(harness.has_mark("object_full_name Player Cube")) << "a whole name needs none";
}

// A name of thousands of letters shows in a hover box of bounded size,
// not laid out whole on one line.
TEST_F(ObjectsPanelTest, ACutNamesHoverBoxStaysSmallHoweverLongTheName) {
    const std::string name(3000, 'm');
    named(name);
    draw = [this](zuv_ui::Ui& ui) {
        ui.child("narrow", {240.0f, 600.0f}, false,
                 [&](zuv_ui::Ui& ui) { panel.show(ui, state, ui_state); });
    };
    harness.frames(2);
    harness.move_to(harness.rect_of("object_row " + name).center());
    harness.frames(3);
    const zuv_ui::Rect box = harness.rect_of("object_full_name " + name);
    const float size = harness.context().style().fonts.body.size;
    EXPECT_LE(box.width(), 30.0f * size + 1.0f);
    EXPECT_LE(box.height(), 16.0f * 2.0f * size);
}

TEST_F(ObjectsPanelTest, AnAssetDraggedOverTheObjectsTabChoosesIt) {
    std::uint8_t tab = 1;
    const std::string path = "sounds/ping.wav";
    draw = [&](zuv_ui::Ui& ui) {
        ui.selectable("ping.wav", false);
        widgets::mark(ui, "source");
        ui.drag_source(widgets::kAssetPayload, path);
        ui.space(40);
        dock_tabs(ui, tab);
    };
    harness.frames(2);
    harness.move_to(harness.rect_of("source").center());
    harness.frame();
    harness.press();
    harness.frame();
    const Vec2 tab_centre = harness.rect_of("objects_tab").center();
    for (int i = 0; i < 4; ++i) {
        harness.move_to({tab_centre.x, tab_centre.y + static_cast<float>(i)});
        harness.frame();
    }
    EXPECT_EQ(tab, 0) << "switched while the drag goes on";
    harness.release();
    harness.frame();
}

}  // namespace
}  // namespace zuv_editor
