// One frame of the script step with 1,000 scripted objects, each moving
// itself with Transform.SetPosition in Update.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_script/runtime.hpp"

namespace {

constexpr const char* kMover = R"(TAKE Transform
CREATE Mover[
  FLOAT T: 0.0
  CREATE Update(FLOAT Dt)[
    T: T + Dt
    Transform.SetPosition(T, 0, 0)
  ]
]
)";

void BM_ScriptStep(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zuv_bench_scripts_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "scripts");
    std::ofstream(dir / "scripts/Mover.x") << kMover;

    zuv_ecs::World world;
    world.insert_resource(zuv_core::Console{});
    world.insert_resource(zuv_core::Time{});
    world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
    world.insert_resource(zuv_script::ScriptRuntime{});
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto e = zuv_scene::spawn_named(world, "Mover", zuv_scene::Transform{});
        world.insert(e, zuv_gamesys::Script{"scripts/Mover.x", {}});
    }
    auto advance = [&] {
        auto time = world.resource_mut<zuv_core::Time>();
        time->delta = 1.0f / 60.0f;
        time->elapsed += 1.0 / 60.0;
        time->frame += 1;
    };
    advance();
    zuv_script::run_script_step(world);  // loads and starts every script
    for (auto _ : state) {
        advance();
        zuv_script::run_script_step(world);
    }
    state.SetItemsProcessed(state.iterations() * count);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScriptStep)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
