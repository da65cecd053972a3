// The interface pass's arithmetic: scissors from clip rectangles, atlas
// texels from coverage, buffer sizes, and the draw data its two input forms
// become.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "zuv_render/ui_pass.hpp"

namespace zuv_render {
namespace {

using Box = std::array<std::int64_t, 4>;

// The target is 200 x 100 pixels in all cases, so a right or bottom edge beyond that is cut back
// to it.
TEST(UiScissor, ClipRectanglesBecomeWholePixelsInsideTheTarget) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::array<float, 4> clip;
        float pixels_per_point;
        std::optional<Box> want;  // x, y, width, height
    };
    // In the second case 10.2 and 5.7 round down to 10 and 5, while 20.1 rounds up to 21 and 9
    // stays, which leaves 11 x 4 pixels. In the fifth, a scale of 0 is raised to 0.1, so 10 to 20
    // points become pixels 1 to 2.
    const Case cases[] = {
        {{0, 0, 100, 50}, 1.0f, Box{0, 0, 100, 50}},
        {{10.2f, 5.7f, 20.1f, 9.0f}, 1.0f, Box{10, 5, 11, 4}},  // widened outwards
        {{10, 10, 20, 20}, 2.0f, Box{20, 20, 20, 20}},
        {{-50, -5, 500, 500}, 1.0f, Box{0, 0, 200, 100}},  // clamped to the target
        {{10, 10, 20, 20}, 0.0f, Box{1, 1, 1, 1}},         // at least 0.1 pixel per point
        {{30, 10, 20, 20}, 1.0f, std::nullopt},            // inverted
        {{10, 10, 10, 20}, 1.0f, std::nullopt},            // empty
        {{250, 0, 300, 100}, 1.0f, std::nullopt},          // right of the target
        {{nan, 0, 10, 10}, 1.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ui_scissor(c.clip, c.pixels_per_point, 200, 100);
        const auto label = ::testing::Message() << c.clip[0] << "," << c.clip[1] << "," << c.clip[2]
                                                << "," << c.clip[3] << " x " << c.pixels_per_point;
        // Presence is asserted first, since the box is read through both optionals further down.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << label;
        if (!got) continue;
        EXPECT_EQ((Box{got->offset.x, got->offset.y, got->extent.width, got->extent.height}),
                  *c.want)
            << label;
    }
}

// Stores the floats as raw bytes, four per texel, the form in which the atlas holds coverage. The
// width and height are not compared with the number of values, so tests can build atlases whose
// sizes disagree.
zuv_xui::UiAtlas atlas_of(std::vector<float> coverage, std::uint64_t width, std::uint64_t height) {
    zuv_xui::UiAtlas atlas;
    atlas.width = width;
    atlas.height = height;
    atlas.pixels.resize(coverage.size() * 4);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!coverage.empty()) std::memcpy(atlas.pixels.data(), coverage.data(), atlas.pixels.size());
    return atlas;
}

TEST(UiAtlasTexels, CoverageBecomesWhiteTimesCoverage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Coverage is clamped to 0 to 1 and scaled to 255 with rounding: 0.5 gives 127.5 and so 128, 2
    // gives 255, and both -1 and NaN give 0.
    const auto texels = ui_atlas_texels(atlas_of({1.0f, 0.0f, 0.5f, 2.0f, -1.0f, nan}, 3, 2));
    ASSERT_TRUE(texels) << texels.error().text();
    const std::uint8_t want[] = {255, 0, 128, 255, 0, 0};
    ASSERT_EQ(texels->size(), 24u);
    // All four channels of a texel carry the same level, alpha included, which is what white
    // premultiplied by its coverage looks like.
    for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(std::to_integer<int>((*texels)[i * 4 + c]), want[i]) << i << "/" << c;
    }
}

TEST(UiAtlasTexels, SizesThatDoNotFitAreRefused) {
    struct Case {
        std::uint64_t width, height;
        std::size_t texels;
        const char* error;
    };
    // The first case has 3 texels of 4 bytes where 4 are needed. The 8192 case has exactly the
    // right number of texels, so the side limit alone refuses it. In the last one 2^33 times 2^31
    // is 2^64, which wraps to 0 in 64 bits and would match the empty pixel data.
    const Case cases[] = {
        {2, 2, 3, "an atlas of 2 x 2 texels needs 16 bytes, it has 12"},
        {0, 4, 0, "an atlas of 0 x 4 texels cannot be drawn"},
        {8192, 1, 8192, "an atlas of 8192 x 1 texels cannot be drawn"},
        // A size whose product wraps round must not pass for a small one.
        {std::uint64_t{1} << 33, std::uint64_t{1} << 31, 0,
         "an atlas of 8589934592 x 2147483648 texels cannot be drawn"},
    };
    for (const Case& c : cases) {
        const auto texels =
            ui_atlas_texels(atlas_of(std::vector<float>(c.texels, 1.0f), c.width, c.height));
        ASSERT_FALSE(texels) << c.error;
        EXPECT_EQ(texels.error().text(), c.error);
    }
}

// Small needs share the 64 KiB minimum, an exact power of two is kept as it is, and one byte more
// doubles it: 65537 gives 131072.
TEST(UiBuffers, SlotBuffersGrowByPowersOfTwoFrom64KiB) {
    EXPECT_EQ(ui_buffer_size(0), 65536u);
    EXPECT_EQ(ui_buffer_size(20), 65536u);
    EXPECT_EQ(ui_buffer_size(65536), 65536u);
    EXPECT_EQ(ui_buffer_size(65537), 131072u);
    EXPECT_TRUE(is_srgb_format(VK_FORMAT_B8G8R8A8_SRGB));
    EXPECT_FALSE(is_srgb_format(VK_FORMAT_B8G8R8A8_UNORM));
}

// Each command of a 16-bit list draws its own index range from the list's
// first vertex plus its vertex offset, or is skipped when that range leaves
// the list; indices land widened after those already in the data.
TEST(UiDrawData, SixteenBitCommandsAreCheckedAndOffset) {
    using zuv_xui::UiTexture;
    using zuv_xui::UiVertex;
    struct Case {
        const char* rule;
        UiCommand16 command;
        std::optional<UiDraw> want;  // first index, count, vertex offset
    };
    const UiTexture tex = UiTexture::registered(9, true);
    const Case cases[] = {
        {"offsets add to the list's first vertex",
         {.index_count = 3, .first_index = 3, .vertex_offset = 2, .texture = tex},
         UiDraw{.first_index = 4 + 3, .index_count = 3, .vertex_offset = 5 + 2}},
        {"a trailing partial triangle is left out",
         {.index_count = 5, .first_index = 0, .vertex_offset = 0},
         UiDraw{.first_index = 4, .index_count = 3, .vertex_offset = 5}},
        {"the index range ends at the list's end",
         {.index_count = 3, .first_index = 4, .vertex_offset = 0},
         std::nullopt},
        {"an index plus the offset names a vertex the list lacks",
         {.index_count = 3, .first_index = 3, .vertex_offset = 3},
         std::nullopt},
        {"no whole triangle",
         {.index_count = 2, .first_index = 0, .vertex_offset = 0},
         std::nullopt},
    };
    // A list of five vertices; its second triangle's highest index is 2.
    const std::vector<UiVertex> vertices(5);
    // With an offset of 2 the second triangle reaches vertex 2 + 2 = 4, the last of the five; with
    // an offset of 3 it would reach 5 and the command is skipped.
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 1};
    for (const Case& c : cases) {
        UiDrawData data;
        // What another list left in the data before this one.
        data.vertices.resize(5);
        data.indices = {0, 1, 2, 2, 3, 4};
        // Four indices are left, which is no multiple of three, so a start counted in whole
        // triangles would not pass for one counted in indices.
        data.indices.resize(4);
        append_ui_list16(data, vertices, indices, std::span(&c.command, 1));
        if (!c.want) {
            EXPECT_TRUE(data.draws.empty()) << c.rule;
            EXPECT_EQ(data.vertices.size(), 5u) << c.rule << ": nothing of the list is kept";
            continue;
        }
        ASSERT_EQ(data.draws.size(), 1u) << c.rule;
        const UiDraw& d = data.draws[0];
        EXPECT_EQ(d.first_index, c.want->first_index) << c.rule;
        EXPECT_EQ(d.index_count, c.want->index_count) << c.rule;
        EXPECT_EQ(d.vertex_offset, c.want->vertex_offset) << c.rule;
        EXPECT_EQ(d.texture, c.command.texture) << c.rule;
        EXPECT_EQ(data.vertices.size(), 10u) << c.rule;
        // The list's six indices follow the four older ones with their values unchanged, even when
        // the command draws just three of them. It is the draw's vertex offset that moves them to
        // the right vertices.
        EXPECT_EQ(data.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 0, 1, 2, 0, 2, 1}))
            << c.rule;
    }
}

TEST(UiDrawData, FramePrimitivesFollowOneAnother) {
    zuv_xui::UiFrame frame;
    frame.pixels_per_point = 2.0f;
    frame.primitives.resize(3);
    frame.primitives[0].vertices.resize(3);
    frame.primitives[0].indices = {0, 1, 2, 1};  // the partial triangle is left out
    frame.primitives[1].vertices.resize(3);
    frame.primitives[1].indices = {0, 1, 3};  // names a vertex it lacks: skipped
    frame.primitives[2].vertices.resize(4);
    frame.primitives[2].indices = {3, 2, 1};
    frame.primitives[2].texture = zuv_xui::UiTexture::colors();
    UiDrawData data;
    append_ui_frame(data, frame);
    EXPECT_EQ(data.pixels_per_point, 2.0f);
    ASSERT_EQ(data.draws.size(), 2u);
    // The skipped primitive adds neither vertices nor indices, so the third one starts at index 3
    // and vertex 3, right after the first. Its index 3 then names vertex 6, the last of the seven.
    EXPECT_EQ(data.draws[1].first_index, 3u);
    EXPECT_EQ(data.draws[1].vertex_offset, 3);
    EXPECT_EQ(data.draws[1].texture, zuv_xui::UiTexture::colors());
    EXPECT_EQ(data.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(data.vertices.size(), 7u);
}

TEST(UiColorAtlasTexels, SizesThatDoNotFitAreRefused) {
    zuv_xui::UiColorAtlas atlas;
    atlas.width = 2;
    atlas.height = 1;
    atlas.pixels.resize(8);
    ASSERT_TRUE(ui_color_atlas_texels(atlas));
    EXPECT_EQ(ui_color_atlas_texels(atlas)->size(), 8u);
    atlas.pixels.resize(7);
    EXPECT_EQ(ui_color_atlas_texels(atlas).error().text(),
              "a colour atlas of 2 x 1 texels needs 8 bytes, it has 7");
    // The pixel data still has the wrong length here, so the message shows that the sides are
    // tested before the byte count.
    atlas.width = 0;
    EXPECT_EQ(ui_color_atlas_texels(atlas).error().text(),
              "a colour atlas of 0 x 1 texels cannot be drawn");
}

}  // namespace
}  // namespace zuv_render
