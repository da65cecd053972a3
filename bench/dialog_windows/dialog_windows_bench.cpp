// The memory a dialog window's interface costs while it is open and keeps
// once it is closed, over 10 open-and-close cycles, read from the heap's
// own count of bytes in use (mallinfo2: arenas and mapped blocks, every
// thread's, the software device's images included).
//
// - BM_DialogContexts: beside the main window's context (the editor's
//   fonts and theme, painted on the headless device), a dialog's context
//   and painter made, drawn for three frames and dropped, as the editor's
//   dialog windows do: sharing the main context's fonts and atlas texture.
// - BM_FreshContext, the reference: the same dialog in a fresh context of
//   its own, with its own fonts, atlas image and atlas texture (what one
//   lone context costs).
// - BM_DialogWindows: the editor itself on examples/starter, its keyboard
//   shortcuts dialog opened and closed in a native window (the window, its
//   swapchain and everything the editor makes for it); BM_BareWindows, its
//   floor: a window of the same size attached and closed with nothing
//   drawn. Both need a display: run under xvfb-run; skipped otherwise.
//
// Counters, medians of the cycles: "object_bytes" (headless rows), what
// dropping the dialog's context and painter frees at once; "open_bytes"
// (window rows), what the heap holds more while a dialog is open than once
// it is closed and its frames are done (on the headless loop that figure
// swings by a few hundred kB with the number of contexts painted, whatever
// they hold, so those rows report the objects alone); "kept_per_cycle",
// what it holds more after cycle 10 than after cycle 1, divided by 9 (the
// first cycle bakes the sizes the dialog asks for and warms the device's
// caches: kept for good, once). The ratio lines divide ours by the fresh
// context and the dialog window by the bare window.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/editor_session.hpp"
#include "common/ratios.hpp"
#include "zuv_base/log.hpp"
#include "zuv_editor_app/window.hpp"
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

namespace fs = std::filesystem;

constexpr int kCycles = 10;
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

double heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// What the cycles measured, as counters.
struct Cycles {
    std::vector<double> open;     // bytes in use while open, per cycle
    std::vector<double> after;    // bytes in use after each close
    std::vector<double> objects;  // bytes the dialog's objects freed

    void report(benchmark::State& state) const {
        if (after.size() < 2 || open.size() != after.size()) return;
        if (objects.empty()) {
            std::vector<double> held;
            for (std::size_t i = 0; i < open.size(); ++i) held.push_back(open[i] - after[i]);
            state.counters["open_bytes"] = zuv_bench::median(held);
        } else {
            state.counters["object_bytes"] = zuv_bench::median(objects);
        }
        state.counters["kept_per_cycle"] =
            (after.back() - after.front()) / static_cast<double>(after.size() - 1);
    }
};

// A UI context and its painter, drawn by `draw` into the session's image.
struct Window {
    std::unique_ptr<zuv_ui::Context> context;
    std::unique_ptr<zuv_ui::Painter> painter;
    std::function<void(zuv_ui::Ui&)> draw;
};

// The main window's context and, while one is open, a dialog's, drawn in
// turn each frame as the editor's frame draws its windows.
class Windows final : public zuv_shell::FrameProgram {
  public:
    void window_event(const SDL_Event&, zuv_shell::Window*) override {}
    void update(std::span<const zuv_shell::Screen>, float dt) override {
        time_ += dt;
        for (Window* w : {&main, &dialog}) {
            if (!w->context) continue;
            zuv_ui::FrameInput input;
            input.time = time_;
            input.delta = dt;
            input.screen_size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
            zuv_ui::Ui ui = w->context->begin_frame(input);
            w->draw(ui);
            w->context->end_frame();
        }
    }
    zuv_ecs::World& world() override { return scene_; }
    zuv_base::Result<void> draw_views(const zuv_shell::Screen&, zuv_shell::ViewFrame& f) override {
        f.clear({0, 0, 0, 1});
        return {};
    }
    zuv_base::Result<void> draw_interface(const zuv_shell::Screen&,
                                          zuv_shell::ViewFrame& f) override {
        for (Window* w : {&main, &dialog}) {
            if (!w->context) continue;
            if (auto painted = w->painter->paint(f, *w->context); !painted) return painted;
        }
        return {};
    }

    Window main;
    Window dialog;

  private:
    zuv_ecs::World scene_;
    double time_ = 0;
};

void main_panel(zuv_ui::Ui& ui) {
    ui.window("main", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{900, 800}},
              [](zuv_ui::Ui& ui) {
                  for (int i = 0; i < 40; ++i) {
                      zuv_editor::widgets::field_label(ui, "Property");
                      ui.same_line();
                      ui.button("Reset");
                  }
              });
}

// A dialog as the editor draws one: its title at 14 points, rows of text
// and buttons.
void dialog_panel(zuv_ui::Ui& ui) {
    ui.window("dialog", {.position = zuv_ui::Vec2{400, 100}, .size = zuv_ui::Vec2{428, 520}},
              [](zuv_ui::Ui& ui) {
                  ui.label("Keyboard shortcuts", {.size = 14});
                  for (int i = 0; i < 20; ++i) {
                      ui.label("Save the scene");
                      ui.same_line();
                      ui.label("Ctrl+S", {.size = 11.5f});
                  }
                  zuv_editor::widgets::tinted_button(ui, "Close");
              });
}

// Cycles of a dialog opened by `open` beside a painted main window.
void dialog_cycles(benchmark::State& state, bool shared) {
    auto session = zuv_shell::HeadlessSession::create("zuv dialog bench", kWidth, kHeight);
    if (!session) {
        state.SkipWithError(session.error().text().c_str());
        return;
    }
    const zuv_render::Renderer& renderer = (*session)->gpu().renderer();
    zuv_shell::TextureRegistry registry((*session)->gfx(), renderer.texture_layout(),
                                        renderer.texture_sampler());
    for (auto _ : state) {
        Cycles cycles;
        {
            Windows windows;
            windows.main.context = std::make_unique<zuv_ui::Context>();
            zuv_editor::theme::install_fonts(*windows.main.context);
            windows.main.painter = std::make_unique<zuv_ui::Painter>(registry);
            windows.main.draw = main_panel;
            auto frames = [&](int n) {
                for (int i = 0; i < n; ++i) {
                    if (auto drawn = (*session)->frame(windows); !drawn) {
                        state.SkipWithError(drawn.error().text().c_str());
                        return false;
                    }
                }
                return true;
            };
            if (!frames(3)) return;
            for (int cycle = 0; cycle < kCycles; ++cycle) {
                if (shared) {
                    windows.dialog.context =
                        std::make_unique<zuv_ui::Context>(windows.main.context->shared_fonts());
                    zuv_editor::theme::apply(*windows.dialog.context,
                                             zuv_editor::theme::is_light());
                    windows.dialog.painter = std::make_unique<zuv_ui::Painter>(
                        registry, windows.main.painter->shared_atlas());
                } else {
                    windows.dialog.context = std::make_unique<zuv_ui::Context>();
                    zuv_editor::theme::install_fonts(*windows.dialog.context);
                    windows.dialog.painter = std::make_unique<zuv_ui::Painter>(registry);
                }
                windows.dialog.draw = dialog_panel;
                if (!frames(3)) return;
                cycles.open.push_back(heap_in_use());
                windows.dialog = {};
                cycles.objects.push_back(cycles.open.back() - heap_in_use());
                // The frames in flight end and what they sampled is freed.
                if (!frames(3)) return;
                cycles.after.push_back(heap_in_use());
            }
        }
        cycles.report(state);
    }
}

void BM_DialogContexts(benchmark::State& state) {
    dialog_cycles(state, true);
}
BENCHMARK(BM_DialogContexts)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_FreshContext(benchmark::State& state) {
    dialog_cycles(state, false);
}
BENCHMARK(BM_FreshContext)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// ---- the editor's own dialog windows ----

const fs::path kProject = fs::path(ZUV_EXAMPLES_DIR) / "starter";

fs::path settings_folder() {
    return zuv_bench::editor_settings_folder("dialogs");
}

void BM_DialogWindows(benchmark::State& state) {
    if (!zuv_bench::has_display(state)) return;
    for (auto _ : state) {
        Cycles cycles;
        zuv_editor::EditorApp app(zuv_editor::LaunchOptions{}, kProject, settings_folder());
        auto editor = zuv_editor::EditorWindow::open(app);
        if (!editor) {
            state.SkipWithError(editor.error().text().c_str());
            return;
        }
        auto steps = [&](int n) {
            for (int i = 0; i < n; ++i) {
                zuv_bench::wake_editor();
                auto stepped = (*editor)->step();
                if (!stepped || !*stepped) {
                    state.SkipWithError(stepped ? "the editor ended"
                                                : stepped.error().text().c_str());
                    return false;
                }
            }
            return true;
        };
        if (!steps(5)) return;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            app.ui.shortcuts_open = true;
            if (!steps(4)) return;
            cycles.open.push_back(heap_in_use());
            app.ui.shortcuts_open = false;
            if (!steps(4)) return;
            cycles.after.push_back(heap_in_use());
        }
        cycles.report(state);
    }
}
BENCHMARK(BM_DialogWindows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The floor under BM_DialogWindows: a bare window of the dialog's size
// opened, attached to a GPU session and closed, with no interface (what the
// window system and the driver keep).
void BM_BareWindows(benchmark::State& state) {
    if (!zuv_bench::has_display(state)) return;
    for (auto _ : state) {
        Cycles cycles;
        auto system = zuv_shell::WindowSystem::start();
        if (!system) {
            state.SkipWithError(system.error().text().c_str());
            return;
        }
        auto main =
            zuv_shell::Window::open(*system, {.title = "main", .width = 640, .height = 400});
        if (!main) {
            state.SkipWithError(main.error().text().c_str());
            return;
        }
        auto display = (*main)->display();
        if (!display) {
            state.SkipWithError(display.error().text().c_str());
            return;
        }
        auto gpu = zuv_shell::GpuSession::create(*display, "zuv dialog bench");
        if (!gpu || !(*gpu)->attach(**main, true)) {
            state.SkipWithError("no GPU session for the window");
            return;
        }
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            auto dialog = zuv_shell::Window::open(
                *system, {.title = "Zuv", .width = 428, .height = 520, .resizable = false});
            if (!dialog || !(*gpu)->attach(**dialog, false)) {
                state.SkipWithError("no dialog window");
                return;
            }
            cycles.open.push_back(heap_in_use());
            dialog->reset();
            cycles.after.push_back(heap_in_use());
        }
        cycles.report(state);
    }
}
BENCHMARK(BM_BareWindows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    zuv_base::set_log_filter("warn");
    const int status =
        zuv_bench::run_with_ratios(argc, argv,
                                   {{"dialog object bytes, shared fonts / a fresh context",
                                     "BM_DialogContexts", "BM_FreshContext", "object_bytes"},
                                    {"dialog window open bytes / a bare window", "BM_DialogWindows",
                                     "BM_BareWindows", "open_bytes"}});
    std::error_code ignored;
    fs::remove_all(settings_folder(), ignored);
    return status;
}
