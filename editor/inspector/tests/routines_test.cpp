// The small routines other panels share: integer fields, pin positions and
// the summary line of a tool's output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/text_lines.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
namespace {

// Out-of-range input lands on the nearest limit: 1e12 becomes 2147483647, and infinity takes the
// same path. The expected minimum is spelled as a subtraction because 2147483648 alone does not
// fit a 32-bit int.
TEST(IntegerFields, TowardZeroSaturatingAndNotANumberAsZero) {
    using zuv_ui::Rounding;
    struct Case {
        double typed;
        std::int32_t stored;
    };
    for (const Case c :
         {Case{3.9, 3}, Case{-3.9, -3}, Case{1e12, 2147483647}, Case{-1e12, -2147483647 - 1},
          Case{std::numeric_limits<double>::quiet_NaN(), 0},
          Case{std::numeric_limits<double>::infinity(), 2147483647}}) {
        EXPECT_EQ(zuv_ui::integer_from<std::int32_t>(c.typed, Rounding::toward_zero), c.stored)
            << c.typed;
    }
    EXPECT_EQ(zuv_ui::integer_from<std::int64_t>(1e300, Rounding::toward_zero),
              std::numeric_limits<std::int64_t>::max());
    // A tie tells the roundings apart: 2.5 becomes 3 here, where toward zero, or ties to even,
    // would give 2.
    EXPECT_EQ(zuv_ui::integer_from<std::int32_t>(2.5, Rounding::nearest), 3)
        << "nearest stays the default other fields use";
}

TEST(PinPosition, RowSlotsCountEveryRowAndTheSideDecides) {
    using zuv_diagram::PinInfo;
    std::unordered_map<std::uint32_t, PinRows> rows;
    // The middle row has no input but still takes a slot. With the node at (100, 50), the first
    // row sits at y 90 and rows step by 24, so "value" in the third is at 90 + 48 = 138. Inputs
    // keep the node's x, outputs add 230.
    rows[7] = {
        PinRow{PinInfo::exec("exec", "In"), PinInfo::exec("then", "Then")},
        PinRow{std::nullopt, PinInfo::exec("done", "Done")},
        PinRow{PinInfo::exec("b", "B"), PinInfo::exec("value", "Value")},
    };
    rows[8] = {};
    // Node 3 has a layout but no rows entry, node 8 an empty entry, and node 9 neither, so each
    // lookup fails for a different reason.
    const std::vector<NodeLayout> layouts{{3, 0, 0}, {7, 100, 50}, {8, 0, 0}};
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

TEST(LastNonemptyLine, KeepsTheLastMeaningfulLineUntrimmed) {
    EXPECT_EQ(last_nonempty_line("built\n\n   "), "built");
    // Only the line ending goes, carriage return included; the spaces on both sides stay.
    EXPECT_EQ(last_nonempty_line("first\n  error: no linker  \r\n\n"), "  error: no linker  ");
    EXPECT_EQ(last_nonempty_line(""), std::nullopt);
    EXPECT_EQ(last_nonempty_line("\n \t\n\r\n"), std::nullopt);
    // Each byte that is not valid UTF-8 turns into its own U+FFFD, three bytes long, so two bad
    // bytes give two replacements.
    EXPECT_EQ(last_nonempty_line("ok\nbad \xff\xfe byte"), "bad \xef\xbf\xbd\xef\xbf\xbd byte");
}

}  // namespace
}  // namespace zuv_editor
