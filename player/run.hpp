#pragma once
// Running a game folder: the App with the runtime assembly and the main
// scene, then the shell's frame loop either in a window or headless for the
// screenshot mode. The player gives the loop its own steps of a frame
// (GameFrames): the game's input and update, the active camera's view and
// the game interface.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "player/cli.hpp"
#include "zuv_base/error.hpp"
#include "zuv_core/app.hpp"
#include "zuv_input/window.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_resource/project.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/headless.hpp"
#include "zuv_xui/runtime/frame.hpp"

struct SDL_Window;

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

// The player's steps of the shell's frame for one game: the window's events
// into the game's input; the game view, the cursor requests and the
// interface's drawable area fed before every App::update; the active
// camera's view (the clear colour without one), then the game interface.
class GameFrames final : public zuv_shell::FrameProgram {
  public:
    // `window`: the game's window, whose events the input takes; none when
    // headless.
    GameFrames(Game& game, SDL_Window* window) : game_(game), window_(window) {}

    void window_event(const SDL_Event& event, zuv_shell::Window* window) override;
    void update(std::span<const zuv_shell::Screen> screens, float dt) override;
    zuv_ecs::World& world() override { return game_.app->world; }
    zuv_base::Result<void> draw_views(const zuv_shell::Screen& screen,
                                      zuv_shell::ViewFrame& frame) override;
    zuv_base::Result<void> draw_interface(const zuv_shell::Screen& screen,
                                          zuv_shell::ViewFrame& frame) override;

  private:
    Game& game_;
    SDL_Window* window_;
    zuv_input::CursorCaptureState cursor_capture_;
    CameraWatch camera_;
};

// A headless renderer for one game: the shell's headless session (a context
// without a display, the renderer and an offscreen target) running the
// game's frames. Each frame() gives Input the target's size as the game
// view, runs App::update with a fixed 1/60 s step and draws from the active
// camera.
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

    std::uint32_t width() const { return shell_->width(); }
    std::uint32_t height() const { return shell_->height(); }

  private:
    HeadlessSession(Game& game, std::unique_ptr<zuv_shell::HeadlessSession> shell);
    std::unique_ptr<zuv_shell::HeadlessSession> shell_;
    GameFrames frames_;
};

// Renders `frames` frames of 1/60 s headless and writes the last one. After
// the last frame, or the one that failed, the game ends as the editor's
// Stop ends play: every script's Final runs once.
zuv_base::Result<void> run_screenshot(Game& game, const std::filesystem::path& path,
                                      std::uint32_t frames, std::uint32_t width,
                                      std::uint32_t height);

// Runs the game in a window until it is closed or the process is asked to
// stop (SIGINT, SIGTERM, SIGHUP), then ends it as run_screenshot does.
zuv_base::Result<void> run_window(Game& game);

// open_game, then the mode the options ask for; returns the exit code.
int run_game(const std::filesystem::path& folder, const Options& options);
int run_game(zuv_resource::Project project, const Options& options);

}  // namespace zuv_player
