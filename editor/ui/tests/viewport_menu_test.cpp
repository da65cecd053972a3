// The Scene View's add-object menu writes the chosen kind.

#include <optional>

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_editor_ui/viewport_menu.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

using ViewportMenuTest = testing::PanelTest;

TEST_F(ViewportMenuTest, WritesTheKindAndKeepsItWithoutAChoice) {
    // Starting from a real kind instead of an empty optional shows whether the menu overwrites the
    // value on passes where nothing is picked.
    std::optional<ObjectKind> chosen = ObjectKind::Light;
    bool open = false;
    draw = [&](zuv_ui::Ui& ui) {
        if (ui.button("open").clicked) ui.open_popup("viewport_add");
        widgets::mark(ui, "open");
        // popup's result is stored on every pass, so `open` tells whether the menu was showing in
        // the latest one.
        open = ui.popup("viewport_add", [&](zuv_ui::Ui& ui) { viewport_add_menu(ui, chosen); });
    };
    harness.frames(2);
    harness.click("open");
    ASSERT_TRUE(open);
    EXPECT_TRUE(harness.has_mark("viewport_add_plane"));
    EXPECT_TRUE(harness.has_mark("viewport_add_pyramid"));
    // Idle passes with the menu showing call viewport_add_menu without a choice, and Light must
    // survive them.
    harness.frames(2);
    EXPECT_EQ(chosen, ObjectKind::Light);
    harness.click("viewport_add_terrain");
    EXPECT_EQ(chosen, ObjectKind::Terrain);
    harness.frame();
    EXPECT_FALSE(open);
}

}  // namespace
}  // namespace zuv_editor
