// A themed window of widgets painted through the renderer's interface pass
// into the headless session, read back: the theme's colours arrive exactly
// and the validation layer stays quiet.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include <memory>
#include <optional>

#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/headless.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/painter/painter.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
namespace {

// The session, the interface's screen size and the pixel index all use these two, so one point is
// one pixel and window positions can serve as pixel positions below.
constexpr std::uint32_t kWidth = 480;
constexpr std::uint32_t kHeight = 320;

// Runs one themed frame in steps: `update` builds the widgets, `draw_views` clears the target to
// the theme's panel background, and `draw_interface` paints the context's interface over it. The
// painter keeps to the registry given at construction, so the registry has to outlive the program.
class ThemedProgram final : public zuv_shell::FrameProgram {
  public:
    explicit ThemedProgram(zuv_shell::TextureRegistry& registry) : painter(registry) {
        theme::install_fonts(context);
    }

    void window_event(const SDL_Event&, zuv_shell::Window*) override {}
    void update(std::span<const zuv_shell::Screen>, float dt) override {
        zuv_ui::FrameInput input;
        time += dt;
        input.time = time;
        input.delta = dt;
        input.screen_size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        zuv_ui::Ui ui = context.begin_frame(input);
        // Covers x 100 to 400 and y 60 to 280, the area the text search below goes through.
        ui.window("card", {.position = zuv_ui::Vec2{100, 60}, .size = zuv_ui::Vec2{300, 220}},
                  [&](zuv_ui::Ui& ui) {
                      widgets::caps_label(ui, "PROJECT");
                      widgets::tinted_button(ui, "Open");
                      widgets::view_toggle(ui, "#", "Grid", true);
                      widgets::field_label(ui, "Speed");
                      ui.same_line();
                      widgets::drag_number(speed).show(ui, "speed");
                      ui.label("Emoji \U0001F600 and text");
                  });
        // Covers x 410 to 480 and y 10 to 310, apart from the card, so the logo search cannot meet
        // the card's pixels.
        ui.window("logo", {.position = zuv_ui::Vec2{410, 10}, .size = zuv_ui::Vec2{70, 300}},
                  [&](zuv_ui::Ui& ui) {
                      widgets::logo(ui, 64);
                      widgets::logo(ui, 32);
                  });
        data = &context.end_frame();
    }
    zuv_ecs::World& world() override { return scene; }
    zuv_base::Result<void> draw_views(const zuv_shell::Screen&,
                                      zuv_shell::ViewFrame& frame) override {
        const zuv_ui::Color32 bg = context.style().panel_background;
        // The clear colour is given as fractions: a red of 0x18 is 24 / 255, about 0.094, and must
        // read back as 24.
        frame.clear({bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f});
        return {};
    }
    zuv_base::Result<void> draw_interface(const zuv_shell::Screen&,
                                          zuv_shell::ViewFrame& frame) override {
        return painter.paint(frame, context);
    }

    zuv_ui::Context context;
    zuv_ui::Painter painter;
    const zuv_ui::DrawData* data = nullptr;
    zuv_ecs::World scene;
    float speed = 4.5f;
    double time = 0;
};

TEST(ThemedWindow, PaintsTheThemesBackgroundAndCardExactly) {
    // Only the difference counts, so errors reported before this test do not fail it.
    const std::size_t errors_before = zuv_graphics::validation_error_count();
    {
        // The inner scopes end the program first, then the registry, then the session, all ahead
        // of the last count, so errors raised while they are torn down are counted too.
        auto session = zuv_shell::HeadlessSession::create("zuv editor ui tests", kWidth, kHeight);
        ASSERT_TRUE(session) << session.error().text();
        zuv_shell::TextureRegistry registry((*session)->gfx(),
                                            (*session)->gpu().renderer().texture_layout(),
                                            (*session)->gpu().renderer().texture_sampler());
        {
            ThemedProgram program(registry);
            for (int i = 0; i < 3; ++i) {
                auto drawn = (*session)->frame(program);
                ASSERT_TRUE(drawn) << drawn.error().text();
            }
            EXPECT_GE(program.painter.atlas_uploads(), 1u);
            auto pixels = (*session)->pixels();
            ASSERT_TRUE(pixels) << pixels.error().text();
            auto at = [&](std::uint32_t x, std::uint32_t y) {
                // Four bytes a pixel, row after row: (20, 20) starts at (20 * 480 + 20) * 4 =
                // 38480.
                const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
                return std::array<int, 4>{(*pixels)[i], (*pixels)[i + 1], (*pixels)[i + 2],
                                          (*pixels)[i + 3]};
            };
            // This point lies outside both windows, so it shows the bare clear colour; (380, 250)
            // lies inside the card, near its lower right corner.
            EXPECT_EQ(at(20, 20), (std::array<int, 4>{0x18, 0x17, 0x1C, 255})) << "background";
            EXPECT_EQ(at(380, 250), (std::array<int, 4>{0x29, 0x27, 0x2F, 255})) << "window card";
            // Some text was drawn in the card: a pixel brighter than it.
            bool text = false;
            // The card's red is 0x29 = 41, so a red above 0xC0 = 192 cannot be its plain fill.
            // Both loops stop at the first such pixel.
            for (std::uint32_t y = 60; y < 280 && !text; ++y) {
                for (std::uint32_t x = 100; x < 400 && !text; ++x) text = at(x, y)[0] > 0xC0;
            }
            EXPECT_TRUE(text);
            // The logo's picture, uploaded from the context: its fill colour
            // shows in the second window.
            bool logo = false;
            for (std::uint32_t y = 10; y < 310 && !logo; ++y) {
                for (std::uint32_t x = 410; x < kWidth && !logo; ++x) {
                    const std::array<int, 4> p = at(x, y);
                    // Each channel may be off by 3, so a red from 115 to 121 passes; the two plain
                    // fills above have to match exactly.
                    logo = std::abs(p[0] - 118) <= 3 && std::abs(p[1] - 81) <= 3 &&
                           std::abs(p[2] - 213) <= 3;
                }
            }
            EXPECT_TRUE(logo);
            // Index 0 takes the logo to be the first picture the context holds; drawing another
            // one before it would move this check to that picture.
            EXPECT_TRUE(program.context.user_textures()[0].pixels.empty())
                << "the pixels are dropped once uploaded";
        }
    }
    EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before)
        << "the validation layer reported errors";
}

}  // namespace
}  // namespace zuv_editor
