// Diagram documents (".zdiagram"). A document that reads and holds only
// finite floats writes as text that reads back as the same graph. Every
// document that reads validates without failing, and one that validates
// without errors runs for a few frames on an object of a small world, as
// the runtime would run it from a project.

#include <algorithm>

#include "check.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_diagram/validate.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_diagram::Graph;

void run_a_few_frames(const Graph& graph) {
    zuv_ecs::World world;
    world.insert_resource(zuv_core::Console{});
    world.insert_resource(zuv_core::Time{});
    world.insert_resource(zuv_diagram::DiagramRuntime{});
    world.insert_resource(zuv_gamesys::EventQueue{});
    world.insert_resource(zuv_gamesys::ScriptCalls{});
    world.insert_resource(zuv_gamesys::SoundCommands{});
    const std::string path = "diagrams/fuzz.zdiagram";
    world.resource_mut<zuv_diagram::DiagramRuntime>()->graphs.emplace(
        path, zuv_diagram::exec::CachedGraph{std::make_shared<const Graph>(graph), true});
    const zuv_ecs::Entity self = zuv_scene::spawn_named(world, "Self", zuv_scene::Transform{});
    zuv_scene::spawn_named(world, "Other", zuv_scene::Transform{});
    zuv_scene::propagate_transforms(world);
    world.insert(self, zuv_gamesys::bridge::Diagram{path});
    for (int frame = 0; frame < 3; ++frame) {
        {
            auto time = world.resource_mut<zuv_core::Time>();
            time->elapsed += 0.1;
            time->delta = 0.1f;
        }
        zuv_diagram::run_diagrams(world);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto graph = Graph::read_json(zuv_fuzz::as_text(data, size));
    if (!graph) {
        ZUV_FUZZ_CHECK(!graph.error().text().empty());
        return 0;
    }
    if (!zuv_diagram::find_non_finite(*graph)) {
        auto text = graph->save_text();
        ZUV_FUZZ_CHECK(text.has_value(), "{}", text ? "" : text.error().text());
        auto again = Graph::read_json(*text);
        ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error().text(), *text);
        ZUV_FUZZ_CHECK(*again == *graph, "{}", *text);
    }
    const zuv_diagram::GameData tables;
    const auto diagnostics = zuv_diagram::validate(*graph, tables);
    const bool runs = std::none_of(diagnostics.begin(), diagnostics.end(),
                                   [](const zuv_diagram::Diagnostic& d) { return d.is_error(); });
    if (runs) run_a_few_frames(*graph);
    return 0;
}
