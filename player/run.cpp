/*
 * Turns a project into a running App and drives it through the shell, in a window with measured
 * time or headless for a given number of frames. open_game builds the App and spawns the main
 * scene; both drivers then hand a GameFrames to the shell, which calls back into it to update and
 * draw. GameFrames keeps a reference to the Game, so the Game must outlive the session or loop.
 * Both drivers call end_game after the last frame, even a failed one, and only then return that
 * frame's error. Errors travel up as Results and become printed text and an exit code in
 * run_opened_game.
 */
#include "player/run.hpp"

#include <SDL2/SDL.h>

#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "player/screenshot.hpp"
#include "zuv_base/log.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_engine/assembly.hpp"
#include "zuv_engine/module_table.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_input/sdl_window.hpp"
#include "zuv_input/window.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_shell/gpu_session.hpp"
#include "zuv_shell/window.hpp"

namespace zuv_player {
namespace {

// Said when there is no window to open, as on a machine without a display.
constexpr std::string_view kNoDisplayHint =
    " (without a display, --screenshot renders the game headless, and xvfb-run gives the "
    "window a virtual display)";
// The clear colour of a frame without a camera: that of a new camera.
const zuv_base::Vec4 kNoCameraClear = zuv_gamesys::Camera{}.clear_color;

// The end of the game's run: every installed module's stop, the editor's
// Stop's own path, so each script's Final runs once and a game that saves
// in Final keeps its data.
void end_game(Game& game) {
    zuv_engine::stop_play(*game.app);
}

}  // namespace

// A window of 1920x1080 pixels at factor 1.5 gives an area of 1280x720 points, with 1.5 pixels per
// point and 2/3 point per pixel. The floor also keeps the divisions away from zero: a factor of 0
// counts as 0.1.
zuv_xui::UiScreen window_ui_screen(zuv_base::Vec2 inner_pixels, float scale_factor) {
    // Written so that a NaN factor also becomes the floor.
    const float s = scale_factor >= 0.1f ? scale_factor : 0.1f;
    zuv_xui::UiScreen screen;
    screen.size = {inner_pixels.x / s, inner_pixels.y / s};
    screen.pixels_per_point = s;
    screen.points_per_pixel = 1.0f / s;
    return screen;
}

// Sets neither ratio, so the one pixel per point of headless frames rests on UiScreen's default
// values.
zuv_xui::UiScreen headless_ui_screen(std::uint32_t width, std::uint32_t height) {
    zuv_xui::UiScreen screen;
    screen.size = {static_cast<float>(width), static_cast<float>(height)};
    return screen;
}

// The camera is looked up again on each call, so a switch shows in the next frame drawn. Seeing a
// camera re-arms the warning: over four frames with none, none, a camera, none, the first and the
// fourth log it.
std::optional<zuv_render::CameraView> CameraWatch::view(const zuv_core::App& app, float aspect) {
    auto view = zuv_render::active_camera_view(app.world, aspect);
    if (view) {
        warned_ = false;
    } else if (!warned_) {
        zuv_base::log_warn("zuv_player",
                           "the scene has no active camera: the frames show only the clear colour "
                           "until a camera is active");
        warned_ = true;
    }
    return view;
}

zuv_base::Result<Game> open_game(const std::filesystem::path& folder) {
    auto project = zuv_resource::Project::load(folder);
    if (!project)
        return std::unexpected(
            std::move(project.error()).with_context("opening {}", folder.string()));
    // Errors from here on are not given the folder's name.
    return open_game(std::move(*project));
}

zuv_base::Result<Game> open_game(zuv_resource::Project project) {
    Game game{std::move(project), std::make_unique<zuv_core::App>()};
    // The App is held by pointer, so its address stays the same when the Game is moved out to the
    // caller.
    zuv_core::App& app = *game.app;
    // Time and Console go in before the assembly, so they are already in the world when
    // assemble_runtime runs.
    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    zuv_engine::assemble_runtime(app, game.project.resources, game.project.config);
    // World matrices must be valid before the first frame's Update systems.
    app.stage_systems(zuv_core::Stage::Startup)
        .push_back({"initial_transforms", zuv_scene::propagate_transforms_system, false});

    const std::string& main_scene = game.project.config.project.main_scene;
    // The scene comes after the assembly, so its entities are spawned into a world that already
    // has the runtime.
    auto scene = zuv_gamesys::scenes::load_scene(app.world, main_scene);
    if (!scene) return std::unexpected(std::move(scene.error()));
    auto spawned = zuv_gamesys::scene_file::spawn(app.world, *scene);
    if (!spawned) {
        return std::unexpected(
            std::move(spawned.error()).with_context("loading scene `{}`", main_scene));
    }
    zuv_base::log_info("zuv_player", "{}: {} entities from {}", game.project.config.project.title,
                       spawned->size(), main_scene);
    return game;
}

// The shell's Window argument is ignored: events are handled against the SDL window given at
// construction.
void GameFrames::window_event(const SDL_Event& event, zuv_shell::Window*) {
    zuv_input::handle_window_event(game_.app->world, event, window_);
}

// Everything the game reads about its screen is set before app.update, so the systems of this step
// see this frame's size and focus. Only the first screen counts. With no screens the game still
// advances, on the values the last frame left.
void GameFrames::update(std::span<const zuv_shell::Screen> screens, float dt) {
    zuv_core::App& app = *game_.app;
    if (!screens.empty()) {
        // The game view is the whole target, and the cursor requests of the
        // game follow the window's focus.
        const zuv_shell::Screen& screen = screens.front();
        const zuv_base::Vec2 size = screen.inner_pixels;
        zuv_input::set_input_viewport(app.world, 0.0f, 0.0f, size.x, size.y);
        zuv_input::sync_cursor_capture(*screen.cursor, app.world, screen.focused, cursor_capture_);
        // A null window marks a headless frame. The area is inserted anew each time, so a resize
        // reaches the interface's layout in the same update.
        app.world.insert_resource(screen.window
                                      ? window_ui_screen(size, screen.pixels_per_point)
                                      : headless_ui_screen(static_cast<std::uint32_t>(size.x),
                                                           static_cast<std::uint32_t>(size.y)));
    }
    app.update(dt);
}

zuv_base::Result<void> GameFrames::draw_views(const zuv_shell::Screen&,
                                              zuv_shell::ViewFrame& frame) {
    // A missing camera is no error: the frame is cleared and counts as drawn, so the loop goes on
    // and a camera activated later can still appear.
    if (auto view = camera_.view(*game_.app, frame.aspect()))
        return frame.draw_view(*view, game_.app->world);
    frame.clear(kNoCameraClear);
    return {};
}

zuv_base::Result<void> GameFrames::draw_interface(const zuv_shell::Screen&,
                                                  zuv_shell::ViewFrame& frame) {
    // A world without a UiFrame simply has no interface to draw, which is also a success.
    auto ui = game_.app->world.get_resource<zuv_xui::UiFrame>();
    if (!ui) return {};
    return frame.draw_interface(*ui);
}

HeadlessSession::HeadlessSession(Game& game, std::unique_ptr<zuv_shell::HeadlessSession> shell)
    : shell_(std::move(shell)), frames_(game, nullptr) {}

HeadlessSession::~HeadlessSession() = default;

zuv_base::Result<std::unique_ptr<HeadlessSession>> HeadlessSession::create(Game& game,
                                                                           std::uint32_t width,
                                                                           std::uint32_t height) {
    auto shell =
        zuv_shell::HeadlessSession::create(game.project.config.project.title, width, height);
    if (!shell) return std::unexpected(std::move(shell.error()));
    // Plain new, because std::make_unique can't reach the private constructor. The shell session
    // is created first, so a HeadlessSession is not built around a failed one.
    return std::unique_ptr<HeadlessSession>(new HeadlessSession(game, std::move(*shell)));
}

zuv_base::Result<void> HeadlessSession::frame() {
    return shell_->frame(frames_);
}

zuv_base::Result<std::vector<std::uint8_t>> HeadlessSession::pixels() {
    return shell_->pixels();
}

zuv_base::Result<void> run_screenshot(Game& game, const std::filesystem::path& path,
                                      std::uint32_t frames, std::uint32_t width,
                                      std::uint32_t height) {
    // Checked before any rendering, so an unusable path fails at once and not after all the frames
    // have run.
    if (auto writable = check_screenshot_path(path); !writable) return writable;
    auto session = HeadlessSession::create(game, width, height);
    if (!session) return std::unexpected(std::move(session.error()));
    // Starts as a success, which lets the loop begin; the first failed frame turns it false and
    // stops the loop. If frame 10 of 60 fails, the other 50 are not tried.
    zuv_base::Result<void> drawn;
    for (std::uint32_t i = 0; i < frames && drawn; ++i) drawn = (*session)->frame();
    // Comes before the test of `drawn`, so that a game whose frame failed is ended too.
    end_game(game);
    if (!drawn) return drawn;
    auto pixels = (*session)->pixels();
    if (!pixels) return std::unexpected(std::move(pixels.error()));
    return write_screenshot(path, width, height, *pixels);
}

zuv_base::Result<void> run_window(Game& game) {
    const auto& display = game.project.config.display;
    const std::string& title = game.project.config.project.title;
    // Each of the following locals builds on earlier ones, and they are destroyed in reverse: the
    // frame loop and the GPU session go before the window, the window before the window system.
    // Moving a declaration changes that order.
    auto system = zuv_shell::WindowSystem::start();
    if (!system)
        return zuv_base::fail("cannot start the window system: {}{}", system.error().text(),
                              kNoDisplayHint);
    auto window = zuv_shell::Window::open(*system, {.title = title,
                                                    .width = display.width,
                                                    .height = display.height,
                                                    .fullscreen_desktop = display.fullscreen});
    if (!window)
        return zuv_base::fail("cannot open the game window: {}{}", window.error().text(),
                              kNoDisplayHint);
    auto display_handle = (*window)->display();
    if (!display_handle) return std::unexpected(std::move(display_handle.error()));
    auto gpu = zuv_shell::GpuSession::create(*display_handle, title);
    if (!gpu) return std::unexpected(std::move(gpu.error()));
    if (auto attached = (*gpu)->attach(**window, display.vsync); !attached) return attached;

    // A named array declared before the loop, so that a view of it stays valid for as long as the
    // loop lives.
    zuv_shell::Window* const windows[] = {window->get()};
    zuv_shell::FrameLoop loop(**gpu, windows);
    GameFrames frames(game, (*window)->sdl());
    // Taken after the setup, so the time spent opening the window and the GPU is not part of the
    // first step. A steady clock does not jump when the system time is changed.
    auto last = std::chrono::steady_clock::now();
    // Closing the window, and SIGINT, SIGTERM or SIGHUP, come as the quit
    // event that ends the loop.
    zuv_base::Result<bool> running = true;
    // An error and a false both end the loop, but only the error is returned below. The Result is
    // tested first because a failed one has no value to read.
    while (running && *running) {
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        running = loop.run_frame(frames, dt);
    }
    end_game(game);
    if (!running) return std::unexpected(std::move(running.error()));
    return {};
}

namespace {

// Takes the Result of open_game unopened, so both run_game overloads share one place that prints
// errors and picks the exit code.
int run_opened_game(zuv_base::Result<Game> game, const Options& options) {
    if (!game) {
        fmt::print(stderr, "zuv-player: {}\n", game.error().text());
        return kExitFailed;
    }
    zuv_base::Result<void> outcome;
    if (options.screenshot) {
        // Without --frames and --size this is a single frame of 1280x720.
        outcome = run_screenshot(*game, *options.screenshot, options.frames.value_or(1),
                                 options.width.value_or(1280), options.height.value_or(720));
    } else {
        outcome = run_window(*game);
    }
    if (!outcome) {
        fmt::print(stderr, "zuv-player: {}\n", outcome.error().text());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

int run_game(const std::filesystem::path& folder, const Options& options) {
    return run_opened_game(open_game(folder), options);
}

int run_game(zuv_resource::Project project, const Options& options) {
    return run_opened_game(open_game(std::move(project)), options);
}

}  // namespace zuv_player
