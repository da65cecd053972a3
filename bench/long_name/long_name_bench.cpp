// The editor's frame with an object of a 30,000-character name selected
// (the status line, the Objects list, the Inspector and the Scene View all
// show it) against the same frame with a 12-character name, on the
// starter and a headless target of the software Vulkan device. Each is
// the main thread's CPU time of one whole frame (the UI pass, the views,
// the painter), the two editors' frames alternated; the ratio is the long
// name's over the short one's.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/headless_editor.hpp"
#include "common/ratios.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 1480;
constexpr std::uint32_t kHeight = 900;

fs::path bench_folder(std::string_view name) {
    return fs::temp_directory_path() /
           ("zuv_bench_long_name_" + std::to_string(::getpid()) + "_" + std::string(name));
}

// The starter copied to a folder of its own and opened, its Player Cube
// renamed to `name` and selected, a few frames in.
std::unique_ptr<zuv_bench::HeadlessEditor> open_editor(const fs::path& folder,
                                                       const std::string& name,
                                                       std::string& error) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(fs::path(ZUV_EXAMPLES_DIR) / "starter", folder, fs::copy_options::recursive);
    auto editor = zuv_bench::HeadlessEditor::create(kWidth, kHeight, error);
    if (!editor) return nullptr;
    zuv_editor::EditorState& state = editor->state();
    if (auto opened = state.open_project(folder); !opened) {
        error = opened.error().text();
        return nullptr;
    }
    zuv_ecs::World& world = state.app.world;
    const std::optional<zuv_ecs::Entity> cube = zuv_scene::find_by_name(world, "Player Cube");
    if (!cube) {
        error = "the starter has no Player Cube";
        return nullptr;
    }
    world.get_mut<zuv_scene::Name>(*cube)->value = name;
    state.selection = *cube;
    if (!editor->warm_up()) {
        error = "the first frames failed";
        return nullptr;
    }
    return editor;
}

void BM_LongNameSelected(benchmark::State& state) {
    std::string error;
    auto longer = open_editor(bench_folder("long"), std::string(30'000, 'W'), error);
    auto shorter = longer ? open_editor(bench_folder("short"), "Player Cube1", error) : nullptr;
    if (!longer || !shorter) {
        state.SkipWithError(error.c_str());
        return;
    }
    bool failed = false;
    zuv_bench::alternate(
        state, [&] { failed = failed || !longer->frame(); },
        [&] { failed = failed || !shorter->frame(); });
    if (failed) state.SkipWithError("a frame failed");
}
BENCHMARK(BM_LongNameSelected)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.5);

}  // namespace

int main(int argc, char** argv) {
    const int result = zuv_bench::run_with_ratios(
        argc, argv,
        {zuv_bench::alternated("frame, 30,000-character name selected / a 12-character one",
                               "BM_LongNameSelected")});
    fs::remove_all(bench_folder("long"));
    fs::remove_all(bench_folder("short"));
    return result;
}
