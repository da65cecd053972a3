/*
 * Checks how text becomes glyphs in the atlas: the mapping of code points above U+FFFF, colour
 * glyphs, when a size is baked, and the wrapping of styled runs. The mapping test calls Fonts
 * directly; the others draw a small window through UiHarness and read the bake count, the atlas or
 * the laid-out height. Glyphs and sizes are requested by drawing and baked between frames, so
 * these tests run extra frames before they compare.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ui_harness.hpp"
#include "zuv_ui/fonts.hpp"

namespace zuv_ui::testing {
// The array is declared without a bound, so its length has to come from the separate size
// constant.
extern const std::uint8_t test_emoji_font[];
extern const std::size_t test_emoji_font_size;
}  // namespace zuv_ui::testing

namespace zuv_ui {
namespace {

using testing::UiHarness;

// A view of static data: nothing is copied, and the bytes last as long as the program.
std::span<const std::uint8_t> emoji_face() {
    return {testing::test_emoji_font, testing::test_emoji_font_size};
}

// Encodes one code point in three or four bytes. There is no shorter form, so it suits only U+0800
// and above. 0x1F600 takes the second branch and gives F0 9F 98 80; 0xFFFD takes the first and
// gives EF BF BD.
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(UiColorGlyphs, CodePointsAboveTheBmpMapIntoThePrivateUseAreaOrBecomeReplacement) {
    Context context;
    Fonts& fonts = context.fonts();
    std::string scratch;
    const std::string plain = "plain ✔ text";
    // Compares addresses and not text: a string with nothing to map must come back as the caller's
    // own bytes, with scratch unused. The check mark lies below U+10000 and needs no mapping.
    EXPECT_EQ(fonts.for_display(plain, scratch).data(), plain.data()) << "nothing to map: no copy";

    EXPECT_EQ(fonts.for_display("a" + utf8(0x1F600) + "b", scratch), "a" + utf8(0xFFFD) + "b")
        << "without a colour face every astral code point is U+FFFD";

    fonts.set_color_face(emoji_face());
    const std::string grin = utf8(0x1F600), paws = utf8(0x1F43E);
    // Code points are handed out in order of first appearance: the grin gets the first, the paws
    // the next, and the second grin reuses the first.
    EXPECT_EQ(fonts.for_display(grin + paws + grin, scratch),
              utf8(kFirstColorGlyph) + utf8(kFirstColorGlyph + 1) + utf8(kFirstColorGlyph))
        << "one Private Use Area code point per pictograph, kept";
    EXPECT_EQ(fonts.for_display("x" + utf8(0x10FFFD), scratch), "x" + utf8(0xFFFD))
        << "a code point the colour face lacks";
}

TEST(UiColorGlyphs, ADrawnEmojiIsRasterisedInColourIntoTheAtlas) {
    const std::string text = "hi " + utf8(0x1F600);
    UiHarness h([&](Ui& ui) {
        ui.window("w", {.position = Vec2{0, 0}, .size = Vec2{300, 200}},
                  [&](Ui& ui) { ui.label(text); });
    });
    h.context().fonts().set_color_face(emoji_face());
    h.frame();
    // Read after the frame that first draws the emoji, so a later version means that drawing it
    // caused the bake.
    const std::uint64_t before = h.context().font_atlas().version;
    h.frames(2);
    const FontAtlasImage& atlas = h.context().font_atlas();
    EXPECT_GT(atlas.version, before) << "the new glyph was baked between frames";
    bool coloured = false;
    // Walks the pixels four bytes at a time and stops at the first hit. Only texels more than half
    // opaque count, and unequal red, green and blue mark one as coloured.
    for (std::size_t i = 0; i + 3 < atlas.pixels.size() && !coloured; i += 4) {
        const std::uint8_t* p = &atlas.pixels[i];
        coloured = p[3] > 128 && (p[0] != p[1] || p[1] != p[2]);
    }
    EXPECT_TRUE(coloured) << "text texels are white; a colour glyph is not";
}

TEST(UiFontBakes, ASizeIsBakedOnFirstUseAndOnlyOnce) {
    // Captured by reference, so a new value takes effect in the next frame drawn.
    float size = 13;
    UiHarness h([&](Ui& ui) {
        ui.window("w", {.position = Vec2{0, 0}, .size = Vec2{300, 200}},
                  [&](Ui& ui) { ui.label("sized", {.size = size}); });
    });
    h.frames(3);
    const std::size_t bakes = h.context().fonts().bake_count();
    const std::uint64_t version = h.context().font_atlas().version;
    h.frames(3);
    EXPECT_EQ(h.context().fonts().bake_count(), bakes);
    EXPECT_EQ(h.context().font_atlas().version, version) << "no rebuild without a new size";
    size = 20;
    // One frame draws the new size and so asks for it; the second gives the bake time to land.
    h.frames(2);
    EXPECT_EQ(h.context().fonts().bake_count(), bakes + 1);
    EXPECT_GT(h.context().font_atlas().version, version);
}

}  // namespace
}  // namespace zuv_ui

namespace zuv_ui {
namespace {

TEST(UiFontBakes, AZoomedViewBakesNothingNew) {
    float zoom = 1.0f;
    testing::UiHarness h([&](Ui& ui) {
        ui.window("w", {.position = Vec2{0, 0}, .size = Vec2{300, 200}},
                  [&](Ui& ui) { ui.with_window_zoom(zoom, [](Ui& ui) { ui.label("node"); }); });
    });
    h.frames(2);
    const std::size_t bakes = h.context().fonts().bake_count();
    // The loop variable is the zoom the panel reads, so each of the roughly 25 frames draws the
    // label at another scale. Were a zoomed size baked like a font size, the count would rise with
    // nearly every step.
    for (zoom = 0.5f; zoom < 3.0f; zoom += 0.1f) h.frame();
    EXPECT_EQ(h.context().fonts().bake_count(), bakes);
}

TEST(UiTextRuns, RunsWrapAtTheWidthAndKeepTheirStyles) {
    const std::string words = "one two three four five six seven eight nine ten";
    float narrow = 0, wide = 0;
    testing::UiHarness h([&](Ui& ui) {
        ui.window("w", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
            const TextRun runs[] = {
                {words, {.color = rgb(255, 0, 0)}},
                {" code", {.code = true}},
                {" slanted", {.italic = true, .underline = true}},
            };
            // Both widths are laid out in the same frame from the same runs, so the heights differ
            // only by the wrapping. The leading spaces in the later runs keep their words apart
            // from the text before.
            narrow = ui.text(runs, 80).rect.height();
            wide = ui.text(runs, -1).rect.height();
        });
    });
    h.frames(2);
    EXPECT_GT(wide, 0.0f);
    EXPECT_GT(narrow, wide * 3) << "wrapped onto several lines";
}

}  // namespace
}  // namespace zuv_ui
