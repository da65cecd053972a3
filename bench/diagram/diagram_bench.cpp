// One frame of run_diagrams over 1,000 objects whose repeating OnTimer
// drives a 20-node chain (Math, Compare, Branch, SetPosition) every frame,
// beside a reference that does the same reads, arithmetic, tests and
// world-position writes directly in C++, and beside the same logic as an X
// script's Update run by the script step. And the node budget: a Diagram
// whose two-output Sequence loops back on itself until the budget of 10,000
// nodes stops it (10,000 simple node runs, beside a reference walk that
// pushes and pops the same pins), and the wide document that once froze a
// frame: a 255-output Sequence whose last output loops back, with 4,000
// other wires. After the table, each figure divided by the one it is
// measured against, the two timed in alternation in one benchmark. Last,
// the first three frames of a document of 80,000 OnStart nodes, 70,000 of
// them past the budget, beside the same Console lines pushed by hand.

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../common/ratios.hpp"

#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_diagram/objects.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/runtime.hpp"

namespace {

using zuv_base::Vec3;
using zuv_diagram::Graph;
using zuv_diagram::NodeKind;
using zuv_diagram::Value;
using zuv_ecs::Entity;
using zuv_ecs::World;
using Tag = NodeKind::Tag;

constexpr int kObjects = 1000;
constexpr double kFrame = 1.0 / 60.0;

struct Builder {
    Graph graph;
    std::uint32_t add(NodeKind kind) { return graph.add_node({0, std::move(kind), {}, {}, {}}); }
    void set(std::uint32_t node, std::string pin, Value v) {
        graph.nodes[node - 1].inputs.insert_or_assign(std::move(pin), std::move(v));
    }
    void wire(std::uint32_t from, std::string out, std::uint32_t to, std::string in) {
        graph.links.push_back({{from, std::move(out)}, {to, std::move(in)}});
    }
};

// Every timer tick, four guarded steps: add 0.01 to one coordinate, test
// it against 100 and, while below, set the position again (the last step
// through a Vector3 multiply). 20 nodes.
Graph chain_graph() {
    using zuv_diagram::CompareOp;
    using zuv_diagram::MathOp;
    using zuv_diagram::NumberType;
    using zuv_diagram::Space;
    Builder b;
    const auto timer = b.add(Tag::OnTimer);
    b.set(timer, "interval", Value::floating(0.001));
    const auto pos = b.add(NodeKind::with_space(Tag::GetPosition, Space::World));
    const auto parts = b.add(Tag::BreakVector3);
    b.wire(pos, "position", parts, "vector");
    const auto scale = b.add(NodeKind::math_of(MathOp::Multiply, NumberType::Vector3));
    b.wire(pos, "position", scale, "a");
    b.set(scale, "b", Value::vector3({1, 1, 1}));
    std::uint32_t prev = timer;
    const char* axes[4] = {"x", "y", "z", "x"};
    for (int step = 0; step < 4; ++step) {
        const auto add = b.add(NodeKind::math_of(MathOp::Add, NumberType::Float));
        b.wire(parts, axes[step], add, "a");
        b.set(add, "b", Value::floating(0.01));
        const auto less = b.add(NodeKind::compare_of(CompareOp::Less, NumberType::Float));
        b.wire(add, "result", less, "a");
        b.set(less, "b", Value::floating(100.0));
        const auto branch = b.add(Tag::Branch);
        b.wire(less, "result", branch, "condition");
        b.wire(prev, "then", branch, "exec");
        const auto set = b.add(NodeKind::with_space(Tag::SetPosition, Space::World));
        b.wire(branch, "true", set, "exec");
        if (step == 3)
            b.wire(scale, "result", set, "position");
        else
            b.wire(pos, "position", set, "position");
        prev = set;
    }
    return b.graph;
}

void prepare(World& world, const Graph& graph, int objects) {
    world.insert_resource(zuv_core::Console{});
    world.insert_resource(zuv_core::Time{});
    zuv_diagram::DiagramRuntime rt;
    rt.graphs.emplace("bench.zdiagram",
                      zuv_diagram::exec::CachedGraph{std::make_shared<const Graph>(graph), true});
    world.insert_resource(std::move(rt));
    for (int i = 0; i < objects; ++i) {
        zuv_scene::Transform t;
        t.translation = {static_cast<float>(i % 40), 0, static_cast<float>(i / 40)};
        const Entity e = zuv_scene::spawn_named(world, "Object " + std::to_string(i), t);
        world.insert(e, zuv_gamesys::bridge::Diagram{"bench.zdiagram"});
    }
    zuv_scene::propagate_transforms(world);
}

void tick(World& world) {
    auto time = world.resource_mut<zuv_core::Time>();
    time->elapsed += kFrame;
    time->delta = static_cast<float>(kFrame);
}

// The reference: the same reads, arithmetic, tests and writes, by hand.
void chain_by_hand(World& world, const std::vector<Entity>& objects) {
    for (Entity e : objects) {
        Vec3 p = zuv_diagram::world_position(world, e);
        const float* axes[4] = {&p.x, &p.y, &p.z, &p.x};
        for (int step = 0; step < 4; ++step) {
            const double next = static_cast<double>(*axes[step]) + 0.01;
            if (!(next < 100.0)) break;
            Vec3 target = zuv_diagram::world_position(world, e);
            if (step == 3) target = {target.x * 1, target.y * 1, target.z * 1};
            zuv_diagram::set_world_position(world, e, target);
        }
    }
    benchmark::ClobberMemory();
}

void BM_ChainReference(benchmark::State& state) {
    World world;
    prepare(world, Graph{}, kObjects);
    const std::vector<Entity> objects = zuv_scene::roots(world);
    for (auto _ : state) chain_by_hand(world, objects);
}
BENCHMARK(BM_ChainReference)->Unit(benchmark::kMillisecond);

void BM_ChainDiagrams(benchmark::State& state) {
    World world;
    prepare(world, chain_graph(), kObjects);
    for (int i = 0; i < 3; ++i) {  // instances made, timers seen and due
        tick(world);
        zuv_diagram::run_diagrams(world);
    }
    for (auto _ : state) {
        tick(world);
        zuv_diagram::run_diagrams(world);
        benchmark::ClobberMemory();
    }
    state.counters["errors"] =
        static_cast<double>(world.resource<zuv_core::Console>()->error_count());
}
BENCHMARK(BM_ChainDiagrams)->Unit(benchmark::kMillisecond);

// The two above timed in alternation, a frame of each per iteration, so
// that the machine's load falls on both alike: the ratio is taken here.
void BM_ChainAlternated(benchmark::State& state) {
    World diagrams;
    prepare(diagrams, chain_graph(), kObjects);
    for (int i = 0; i < 3; ++i) {
        tick(diagrams);
        zuv_diagram::run_diagrams(diagrams);
    }
    World by_hand;
    prepare(by_hand, Graph{}, kObjects);
    const std::vector<Entity> objects = zuv_scene::roots(by_hand);
    zuv_bench::alternate(
        state,
        [&] {
            tick(diagrams);
            zuv_diagram::run_diagrams(diagrams);
            benchmark::ClobberMemory();
        },
        [&] { chain_by_hand(by_hand, objects); });
}
BENCHMARK(BM_ChainAlternated)->UseManualTime()->Unit(benchmark::kMillisecond);

// The chain's logic as its X users would write it: each step reads the
// position again, as the Diagram pulls it again.
constexpr const char* kChainScript = R"(TAKE Transform
CREATE Chain[
  CREATE Update(FLOAT Dt)[
    IF (Transform.WorldPosition().X + 0.01 < 100.0)[
      Transform.SetWorldPosition(Transform.WorldPosition())
      IF (Transform.WorldPosition().Y + 0.01 < 100.0)[
        Transform.SetWorldPosition(Transform.WorldPosition())
        IF (Transform.WorldPosition().Z + 0.01 < 100.0)[
          Transform.SetWorldPosition(Transform.WorldPosition())
          IF (Transform.WorldPosition().X + 0.01 < 100.0)[
            Transform.SetWorldPosition(Transform.WorldPosition() * 1.0)
          ]
        ]
      ]
    ]
  ]
]
)";

void BM_ChainScript(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zuv_bench_diagram_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "scripts");
    std::ofstream(dir / "scripts/Chain.x") << kChainScript;

    World world;
    world.insert_resource(zuv_core::Console{});
    world.insert_resource(zuv_core::Time{});
    world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
    world.insert_resource(zuv_script::ScriptRuntime{});
    for (int i = 0; i < kObjects; ++i) {
        zuv_scene::Transform t;
        t.translation = {static_cast<float>(i % 40), 0, static_cast<float>(i / 40)};
        const Entity e = zuv_scene::spawn_named(world, "Object " + std::to_string(i), t);
        world.insert(e, zuv_gamesys::Script{"scripts/Chain.x", {}});
    }
    zuv_scene::propagate_transforms(world);
    for (int i = 0; i < 3; ++i) {  // scripts loaded and started
        tick(world);
        zuv_script::run_script_step(world);
    }
    for (auto _ : state) {
        tick(world);
        zuv_script::run_script_step(world);
        benchmark::ClobberMemory();
    }
    state.counters["errors"] =
        static_cast<double>(world.resource<zuv_core::Console>()->error_count());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ChainScript)->Unit(benchmark::kMillisecond);

// What the budget loop's walk does by hand: push and pop the same pins.
void walk_by_hand() {
    std::vector<zuv_diagram::PinRef> stack{{1, "then"}};
    std::uint32_t budget = zuv_diagram::node_budget;
    while (!stack.empty() && budget > 0) {
        const zuv_diagram::PinRef pin = std::move(stack.back());
        stack.pop_back();
        --budget;
        stack.emplace_back(2, "then1");
        stack.emplace_back(2, "then0");
        stack.pop_back();
    }
    benchmark::DoNotOptimize(stack);
}

void BM_LoopReference(benchmark::State& state) {
    for (auto _ : state) walk_by_hand();
}
BENCHMARK(BM_LoopReference)->Unit(benchmark::kMicrosecond);

// A two-output Sequence looping back on itself until the budget stops it.
Graph budget_loop_graph() {
    Builder b;
    const auto start = b.add(Tag::OnTimer);
    b.set(start, "interval", Value::floating(0.001));
    const auto seq = b.add(NodeKind::sequence(2));
    b.wire(start, "then", seq, "exec");
    b.wire(seq, "then1", seq, "exec");
    return b.graph;
}

// The document that froze a frame for seconds when firing a pin scanned
// every wire: it must stop at the budget about as fast as the loop above.
Graph wide_document_graph() {
    Builder b;
    const auto start = b.add(Tag::OnTimer);
    b.set(start, "interval", Value::floating(0.001));
    const auto seq = b.add(NodeKind::sequence(255));
    b.wire(start, "then", seq, "exec");
    b.wire(seq, "then254", seq, "exec");
    std::uint32_t prev = b.add(Tag::GetSelf);
    for (int i = 0; i < 2000; ++i) {
        const auto add =
            b.add(NodeKind::math_of(zuv_diagram::MathOp::Add, zuv_diagram::NumberType::Float));
        b.wire(prev, i == 0 ? "object" : "result", add, "a");
        b.wire(prev, i == 0 ? "object" : "result", add, "b");
        prev = add;
    }
    return b.graph;
}

// One object running `graph`, past its first frames.
void warm(World& world, const Graph& graph) {
    prepare(world, graph, 1);
    for (int i = 0; i < 3; ++i) {
        tick(world);
        zuv_diagram::run_diagrams(world);
    }
}

void budget_frame(World& world) {
    tick(world);
    zuv_diagram::run_diagrams(world);
    world.resource_mut<zuv_core::Console>()->clear();
}

void BM_BudgetLoop(benchmark::State& state) {
    World world;
    warm(world, budget_loop_graph());
    for (auto _ : state) budget_frame(world);
}
BENCHMARK(BM_BudgetLoop)->Unit(benchmark::kMicrosecond);

void BM_BudgetWideDocument(benchmark::State& state) {
    World world;
    warm(world, wide_document_graph());
    for (auto _ : state) budget_frame(world);
    state.counters["nodes_run"] =
        static_cast<double>(world.resource<zuv_diagram::DiagramRuntime>()->nodes_run);
}
BENCHMARK(BM_BudgetWideDocument)->Unit(benchmark::kMicrosecond);

// The ratios of the three above, each pair timed in alternation.
void BM_BudgetLoopAlternated(benchmark::State& state) {
    World loop;
    warm(loop, budget_loop_graph());
    zuv_bench::alternate(
        state, [&] { budget_frame(loop); }, [] { walk_by_hand(); });
}
BENCHMARK(BM_BudgetLoopAlternated)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_WideDocumentAlternated(benchmark::State& state) {
    World wide, loop;
    warm(wide, wide_document_graph());
    warm(loop, budget_loop_graph());
    zuv_bench::alternate(
        state, [&] { budget_frame(wide); }, [&] { budget_frame(loop); });
}
BENCHMARK(BM_WideDocumentAlternated)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- A document past the budget in its first frame ---------------------------

// The document that once took seconds over its first frames: 80,000
// OnStart nodes wired to one Sequence, the last node of the file. The
// first 10,000 run it; each of the other 70,000 stops at the budget and is
// reported on the Console.
constexpr std::uint32_t kStarts = 80'000;

Graph many_starts_graph() {
    Graph graph;
    graph.nodes.reserve(kStarts + 1);
    for (std::uint32_t id = 1; id <= kStarts; ++id)
        graph.nodes.push_back({id, NodeKind(Tag::OnStart), {}, {}, {}});
    const std::uint32_t target = kStarts + 1;
    graph.nodes.push_back({target, NodeKind::sequence(2), {}, {}, {}});
    graph.links.reserve(kStarts);
    for (std::uint32_t id = 1; id <= kStarts; ++id)
        graph.links.push_back({{id, "then"}, {target, "exec"}});
    graph.next_id = target;
    return graph;
}

// The reference: the same 10,000 pins walked and the same 70,000 Console
// lines formatted and pushed by hand.
void many_starts_by_hand(zuv_core::Console& console, const std::string& title) {
    std::vector<zuv_diagram::PinRef> stack;
    for (std::uint32_t id = 1; id <= zuv_diagram::node_budget; ++id) {
        stack.emplace_back(id, "then");
        stack.pop_back();
    }
    benchmark::DoNotOptimize(stack);
    const std::string message = fmt::format("stopped: more than {} nodes ran this frame (a loop?)",
                                            zuv_diagram::node_budget);
    for (std::uint32_t id = zuv_diagram::node_budget + 1; id <= kStarts; ++id) {
        console.push(zuv_core::ConsoleLevel::Error, "diagram",
                     fmt::format("{} \u203a {} on \"{}\": {}", "bench.zdiagram", title, "Object 0",
                                 message));
    }
}

// Three frames of a fresh world running the document, beside the
// reference, each on its own Console; only the frames and the reference's
// work are timed.
void BM_ManyStartsAlternated(benchmark::State& state) {
    const Graph graph = many_starts_graph();
    const std::string title = NodeKind::sequence(2).title({});
    std::vector<double> ours_ms, reference_ms;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        prepare(*world, graph, 1);
        state.ResumeTiming();
        double start = zuv_bench::thread_seconds();
        for (int frame = 0; frame < 3; ++frame) {
            tick(*world);
            zuv_diagram::run_diagrams(*world);
        }
        const double ours = zuv_bench::thread_seconds() - start;
        if (world->resource<zuv_core::Console>()->error_count() != kStarts - 10'000)
            state.SkipWithError("the reports are not one per node past the budget");
        state.PauseTiming();
        world.reset();
        zuv_core::Console console;
        state.ResumeTiming();
        start = zuv_bench::thread_seconds();
        many_starts_by_hand(console, title);
        const double reference = zuv_bench::thread_seconds() - start;
        benchmark::DoNotOptimize(console.error_count());
        ours_ms.push_back(ours * 1e3);
        reference_ms.push_back(reference * 1e3);
        state.SetIterationTime(ours);
    }
    state.counters["ours_ms"] = zuv_bench::median(std::move(ours_ms));
    state.counters["reference_ms"] = zuv_bench::median(std::move(reference_ms));
}
BENCHMARK(BM_ManyStartsAlternated)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(
        argc, argv,
        {
            zuv_bench::alternated("chain diagrams / C++ reference", "BM_ChainAlternated"),
            {"chain diagrams / X script", "BM_ChainDiagrams", "BM_ChainScript", ""},
            zuv_bench::alternated("budget loop / reference walk", "BM_BudgetLoopAlternated"),
            zuv_bench::alternated("wide budget document / budget loop",
                                  "BM_WideDocumentAlternated"),
            zuv_bench::alternated("80,000 OnStart past the budget, 3 frames / by hand",
                                  "BM_ManyStartsAlternated"),
        });
}
