// One editor UI frame of 2,000 widgets (labels, buttons, number fields and
// check boxes in a scrolled window, with the editor's theme and fonts) and
// a 100,000-vertex mesh: the facade's pass (layout and draw lists), the
// painter's conversion of its draw data into the interface pass's form,
// and the whole frame painted on the device through the headless session.
// Each is reported as time per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/headless.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/painter/painter.hpp"
#include "zuv_ui/ui.hpp"

namespace {

constexpr std::uint32_t kWidth = 1600;
constexpr std::uint32_t kHeight = 1000;

struct Scene {
    std::vector<zuv_xui::UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::string> names;
    std::vector<float> values;
    std::vector<char> flags;

    Scene() {
        // A 100,000-vertex strip grid: 250 x 400 vertices.
        constexpr std::uint32_t kColumns = 250, kRows = 400;
        for (std::uint32_t y = 0; y < kRows; ++y) {
            for (std::uint32_t x = 0; x < kColumns; ++x) {
                vertices.push_back({.position = {800.0f + static_cast<float>(x) * 3.0f,
                                                 static_cast<float>(y) * 2.5f},
                                    .uv = {0, 0},
                                    .color = {static_cast<std::uint8_t>(x), 90,
                                              static_cast<std::uint8_t>(y), 255}});
            }
        }
        for (std::uint32_t y = 0; y + 1 < kRows; ++y) {
            for (std::uint32_t x = 0; x + 1 < kColumns; ++x) {
                const std::uint32_t a = y * kColumns + x;
                indices.insert(indices.end(),
                               {a, a + 1, a + kColumns, a + 1, a + kColumns + 1, a + kColumns});
            }
        }
        for (int i = 0; i < 500; ++i) names.push_back(fmt::format("Property {}", i));
        values.assign(500, 1.5f);
        flags.assign(500, 0);
    }

    // 500 rows of four widgets each.
    void draw(zuv_ui::Ui& ui) {
        ui.window("widgets", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{780, 1000}},
                  [&](zuv_ui::Ui& ui) {
                      for (std::size_t i = 0; i < names.size(); ++i) {
                          ui.with_id(names[i], [&](zuv_ui::Ui& ui) {
                              zuv_editor::widgets::field_label(ui, names[i]);
                              ui.same_line();
                              zuv_editor::widgets::drag_number(values[i]).width(120).show(ui, "v");
                              ui.same_line();
                              bool on = flags[i] != 0;
                              ui.checkbox("On", on);
                              flags[i] = on;
                              ui.same_line();
                              ui.button("Reset");
                          });
                      }
                  });
        ui.window("mesh", {.position = zuv_ui::Vec2{790, 0}, .size = zuv_ui::Vec2{800, 1000}},
                  [&](zuv_ui::Ui& ui) { ui.mesh(vertices, indices); });
    }
};

zuv_ui::FrameInput input_at(double time) {
    zuv_ui::FrameInput input;
    input.time = time;
    input.screen_size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    return input;
}

void BM_UiPass(benchmark::State& state) {
    Scene scene;
    zuv_ui::Context context;
    zuv_editor::theme::install_fonts(context);
    double time = 0;
    // The first frames bake the theme's fonts; they are not what is timed.
    for (int i = 0; i < 3; ++i) {
        zuv_ui::Ui ui = context.begin_frame(input_at(time += 1.0 / 60.0));
        scene.draw(ui);
        context.end_frame();
    }
    std::size_t vertices = 0;
    for (auto _ : state) {
        zuv_ui::Ui ui = context.begin_frame(input_at(time += 1.0 / 60.0));
        scene.draw(ui);
        vertices = context.end_frame().total_vertices();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_UiPass)->Unit(benchmark::kMillisecond);

void BM_UiPainterUpload(benchmark::State& state) {
    Scene scene;
    zuv_ui::Context context;
    zuv_editor::theme::install_fonts(context);
    for (int i = 0; i < 3; ++i) {
        zuv_ui::Ui ui = context.begin_frame(input_at(i / 60.0));
        scene.draw(ui);
        context.end_frame();
    }
    zuv_ui::Ui ui = context.begin_frame(input_at(1.0));
    scene.draw(ui);
    const zuv_ui::DrawData& data = context.end_frame();
    zuv_render::UiDrawData out;
    for (auto _ : state) {
        zuv_ui::build_draw_data(data, 1, out);
        benchmark::DoNotOptimize(out.vertices.data());
    }
    state.counters["draws"] = static_cast<double>(out.draws.size());
}
BENCHMARK(BM_UiPainterUpload)->Unit(benchmark::kMillisecond);

class PaintedFrames final : public zuv_shell::FrameProgram {
  public:
    explicit PaintedFrames(zuv_shell::TextureRegistry& registry) : painter(registry) {
        zuv_editor::theme::install_fonts(context);
    }
    void window_event(const SDL_Event&, zuv_shell::Window*) override {}
    void update(std::span<const zuv_shell::Screen>, float dt) override {
        zuv_ui::Ui ui = context.begin_frame(input_at(time += dt));
        scene.draw(ui);
        data = &context.end_frame();
    }
    zuv_ecs::World& world() override { return world_; }
    zuv_base::Result<void> draw_views(const zuv_shell::Screen&, zuv_shell::ViewFrame& f) override {
        f.clear({0.094f, 0.09f, 0.11f, 1.0f});
        return {};
    }
    zuv_base::Result<void> draw_interface(const zuv_shell::Screen&,
                                          zuv_shell::ViewFrame& f) override {
        return painter.paint(f, *data, context.font_atlas());
    }

    Scene scene;
    zuv_ui::Context context;
    zuv_ui::Painter painter;
    const zuv_ui::DrawData* data = nullptr;
    zuv_ecs::World world_;
    double time = 0;
};

void BM_UiHeadlessFrame(benchmark::State& state) {
    auto session = zuv_shell::HeadlessSession::create("zuv ui bench", kWidth, kHeight);
    if (!session) {
        state.SkipWithError(session.error().text().c_str());
        return;
    }
    auto registry = std::make_unique<zuv_shell::TextureRegistry>(
        (*session)->gfx(), (*session)->gpu().renderer().texture_layout(),
        (*session)->gpu().renderer().texture_sampler());
    auto program = std::make_unique<PaintedFrames>(*registry);
    for (int i = 0; i < 3; ++i) {
        if (auto drawn = (*session)->frame(*program); !drawn) {
            state.SkipWithError(drawn.error().text().c_str());
            return;
        }
    }
    for (auto _ : state) {
        if (auto drawn = (*session)->frame(*program); !drawn) {
            state.SkipWithError(drawn.error().text().c_str());
            break;
        }
    }
    state.counters["vertices"] = static_cast<double>(program->data->total_vertices());
    // Uploads after the warm-up frames: a rising count is a font atlas
    // rebuilt (and sent to the device again) in steady frames.
    state.counters["atlas_uploads"] = static_cast<double>(program->painter.atlas_uploads());
    program.reset();
    registry.reset();
}
BENCHMARK(BM_UiHeadlessFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
