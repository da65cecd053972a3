#include "zuv_xui/paint/fonts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zuv_xui {
namespace {

constexpr Color32 kWhite{255, 255, 255, 255};
constexpr float kUnbounded = 1.0e9f;

// The consumer's side of the atlas: a copy kept up to date from the deltas
// alone, as the interface host keeps it.
struct AtlasCopy {
    std::vector<float> texels;
    std::uint64_t width = 0, height = 0;
    int updates = 0;

    void follow(const AtlasDelta& delta) {
        if (delta.whole) {
            width = delta.width;
            height = delta.height;
            texels.assign(width * height, 0.0f);
        }
        ASSERT_EQ(delta.coverage.size(), delta.width * delta.height);
        ASSERT_LE(delta.x + delta.width, width);
        ASSERT_LE(delta.y + delta.height, height);
        for (std::uint64_t y = 0; y < delta.height; ++y) {
            for (std::uint64_t x = 0; x < delta.width; ++x) {
                texels[(delta.y + y) * width + delta.x + x] = delta.coverage[y * delta.width + x];
            }
        }
        ++updates;
    }

    // The copy holds ink for every glyph of the galley.
    bool holds_ink_of(const Galley& galley) const {
        for (const PlacedGlyph& glyph : galley.glyphs) {
            bool ink = false;
            for (auto y = static_cast<std::uint64_t>(glyph.uv.y0);
                 y < static_cast<std::uint64_t>(glyph.uv.y1); ++y) {
                for (auto x = static_cast<std::uint64_t>(glyph.uv.x0);
                     x < static_cast<std::uint64_t>(glyph.uv.x1); ++x) {
                    ink = ink || texels[y * width + x] > 0.5f;
                }
            }
            if (!ink) return false;
        }
        return true;
    }
};

TEST(FontsAtlas, DeltasKeepACopyInStep) {
    Fonts fonts;
    AtlasCopy copy;
    fonts.begin_pass(1.0f);
    auto hello = fonts.layout("Hello", 18.0f, kWhite, kUnbounded);

    auto first = fonts.take_atlas_delta();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->whole);
    EXPECT_EQ(first->x, 0u);
    EXPECT_EQ(first->y, 0u);
    EXPECT_EQ(first->width, fonts.atlas_width());
    EXPECT_EQ(first->height, fonts.atlas_height());
    copy.follow(*first);
    EXPECT_TRUE(copy.holds_ink_of(*hello));
    const Pos2 white = fonts.white_uv();
    EXPECT_EQ(copy.texels[static_cast<std::uint64_t>(white.y * copy.height) * copy.width +
                          static_cast<std::uint64_t>(white.x * copy.width)],
              1.0f);
    EXPECT_FALSE(fonts.take_atlas_delta());

    // Known glyphs laid out again, in another colour and in a later pass,
    // change nothing.
    fonts.begin_pass(1.0f);
    fonts.layout("Hello", 18.0f, Color32{10, 20, 30, 40}, kUnbounded);
    fonts.layout("oleH", 18.0f, kWhite, 30.0f);
    EXPECT_FALSE(fonts.take_atlas_delta());

    // New glyphs give a partial change that brings them into the copy.
    auto world = fonts.layout("World!", 18.0f, kWhite, kUnbounded);
    auto second = fonts.take_atlas_delta();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->whole);
    EXPECT_GT(second->width * second->height, 0u);
    copy.follow(*second);
    EXPECT_TRUE(copy.holds_ink_of(*world));
    EXPECT_TRUE(copy.holds_ink_of(*hello));
    EXPECT_FALSE(fonts.take_atlas_delta());
}

TEST(FontsAtlas, GrowingAndStartingAnewSendTheWholeAtlas) {
    // Large glyphs outgrow the first atlas: the next delta is whole, at the
    // grown size, and the glyphs placed before growing keep their place.
    Fonts fonts;
    AtlasCopy copy;
    fonts.begin_pass(1.0f);
    auto small = fonts.layout("abc", 18.0f, kWhite, kUnbounded);
    copy.follow(*fonts.take_atlas_delta());
    const auto side = fonts.atlas_width() * fonts.atlas_height();
    auto large = fonts.layout("ABCDEFGH", 200.0f, kWhite, kUnbounded);
    EXPECT_GT(fonts.atlas_width() * fonts.atlas_height(), side);
    EXPECT_LE(fonts.atlas_width(), 2048u);
    EXPECT_LE(fonts.atlas_height(), 2048u);
    auto grown = fonts.take_atlas_delta();
    ASSERT_TRUE(grown);
    EXPECT_TRUE(grown->whole);
    copy.follow(*grown);
    EXPECT_TRUE(copy.holds_ink_of(*small));
    EXPECT_TRUE(copy.holds_ink_of(*large));

    // A small atlas that is full: what does not fit is left out of the
    // pass, and the next pass starts a new whole atlas of the same size
    // holding the glyphs it lays out.
    Fonts tiny(128);
    AtlasCopy tiny_copy;
    tiny.begin_pass(1.0f);
    tiny.layout("0123456789", 40.0f, kWhite, kUnbounded);
    tiny_copy.follow(*tiny.take_atlas_delta());
    tiny.begin_pass(1.0f);
    auto overflowing = tiny.layout("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40.0f, kWhite, kUnbounded);
    EXPECT_LT(overflowing->glyphs.size(), 26u);
    EXPECT_EQ(tiny.atlas_width(), 128u);
    EXPECT_EQ(tiny.atlas_height(), 128u);
    if (auto delta = tiny.take_atlas_delta()) tiny_copy.follow(*delta);

    tiny.begin_pass(1.0f);
    auto fresh = tiny.layout("QRS", 40.0f, kWhite, kUnbounded);
    EXPECT_EQ(fresh->glyphs.size(), 3u);
    auto restarted = tiny.take_atlas_delta();
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(restarted->whole);
    EXPECT_EQ(restarted->width, 128u);
    tiny_copy.follow(*restarted);
    EXPECT_TRUE(tiny_copy.holds_ink_of(*fresh));

    // A pass whose own text overflows does not start an atlas every frame.
    for (int frame = 0; frame < 3; ++frame) {
        tiny.begin_pass(1.0f);
        tiny.layout("QRS", 40.0f, kWhite, kUnbounded);
        tiny.layout("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40.0f, kWhite, kUnbounded);
        if (auto delta = tiny.take_atlas_delta(); delta && frame > 0) {
            EXPECT_FALSE(delta->whole) << "frame " << frame;
        }
    }
}

float line_height(Fonts& fonts, float size) {
    return fonts.layout("x", size, kWhite, kUnbounded)->height;
}

TEST(FontsLayout, WrapsAtTheWidth) {
    Fonts fonts;
    fonts.begin_pass(1.0f);
    const float line = line_height(fonts, 18.0f);
    ASSERT_GT(line, 0.0f);
    const std::string text = "the quick brown fox jumps over the lazy dog";
    auto one_line = fonts.layout(text, 18.0f, kWhite, kUnbounded);
    EXPECT_FLOAT_EQ(one_line->height, line);
    EXPECT_GT(one_line->width, 0.0f);

    struct Case {
        std::string text;
        float wrap;
    };
    const Case cases[] = {
        {text, one_line->width / 3.0f},
        {text, one_line->width - 1.0f},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 50.0f},  // one long word
        {"a verylongwordthatcannotfit b", 40.0f},
        {"   leading spaces", 40.0f},
    };
    for (const Case& c : cases) {
        auto wrapped = fonts.layout(c.text, 18.0f, kWhite, c.wrap);
        auto unwrapped = fonts.layout(c.text, 18.0f, kWhite, kUnbounded);
        EXPECT_GT(wrapped->height, unwrapped->height) << c.text << " at " << c.wrap;
        EXPECT_LE(wrapped->width, c.wrap + 1e-3f) << c.text << " at " << c.wrap;
        const float lines = wrapped->height / line;
        EXPECT_FLOAT_EQ(lines, std::round(lines)) << c.text;
        for (const PlacedGlyph& glyph : wrapped->glyphs) {
            EXPECT_GE(glyph.rect.y0, -line) << c.text;
            EXPECT_LE(glyph.rect.y1, wrapped->height + line) << c.text;
        }
        // Every visible character is still drawn.
        EXPECT_EQ(wrapped->glyphs.size(), unwrapped->glyphs.size()) << c.text;
    }

    // Words move to the next line whole while they fit on one.
    auto words = fonts.layout("aaaa bbbb", 18.0f, kWhite,
                              fonts.layout("aaaa bbb", 18.0f, kWhite, kUnbounded)->width);
    EXPECT_FLOAT_EQ(words->height, 2.0f * line);
    EXPECT_FLOAT_EQ(words->width, fonts.layout("aaaa", 18.0f, kWhite, kUnbounded)->width);
}

TEST(FontsLayout, LinesEmptyTextAndExtremeSizes) {
    Fonts fonts;
    fonts.begin_pass(1.0f);
    const float line = line_height(fonts, 18.0f);

    auto empty = fonts.layout("", 18.0f, kWhite, kUnbounded);
    EXPECT_TRUE(empty->glyphs.empty());
    EXPECT_EQ(empty->width, 0.0f);
    EXPECT_FLOAT_EQ(empty->height, line);

    EXPECT_FLOAT_EQ(fonts.layout("a\nb", 18.0f, kWhite, kUnbounded)->height, 2.0f * line);
    EXPECT_FLOAT_EQ(fonts.layout("a\r\nb\n", 18.0f, kWhite, kUnbounded)->height, 3.0f * line);
    EXPECT_FLOAT_EQ(fonts.layout("wide line\nx", 18.0f, kWhite, kUnbounded)->width,
                    fonts.layout("wide line", 18.0f, kWhite, kUnbounded)->width);
    // Characters the font lacks still take room.
    EXPECT_GT(fonts.layout("\xF0\x9F\x98\x80 \xFF", 18.0f, kWhite, kUnbounded)->width, 0.0f);

    // Every size draws from bitmaps rasterised at its own pixel size: one
    // texel per pixel, at one and at two pixels per point.
    for (float ppp : {1.0f, 2.0f}) {
        fonts.begin_pass(ppp);
        for (float size : {1.0f, 7.5f, 18.0f, 100.0f, 512.0f}) {
            auto galley = fonts.layout("Ag", size, kWhite, kUnbounded);
            EXPECT_GT(galley->width, 0.0f) << size;
            EXPECT_GE(galley->height, size) << size;
            EXPECT_LE(galley->height, 1.5f * size + 2.0f) << size;
            for (const PlacedGlyph& glyph : galley->glyphs) {
                EXPECT_FLOAT_EQ(glyph.rect.width() * ppp, glyph.uv.width()) << size;
                EXPECT_FLOAT_EQ(glyph.rect.height() * ppp, glyph.uv.height()) << size;
                EXPECT_FLOAT_EQ(glyph.rect.x0 * ppp, std::round(glyph.rect.x0 * ppp)) << size;
            }
            if (size >= 7.5f) {
                EXPECT_EQ(galley->glyphs.size(), 2u) << size;
            }
        }
    }
    EXPECT_LE(fonts.atlas_width(), 2048u);
    EXPECT_LE(fonts.atlas_height(), 2048u);
}

}  // namespace
}  // namespace zuv_xui
