#include "zuv_editor_app/window.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

#include "zuv_base/log.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_shell/screenshot.hpp"

namespace zuv_editor {
namespace {

// Said when there is no window to open, as on a machine without a display.
constexpr std::string_view kNoDisplayHint = " (xvfb-run gives the editor a virtual display)";

}  // namespace

EditorWindow::EditorWindow(EditorApp& app, zuv_shell::WindowSystem system)
    : app_(app), system_(std::move(system)), last_frame_(std::chrono::steady_clock::now()) {}

EditorWindow::~EditorWindow() = default;

zuv_base::Result<std::unique_ptr<EditorWindow>> EditorWindow::open(EditorApp& app) {
    auto system = zuv_shell::WindowSystem::start();
    if (!system)
        return zuv_base::fail("cannot start the window system: {}{}", system.error().text(),
                              kNoDisplayHint);
    std::unique_ptr<EditorWindow> editor(new EditorWindow(app, *system));
    auto window = zuv_shell::Window::open(
        editor->system_, {.title = "Zuv", .width = kWindowWidth, .height = kWindowHeight});
    if (!window)
        return zuv_base::fail("cannot open the editor window: {}{}", window.error().text(),
                              kNoDisplayHint);
    editor->window_ = std::move(*window);
    SDL_SetWindowMinimumSize(editor->window_->sdl(), kWindowMinWidth, kWindowMinHeight);

    auto display = editor->window_->display();
    if (!display) return std::unexpected(std::move(display.error()));
    auto gpu = zuv_shell::GpuSession::create(*display, "Zuv Editor");
    if (!gpu) return std::unexpected(std::move(gpu.error()));
    editor->gpu_ = std::move(*gpu);
    if (auto attached = editor->gpu_->attach(*editor->window_, true); !attached)
        return std::unexpected(std::move(attached.error()));

    const zuv_render::Renderer& renderer = editor->gpu_->renderer();
    editor->textures_ = std::make_unique<zuv_shell::TextureRegistry>(
        editor->gpu_->gfx(), renderer.texture_layout(), renderer.texture_sampler());
    zuv_shell::Window* const windows[] = {editor->window_.get()};
    editor->loop_ = std::make_unique<zuv_shell::FrameLoop>(*editor->gpu_, windows);
    editor->frames_ = std::make_unique<EditorFrames>(app, *editor->textures_, *editor->window_);
    editor->open_startup_project();
    return editor;
}

void EditorWindow::open_startup_project() {
    if (!app_.startup_project) return;
    const std::filesystem::path folder = std::move(*app_.startup_project);
    app_.startup_project.reset();
    auto opened = app_.state.open_project(folder);
    if (!opened) {
        // The editor keeps running without a project; the status line says why.
        app_.state.report_error(
            std::move(opened.error()).with_context("opening {}", folder.string()));
        return;
    }
    remember_recent(app_.ui.recent_projects, folder, app_.settings);
}

zuv_base::Result<bool> EditorWindow::step() {
    if (frames_->finished()) return false;
    const std::chrono::milliseconds wait = frames_->next_wait();
    if (wait.count() > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait.count()));

    const auto now = std::chrono::steady_clock::now();
    const float dt = std::chrono::duration<float>(now - last_frame_).count();
    last_frame_ = now;
    auto running = loop_->run_frame(*frames_, dt);
    if (!running) return std::unexpected(std::move(running.error()));
    if (!*running) return false;
    if (auto written = frames_->after_present(); !written)
        return std::unexpected(std::move(written.error()));
    return !frames_->finished();
}

zuv_base::Result<void> run_editor(const LaunchOptions& options,
                                  const std::optional<std::filesystem::path>& project) {
    // A mistyped screenshot path costs no window.
    if (options.screenshot) {
        if (auto writable = zuv_shell::check_screenshot_path(*options.screenshot); !writable)
            return writable;
    }
    EditorApp app(options, project, settings_folder());
    auto editor = EditorWindow::open(app);
    if (!editor) return std::unexpected(std::move(editor.error()));
    for (;;) {
        auto running = (*editor)->step();
        if (!running) return std::unexpected(std::move(running.error()));
        if (!*running) return {};
    }
}

}  // namespace zuv_editor
