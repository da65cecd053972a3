// Where the editor's first window opens on screens of every size.

#include <gtest/gtest.h>

#include "zuv_editor_app/window.hpp"

namespace zuv_editor {
namespace {

TEST(FirstWindowPlace, KeepsItsSizeWhereItFitsAndTheScreenElsewhere) {
    constexpr std::array<int, 2> kWanted{1480, 900};
    constexpr std::array<int, 2> kLeast{900, 560};
    // Spare room is halved on each axis: 1920 - 1480 leaves 440, so x is 220, and 1080 - 900
    // leaves 180, so y is 90. On the second screen 120 is spare, giving 1920 + 60 = 1980. Where
    // the least size exceeds the room, the spare counts as 0 and the window overhangs to the right
    // and below.
    const struct {
        const char* rule;
        WindowPlace usable;
        WindowPlace place;
    } cases[] = {
        {"a large screen: the whole size, centred", {0, 0, 1920, 1080}, {220, 90, 1480, 900}},
        {"exactly the size: no room either side", {0, 0, 1480, 900}, {0, 0, 1480, 900}},
        {"too narrow: the screen's width, the whole height",
         {0, 0, 1280, 1024},
         {0, 62, 1280, 900}},
        {"too narrow and too low: the screen", {0, 0, 1366, 768}, {0, 0, 1366, 768}},
        {"a panel's room left out: inside what is usable", {0, 32, 1366, 736}, {0, 32, 1366, 736}},
        {"a second screen's area starts where it stands",
         {1920, 0, 1600, 900},
         {1980, 0, 1480, 900}},
        {"smaller than the least: the least, from the area's corner",
         {0, 27, 800, 480},
         {0, 27, 900, 560}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, as the rows share one expectation.
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(first_window_place(c.usable, kWanted, kLeast), c.place);
    }
}

}  // namespace
}  // namespace zuv_editor
