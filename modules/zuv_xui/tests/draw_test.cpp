/*
 * Checks the drawing commands made for interface boxes against exact geometry and premultiplied
 * colours. The fixture tests parse a snippet of markup into a LayoutBox with box_of, pass it to
 * the fixture's draw, and read the result through shape, which checks the kind of each command.
 * The order of commands is part of the contract: a shadow comes before its background, and borders
 * and text come after it. Two further tests call fit_image directly and run a laid-out document
 * through build_draw_list.
 */
#include "zuv_xui/style/draw.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "parsed.hpp"

namespace zuv_xui {
namespace {

SharedElement element(std::string_view text) {
    return testing::parsed_shared(text);
}

// Skips layout: the rectangle is set by hand, so expected positions follow from the numbers in the
// test. The default clip is roomy, and only the clipping test passes its own.
LayoutBox box_of(std::string_view markup, Rect rect, float scale = 1.0f,
                 Rect clip = {0, 0, 1000, 1000}) {
    LayoutBox box;
    box.element = element(markup);
    box.rect = rect;
    box.clip = clip;
    box.scale = scale;
    return box;
}

class DrawBox : public ::testing::Test {
  protected:
    std::vector<DrawCommand> draw(const LayoutBox& box, const ElementState& state = {},
                                  const ImageProvider& images = {}) {
        std::vector<DrawCommand> out;
        // The font pass has to be started before draw_box lays out text. Its argument stays 1 even
        // for boxes with another scale.
        fonts.begin_pass(1.0f);
        draw_box(box, fonts, state, images, out);
        return out;
    }
    Fonts fonts;
};

// On the wrong kind of shape this records a failure and returns a default one, so the test goes on
// without std::get throwing. The default is static because a reference to it is returned.
// Otherwise the reference points into the command, so callers must keep the command list in a
// variable while they use it.
template <typename T>
const T& shape(const DrawCommand& command) {
    EXPECT_TRUE(std::holds_alternative<T>(command.shape));
    static const T none{};
    return std::holds_alternative<T>(command.shape) ? std::get<T>(command.shape) : none;
}

TEST_F(DrawBox, ButtonWithoutStyling) {
    const auto out = draw(box_of("<button>Play</button>", {0, 0, 100, 40}));
    ASSERT_EQ(out.size(), 2u);
    const RectShape& background = shape<RectShape>(out[0]);
    EXPECT_EQ(background.rect, (Rect{0, 0, 100, 40}));
    EXPECT_EQ(background.radius, 8);
    EXPECT_EQ(background.fill, (Color32{114, 85, 190, 255}));
    EXPECT_EQ(background.stroke.width, 0.0f);
    const TextShape& text = shape<TextShape>(out[1]);
    // Stops here if there is no galley, since the lines below dereference it.
    ASSERT_TRUE(text.galley);
    EXPECT_EQ(text.galley->color, (Color32{244, 242, 255, 255}));
    // Centred in the box less 8 and 16 pixels of padding.
    EXPECT_NEAR(text.pos.x + text.galley->width / 2.0f, 50.0f, 0.01f);
    EXPECT_NEAR(text.pos.y + text.galley->height / 2.0f, 20.0f, 0.01f);
    EXPECT_EQ(out[1].clip, (Rect{0, 0, 101, 41}));  // the box grown by 1, within its clip
    // 68 is the width of 100 less 16 of padding on each side. The equal width ties the drawn text
    // to font size 18 and that wrapping width.
    EXPECT_EQ(fonts.layout("Play", 18.0f, {}, 68.0f)->width, text.galley->width);
}

TEST_F(DrawBox, OpacityScalesEveryColour) {
    const auto out =
        draw(box_of("<panel opacity='0.5' border='2 #ffffff' "
                    "border-bottom='4 #ff0000'/>",
                    {0, 0, 100, 100}));
    ASSERT_EQ(out.size(), 3u);
    // Half of the plain panel fill 43, 38, 72, 255, rounded: 21.5 becomes 22 and 127.5 becomes
    // 128. Alpha shrinks along with the channels because the colours are premultiplied.
    EXPECT_EQ(shape<RectShape>(out[0]).fill, (Color32{22, 19, 36, 128}));
    const RectShape& border = shape<RectShape>(out[1]);
    // The border is a command of its own with an empty fill, so it does not cover the background
    // beneath it.
    EXPECT_EQ(border.fill, (Color32{}));
    EXPECT_EQ(border.stroke, (Stroke{2, Color32{128, 128, 128, 128}}));
    const LineShape& bottom = shape<LineShape>(out[2]);
    // The line runs along the middle of its stroke: a width of 4 on the edge at 100 puts it at 98,
    // so it stays inside the box.
    EXPECT_EQ(bottom.from, (Pos2{0, 98}));
    EXPECT_EQ(bottom.to, (Pos2{100, 98}));
    EXPECT_EQ(bottom.stroke, (Stroke{4, Color32{128, 0, 0, 128}}));

    struct Case {
        std::string_view opacity;
        std::uint8_t alpha;
    };
    // Unreadable text counts as fully opaque, and numbers are limited to 0 to 1, infinity
    // included. 0.25 gives 63.75 and so 64. A fully transparent panel still emits its one command.
    for (const Case c :
         {Case{"x", 255}, Case{"2", 255}, Case{"-1", 0}, Case{" 0.25 ", 64}, Case{"inf", 255}}) {
        const auto drawn =
            draw(box_of(fmt::format("<panel opacity='{}'/>", c.opacity), {0, 0, 10, 10}));
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(shape<RectShape>(drawn[0]).fill.a, c.alpha) << c.opacity;
    }
}

TEST_F(DrawBox, CornerRadius) {
    struct Case {
        std::string_view markup;
        Rect rect;
        float scale;
        std::uint8_t radius;
    };
    // The radius is held to half the shorter side, so 5 on a width of 6 becomes 3, and to 255, the
    // most a byte can hold. 2.5 rounds up to 3, and 1em at scale 2 is 32. `auto` means 0, while
    // unreadable text falls back to the panel's default of 8 times the scale. A label has no
    // default radius.
    const Case cases[] = {
        {"<panel border-radius='50%'/>", {0, 0, 100, 40}, 1, 20},
        {"<panel border-radius='300'/>", {0, 0, 600, 600}, 1, 255},
        {"<panel border-radius='5'/>", {0, 0, 6, 100}, 1, 3},
        {"<panel border-radius='2.5'/>", {0, 0, 100, 100}, 1, 3},
        {"<panel border-radius='1em'/>", {0, 0, 100, 100}, 2, 32},
        {"<panel border-radius='auto'/>", {0, 0, 100, 100}, 1, 0},
        {"<panel border-radius='x'/>", {0, 0, 100, 100}, 2, 16},
        {"<label background='red'/>", {0, 0, 100, 100}, 2, 0},
    };
    for (const Case& c : cases) {
        const auto out = draw(box_of(c.markup, c.rect, c.scale));
        ASSERT_FALSE(out.empty()) << c.markup;
        EXPECT_EQ(shape<RectShape>(out[0]).radius, c.radius) << c.markup;
    }
}

TEST_F(DrawBox, EndlessBoxesStayDrawable) {
    // A percent of an infinite side is not a number; radii then count as 0.
    constexpr float endless = std::numeric_limits<float>::infinity();
    const auto out = draw(
        box_of("<panel border-radius='0%' box-shadow='0 0 0 0% #000'/>", {0, 0, endless, endless}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(shape<RectShape>(out[0]).radius, 0);
    EXPECT_EQ(shape<RectShape>(out[1]).radius, 0);
    // Converting a value that is not a number to an integer is undefined in C++, so times_opacity
    // has to settle this case itself; the result is fully transparent.
    EXPECT_EQ(times_opacity(Color32{255, 255, 255, 255}, std::nanf("")), (Color32{}));
}

TEST_F(DrawBox, ShadowUnderTheBackground) {
    const auto out = draw(box_of("<panel box-shadow='0 4px 12px #00000080'/>", {10, 10, 110, 60}));
    ASSERT_EQ(out.size(), 2u);
    const RectShape& shadow = shape<RectShape>(out[0]);
    // Moved down by the offset of 4 and otherwise as large as the box: the blur is carried
    // separately and does not widen the rectangle.
    EXPECT_EQ(shadow.rect, (Rect{10, 14, 110, 64}));
    EXPECT_EQ(shadow.blur, 12.0f);
    EXPECT_EQ(shadow.radius, 8);
    EXPECT_EQ(shadow.fill, (Color32{0, 0, 0, 128}));

    const auto spread =
        draw(box_of("<panel style='box-shadow: -200 1.7 300 2 #fff' border-radius='254'/>",
                    {0, 0, 1000, 1000}));
    const RectShape& wide = shape<RectShape>(spread.at(0));
    // The offset of -200 is limited to -127 and 1.7 is cut to 1; the spread of 2 then grows each
    // side. Left is 0 - 127 - 2 = -129, right is 1000 - 127 + 2 = 875, top is 1 - 2 = -1 and
    // bottom is 1000 + 1 + 2 = 1003.
    EXPECT_EQ(wide.rect, (Rect{-129, -1, 875, 1003}));
    EXPECT_EQ(wide.blur, 255.0f);
    // 254 plus the spread of 2 would be 256, which no longer fits a byte.
    EXPECT_EQ(wide.radius, 255);
}

TEST_F(DrawBox, StatesChooseTheLook) {
    const auto box = box_of(
        "<button id='b' class='danger' hover-background='#ff0000' "
        "danger-background='#00ff00' pressed-color='#0000ff'>Go</button>",
        {0, 0, 100, 40});
    const auto plain = draw(box);
    EXPECT_EQ(shape<RectShape>(plain[0]).fill, (Color32{0, 255, 0, 255}));
    // Pressed and hovered at once: there is no pressed background, so the hover one is used ahead
    // of the class variant, while the text colour comes from the pressed state.
    const auto hovered = draw(box, {.classes = {}, .hover = true, .pressed = true});
    EXPECT_EQ(shape<RectShape>(hovered[0]).fill, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(shape<TextShape>(hovered[1]).galley->color, (Color32{0, 0, 255, 255}));
}

TEST_F(DrawBox, Images) {
    // Knows a single picture, twice as wide as high, so cropping shows up in the texture
    // coordinates.
    const ImageProvider images = [](std::string_view source) -> std::optional<InterfaceImage> {
        if (source == "wide.png") return InterfaceImage{7, 200, 100};
        return std::nullopt;
    };
    const auto placeholder = [&](std::string_view markup) {
        const auto out = draw(box_of(markup, {0, 0, 100, 100}), {}, images);
        ASSERT_EQ(out.size(), 1u) << markup;
        const RectShape& rect = shape<RectShape>(out[0]);
        EXPECT_EQ(rect.fill, (Color32{14, 14, 14, 14})) << markup;
        EXPECT_EQ(rect.stroke, (Stroke{1, Color32{60, 60, 60, 60}})) << markup;
    };
    // Opacity does not fade the placeholder: even at 0 it has the same fill and stroke.
    placeholder("<image opacity='0'/>");
    placeholder("<image src='' sprite='wide.png'/>");
    placeholder("<image src='missing.png'/>");

    const auto cover = draw(box_of("<image sprite='wide.png' fit='cover' tint='#ff000080' "
                                   "opacity='0.5'/>",
                                   {0, 0, 100, 100}),
                            {}, images);
    ASSERT_EQ(cover.size(), 1u);
    const ImageShape& image = shape<ImageShape>(cover[0]);
    EXPECT_EQ(image.texture, 7u);
    EXPECT_EQ(image.rect, (Rect{0, 0, 100, 100}));
    // Covering a square with a 200 by 100 picture shows half its width, taken from the middle:
    // 0.25 to 0.75.
    EXPECT_EQ(image.uv, (Rect{0.25f, 0, 0.75f, 1}));
    // The tint premultiplies to 128, 0, 0, 128, and the opacity of 0.5 halves that.
    EXPECT_EQ(image.tint, (Color32{64, 0, 0, 64}));
}

TEST(FitImage, CoverContainStretch) {
    const Rect square{0, 0, 100, 100};
    EXPECT_EQ(fit_image(200, 100, square, "cover"), (FittedImage{square, {0.25f, 0, 0.75f, 1}}));
    EXPECT_EQ(fit_image(100, 200, square, "cover"), (FittedImage{square, {0, 0.25f, 1, 0.75f}}));
    // Scaled by a half the picture is 100 by 50, which leaves 25 free above and below.
    EXPECT_EQ(fit_image(200, 100, square, "contain"),
              (FittedImage{{0, 25, 100, 75}, {0, 0, 1, 1}}));
    EXPECT_EQ(fit_image(50, 100, square, "contain"), (FittedImage{{25, 0, 75, 100}, {0, 0, 1, 1}}));
    // The fit name is compared exactly, so "Cover" is unknown and stretches. A picture without
    // width has no aspect ratio to keep and stretches too.
    EXPECT_EQ(fit_image(200, 100, square, "Cover"), (FittedImage{square, {0, 0, 1, 1}}));
    EXPECT_EQ(fit_image(0, 100, square, "cover"), (FittedImage{square, {0, 0, 1, 1}}));
}

TEST_F(DrawBox, TextAlignmentAndEmptyText) {
    const auto left = draw(box_of("<label padding='10'>Hi</label>", {0, 0, 200, 50}));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(shape<TextShape>(left[0]).pos.x, 10.0f);
    const auto right =
        draw(box_of("<label text-align='right' text='Hi'>ignored</label>", {0, 0, 200, 50}));
    const TextShape& text = shape<TextShape>(right.at(0));
    // The text ends right at the box edge, as a label has no padding unless it is given some.
    EXPECT_NEAR(text.pos.x + text.galley->width, 200.0f, 0.01f);
    EXPECT_TRUE(draw(box_of("<label background='#fff' text=''>x</label>", {0, 0, 10, 10})).size() ==
                1u);
    // The text may be far taller than its box of 10; the box does not limit the font size.
    const auto big = draw(box_of("<label font-size='2000'>x</label>", {0, 0, 10, 10}));
    EXPECT_GT(shape<TextShape>(big.at(0)).galley->height, 400.0f);
}

TEST_F(DrawBox, NothingOutsideTheClipOrForEmptyBoxes) {
    EXPECT_TRUE(
        draw(box_of("<panel box-shadow='0 0 4 #000'/>", {200, 0, 300, 10}, 1, {0, 0, 100, 100}))
            .empty());
    // The box starts exactly where the clip ends, at 100. Touching edges still count as visible,
    // whereas a box of zero width, as in the next check, draws nothing.
    EXPECT_EQ(draw(box_of("<panel/>", {100, 0, 300, 10}, 1, {0, 0, 100, 100})).size(), 1u);
    EXPECT_TRUE(draw(box_of("<panel/>", {10, 10, 10, 50})).empty());
}

TEST(BuildDrawList, BoxOrderAndOneStateEach) {
    Fonts fonts;
    fonts.begin_pass(1.0f);
    const SharedElement root = element(
        "<interface><panel id='a' x='0' y='0' width='10' height='10'/>"
        "<button id='b' x='0' y='20' width='10' height='10'/></interface>");
    // The measuring callback reports empty sizes, as both elements state their width and height in
    // the markup.
    const InterfaceLayout layout =
        layout_interface(root, {0, 0, 100, 100}, [](auto, float, float) { return Size2{}; }, {});
    int asked = 0;
    const auto commands =
        build_draw_list(layout, fonts,
                        [&](const LayoutBox& box) {
                            ++asked;
                            return ElementState{.classes = {}, .hover = box.element->id() == "b"};
                        },
                        {});
    // One question for each of the two drawn boxes, even if drawing reads the state several times.
    EXPECT_EQ(asked, 2);
    // The commands follow document order, so the panel comes before the button at y 20.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(shape<RectShape>(commands[0]).fill, (Color32{43, 38, 72, 255}));
    EXPECT_EQ(shape<RectShape>(commands[1]).rect.y0, 20.0f);
}

}  // namespace
}  // namespace zuv_xui
