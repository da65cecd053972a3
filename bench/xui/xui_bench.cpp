// One interface frame of a 300-element HUD at 1920 x 1080: xui_update lays
// the document out, hit-tests the pointer, draws and tessellates it and
// publishes the UiFrame. Reported as time per frame, and divided by a
// reference that only writes the same number of vertices and indices into
// fresh lists: the bare cost of handing that much geometry to the renderer.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "common/ratios.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_input/input.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_xui/runtime/frame.hpp"
#include "zuv_xui/runtime/runtime.hpp"
#include "zuv_xui/runtime/update.hpp"

namespace {

// 20 panels in a grid, each holding a title, a row of three buttons, seven
// labels and two images: 15 elements a panel, 300 below the root.
std::string hud_markup() {
    std::string out = "<interface width=\"1920\" height=\"1080\">\n";
    for (int p = 0; p < 20; ++p) {
        out += fmt::format(
            "<panel id=\"p{0}\" style=\"position: absolute; x: {1}; y: {2}; width: 360; "
            "height: 250;\" gap=\"4\" box-shadow=\"0 4 12 0 #00000080\" border=\"1 #ffffff40\">\n",
            p, 20 + (p % 5) * 380, 20 + (p / 5) * 265);
        out += fmt::format("<label id=\"t{0}\" text=\"Panel {0}\" font-size=\"20\"/>\n", p);
        out += "<row gap=\"6\">";
        for (int i = 0; i < 3; ++i) {
            out += fmt::format(
                "<button id=\"b{0}_{1}\" text=\"Action {1}\" hover-background=\"#9478ff\" "
                "width=\"fill\"/>",
                p, i);
        }
        out += "</row>\n";
        for (int i = 0; i < 7; ++i) {
            out += fmt::format("<label text=\"Value {} of panel {}: {}\" color=\"#e0e0ff\"/>\n", i,
                               p, p * 37 + i * 11);
        }
        out +=
            "<image src=\"art/icon.qoi\" width=\"24\" height=\"24\"/>"
            "<image src=\"art/missing.png\" width=\"24\" height=\"24\"/>\n";
        out += "</panel>\n";
    }
    out += "</interface>\n";
    return out;
}

// `panels` small panels in rows of 100, and four more stacked under the
// pointer: a large document with a few boxes hovered.
std::string boxes_markup(int panels) {
    std::string out = "<interface width=\"1920\" height=\"1080\">\n";
    for (int p = 0; p < panels; ++p) {
        out += fmt::format(
            "<panel style=\"position: absolute; x: {}; y: {}; width: 16; height: 8;\" "
            "background=\"#334455\"/>\n",
            (p % 100) * 19, (p / 100) * 2);
    }
    for (int p = 0; p < 4; ++p) {
        out +=
            "<panel style=\"position: absolute; x: 590; y: 80; width: 40; height: 40;\" "
            "hover-background=\"#9478ff\"/>\n";
    }
    out += "</interface>\n";
    return out;
}

class HudGame {
  public:
    explicit HudGame(const std::string& markup = hud_markup()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zuv_bench_xui_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "interfaces");
        std::filesystem::create_directories(dir_ / "art");
        std::ofstream(dir_ / "interfaces/hud.xui") << markup;
        std::ofstream(dir_ / "art/icon.qoi", std::ios::binary)
            << std::string("qoif\0\0\0\x20\0\0\0\x20\x04\0", 14);

        app.world.insert_resource(zuv_core::Console{});
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir_)});
        app.world.insert_resource(zuv_script::ScriptRuntime{});
        zuv_input::Input input;
        input.mouse_position = {600.0f, 90.0f};  // over a button of the second panel
        app.world.insert_resource(std::move(input));
        zuv_xui::install(app);
        app.world.insert_resource(zuv_xui::UiScreen{{1920.0f, 1080.0f}, {}, 1.0f, 1.0f});
        auto camera = zuv_scene::spawn_named(app.world, "Camera", zuv_scene::Transform{});
        app.world.insert(camera, zuv_gamesys::Camera{});
        app.world.insert(camera, zuv_gamesys::InterfaceAttachment{"interfaces/hud.xui"});
        zuv_xui::xui_instances(app);
        zuv_xui::xui_update(app);  // the first frame makes the host and the glyphs
    }
    ~HudGame() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    zuv_core::App app;

  private:
    std::filesystem::path dir_;
};

void BM_XuiUpdate(benchmark::State& state) {
    HudGame game;
    for (auto _ : state) {
        zuv_xui::xui_update(game.app);
        benchmark::ClobberMemory();
    }
    const auto frame = game.app.world.resource<zuv_xui::UiFrame>();
    std::size_t vertices = 0;
    for (const auto& p : frame->primitives) vertices += p.vertices.size();
    state.counters["primitives"] = static_cast<double>(frame->primitives.size());
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_XuiUpdate)->Unit(benchmark::kMillisecond);

// Layout and drawing of 1,000 to 40,000 boxes: the time per box stays flat
// as the document grows ("per_box", seconds).
void BM_XuiBoxes(benchmark::State& state) {
    const int panels = static_cast<int>(state.range(0));
    HudGame game(boxes_markup(panels));
    for (auto _ : state) {
        zuv_xui::xui_update(game.app);
        benchmark::ClobberMemory();
    }
    state.counters["per_box"] = benchmark::Counter(
        panels + 4, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_XuiBoxes)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

// The same amount of geometry as the HUD's frame, written vertex by vertex.
void BM_WriteFrameGeometry(benchmark::State& state) {
    HudGame game;
    std::size_t vertex_count = 0, index_count = 0;
    {
        const auto frame = game.app.world.resource<zuv_xui::UiFrame>();
        for (const auto& p : frame->primitives) {
            vertex_count += p.vertices.size();
            index_count += p.indices.size();
        }
    }
    for (auto _ : state) {
        std::vector<zuv_xui::UiVertex> vertices;
        std::vector<std::uint32_t> indices;
        for (std::size_t i = 0; i < vertex_count; ++i) {
            const float f = static_cast<float>(i);
            vertices.push_back({{f, f + 1.0f}, {0.5f, 0.5f}, {255, 255, 255, 255}});
        }
        for (std::size_t i = 0; i < index_count; ++i) {
            indices.push_back(static_cast<std::uint32_t>(i % vertex_count));
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteFrameGeometry)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(argc, argv,
                                      {{"xui_update of a 300-element HUD / writing its geometry",
                                        "BM_XuiUpdate", "BM_WriteFrameGeometry", ""}});
}
