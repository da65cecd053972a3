// The interface pass over a cleared frame, checked by pixels.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <span>

#include <stb_image_write.h>

#include "renderer_fixture.hpp"
#include "temp_project.hpp"
#include "zuv_render/ui_pass.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_render::testing {
namespace {

using zuv_xui::UiAtlas;
using zuv_xui::UiPrimitive;
using zuv_xui::UiVertex;
using Rgba = std::array<int, 4>;

// Side of the square targets in pixels. At one pixel per point the interface is 64 points wide, so
// quad coordinates can be read as pixels.
constexpr std::uint32_t kSize = 64;
constexpr std::array<float, 2> kCorner{0, 0};

// A quad from (x0, y0) to (x1, y1) in points of one premultiplied colour,
// every corner sampling `uv` (or the whole texture when `uv` is absent),
// clipped to `clip`.
UiPrimitive quad(float x0, float y0, float x1, float y1, std::array<std::uint8_t, 4> color,
                 std::optional<std::array<float, 2>> uv = kCorner,
                 std::array<float, 4> clip = {0, 0, 1000, 1000}) {
    UiPrimitive p;
    // Corners run round the quad from the top left, and the texture coordinates below use the same
    // order. The two triangles 0 1 2 and 0 2 3 share the diagonal from corner 0 to corner 2.
    const std::array<std::array<float, 2>, 4> corners = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    const std::array<std::array<float, 2>, 4> uvs = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    // With a `uv` the four corners sample one point, which makes the quad a flat colour; without
    // one the texture is stretched over the quad.
    for (std::size_t i = 0; i < 4; ++i)
        p.vertices.push_back({corners[i], uv.value_or(uvs[i]), color});
    p.indices = {0, 1, 2, 0, 2, 3};
    p.clip = clip;
    return p;
}

// An atlas whose left half has full coverage and right half `right`.
std::shared_ptr<UiAtlas> half_atlas(float right, std::uint64_t version) {
    auto atlas = std::make_shared<UiAtlas>();
    atlas->width = 8;
    atlas->height = 8;
    atlas->version = version;
    // Four bytes per texel hold one 32-bit float of coverage, not four colour channels: 8 x 8 x 4
    // = 256 bytes.
    atlas->pixels.resize(8 * 8 * 4);
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            const float coverage = x < 4 ? 1.0f : right;
            // The float's bytes are copied into the byte buffer; texel (5, 2) starts at (2 * 8 +
            // 5) * 4 = 84.
            std::memcpy(atlas->pixels.data() + (y * 8 + x) * 4, &coverage, 4);
        }
    }
    return atlas;
}

// Encodes a linear value with the sRGB curve and rounds it to a byte. The curve is straight near
// black and a power above that: 0.25 becomes about 0.537, so 137 and not 64.
int srgb_byte(float linear) {
    const float c =
        linear < 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(c * 255.0f));
}

::testing::Matcher<Rgba> near(Rgba want, int tolerance = 1) {
    using ::testing::AllOf;
    using ::testing::Ge;
    using ::testing::Le;
    // Both ends are included and alpha is held to the same tolerance: with the default of 1, a
    // wanted 200 accepts 199 to 201.
    auto within = [tolerance](int v) { return AllOf(Ge(v - tolerance), Le(v + tolerance)); };
    return ::testing::ElementsAre(within(want[0]), within(want[1]), within(want[2]),
                                  within(want[3]));
}

// Draws interface frames into small offscreen targets and reads the pixels back. ui() puts a fresh
// UiFrame into the world for a test to fill, and draw() paints whatever frame the world then
// holds. paint() instead lets the test record its own calls, for draw data or several targets.
// Both advance or share `frame_`, whose lowest bit selects the buffers the interface pass writes.
class UiPassTest : public RendererWorldTest {
  protected:
    // Prepares the frame, clears a target to opaque black and draws the
    // world's UiFrame over it.
    Pixels draw(VkFormat format = VK_FORMAT_R8G8B8A8_SRGB) {
        // The world is prepared before the command buffer is recorded, so that the interface pass
        // finds its textures ready.
        renderer_->prepare_frame(gfx(), world_);
        Pixels out;
        auto target = create_offscreen_target(gfx(), kSize, kSize, format);
        EXPECT_TRUE(target) << target.error().text();
        if (!target) return out;
        // Kept outside the lambda because recording and submission fail separately, and each is
        // checked below.
        Result<void> recorded;
        auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
            record_clear_view(gfx(), cmd, target->target(), {0, 0, 0, 1});
            // Every draw takes a new frame number, so consecutive draws alternate between the two
            // buffer slots of the window.
            auto frame = world_.get_resource<UiFrame>();
            if (frame)
                recorded =
                    renderer_->record_interface(gfx(), cmd, ++frame_, target->target(), *frame);
        });
        EXPECT_TRUE(submitted) << submitted.error().text();
        EXPECT_TRUE(recorded) << recorded.error().text();
        auto pixels = read_back_rgba8(gfx(), target->image);
        EXPECT_TRUE(pixels) << pixels.error().text();
        // A failed read-back leaves `out` empty, which is why tests assert on `rgba` before they
        // look at pixels.
        if (pixels) out = {std::move(*pixels), kSize, kSize};
        destroy_offscreen_target(gfx(), *target);
        return out;
    }

    // Prepares the frame and records `paint` over targets cleared to opaque
    // black, all in one submission; their pixels.
    std::vector<Pixels> paint(
        std::size_t targets,
        const std::function<Result<void>(VkCommandBuffer, std::span<const ViewTarget>)>& paint) {
        // In this body `paint` names the callback, not the method.
        renderer_->prepare_frame(gfx(), world_);
        std::vector<OffscreenTarget> made;
        std::vector<ViewTarget> views;
        for (std::size_t i = 0; i < targets; ++i) {
            auto target = create_offscreen_target(gfx(), kSize, kSize);
            EXPECT_TRUE(target) << target.error().text();
            // Returns no pictures, which the tests catch by asserting the number of results.
            if (!target) return {};
            made.push_back(std::move(*target));
            // The view is stored by value, so it stays usable when `made` grows and moves its
            // elements.
            views.push_back(made.back().target());
        }
        Result<void> recorded;
        auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
            // The clears come first, so the callback paints over black in every target.
            for (const ViewTarget& v : views) record_clear_view(gfx(), cmd, v, {0, 0, 0, 1});
            recorded = paint(cmd, views);
        });
        EXPECT_TRUE(submitted) << submitted.error().text();
        EXPECT_TRUE(recorded) << recorded.error().text();
        std::vector<Pixels> out;
        for (OffscreenTarget& t : made) {
            auto pixels = read_back_rgba8(gfx(), t.image);
            EXPECT_TRUE(pixels) << pixels.error().text();
            // A failed read-back adds an empty picture, so that a result's index still matches its
            // target.
            out.push_back(pixels ? Pixels{std::move(*pixels), kSize, kSize} : Pixels{});
            destroy_offscreen_target(gfx(), t);
        }
        return out;
    }

    // Replaces the world's UiFrame, so primitives, atlases and scale of an earlier call are gone,
    // and returns the stored one. The size is in points and is chosen to fill the target: at two
    // pixels per point it is 32 points, again 64 pixels.
    UiFrame& ui(float pixels_per_point = 1.0f) {
        UiFrame frame;
        frame.size = {kSize / pixels_per_point, kSize / pixels_per_point};
        frame.pixels_per_point = pixels_per_point;
        world_.insert_resource(frame);
        return *world_.get_resource_mut<UiFrame>();
    }
};

// The bytes must match in both formats although the GPU treats them differently: writes to an SRGB
// target are encoded from linear values, writes to a UNORM target are stored as they are. The pass
// therefore has to adapt its output to the target.
TEST_F(UiPassTest, SolidRectangleKeepsItsColourInEveryTargetFormat) {
    for (VkFormat format : {VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_R8G8B8A8_UNORM}) {
        // The quad covers pixels 16 to 47, so (32, 32) lies inside it and (4, 4) shows the clear.
        ui().primitives = {quad(16, 16, 48, 48, {200, 120, 40, 255})};
        const Pixels p = draw(format);
        ASSERT_FALSE(p.rgba.empty());
        EXPECT_THAT(p.at(32, 32), ::testing::ElementsAre(200, 120, 40, 255)) << format;
        EXPECT_THAT(p.at(4, 4), ::testing::ElementsAre(0, 0, 0, 255)) << format;
    }
    // The two draws had consecutive frame numbers, so the even slot of window 0 was used whichever
    // parity came first.
    const UiPass& pass = *RendererTestAccess::ui_pass(*renderer_);
    ASSERT_TRUE(pass.vertex_buffer(0, 0) && pass.index_buffer(0, 0));
    EXPECT_EQ(pass.vertex_buffer(0, 0)->allocation->name, "ui vertices");
    EXPECT_EQ(pass.index_buffer(0, 0)->allocation->name, "ui indices");
    // One quad needs less than the minimum, so the buffer has exactly that size.
    EXPECT_EQ(pass.vertex_buffer(0, 0)->size, kMinUiBufferSize);
}

// A faded colour (a disabled button's fill) over a light one blends as its
// straight colour would, in linear light: its premultiplied sRGB bytes are
// not taken for a darker colour.
TEST_F(UiPassTest, FadedVertexColoursBlendAsTheirStraightColour) {
    // 153 / 255 is 0.6, so the fill's 247 is stored premultiplied as round(148.2) = 148.
    const float a = 153 / 255.0f;
    const auto premultiplied = [a](int c) { return static_cast<std::uint8_t>(std::lround(c * a)); };
    const std::array<int, 3> fill{247, 246, 250}, below{244, 243, 248};
    Rgba want{0, 0, 0, 255};
    for (std::size_t i = 0; i < 3; ++i) {
        // The wanted value blends the straight colours in linear light and encodes the sum;
        // blending the sRGB bytes directly would give another result.
        want[i] = srgb_byte(srgb_to_linear(fill[i] / 255.0f) * a +
                            srgb_to_linear(below[i] / 255.0f) * (1.0f - a));
    }
    ui().primitives = {
        quad(0, 0, 64, 64, {244, 243, 248, 255}),
        quad(16, 16, 48, 48,
             {premultiplied(fill[0]), premultiplied(fill[1]), premultiplied(fill[2]), 153})};
    const Pixels p = draw();
    ASSERT_FALSE(p.rgba.empty());
    // The wider tolerance allows for rounded premultiplied bytes: dividing 148 by 0.6 gives 246.7,
    // not 247.
    EXPECT_THAT(p.at(32, 32), near(want, 2));
}

TEST_F(UiPassTest, PointsScaleToPixelsAndTheClipCutsTheShape) {
    // At two pixels per point the square covers pixels 16 to 47; the clip
    // keeps what lies left of pixel 32.
    ui(2.0f).primitives = {quad(8, 8, 24, 24, {255, 0, 0, 255}, kCorner, {0, 0, 16, 32})};
    const Pixels p = draw();
    ASSERT_FALSE(p.rgba.empty());
    const Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255};
    // Pixels on both sides of each edge are read. 31 and 32 straddle the clip at 16 points, and 47
    // is inside the square but clipped away.
    const std::pair<std::uint32_t, Rgba> row[] = {{15, black}, {16, red},   {31, red},
                                                  {32, black}, {47, black}, {48, black}};
    for (const auto& [x, want] : row) EXPECT_EQ(p.at(x, 20), want) << "x " << x;
    // Vertically the clip reaches 32 points, which is pixel 64, so here the square's own edges at
    // 16 and 48 decide.
    EXPECT_EQ(p.at(20, 15), black);
    EXPECT_EQ(p.at(20, 47), red);
    EXPECT_EQ(p.at(20, 48), black);

    // A clip outside the target draws nothing; a later primitive covers an
    // earlier one.
    ui().primitives = {quad(0, 0, 64, 64, {0, 255, 0, 255}, kCorner, {70, 0, 90, 64}),
                       quad(0, 0, 32, 64, {0, 0, 255, 255}),
                       quad(0, 0, 16, 64, {255, 255, 255, 255})};
    const Pixels q = draw();
    // The green quad covers this pixel, but its clip starts at x 70, beyond the 64-pixel target.
    EXPECT_EQ(q.at(48, 32), black);
    EXPECT_EQ(q.at(24, 32), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(q.at(8, 32), (Rgba{255, 255, 255, 255}));
}

TEST_F(UiPassTest, FullAtlasCoverageGivesTheVertexColourAndUploadsOncePerVersion) {
    UiFrame& frame = ui();
    // The samples below sit on texel borders, 2/8 between texels 1 and 2 and 6/8 between 5 and 6.
    // Both neighbours hold the same coverage, so filtering between them cannot change the value.
    frame.atlas = half_atlas(0.25f, 1);
    // Texels 1 and 2 (full coverage) and 5 and 6 (a quarter) of each row.
    frame.primitives = {
        quad(0, 0, 32, 64, {180, 60, 220, 255}, std::array<float, 2>{2.0f / 8, 0.5f}),
        quad(32, 0, 64, 64, {180, 60, 220, 255}, std::array<float, 2>{6.0f / 8, 0.5f})};
    const Pixels p = draw();
    ASSERT_FALSE(p.rgba.empty());
    EXPECT_THAT(p.at(16, 32), ::testing::ElementsAre(180, 60, 220, 255));
    // A quarter of the colour, linear, over black.
    const Rgba quarter{srgb_byte(srgb_to_linear(180 / 255.0f) * 0.25f),
                       srgb_byte(srgb_to_linear(60 / 255.0f) * 0.25f),
                       srgb_byte(srgb_to_linear(220 / 255.0f) * 0.25f), 255};
    // Scaling in linear light is visible in the numbers: a quarter of 180 comes out near 95, where
    // scaling the byte would give 45.
    EXPECT_THAT(p.at(48, 32), near(quarter));

    const UiPass& pass = *RendererTestAccess::ui_pass(*renderer_);
    EXPECT_EQ(pass.atlas_uploads(), 1u);
    EXPECT_EQ(pass.atlas_version(), 1u);
    // Two more draws cover both parities of the frame number, so neither slot causes another
    // upload.
    draw();
    draw();
    EXPECT_EQ(pass.atlas_uploads(), 1u) << "the version stayed";

    // Pixels and version change together; the new version number is what makes the pass upload
    // again.
    world_.get_resource_mut<UiFrame>()->atlas = half_atlas(1.0f, 2);
    const Pixels full = draw();
    EXPECT_EQ(pass.atlas_uploads(), 2u);
    EXPECT_EQ(pass.atlas_version(), 2u);
    EXPECT_THAT(full.at(48, 32), ::testing::ElementsAre(180, 60, 220, 255));

    // An atlas whose pixels do not fit its size is refused once; the
    // uploaded one stays in use.
    auto broken = half_atlas(1.0f, 3);
    broken->pixels.resize(12);
    world_.get_resource_mut<UiFrame>()->atlas = broken;
    // The sink holds a reference to this local list, so it is reset before the list goes out of
    // scope.
    std::vector<std::string> logged;
    zuv_base::set_log_sink([&](zuv_base::LogLevel, std::string_view target, std::string_view text) {
        if (target == kUiLogTarget) logged.emplace_back(text);
    });
    // The same broken atlas is offered twice but must be logged once, not once per frame.
    draw();
    draw();
    zuv_base::reset_log_sink();
    EXPECT_EQ(logged, std::vector<std::string>{
                          "ui font atlas: an atlas of 8 x 8 texels needs 256 bytes, it has 12"});
    EXPECT_EQ(pass.atlas_version(), 2u);
}

TEST_F(UiPassTest, ImagesAreSampledAsStraightAlpha) {
    TempProject project;
    // 2 x 2 texels of one colour at half opacity, straight alpha.
    const std::array<std::uint8_t, 16> texels = {200, 100, 50, 128, 200, 100, 50, 128,
                                                 200, 100, 50, 128, 200, 100, 50, 128};
    std::string png;
    // The PNG is written to memory. The writer takes a plain function pointer, so the lambda
    // captures nothing and gets the string through the context pointer. The final 8 is the row
    // stride: 2 texels of 4 bytes.
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        },
        &png, 2, 2, 4, texels.data(), 8);
    project.write("ui/dot.png", png);
    // The project's file must exist and the Resources be in the world before draw(), since the
    // image is looked up by its path.
    world_.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(project.path())});

    // Without a `uv` the whole image spans the quad, and the white vertex colour leaves its texels
    // unchanged.
    UiPrimitive image = quad(0, 0, 32, 64, {255, 255, 255, 255}, std::nullopt);
    image.texture = zuv_xui::UiTexture::image("ui/dot.png");
    UiPrimitive missing = quad(32, 0, 64, 64, {40, 80, 120, 255}, std::nullopt);
    missing.texture = zuv_xui::UiTexture::image("ui/none.png");
    ui().primitives = {image, missing};
    const Pixels p = draw();
    ASSERT_FALSE(p.rgba.empty());
    const float a = 128 / 255.0f;
    // Over black the result is the colour times its alpha in linear light: 200 at 128 / 255 comes
    // out near 147.
    const Rgba premultiplied{srgb_byte(srgb_to_linear(200 / 255.0f) * a),
                             srgb_byte(srgb_to_linear(100 / 255.0f) * a),
                             srgb_byte(srgb_to_linear(50 / 255.0f) * a), 255};
    EXPECT_THAT(p.at(16, 32), near(premultiplied));
    // An image that is not there draws as the white texture.
    EXPECT_THAT(p.at(48, 32), ::testing::ElementsAre(40, 80, 120, 255));
}

TEST_F(UiPassTest, MeshesWithIndicesPastTheirVerticesAreSkipped) {
    UiPrimitive bad = quad(0, 0, 64, 64, {255, 0, 0, 255});
    // A quad has vertices 0 to 3, so 4 is the first index out of range. It sits in the second
    // triangle, while the first one is still valid.
    bad.indices.back() = 4;
    UiPrimitive ragged = quad(0, 0, 32, 64, {0, 0, 255, 255});
    ragged.indices.push_back(0);  // not a whole triangle: the extra index is left out
    ui().primitives = {bad, ragged};
    const Pixels p = draw();
    ASSERT_FALSE(p.rgba.empty());
    // This pixel lies in the bad mesh's valid first triangle, so black shows that the mesh is
    // dropped whole.
    EXPECT_EQ(p.at(48, 32), (Rgba{0, 0, 0, 255}));
    // The mesh after the dropped one is still drawn, from the first six of its seven indices.
    EXPECT_EQ(p.at(16, 32), (Rgba{0, 0, 255, 255}));
}

TEST_F(UiPassTest, ColourAtlasTexelsArePremultipliedAndUploadedOncePerVersion) {
    // Texel 0 opaque orange, texel 1 fully transparent.
    auto colors = [](std::uint64_t version, std::array<std::uint8_t, 4> first) {
        auto atlas = std::make_shared<zuv_xui::UiColorAtlas>();
        atlas->width = 2;
        atlas->height = 1;
        atlas->version = version;
        // Four bytes per texel here, red, green, blue and alpha, unlike the coverage atlas with
        // its single float.
        atlas->pixels = {first[0], first[1], first[2], first[3], 0, 0, 0, 0};
        return atlas;
    };
    UiFrame& frame = ui();
    frame.color_atlas = colors(1, {200, 100, 50, 255});
    // In a two-texel row 0.25 and 0.75 are the texel centres, so the quads sample one texel each
    // without mixing in the other.
    UiPrimitive left = quad(0, 0, 32, 64, {255, 255, 255, 255}, std::array<float, 2>{0.25f, 0.5f});
    left.texture = zuv_xui::UiTexture::colors();
    UiPrimitive right =
        quad(32, 0, 64, 64, {255, 255, 255, 255}, std::array<float, 2>{0.75f, 0.5f});
    right.texture = zuv_xui::UiTexture::colors();
    frame.primitives = {left, right};
    const Pixels p = draw();
    ASSERT_FALSE(p.rgba.empty());
    EXPECT_THAT(p.at(16, 32), near({200, 100, 50, 255}));
    EXPECT_EQ(p.at(48, 32), (Rgba{0, 0, 0, 255})) << "a transparent texel leaves the frame";

    const UiPass& pass = *RendererTestAccess::ui_pass(*renderer_);
    EXPECT_EQ(pass.color_atlas_uploads(), 1u);
    // The two atlases have separate versions and upload counters; this frame has no coverage atlas
    // at all.
    EXPECT_EQ(pass.atlas_uploads(), 0u) << "the coverage atlas is another texture";
    draw();
    EXPECT_EQ(pass.color_atlas_uploads(), 1u) << "the version stayed";
    // A new atlas object under version 2 must replace the texture, which the counter and the
    // changed colour both show.
    world_.get_resource_mut<UiFrame>()->color_atlas = colors(2, {20, 200, 90, 255});
    const Pixels second = draw();
    EXPECT_EQ(pass.color_atlas_uploads(), 2u);
    EXPECT_EQ(pass.color_atlas_version(), 2u);
    EXPECT_THAT(second.at(16, 32), near({20, 200, 90, 255}));
}

// Dear ImGui's shape of the same two quads: two lists, u16 indices counted
// from a vertex offset past some other vertices, and a command whose
// indices would reach past the list (skipped).
TEST_F(UiPassTest, SixteenBitListsWithVertexOffsetsDrawLikeTheFrameForm) {
    const UiPrimitive a = quad(8, 8, 40, 40, {250, 40, 40, 255}, kCorner, {0, 0, 30, 64});
    const UiPrimitive b = quad(24, 24, 56, 56, {40, 40, 250, 160});
    ui().primitives = {a, b};
    // The picture from the frame form is the reference for the 16-bit form below.
    const Pixels u32 = draw();
    ASSERT_FALSE(u32.rgba.empty());
    EXPECT_EQ(u32.at(12, 12), (Rgba{250, 40, 40, 255}));
    // Pixel (50, 50) is covered by the second quad alone, so it shows that this one was drawn too.
    EXPECT_NE(u32.at(50, 50), (Rgba{0, 0, 0, 255}));

    UiDrawData data;
    // Three filler vertices come before the quad, so its indices 0 to 3 are right only when the
    // vertex offset of 3 is added.
    std::vector<zuv_xui::UiVertex> first(3);  // not drawn
    first.insert(first.end(), a.vertices.begin(), a.vertices.end());
    const std::vector<std::uint16_t> quad_indices = {0, 1, 2, 0, 2, 3};
    const UiCommand16 draw_a{
        .index_count = 6, .first_index = 0, .vertex_offset = 3, .clip = a.clip};
    append_ui_list16(data, first, quad_indices, std::span(&draw_a, 1));
    std::vector<zuv_xui::UiVertex> second(5);
    second.insert(second.end(), b.vertices.begin(), b.vertices.end());
    // The second list has 5 + 4 = 9 vertices, so the last valid one is 8. Offset 5 reaches 5 + 3 =
    // 8 and fits; offset 6 reaches 9 and does not.
    const UiCommand16 second_commands[] = {
        {.index_count = 6, .first_index = 0, .vertex_offset = 5, .clip = b.clip},
        {.index_count = 6, .first_index = 0, .vertex_offset = 6, .clip = b.clip}};
    append_ui_list16(data, second, quad_indices, second_commands);
    // Three commands went in and two draws came out: the bad one is dropped while the list is
    // appended, before anything is recorded.
    ASSERT_EQ(data.draws.size(), 2u);
    const std::vector<Pixels> u16 = paint(1, [&](VkCommandBuffer cmd, auto targets) {
        return renderer_->record_interface(gfx(), cmd, ++frame_, targets[0], data);
    });
    ASSERT_EQ(u16.size(), 1u);
    // The pictures must match byte for byte, with no tolerance.
    EXPECT_EQ(u16[0].rgba, u32.rgba);
}

// Two windows painted in one frame: each keeps its own frame slot, so the
// second window's vertices do not overwrite the first's before the GPU
// reads them.
TEST_F(UiPassTest, TwoWindowsInOneFrameDrawFromTheirOwnBuffers) {
    // A copy, so the world's frame stays empty; both frames are handed to record_interface
    // directly.
    UiFrame left = ui();
    left.primitives = {quad(0, 0, 32, 64, {255, 0, 0, 255})};
    UiFrame right = left;
    right.primitives = {quad(32, 0, 64, 64, {0, 0, 255, 255})};
    // Taken once and used for both windows. Two numbers would differ in parity and keep the
    // buffers apart even if the windows shared slots.
    const std::uint64_t frame = ++frame_;
    // The last argument is the window's index. Both recordings are made before the GPU runs
    // either, so with shared buffers the first target would show the second window's quad. An
    // error from the first recording is returned at once and reaches the check in paint().
    const std::vector<Pixels> p = paint(2, [&](VkCommandBuffer cmd, auto targets) {
        auto one = renderer_->record_interface(gfx(), cmd, frame, targets[0], left, {}, 0);
        if (!one) return one;
        return renderer_->record_interface(gfx(), cmd, frame, targets[1], right, {}, 1);
    });
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].at(16, 32), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(p[0].at(48, 32), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(p[1].at(16, 32), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(p[1].at(48, 32), (Rgba{0, 0, 255, 255}));

    const UiPass& pass = *RendererTestAccess::ui_pass(*renderer_);
    // The lowest bit of the frame number picks the slot, the same for both windows.
    const auto parity = static_cast<std::uint32_t>(frame & 1);
    ASSERT_TRUE(pass.vertex_buffer(0, parity) && pass.vertex_buffer(1, parity));
    EXPECT_NE(pass.vertex_buffer(0, parity)->handle, pass.vertex_buffer(1, parity)->handle);
    EXPECT_NE(pass.index_buffer(0, parity)->handle, pass.index_buffer(1, parity)->handle);
    EXPECT_FALSE(pass.vertex_buffer(1, parity ^ 1u)) << "the other frame's slot was not used";
}

}  // namespace
}  // namespace zuv_render::testing
