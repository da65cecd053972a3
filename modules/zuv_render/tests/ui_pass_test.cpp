// The interface pass's arithmetic: scissors from clip rectangles, atlas
// texels from coverage, buffer sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "zuv_render/ui_pass.hpp"

namespace zuv_render {
namespace {

using Box = std::array<std::int64_t, 4>;

TEST(UiScissor, ClipRectanglesBecomeWholePixelsInsideTheTarget) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::array<float, 4> clip;
        float pixels_per_point;
        std::optional<Box> want;  // x, y, width, height
    };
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
        ASSERT_EQ(got.has_value(), c.want.has_value()) << label;
        if (!got) continue;
        EXPECT_EQ((Box{got->offset.x, got->offset.y, got->extent.width, got->extent.height}),
                  *c.want)
            << label;
    }
}

zuv_xui::UiAtlas atlas_of(std::vector<float> coverage, std::uint64_t width, std::uint64_t height) {
    zuv_xui::UiAtlas atlas;
    atlas.width = width;
    atlas.height = height;
    atlas.pixels.resize(coverage.size() * 4);
    if (!coverage.empty()) std::memcpy(atlas.pixels.data(), coverage.data(), atlas.pixels.size());
    return atlas;
}

TEST(UiAtlasTexels, CoverageBecomesWhiteTimesCoverage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto texels = ui_atlas_texels(atlas_of({1.0f, 0.0f, 0.5f, 2.0f, -1.0f, nan}, 3, 2));
    ASSERT_TRUE(texels) << texels.error().text();
    const std::uint8_t want[] = {255, 0, 128, 255, 0, 0};
    ASSERT_EQ(texels->size(), 24u);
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

TEST(UiBuffers, SlotBuffersGrowByPowersOfTwoFrom64KiB) {
    EXPECT_EQ(ui_buffer_size(0), 65536u);
    EXPECT_EQ(ui_buffer_size(20), 65536u);
    EXPECT_EQ(ui_buffer_size(65536), 65536u);
    EXPECT_EQ(ui_buffer_size(65537), 131072u);
    EXPECT_TRUE(is_srgb_format(VK_FORMAT_B8G8R8A8_SRGB));
    EXPECT_FALSE(is_srgb_format(VK_FORMAT_B8G8R8A8_UNORM));
}

}  // namespace
}  // namespace zuv_render
