// The drawable area the player gives the game's interface.

#include <gtest/gtest.h>

#include <limits>

#include "player/run.hpp"

namespace zuv_player {
namespace {

TEST(UiScreen, TheWindowIsMeasuredInPointsOfItsScaleFactor) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float scale;
        zuv_base::Vec2 size;
        float pixels_per_point;
    };
    // Size in points is pixels divided by scale: 1280x720 at 2 gives 640x360. Scales of 0.05 and 0
    // are raised to 0.1, hence 12800x7200, and 0 never becomes a divisor. NaN has its own case
    // because it compares false with every number, yet it must end at the same floor.
    const Case cases[] = {
        {1.0f, {1280, 720}, 1.0f},        {2.0f, {640, 360}, 2.0f},
        {1.5f, {1280 / 1.5f, 480}, 1.5f}, {0.05f, {12800, 7200}, 0.1f},  // raised to the floor
        {0.0f, {12800, 7200}, 0.1f},      {nan, {12800, 7200}, 0.1f},
    };
    for (const Case& c : cases) {
        const zuv_xui::UiScreen screen = window_ui_screen({1280, 720}, c.scale);
        EXPECT_FLOAT_EQ(screen.size.x, c.size.x) << c.scale;
        EXPECT_FLOAT_EQ(screen.size.y, c.size.y) << c.scale;
        EXPECT_EQ(screen.origin, (zuv_base::Vec2{0, 0}));
        EXPECT_FLOAT_EQ(screen.pixels_per_point, c.pixels_per_point) << c.scale;
        EXPECT_FLOAT_EQ(screen.points_per_pixel, 1.0f / c.pixels_per_point) << c.scale;
    }
}

TEST(UiScreen, HeadlessFramesHaveOnePixelPerPoint) {
    // No scale factor is passed here, so 96x54 pixels come back as 96x54 points and the values can
    // be compared exactly.
    const zuv_xui::UiScreen screen = headless_ui_screen(96, 54);
    EXPECT_EQ(screen.size, (zuv_base::Vec2{96, 54}));
    EXPECT_EQ(screen.origin, (zuv_base::Vec2{0, 0}));
    EXPECT_EQ(screen.pixels_per_point, 1.0f);
    EXPECT_EQ(screen.points_per_pixel, 1.0f);
}

}  // namespace
}  // namespace zuv_player
