/*
 * Measures container widgets in a headless window and clicks the new asset buttons. The drawing
 * lambdas copy rectangles out through references, and the checks compare them after the frames
 * have run. last_rect tells of the widget drawn just before it, so it is read straight after that
 * widget.
 */
#include "zuv_editor_ui/panel_containers.hpp"

#include <gtest/gtest.h>

#include "ui_harness.hpp"
#include "zuv_editor_ui/theme.hpp"

namespace zuv_editor::containers {
namespace {

using zuv_ui::Rect;
using zuv_ui::Ui;
using zuv_ui::Vec2;
using zuv_ui::testing::UiHarness;

Ui::WindowOptions panel() {
    return {.position = Vec2{0, 0}, .size = Vec2{600, 400}};
}

TEST(HookSection, TheGapIsRoundedToThirtySecondsOfAPoint) {
    struct Case {
        float space;
        float gap;
    };
    // Rounds to the nearest step: 7.99 * 32 = 255.68 becomes 256, or 8.0, while 7.98 * 32 = 255.36
    // becomes 255, or 7.96875.
    for (const Case c :
         {Case{7.99f, 8.0f}, Case{7.98f, 7.96875f}, Case{0.0f, 0.0f}, Case{12.0f, 12.0f}}) {
        EXPECT_FLOAT_EQ(hook_host::section_gap(c.space), c.gap) << c.space;
    }
}

TEST(FormArea, ThePickerSitsSixPointsInsideItsFrameAndTheRowsShareColumns) {
    // Written again on each frame, so the checks see the places of the last one.
    Rect picker, first_value, second_value;
    UiHarness h([&](Ui& ui) {
        ui.window("dialog", panel(), [&](Ui& ui) {
            new_project::form_area(
                ui,
                [&](Ui& ui) {
                    ui.label("Template");
                    picker = ui.last_rect();
                },
                [&](Ui& ui) {
                    // Both rows put the caption in cell 0 and the button in cell 1; the captions
                    // differ in length on purpose, to show that the column is shared.
                    ui.table_row();
                    ui.table_cell(0);
                    ui.label("Name");
                    ui.table_cell(1);
                    ui.button("Game");
                    first_value = ui.last_rect();
                    ui.table_row();
                    ui.table_cell(0);
                    ui.label("A longer caption");
                    ui.table_cell(1);
                    ui.button("Folder");
                    second_value = ui.last_rect();
                });
        });
    });
    theme::install_fonts(h.context());
    theme::apply(h.context(), false);
    // The rectangles compared are those of the second frame, after the layout has run once.
    h.frames(2);
    EXPECT_NEAR(first_value.min.x, second_value.min.x, 0.5f)
        << "the value column starts after the widest caption";
    // Half a point of slack under the 8 points allows for rounding.
    EXPECT_GE(second_value.min.y - first_value.max.y, 7.5f) << "8 points between rows";
    // 6 points of margin and 8 of gap make 14; with the same slack the first row must start more
    // than 13.5 below the picker.
    EXPECT_GT(first_value.min.y, picker.max.y + 6.0f + 8.0f - 0.5f)
        << "the frame's margin and the gap come before the grid";
}

TEST(GroupFrame, KeepsSixPointsAroundTheBody) {
    Rect body, framed;
    UiHarness h([&](Ui& ui) {
        ui.window("dialog", panel(), [&](Ui& ui) {
            // The rectangle returned is that of the frame with its margin, while `body` is the
            // button inside; the four differences are the margins.
            framed = ui.group_frame([&](Ui& ui) {
                           ui.button("Inside");
                           body = ui.last_rect();
                       }).rect;
        });
    });
    h.frames(2);
    EXPECT_FLOAT_EQ(body.min.x - framed.min.x, 6.0f);
    EXPECT_FLOAT_EQ(body.min.y - framed.min.y, 6.0f);
    EXPECT_FLOAT_EQ(framed.max.x - body.max.x, 6.0f);
    EXPECT_FLOAT_EQ(framed.max.y - body.max.y, 6.0f);
}

TEST(NewAssetButtons, EachClickSetsOnlyItsOwnRequest) {
    // Flags and harness are new for each button, so the first click cannot leak into the second
    // pass.
    for (const char* button : {"new_asset_create", "new_asset_cancel"}) {
        bool create = false, cancel = false;
        UiHarness h([&](Ui& ui) {
            ui.window("dialog", panel(),
                      [&](Ui& ui) { new_asset::button_row(ui, create, cancel); });
        });
        theme::install_fonts(h.context());
        theme::apply(h.context(), false);
        h.frame();
        EXPECT_FALSE(create || cancel) << "nothing before a click";
        h.click(button);
        // The string_view makes this compare text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(create, std::string_view(button) == "new_asset_create") << button;
        EXPECT_EQ(cancel, std::string_view(button) == "new_asset_cancel") << button;
    }
}

}  // namespace
}  // namespace zuv_editor::containers
