/*
 * Checks the colour schemes, text styles and font set-up against real UI contexts. The scheme
 * lives in one process-wide flag, so a test that switches to light also affects what install_fonts
 * gives to contexts opened later. Colours are compared as exact bytes, the curve conversion within
 * a tolerance.
 */
#include "zuv_editor_ui/theme.hpp"

#include <gtest/gtest.h>

#include "ui_harness.hpp"
#include "zuv_editor_ui/font_registry.hpp"

namespace zuv_editor {
namespace {

TEST(Theme, SrgbToLinearFollowsTheCurveAndKeepsAlpha) {
    // 24/255 is about 0.0941, above the 0.04045 threshold, so it takes the power branch: ((0.0941
    // + 0.055) / 1.055)^2.4 is about 0.0091.
    const auto l = theme::srgb_to_linear({24 / 255.0f, 23 / 255.0f, 28 / 255.0f, 1.0f});
    EXPECT_NEAR(l[0], 0.0091f, 0.0001f);
    EXPECT_NEAR(l[1], 0.0086f, 0.0001f);
    EXPECT_NEAR(l[2], 0.0116f, 0.0001f);
    EXPECT_EQ(l[3], 1.0f);
    EXPECT_NEAR(theme::srgb_to_linear({0.04f, 0, 0, 0.5f})[0], 0.04f / 12.92f, 1e-7f)
        << "the linear segment";
}

TEST(Theme, ApplyRecordsTheSchemeAndAContextOpenedLaterGetsIt) {
    zuv_ui::Context main;
    theme::apply(main, true);
    EXPECT_TRUE(theme::is_light());
    EXPECT_TRUE(main.style().light);
    zuv_ui::Context dialog;
    // No apply call for this context: install_fonts ends by applying the recorded flag, which is
    // what makes it light.
    theme::install_fonts(dialog);
    EXPECT_TRUE(dialog.style().light) << "a dialog opened after the switch is light too";
    EXPECT_EQ(dialog.style().panel_background, zuv_ui::rgb(0xF4, 0xF3, 0xF8));
    // This also returns the flag to its start value, so later tests in the same process begin
    // dark.
    theme::apply(main, false);
    EXPECT_FALSE(theme::is_light());
    EXPECT_EQ(main.style().panel_background, zuv_ui::rgb(0x18, 0x17, 0x1C));
    EXPECT_EQ(main.style().window_background, zuv_ui::rgb(0x29, 0x27, 0x2F));
}

TEST(Theme, TheTextStylesUseTheirFamiliesAndSizes) {
    const zuv_ui::Style s = theme::style(false);
    EXPECT_EQ(s.fonts.heading.family, kInterSemiBold);
    EXPECT_EQ(s.fonts.heading.size, 20.0f);
    EXPECT_EQ(s.fonts.button.family, kInterMedium);
    EXPECT_EQ(s.fonts.button.size, 13.0f);
    EXPECT_EQ(s.fonts.small.size, 11.5f);
    EXPECT_EQ(s.fonts.monospace.family, kMonospace);
    // Each accent channel of 0x9875F5 is scaled by 80/255: 152 gives 48 (0x30), 117 gives 37
    // (0x25) and 245 gives 77 (0x4D).
    EXPECT_EQ(s.selection_fill, (zuv_ui::Color32{0x30, 0x25, 0x4D, 80})) << "premultiplied";
}

TEST(Theme, InstalledFontsBakeTheStylesSizesAndNoMore) {
    zuv_ui::testing::UiHarness h([](zuv_ui::Ui& ui) {
        ui.window("w", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{400, 300}},
                  [](zuv_ui::Ui& ui) {
                      ui.label("Heading", {.family = kInterSemiBold, .size = 20});
                      ui.button("Button");
                      ui.label("Body");
                  });
    });
    theme::install_fonts(h.context());
    h.frames(3);
    // Heading, body, button, small and monospace: five bakes, all at start.
    EXPECT_EQ(h.context().fonts().bake_count(), 5u);
    const auto atlas = h.context().font_atlas();
    EXPECT_GT(atlas.width, 0u);
}

}  // namespace
}  // namespace zuv_editor
