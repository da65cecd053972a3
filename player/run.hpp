#pragma once
// Running a game folder: the App with the runtime assembly and the main
// scene, then either the frame loop in a window or the headless screenshot
// mode. One frame reads top to bottom in each loop: window events -> input,
// App::update, renderer prepare, record the view, present.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "player/cli.hpp"
#include "zuv_base/error.hpp"
#include "zuv_core/app.hpp"
#include "zuv_input/window.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_resource/project.hpp"
#include "zuv_xui/runtime/frame.hpp"

namespace zuv_player {

// Exit codes of the player.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitNoProject = 2;

// The game as the loops run it: the opened project and its App with the
// runtime assembled, the Startup system "initial_transforms" registered and
// the main scene spawned.
struct Game {
    zuv_resource::Project project;
    std::unique_ptr<zuv_core::App> app;
};

zuv_base::Result<Game> open_game(const std::filesystem::path& folder);
// The same for a project already opened (a folder's or a sealed pack's).
zuv_base::Result<Game> open_game(zuv_resource::Project project);

// The drawable area the game's interface is laid out in, inserted before
// every App::update. A window's inner size in pixels is measured in points
// of `scale_factor` pixels (raised to at least 0.1); headless frames have
// one pixel per point.
zuv_xui::UiScreen window_ui_screen(zuv_base::Vec2 inner_pixels, float scale_factor);
zuv_xui::UiScreen headless_ui_screen(std::uint32_t width, std::uint32_t height);

// The view of the game's active camera each frame. A frame without one shows
// the clear colour, and the first such frame after a camera was seen (or at
// the start) logs one warning.
class CameraWatch {
  public:
    std::optional<zuv_render::CameraView> view(const zuv_core::App& app, float aspect);

  private:
    bool warned_ = false;
};

// A headless renderer for one game: a context without a display, the
// renderer and an offscreen target. Each frame() gives Input the target's
// size as the game view, runs App::update with a fixed 1/60 s step and draws
// from the active camera.
class HeadlessSession {
  public:
    static zuv_base::Result<std::unique_ptr<HeadlessSession>> create(Game& game,
                                                                     std::uint32_t width,
                                                                     std::uint32_t height);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    zuv_base::Result<void> frame();
    // The last frame's pixels, RGBA8, top row first.
    zuv_base::Result<std::vector<std::uint8_t>> pixels();

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

  private:
    struct Gpu;
    HeadlessSession(Game& game, std::unique_ptr<Gpu> gpu, std::uint32_t width,
                    std::uint32_t height);
    Game& game_;
    std::unique_ptr<Gpu> gpu_;
    std::uint32_t width_, height_;
    std::uint64_t frames_ = 0;
    zuv_input::CursorCaptureState cursor_capture_;
    CameraWatch camera_;
};

// Renders `frames` frames of 1/60 s headless and writes the last one.
zuv_base::Result<void> run_screenshot(Game& game, const std::filesystem::path& path,
                                      std::uint32_t frames, std::uint32_t width,
                                      std::uint32_t height);

// Runs the game in a window until it is closed.
zuv_base::Result<void> run_window(Game& game);

// open_game, then the mode the options ask for; returns the exit code.
int run_game(const std::filesystem::path& folder, const Options& options);
int run_game(zuv_resource::Project project, const Options& options);

}  // namespace zuv_player
