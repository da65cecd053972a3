// The add-object menus' order and actions, the object context menu's
// enable state taken at draw time, and the deferred actions applied.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "zuv_editor_shell/add_object_menu.hpp"
#include "zuv_editor_shell/object_menus.hpp"
#include "zuv_editor_shell/side_cards.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using ObjectMenusTest = testing::ShellTest;

// The clicked row only adds to the actions list; the world changes when apply_object_actions runs
// that list.
TEST_F(ObjectMenusTest, AddMenuListsTheKindsInOrderAndQueuesTheClickedOne) {
    // These are kind numbers in the order their rows must stand, so a number is not a position:
    // Pyramid is number 6 and stands fourth.
    const std::vector<std::uint8_t> order{7, 0, 1, 6, 2, 4, 5, 3, 9, 10, 11, 12, 13, 14};
    std::vector<ObjectAction> actions;
    bool open = false;
    draw = [&](zuv_ui::Ui& ui) {
        if (ui.button("open").clicked) ui.open_popup("add");
        widgets::mark(ui, "open");
        // The popup's result is stored on each draw, so the flag tells whether the menu was open
        // in the last frame drawn.
        open = ui.popup("add", [&](zuv_ui::Ui& ui) { add_object_menu(ui, actions); });
    };
    harness.frames(2);
    harness.click("open");

    // Starts above the top of the window, so the first row passes the strict comparison. After
    // that, two rows at the same height would fail as surely as two in the wrong order.
    float last_y = -1.0f;
    for (std::uint8_t number : order) {
        // The result is dereferenced unchecked, so each number in the list has to name a kind.
        const ObjectKind kind = *object_kind_from_number(number);
        const std::string mark = fmt::format("add_object {}", object_kind_name(kind));
        ASSERT_TRUE(harness.has_mark(mark)) << mark;
        const float y = harness.rect_of(mark).min.y;
        EXPECT_GT(y, last_y) << mark << " comes after the one before";
        last_y = y;
    }

    harness.click("add_object Pyramid");
    ASSERT_EQ(actions.size(), 1u);
    // get_if gives null when the action holds another alternative, and the assertion after it
    // stops the test before the pointer is used.
    const auto* add = std::get_if<object_action::AddObject>(&actions[0]);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t>(add->kind), 6);
    EXPECT_FALSE(add->parent);
    // The index is the alternative's zero-based place in the variant, so putting another
    // alternative ahead of AddObject or moving it breaks this line.
    EXPECT_EQ(actions[0].index(), 1u) << "AddObject is the list's tag 1";
    // The flag is refreshed only by drawing, so one more frame has to run before it can show the
    // menu closed.
    harness.frame();
    EXPECT_FALSE(open) << "the menu closed";
    EXPECT_EQ(state.app.world.entity_count(), 0u) << "nothing is spawned while drawing";

    // Applying also empties the list, so a caller that keeps one vector from frame to frame
    // doesn't run an action twice.
    apply_object_actions(state, ui_state, actions);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(state.app.world.entity_count(), 1u);
}

TEST_F(ObjectMenusTest, PlusButtonQueuesWithoutParentAndIsDisabledWhilePlaying) {
    std::vector<ObjectAction> actions;
    bool playing = false;
    // The flag is captured by reference, so setting it later in the test changes what the next
    // frames draw.
    draw = [&](zuv_ui::Ui& ui) { objects_add_area(ui, playing, actions); };
    harness.frames(2);
    harness.click("objects_add");
    harness.click("object_kind Quad");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<object_action::AddObject>(actions[0]).kind, ObjectKind::Quad);
    EXPECT_FALSE(std::get<object_action::AddObject>(actions[0]).parent);

    playing = true;
    harness.frames(2);
    harness.click("objects_add");
    // The kind rows stand in the menu the button opens, so a missing first row shows that the
    // click did not open it.
    EXPECT_FALSE(harness.has_mark("object_kind Empty"));
}

TEST_F(ObjectMenusTest, AddChildQueuesTheClickedObjectAsParent) {
    const Entity parent = state.spawn_object(ObjectKind::Empty);
    std::vector<ObjectAction> actions;
    draw = [&](zuv_ui::Ui& ui) { object_menu_add_child(ui, parent, actions); };
    harness.frames(2);
    harness.click("object_kind Light");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<object_action::AddObject>(actions[0]).parent, parent);
    apply_object_actions(state, ui_state, actions);
    // Two entities are the parent spawned at the start and the new child.
    EXPECT_EQ(state.app.world.entity_count(), 2u);
}

// Each action records what the menu showed, not a plain toggle. A toggle would turn the first
// object back on here, because it is disabled between the click and the apply.
TEST_F(ObjectMenusTest, EnableOrDisableCarriesTheStateSeenWhenDrawn) {
    const Entity shown_active = state.spawn_object(ObjectKind::Cube);
    const Entity shown_inactive = state.spawn_object(ObjectKind::Sphere);
    set_enabled(state.app.world, shown_inactive, false);

    std::vector<ObjectAction> actions;
    Entity target = shown_active;
    // The target is captured by reference, so assigning another object below makes the same menu
    // draw for that one.
    draw = [&](zuv_ui::Ui& ui) { object_context_menu(ui, state, target, actions); };
    harness.frames(2);
    harness.click("object_menu_enable");
    target = shown_inactive;
    harness.frames(2);
    harness.click("object_menu_enable");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_FALSE(std::get<object_action::SetEnabled>(actions[0]).was_inactive);
    EXPECT_TRUE(std::get<object_action::SetEnabled>(actions[1]).was_inactive);

    // The first object was disabled elsewhere meanwhile: "Disable object"
    // leaves it disabled; the second comes back.
    set_enabled(state.app.world, shown_active, false);
    apply_object_actions(state, ui_state, actions);
    EXPECT_TRUE(state.app.world.has<zuv_scene::Inactive>(shown_active));
    EXPECT_FALSE(state.app.world.has<zuv_scene::Inactive>(shown_inactive));
}

TEST_F(ObjectMenusTest, FrameSelectsTheObjectOverAnotherSelection) {
    const Entity a = state.spawn_object(ObjectKind::Cube);
    const Entity b = state.spawn_object(ObjectKind::Sphere);
    state.selection = a;
    // The action is built by hand, so this covers applying it without any menu being drawn.
    std::vector<ObjectAction> actions{object_action::Frame{b}};
    apply_object_actions(state, ui_state, actions);
    EXPECT_EQ(state.selection, b);
}

}  // namespace
}  // namespace zuv_editor
