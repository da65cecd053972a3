// The Diagram canvas's drawing pass on a large graph: 500 nodes of mixed
// kinds in a grid and 800 wires between them, painted at zoom 1 into the
// UI tests' recording painter, one frame per iteration. The figure is the
// time per frame; "vertices" is how much a frame records.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui_harness.hpp"
#include "zuv_editor_diagram/diagram_canvas.hpp"

namespace {

using zuv_diagram::Graph;
using zuv_diagram::Link;
using zuv_diagram::Node;
using zuv_diagram::NodeKind;
using Tag = NodeKind::Tag;

Graph big_graph() {
    Graph g;
    constexpr std::uint32_t nodes = 500;
    const Tag kinds[] = {Tag::Delay, Tag::SetPosition, Tag::Branch, Tag::MakeVector3, Tag::Math};
    for (std::uint32_t i = 1; i <= nodes; ++i) {
        Node n;
        n.id = i;
        n.kind = kinds[i % 5];
        n.pos = {static_cast<float>((i % 25) * 300), static_cast<float>((i / 25) * 160)};
        g.nodes.push_back(std::move(n));
    }
    g.next_id = nodes;
    // Execution wires along the Delays, then value wires into MakeVector3s.
    for (std::uint32_t i = 5; i + 5 <= nodes && g.links.size() < 400; i += 5)
        g.links.push_back(Link{{i, "then"}, {i + 5, "exec"}});
    for (std::uint32_t i = 3; i + 1 <= nodes && g.links.size() < 800; i += 5) {
        for (const char* pin : {"x", "y", "z"}) {
            if (g.links.size() < 800) g.links.push_back(Link{{i + 1, "result"}, {i, pin}});
        }
    }
    return g;
}

void BM_PaintGraph(benchmark::State& bench) {
    zuv_editor::DiagramView view;
    view.graph = big_graph();
    const zuv_gamedata::GameData data;
    const zuv_editor::NodeRows rows = zuv_editor::build_pin_rows(view.graph, data);
    const zuv_ui::Rect canvas{{0, 0}, {1600, 1000}};
    const zuv_editor::CanvasTransform zoom_one{1.0f, {0, 0}};
    zuv_ui::testing::UiHarness harness(
        [&](zuv_ui::Ui& ui) {
            ui.window("canvas", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{1600, 1000}},
                      [&](zuv_ui::Ui& ui) {
                          zuv_editor::CanvasEvents events;
                          benchmark::DoNotOptimize(
                              zuv_editor::diagram_view::paint_graph(ui, canvas, zoom_one,
                                                                    {.view = view,
                                                                     .rows = rows,
                                                                     .trace = nullptr,
                                                                     .diagnostics = {},
                                                                     .data = data},
                                                                    events));
                      });
        },
        {1600, 1000});
    harness.frame();
    for (auto _ : bench) harness.frame();
    bench.counters["vertices"] = static_cast<double>(harness.painter().last.total_vertices());
}
BENCHMARK(BM_PaintGraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
