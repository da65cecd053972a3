/*
 * Feeds draw commands to tessellate() and checks the clipped meshes that come back: where vertices
 * lie, which colour and texture coordinates they carry, and when a new mesh starts. The fixture
 * supplies fonts whose pass has begun at the same scale the tests pass to tessellate(). Two
 * helpers serve the tests: one checks that a mesh's indices are usable, the other sums triangle
 * areas so that gaps and overlaps change the total. Positions are in points, and at two pixels per
 * point one pixel is 0.5.
 */
#include "zuv_xui/paint/painter.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "zuv_xui/paint/fonts.hpp"

namespace zuv_xui {
namespace {

constexpr Color32 kFill{100, 50, 25, 200};  // premultiplied
constexpr Color32 kTransparent{0, 0, 0, 0};
// Large enough to contain the shapes drawn with it, so clipping plays no part in those checks.
constexpr Rect kScreen{0.0f, 0.0f, 1000.0f, 1000.0f};

Color32 color_of(const UiVertex& v) {
    return {v.color[0], v.color[1], v.color[2], v.color[3]};
}

// Adds half the absolute cross product of each triangle, so winding does not matter. An overlap is
// counted twice and a hole not at all, which is why comparing with the exact area finds both.
// Indices are used as they are and must be in range.
float covered_area(const ClippedMesh& mesh) {
    double area = 0.0;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const auto& a = mesh.vertices[mesh.indices[i]].position;
        const auto& b = mesh.vertices[mesh.indices[i + 1]].position;
        const auto& c = mesh.vertices[mesh.indices[i + 2]].position;
        area += std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0;
    }
    return static_cast<float>(area);
}

// ASSERT_LT leaves only this helper, not the calling test, and needs the void return type.
void expect_well_formed(const ClippedMesh& mesh) {
    EXPECT_FALSE(mesh.indices.empty());
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
    for (std::uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
}

class Tessellation : public ::testing::Test {
  protected:
    // Runs before each test, so layout() and white_uv() are used only after a pass has begun.
    Tessellation() { fonts.begin_pass(2.0f); }
    Fonts fonts;
};

TEST_F(Tessellation, SolidRectanglesStayWithinTheirFeather) {
    const float ppp = 2.0f;
    // The soft edge is one pixel wide, here 0.5 points.
    const float feather = 1.0f / ppp;
    const Rect r{10.0f, 20.0f, 110.0f, 60.0f};
    struct Case {
        const char* name;
        RectShape shape;
        float reach;  // how far past the rectangle vertices may lie
    };
    // The 3-point stroke may reach no further out than a fill, so it has to lie inside the
    // rectangle's edge; centred on the edge it would reach 1.5 points. The radius of 200 has to be
    // limited, since half the height is only 20. A shadow may spread by half its blur, 12 / 2 = 6.
    const Case cases[] = {
        {"square fill", RectShape{r, 0, kFill, {}, 0.0f}, feather},
        {"rounded fill", RectShape{r, 12, kFill, {}, 0.0f}, feather},
        {"radius past half the height", RectShape{r, 200, kFill, {}, 0.0f}, feather},
        {"stroke", RectShape{r, 8, kTransparent, Stroke{3.0f, kFill}, 0.0f}, feather},
        {"hairline", RectShape{r, 8, kTransparent, Stroke{0.2f, kFill}, 0.0f}, feather},
        {"shadow", RectShape{r, 8, kFill, {}, 12.0f}, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto meshes = tessellate({DrawCommand{kScreen, c.shape}}, ppp, fonts);
        ASSERT_EQ(meshes.size(), 1u);
        const ClippedMesh& mesh = meshes[0];
        expect_well_formed(mesh);
        EXPECT_FALSE(mesh.texture);
        EXPECT_EQ(mesh.clip, kScreen);
        bool core = false;
        for (const UiVertex& v : mesh.vertices) {
            EXPECT_GE(v.position[0], r.x0 - c.reach - 1e-4f);
            EXPECT_LE(v.position[0], r.x1 + c.reach + 1e-4f);
            EXPECT_GE(v.position[1], r.y0 - c.reach - 1e-4f);
            EXPECT_LE(v.position[1], r.y1 + c.reach + 1e-4f);
            // Solid shapes sample the font atlas at its white spot, which lets them go without a
            // texture of their own, just as text does.
            EXPECT_EQ(v.uv[0], fonts.white_uv().x);
            EXPECT_EQ(v.uv[1], fonts.white_uv().y);
            const Color32 color = color_of(v);
            core = core || color == kFill;
            // Feather vertices fade the same premultiplied colour.
            if (color != kFill) {
                EXPECT_LE(color.a, kFill.a);
                EXPECT_LE(color.r, kFill.r);
            }
        }
        // Hairlines are drawn one pixel wide, fainter.
        EXPECT_EQ(core, c.shape.stroke.width == 0.0f || c.shape.stroke.width >= feather);
    }

    // A square fill covers the rectangle and half its feather on each side,
    // with no holes and no overlaps.
    auto square = tessellate({DrawCommand{kScreen, RectShape{r, 0, kFill, {}, 0.0f}}}, ppp, fonts);
    // The outer edge lies 0.25 points out on each side, giving 100.5 * 40.5 = 4070.25.
    EXPECT_NEAR(covered_area(square[0]), (r.width() + feather) * (r.height() + feather), 1e-2f);
}

TEST_F(Tessellation, LinesImagesAndText) {
    const float ppp = 2.0f;
    // A horizontal line three points wide.
    auto line = tessellate(
        {DrawCommand{kScreen, LineShape{{10.0f, 50.0f}, {90.0f, 50.0f}, Stroke{3.0f, kFill}}}}, ppp,
        fonts);
    ASSERT_EQ(line.size(), 1u);
    expect_well_formed(line[0]);
    for (const UiVertex& v : line[0].vertices) {
        // Half the width is 1.5, and the feather straddles that edge by 0.25 each way: full colour
        // ends at 1.25 and the faded vertices sit at 1.75.
        EXPECT_NEAR(std::abs(v.position[1] - 50.0f), color_of(v) == kFill ? 1.25f : 1.75f, 1e-4f);
        // The ends are not feathered, so each vertex has exactly the x of an end point. That makes
        // the area below 80 * 3.5 = 280.
        EXPECT_TRUE(v.position[0] == 10.0f || v.position[0] == 90.0f);
    }
    EXPECT_NEAR(covered_area(line[0]), 80.0f * 3.5f, 1e-2f);

    // A textured quad keeps its rectangle, coordinates and tint.
    const Rect uv{0.25f, 0.0f, 0.75f, 1.0f};
    const Color32 tint{128, 128, 128, 128};
    auto image =
        tessellate({DrawCommand{kScreen, ImageShape{7, Rect{0.0f, 0.0f, 40.0f, 20.0f}, uv, tint}}},
                   ppp, fonts);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image[0].texture, 7u);
    ASSERT_EQ(image[0].vertices.size(), 4u);
    // The third vertex is the bottom right corner, pairing the far corner of the rectangle with
    // the far corner of the uv range.
    EXPECT_EQ(image[0].vertices[2],
              (UiVertex{{40.0f, 20.0f}, {0.75f, 1.0f}, {128, 128, 128, 128}}));
    EXPECT_NEAR(covered_area(image[0]), 800.0f, 1e-3f);

    // Text: one quad per glyph, on the pixel grid, sampling inside the atlas
    // in the galley's colour.
    const Color32 ink{10, 20, 30, 255};
    auto galley = fonts.layout("Hi!", 18.0f, ink, 1000.0f);
    // At two pixels per point this origin falls on pixel (20.6, 40.4), off the grid, so the
    // whole-pixel checks below pass only if positions are rounded.
    auto text = tessellate({DrawCommand{kScreen, TextShape{{10.3f, 20.2f}, galley}}}, ppp, fonts);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_FALSE(text[0].texture);
    EXPECT_EQ(text[0].vertices.size(), 4 * galley->glyphs.size());
    for (const UiVertex& v : text[0].vertices) {
        EXPECT_EQ(color_of(v), ink);
        EXPECT_FLOAT_EQ(v.position[0] * ppp, std::round(v.position[0] * ppp));
        EXPECT_FLOAT_EQ(v.position[1] * ppp, std::round(v.position[1] * ppp));
        EXPECT_GE(v.uv[0], 0.0f);
        EXPECT_LE(v.uv[0], 1.0f);
        EXPECT_GE(v.uv[1], 0.0f);
        EXPECT_LE(v.uv[1], 1.0f);
    }
}

TEST_F(Tessellation, MeshesSplitPerClipAndTexture) {
    const Rect a{0.0f, 0.0f, 100.0f, 100.0f};
    const Rect b{50.0f, 50.0f, 150.0f, 150.0f};
    // Lies wholly inside both clips, so it is drawn the same under either.
    const RectShape box{Rect{60.0f, 60.0f, 90.0f, 90.0f}, 4, kFill, {}, 0.0f};
    const ImageShape picture{3, Rect{60.0f, 60.0f, 90.0f, 90.0f}, {}, {255, 255, 255, 255}};
    const RectShape invisible{Rect{60.0f, 60.0f, 90.0f, 90.0f}, 4, kTransparent, {}, 0.0f};
    const RectShape outside{Rect{500.0f, 500.0f, 600.0f, 600.0f}, 0, kFill, {}, 0.0f};
    auto meshes = tessellate(
        {
            DrawCommand{a, box},
            DrawCommand{a, box},        // shares the mesh above
            DrawCommand{a, picture},    // an image: a mesh of its own
            DrawCommand{a, picture},    // same image, same clip: shared
            DrawCommand{b, invisible},  // draws nothing, so splits nothing
            DrawCommand{a, outside},    // outside its clip: nothing
            DrawCommand{a, box},        // back on the atlas
            DrawCommand{b, box},        // another clip
            DrawCommand{b, picture},
        },
        2.0f, fonts);
    ASSERT_EQ(meshes.size(), 5u);
    // Only neighbouring commands with equal clip and texture are merged. The box after the
    // pictures therefore starts a third mesh instead of joining the first, which keeps the drawing
    // order. The two commands that draw nothing leave no entry.
    const struct {
        Rect clip;
        std::optional<TextureHandle> texture;
        std::size_t quads;  // images only
    } expected[] = {{a, {}, 0}, {a, 3u, 2}, {a, {}, 0}, {b, {}, 0}, {b, 3u, 1}};
    // Indexing expected relies on the fatal size check above, as the table has five rows.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(meshes[i].clip, expected[i].clip);
        EXPECT_EQ(meshes[i].texture, expected[i].texture);
        expect_well_formed(meshes[i]);
        if (expected[i].texture) {
            EXPECT_EQ(meshes[i].vertices.size(), 4 * expected[i].quads);
        }
    }
    // The first mesh holds two boxes and the third holds one.
    EXPECT_EQ(meshes[0].vertices.size(), 2 * meshes[2].vertices.size());
}

}  // namespace
}  // namespace zuv_xui
