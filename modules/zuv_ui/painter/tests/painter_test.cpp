/*
 * Checks the conversion of UI draw data and of atlas pixels on plain values, without uploading
 * anything. Most cases build a small draw list by hand, convert it and compare the colours, clips
 * and texture ids that come out. The large mesh instead goes through a harness frame, so that the
 * UI library itself splits it into 16-bit lists before the conversion runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui_harness.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_ui/painter/painter.hpp"

namespace zuv_ui {
namespace {

// Differs from the other ids used below (9, 41 and 42), so a mixed-up texture shows.
constexpr std::uint64_t kAtlas = 77;

DrawData one_list(std::vector<zuv_xui::UiVertex> vertices, std::vector<std::uint16_t> indices,
                  std::vector<DrawCommand> commands) {
    DrawData data;
    data.lists.push_back({std::move(vertices), std::move(indices), std::move(commands)});
    return data;
}

TEST(UiPainterDrawData, ColoursArePremultipliedAndTexturesResolved) {
    const DrawData data =
        one_list({{.position = {0, 0}, .uv = {0, 0}, .color = {255, 128, 0, 128}},
                  {.position = {1, 0}, .uv = {0, 0}, .color = {10, 20, 30, 255}},
                  {.position = {0, 1}, .uv = {0, 0}, .color = {200, 200, 200, 0}}},
                 {0, 1, 2, 0, 1, 2},
                 {{.index_count = 3, .first_index = 0, .vertex_offset = 0, .clip = {0, 0, 10, 10}},
                  {.index_count = 3,
                   .first_index = 3,
                   .vertex_offset = 0,
                   .clip = {1, 2, 3, 4},
                   .texture = TextureRef::registered(9, false)}});
    zuv_render::UiDrawData out;
    build_draw_data(data, kAtlas, out);
    ASSERT_EQ(out.vertices.size(), 3u);
    // Worked out as (255 * 128 + 127) / 255 = 128 and (128 * 128 + 127) / 255 = 64. The opaque
    // vertex keeps its colour and the fully transparent one loses it.
    EXPECT_EQ(out.vertices[0].color, (std::array<std::uint8_t, 4>{128, 64, 0, 128}));
    EXPECT_EQ(out.vertices[1].color, (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(out.vertices[2].color, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    ASSERT_EQ(out.draws.size(), 2u);
    // The first command names no texture, and such a default reference resolves to the atlas.
    EXPECT_EQ(out.draws[0].texture, zuv_xui::UiTexture::registered(kAtlas, true))
        << "the font atlas is the registry's straight-alpha texture";
    EXPECT_EQ(out.draws[1].texture, zuv_xui::UiTexture::registered(9, false));
    EXPECT_EQ(out.draws[1].clip, (std::array<float, 4>{1, 2, 3, 4}));
}

TEST(UiPainterDrawData, UserTexturesResolveToTheirRegistryIds) {
    const DrawData data =
        one_list({{.position = {0, 0}, .uv = {0, 0}, .color = {255, 255, 255, 255}}}, {0, 0, 0},
                 {{.index_count = 3, .texture = TextureRef::user_texture(1)}});
    const std::vector<std::uint64_t> uploaded{41, 42};
    zuv_render::UiDrawData out;
    build_draw_data(data, kAtlas, out, uploaded);
    ASSERT_EQ(out.draws.size(), 1u);
    // User texture 1 is the second entry, counted from zero, hence 42.
    EXPECT_EQ(out.draws[0].texture, zuv_xui::UiTexture::registered(42, true));
    // The shortened span holds only the entry for texture 0, so texture 1 lies past its end and
    // the conversion raises the fatal error.
    EXPECT_THROW(build_draw_data(data, kAtlas, out, std::span(uploaded).first(1)), zuv_base::Fatal)
        << "a user texture drawn before its upload";
}

TEST(UiPainterDrawData, AMeshOverTheSixteenBitRangeDrawsWithEveryIndexInRange) {
    std::vector<zuv_xui::UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    // 40,000 triangles with three vertices of their own make 120,000 vertices, well over 65,535.
    // Positions stay within 299 by 2 points, inside the window's 600 by 400.
    for (std::uint32_t t = 0; t < 40000; ++t) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            vertices.push_back({.position = {static_cast<float>(t % 300), static_cast<float>(k)},
                                .uv = {0, 0},
                                .color = {255, 255, 255, 255}});
            indices.push_back(t * 3 + k);
        }
    }
    testing::UiHarness h([&](Ui& ui) {
        ui.window("mesh", {.position = Vec2{0, 0}, .size = Vec2{600, 400}},
                  [&](Ui& ui) { ui.mesh(vertices, indices); });
    });
    h.frame();
    zuv_render::UiDrawData out;
    build_draw_data(h.painter().last, kAtlas, out);
    std::size_t drawn = 0;
    for (const zuv_render::UiDraw& d : out.draws) {
        for (std::uint32_t i = d.first_index; i < d.first_index + d.index_count; ++i) {
            // An index is relative to its command's vertex offset, so the sum is what has to stay
            // below the vertex count.
            ASSERT_LT(out.indices[i] + d.vertex_offset,
                      static_cast<std::int64_t>(out.vertices.size()));
        }
        drawn += d.index_count;
    }
    // At least, not exactly, because the window can add indices of its own to the mesh's 120,000.
    EXPECT_GE(drawn, indices.size()) << "no command of the mesh was skipped";
}

TEST(UiPainterAtlas, TextStaysWhiteAndColourGlyphsTurnLinear) {
    FontAtlasImage atlas;
    atlas.width = 2;
    atlas.height = 1;
    // One white text pixel at alpha 90, then one opaque coloured pixel. Were alpha sent through
    // the table, 90 would come out as 26.
    atlas.pixels = {255, 255, 255, 90, 188, 128, 0, 255};
    const std::vector<std::byte> t = atlas_texels(atlas);
    EXPECT_EQ(std::to_integer<int>(t[0]), 255);
    EXPECT_EQ(std::to_integer<int>(t[3]), 90) << "alpha untouched";
    EXPECT_EQ(std::to_integer<int>(t[4]), 128) << "sRGB 188 is about half in linear light";
    EXPECT_EQ(std::to_integer<int>(t[5]), 55);
    EXPECT_EQ(std::to_integer<int>(t[6]), 0);
}

}  // namespace
}  // namespace zuv_ui
