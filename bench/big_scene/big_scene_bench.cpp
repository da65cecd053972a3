// The editor's frame on a scene of 10,000 objects (the starter's scene with
// cubes, spheres, tori and pyramids on a grid) against the same frame on
// the starter itself, on a headless target of the software Vulkan device:
// with the pointer resting over the Objects list, and while the wheel
// scrolls it. Each is the main thread's CPU time of one whole frame (the
// UI pass, the views, the painter), the two editors' frames alternated;
// the ratio is the big scene's over the starter's.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/headless_editor.hpp"
#include "common/ratios.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_scene/transform.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 1480;
constexpr std::uint32_t kHeight = 900;
constexpr int kObjects = 10'000;

// The objects spawned one by one in an editor of their own, in rows of a
// hundred, and the scene saved.
bool add_objects(const fs::path& folder, int count, std::string& error) {
    zuv_editor::EditorState state;
    if (auto opened = state.open_project(folder); !opened) {
        error = opened.error().text();
        return false;
    }
    constexpr zuv_editor::ObjectKind kKinds[] = {
        zuv_editor::ObjectKind::Cube, zuv_editor::ObjectKind::Sphere, zuv_editor::ObjectKind::Torus,
        zuv_editor::ObjectKind::Pyramid};
    for (int i = 0; i < count; ++i) {
        const zuv_ecs::Entity e = state.spawn_object(kKinds[i % 4]);
        if (auto t = state.app.world.get_mut<zuv_scene::Transform>(e))
            t->translation = {static_cast<float>(i % 100) * 2.0f - 100.0f, 0.5f,
                              static_cast<float>(i / 100) * 2.0f - 100.0f};
    }
    if (auto saved = state.save_scene(); !saved) {
        error = saved.error().text();
        return false;
    }
    return true;
}

// The starter copied to `folder` once, with `extra_objects` added and
// saved, then opened in an editor as a saved scene is.
std::unique_ptr<zuv_bench::HeadlessEditor> open_editor(const fs::path& folder, int extra_objects,
                                                       std::string& error) {
    if (!fs::exists(folder / "main.zscene") || extra_objects == 0) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(fs::path(ZUV_EXAMPLES_DIR) / "starter", folder, fs::copy_options::recursive);
        if (extra_objects > 0 && !add_objects(folder, extra_objects, error)) return nullptr;
    }
    auto editor = zuv_bench::HeadlessEditor::create(kWidth, kHeight, error);
    if (!editor) return nullptr;
    zuv_editor::EditorState& state = editor->state();
    if (auto opened = state.open_project(folder); !opened) {
        error = opened.error().text();
        return nullptr;
    }
    state.selection.reset();
    if (!editor->warm_up()) {
        error = "the first frames failed";
        return nullptr;
    }
    return editor;
}

// A point inside the Objects list, from the marks of the last frame.
std::optional<zuv_ui::Vec2> over_objects_list(zuv_bench::HeadlessEditor& editor) {
    for (const auto& [id, rect] : editor.app().ui_ctx.marks()) {
        if (id.starts_with("object_row ")) return rect.center();
    }
    return std::nullopt;
}

fs::path bench_folder(std::string_view name) {
    return fs::temp_directory_path() /
           ("zuv_bench_big_scene_" + std::to_string(::getpid()) + "_" + std::string(name));
}

// Both editors with the pointer over their Objects lists; `scroll` turns
// the wheel a line down every frame, and back up once the list's end
// would be near, so the big list scrolls the whole time.
void objects_list_frames(benchmark::State& state, bool scroll) {
    std::string error;
    auto big = open_editor(bench_folder("big"), kObjects, error);
    auto starter = big ? open_editor(bench_folder("starter"), 0, error) : nullptr;
    if (!big || !starter) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto big_at = over_objects_list(*big);
    const auto starter_at = over_objects_list(*starter);
    if (!big_at || !starter_at) {
        state.SkipWithError("no Objects row is shown");
        return;
    }
    big->move_pointer(*big_at);
    starter->move_pointer(*starter_at);
    for (int i = 0; i < 3; ++i) {
        big->frame();
        starter->frame();
    }
    int step = 0;
    bool failed = false;
    const auto frame = [&](zuv_bench::HeadlessEditor& editor) {
        if (scroll) editor.wheel((step / 2000) % 2 == 0 ? -1.0f : 1.0f);
        failed = failed || !editor.frame();
    };
    zuv_bench::alternate(
        state,
        [&] {
            frame(*big);
            ++step;
        },
        [&] { frame(*starter); });
    if (failed) state.SkipWithError("a frame failed");
}

void BM_ObjectsListHovered(benchmark::State& state) {
    objects_list_frames(state, false);
}
BENCHMARK(BM_ObjectsListHovered)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.5);

void BM_ObjectsListScrolled(benchmark::State& state) {
    objects_list_frames(state, true);
}
BENCHMARK(BM_ObjectsListScrolled)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.5);

}  // namespace

int main(int argc, char** argv) {
    const int result = zuv_bench::run_with_ratios(
        argc, argv,
        {zuv_bench::alternated("10,000-object frame, pointer over the Objects list / the starter's",
                               "BM_ObjectsListHovered"),
         zuv_bench::alternated("10,000-object frame, Objects list scrolling / the starter's",
                               "BM_ObjectsListScrolled")});
    fs::remove_all(bench_folder("big"));
    fs::remove_all(bench_folder("starter"));
    return result;
}
