/*
 * Lays out tables in a UiHarness window and checks column widths, cell positions, clicks and the
 * header row. The callback records widths and clicks in the test's own variables and marks cells
 * by name, and the test reads both once the frames have run.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ui_harness.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

using testing::UiHarness;

// The fixed columns take 120 and 60, and the last two split what is left as 3 to 1.
TEST(UiTables, FixedColumnsTakeTheirWidthAndStretchingOnesShareTheRest) {
    const std::array<TableColumn, 4> columns{{
        {.header = "Name", .width = 120},
        {.header = "Size", .width = 60},
        {.header = "Path", .stretch = 3},
        {.header = "Kind", .stretch = 1},
    }};
    std::array<float, 4> widths{};
    int clicked_row = -1;
    UiHarness h([&](Ui& ui) {
        ui.window("files", {.position = Vec2{0, 0}, .size = Vec2{700, 400}}, [&](Ui& ui) {
            ui.table("files", columns, {.borders = true}, [&](Ui& ui) {
                for (int row = 0; row < 3; ++row) {
                    ui.table_row();
                    for (int column = 0; column < 4; ++column) {
                        ui.table_cell(column);
                        // Read before the button is placed, while the whole cell is still free.
                        if (row == 0) widths[static_cast<std::size_t>(column)] = ui.available().x;
                        // All twelve buttons say "Open", so each gets an id from its cell: row 2,
                        // column 1 gives 2 * 4 + 1 = 9.
                        ui.with_id(static_cast<std::uint64_t>(row * 4 + column), [&](Ui& ui) {
                            if (ui.button("Open").clicked) clicked_row = row;
                        });
                        ui.mark("cell " + std::to_string(row) + " " + std::to_string(column));
                    }
                }
            });
        });
    });
    h.frames(2);
    EXPECT_FLOAT_EQ(widths[0], 120.0f);
    EXPECT_FLOAT_EQ(widths[1], 60.0f);
    EXPECT_NEAR(widths[2], widths[3] * 3, 2.0f) << "three shares against one";
    EXPECT_GT(widths[3], 50.0f);
    const Rect name = h.rect_of("cell 1 0");
    const Rect size = h.rect_of("cell 1 1");
    EXPECT_GT(size.min.x, name.min.x + 120.0f) << "the second column starts past the first";
    EXPECT_GT(name.min.y, h.rect_of("cell 0 0").max.y) << "rows go down";

    h.click("cell 2 1");
    EXPECT_EQ(clicked_row, 2) << "a cell's widget takes the click";
}

// The second column has no header in either pass, so a single header is enough to bring the row
// in.
TEST(UiTables, AHeaderRowIsDrawnOnlyWhenAColumnHasAHeader) {
    for (bool headers : {false, true}) {
        const std::array<TableColumn, 2> columns{{
            {.header = headers ? "Key" : "", .width = 80},
            {},
        }};
        float top = 0;
        UiHarness h([&](Ui& ui) {
            ui.window("keys", {.position = Vec2{0, 0}, .size = Vec2{400, 300}}, [&](Ui& ui) {
                // Taken before the table starts, so that the first cell's distance from it shows
                // whether a header row lies between.
                top = ui.cursor().y;
                ui.table("keys", columns, {}, [&](Ui& ui) {
                    ui.table_row();
                    ui.table_cell(0);
                    ui.label("F5");
                    ui.mark("first");
                });
            });
        });
        h.frames(2);
        const float offset = h.rect_of("first").min.y - top;
        if (headers) {
            EXPECT_GT(offset, 10.0f) << "below the header row";
        } else {
            EXPECT_LT(offset, 10.0f) << "the first row on top";
        }
    }
}

}  // namespace
}  // namespace zuv_ui
