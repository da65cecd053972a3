// A mesh beyond the 16-bit index range painted on the device: its chunks'
// vertex offsets must land every triangle where it was placed.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "zuv_graphics/gfx.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/headless.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/painter/painter.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

// Serves as the target's size, the window's size and the grid's side, so at one pixel per point
// each tile covers one pixel.
constexpr std::uint32_t kSide = 200;

// A grid of one-point quads tiling the target (40,000 of them: 160,000
// vertices, 240,000 indices), red on the left half, green on the right.
struct Tiles {
    std::vector<zuv_xui::UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    Tiles() {
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const std::array<std::uint8_t, 4> c =
                    x < kSide / 2 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                  : std::array<std::uint8_t, 4>{0, 255, 0, 255};
                // The index of the quad's first corner. Tile (3, 1) is quad 203, so its base is
                // 812 and its two triangles are 812, 813, 814 and 812, 814, 815. These values pass
                // 65,535 early in the grid, which is why the indices are 32 bits wide.
                const auto base = static_cast<std::uint32_t>(vertices.size());
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                for (auto [dx, dy] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}) {
                    vertices.push_back({.position = {fx + dx, fy + dy}, .uv = {0, 0}, .color = c});
                }
                indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
        }
    }
};

// Builds the mesh's UI frame in `update` and paints it in `draw_interface`. `update` must have run
// first, since `data` is null until then.
class MeshProgram final : public zuv_shell::FrameProgram {
  public:
    explicit MeshProgram(zuv_shell::TextureRegistry& registry) : painter(registry) {}
    void window_event(const SDL_Event&, zuv_shell::Window*) override {}
    void update(std::span<const zuv_shell::Screen>, float dt) override {
        FrameInput input;
        input.time = time += dt;
        input.screen_size = {static_cast<float>(kSide), static_cast<float>(kSide)};
        Ui ui = context.begin_frame(input);
        ui.window("mesh",
                  {.position = Vec2{0, 0},
                   .size = Vec2{static_cast<float>(kSide), static_cast<float>(kSide)},
                   .background = false},
                  [&](Ui& ui) { ui.mesh(tiles.vertices, tiles.indices); });
        // Keeps a pointer to the context's draw data, not a copy, so `context` has to live as long
        // as `data` is used.
        data = &context.end_frame();
    }
    zuv_ecs::World& world() override { return scene; }
    zuv_base::Result<void> draw_views(const zuv_shell::Screen&, zuv_shell::ViewFrame& f) override {
        f.clear({0, 0, 0, 1});
        return {};
    }
    zuv_base::Result<void> draw_interface(const zuv_shell::Screen&,
                                          zuv_shell::ViewFrame& f) override {
        // The overload that takes draw data is enough here, because the frame shows no user
        // textures.
        return painter.paint(f, *data, context.font_atlas());
    }

    Tiles tiles;
    Context context;
    Painter painter;
    const DrawData* data = nullptr;
    zuv_ecs::World scene;
    double time = 0;
};

TEST(UiPainterOnDevice, AMeshOverTheSixteenBitRangeLandsWhereItWasPlaced) {
    // The count is compared with its value from before the session exists, and read again after
    // the block below has closed, so errors raised by setting up or tearing down count as well.
    const std::uint64_t errors_before = zuv_graphics::validation_error_count();
    {
        auto session = zuv_shell::HeadlessSession::create("zuv ui painter tests", kSide, kSide);
        ASSERT_TRUE(session) << session.error().text();
        zuv_shell::TextureRegistry registry((*session)->gfx(),
                                            (*session)->gpu().renderer().texture_layout(),
                                            (*session)->gpu().renderer().texture_sampler());
        auto program = std::make_unique<MeshProgram>(registry);
        for (int i = 0; i < 2; ++i) {
            auto drawn = (*session)->frame(*program);
            ASSERT_TRUE(drawn) << drawn.error().text();
        }
        auto pixels = (*session)->pixels();
        ASSERT_TRUE(pixels) << pixels.error().text();
        // Rows from the top, the middle and the bottom: the last rows come
        // from the chunks drawn with the largest vertex offsets. (The
        // window clips a few points of its sides.)
        for (std::uint32_t y : {2u, kSide / 2, kSide - 3}) {
            for (std::uint32_t x : {10u, kSide / 2 - 3, kSide / 2 + 3, kSide - 10}) {
                // Four bytes a pixel, row after row: column 10 of row 2 starts at (2 * 200 + 10) *
                // 4 = 1640.
                const std::size_t i = (static_cast<std::size_t>(y) * kSide + x) * 4;
                const bool left = x < kSide / 2;
                // Exact values can be asked for because the tiles are opaque and their channels
                // are 0 or 255, which premultiplying and sRGB conversion leave unchanged.
                EXPECT_EQ((*pixels)[i], left ? 255 : 0) << x << "," << y;
                EXPECT_EQ((*pixels)[i + 1], left ? 0 : 255) << x << "," << y;
            }
        }
        // The painter's destructor releases its textures through the registry, so the program has
        // to go while the registry still exists.
        program.reset();
    }
    EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before)
        << "the validation layer reported errors";
}

}  // namespace
}  // namespace zuv_ui
