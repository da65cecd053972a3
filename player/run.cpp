#include "player/run.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "player/screenshot.hpp"
#include "zuv_base/log.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_engine/assembly.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_graphics/display.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/swapchain.hpp"
#include "zuv_input/sdl_window.hpp"
#include "zuv_input/window.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/view.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_player {
namespace {

constexpr float kFixedDt = 1.0f / 60.0f;
// Said when there is no window to open, as on a machine without a display.
constexpr std::string_view kNoDisplayHint =
    " (without a display, --screenshot renders the game headless, and xvfb-run gives the "
    "window a virtual display)";
// The clear colour of a frame without a camera: that of a new camera.
const zuv_base::Vec4 kNoCameraClear = zuv_gamesys::Camera{}.clear_color;

using zuv_graphics::Gfx;
using zuv_render::Renderer;

// Owns the renderer so that it is destroyed before the context, on every
// path out of a loop.
struct RendererHolder {
    Gfx& gfx;
    std::unique_ptr<Renderer> renderer;
    ~RendererHolder() {
        if (renderer) {
            gfx.wait_idle();
            renderer->destroy(gfx);
        }
    }
};

// The player's window as the game's input sees it, fed every frame before
// App::update: the game view is the whole window, and the cursor requests of
// the game follow the window's focus.
void feed_window_state(zuv_ecs::World& world, zuv_input::CursorWindow& window, bool focused,
                       zuv_base::Vec2 size, zuv_input::CursorCaptureState& capture) {
    zuv_input::set_input_viewport(world, 0.0f, 0.0f, size.x, size.y);
    zuv_input::sync_cursor_capture(window, world, focused, capture);
}

// Headless mode has no window: cursor requests are taken and go nowhere.
class NoCursorWindow final : public zuv_input::CursorWindow {
  public:
    bool set_cursor_grab(zuv_input::CursorGrab) override { return true; }
    void set_cursor_visible(bool) override {}
};

}  // namespace

zuv_xui::UiScreen window_ui_screen(zuv_base::Vec2 inner_pixels, float scale_factor) {
    // Written so that a NaN factor also becomes the floor.
    const float s = scale_factor >= 0.1f ? scale_factor : 0.1f;
    zuv_xui::UiScreen screen;
    screen.size = {inner_pixels.x / s, inner_pixels.y / s};
    screen.pixels_per_point = s;
    screen.points_per_pixel = 1.0f / s;
    return screen;
}

zuv_xui::UiScreen headless_ui_screen(std::uint32_t width, std::uint32_t height) {
    zuv_xui::UiScreen screen;
    screen.size = {static_cast<float>(width), static_cast<float>(height)};
    return screen;
}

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
    return open_game(std::move(*project));
}

zuv_base::Result<Game> open_game(zuv_resource::Project project) {
    Game game{std::move(project), std::make_unique<zuv_core::App>()};
    zuv_core::App& app = *game.app;
    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    zuv_engine::assemble_runtime(app, game.project.resources, game.project.config);
    // World matrices must be valid before the first frame's Update systems.
    app.stage_systems(zuv_core::Stage::Startup)
        .push_back({"initial_transforms", zuv_scene::propagate_transforms_system, false});

    const std::string& main_scene = game.project.config.project.main_scene;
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

struct HeadlessSession::Gpu {
    std::unique_ptr<Gfx> gfx;
    std::unique_ptr<Renderer> renderer;
    std::optional<zuv_render::OffscreenTarget> target;
    ~Gpu() {
        if (!gfx) return;
        gfx->wait_idle();
        if (target) zuv_render::destroy_offscreen_target(*gfx, *target);
        if (renderer) renderer->destroy(*gfx);
    }
};

HeadlessSession::HeadlessSession(Game& game, std::unique_ptr<Gpu> gpu, std::uint32_t width,
                                 std::uint32_t height)
    : game_(game), gpu_(std::move(gpu)), width_(width), height_(height) {}

HeadlessSession::~HeadlessSession() = default;

zuv_base::Result<std::unique_ptr<HeadlessSession>> HeadlessSession::create(Game& game,
                                                                           std::uint32_t width,
                                                                           std::uint32_t height) {
    auto gpu = std::make_unique<Gpu>();
    auto gfx = Gfx::create(std::nullopt, game.project.config.project.title);
    if (!gfx) return std::unexpected(std::move(gfx.error()));
    gpu->gfx = std::move(*gfx);
    auto renderer = Renderer::create(*gpu->gfx);
    if (!renderer) return std::unexpected(std::move(renderer.error()));
    gpu->renderer = std::move(*renderer);
    auto target = zuv_render::create_offscreen_target(*gpu->gfx, width, height);
    if (!target) return std::unexpected(std::move(target.error()));
    gpu->target = std::move(*target);
    return std::unique_ptr<HeadlessSession>(
        new HeadlessSession(game, std::move(gpu), width, height));
}

zuv_base::Result<void> HeadlessSession::frame() {
    zuv_core::App& app = *game_.app;
    ++frames_;
    NoCursorWindow no_window;
    feed_window_state(app.world, no_window, true,
                      {static_cast<float>(width_), static_cast<float>(height_)}, cursor_capture_);
    app.world.insert_resource(headless_ui_screen(width_, height_));
    app.update(kFixedDt);
    Renderer& renderer = *gpu_->renderer;
    const Gfx& gfx = *gpu_->gfx;
    renderer.prepare_frame(gfx, app.world);
    auto view = camera_.view(app, static_cast<float>(width_) / static_cast<float>(height_));
    const zuv_render::ViewTarget target = gpu_->target->target();
    // The scene (or the clear colour), then the interface over it.
    zuv_base::Result<void> drawn;
    auto submitted = gfx.submit_one_time([&](VkCommandBuffer cmd) {
        if (view) {
            drawn = renderer.render_view(gfx, cmd, frames_, target, *view, app.world);
        } else {
            zuv_render::record_clear_view(gfx, cmd, target, kNoCameraClear);
        }
        auto ui = app.world.get_resource<zuv_xui::UiFrame>();
        if (drawn && ui) drawn = renderer.record_interface(gfx, cmd, frames_, target, *ui);
    });
    if (!submitted) drawn = std::move(submitted);
    if (!drawn)
        return std::unexpected(std::move(drawn.error()).with_context("drawing frame {}", frames_));
    return {};
}

zuv_base::Result<std::vector<std::uint8_t>> HeadlessSession::pixels() {
    return zuv_render::read_back_rgba8(*gpu_->gfx, gpu_->target->image);
}

zuv_base::Result<void> run_screenshot(Game& game, const std::filesystem::path& path,
                                      std::uint32_t frames, std::uint32_t width,
                                      std::uint32_t height) {
    auto session = HeadlessSession::create(game, width, height);
    if (!session) return std::unexpected(std::move(session.error()));
    for (std::uint32_t i = 0; i < frames; ++i) {
        auto drawn = (*session)->frame();
        if (!drawn) return drawn;
    }
    auto pixels = (*session)->pixels();
    if (!pixels) return std::unexpected(std::move(pixels.error()));
    return write_screenshot(path, width, height, *pixels);
}

zuv_base::Result<void> run_window(Game& game) {
    const auto& display = game.project.config.display;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return zuv_base::fail("cannot start the window system: {}{}", SDL_GetError(),
                              kNoDisplayHint);
    struct SdlGuard {
        ~SdlGuard() { SDL_Quit(); }
    } sdl_guard;

    Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (display.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(
        game.project.config.project.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        static_cast<int>(display.width), static_cast<int>(display.height), flags);
    if (!window)
        return zuv_base::fail("cannot open the game window: {}{}", SDL_GetError(), kNoDisplayHint);
    struct WindowGuard {
        SDL_Window* window;
        ~WindowGuard() { SDL_DestroyWindow(window); }
    } window_guard{window};

    auto display_handle = zuv_graphics::display_of(window);
    if (!display_handle) return std::unexpected(std::move(display_handle.error()));
    auto gfx = Gfx::create(*display_handle, game.project.config.project.title);
    if (!gfx) return std::unexpected(std::move(gfx.error()));
    auto surface = (*gfx)->create_surface({window});
    if (!surface) return std::unexpected(std::move(surface.error()));

    int pixel_w = 0, pixel_h = 0;
    SDL_Vulkan_GetDrawableSize(window, &pixel_w, &pixel_h);
    auto swapchain =
        zuv_graphics::Swapchain::create(**gfx, *surface, static_cast<std::uint32_t>(pixel_w),
                                        static_cast<std::uint32_t>(pixel_h), display.vsync, false);
    if (!swapchain) {
        (*gfx)->destroy_surface(*surface);
        return std::unexpected(std::move(swapchain.error()));
    }
    struct SwapchainGuard {
        Gfx& gfx;
        zuv_graphics::Swapchain& swapchain;
        VkSurfaceKHR surface;
        ~SwapchainGuard() {
            gfx.wait_idle();
            swapchain.destroy(gfx);
            gfx.destroy_surface(surface);
        }
    } swapchain_guard{**gfx, *swapchain, *surface};

    auto renderer = Renderer::create(**gfx);
    if (!renderer) return std::unexpected(std::move(renderer.error()));
    RendererHolder holder{**gfx, std::move(*renderer)};

    zuv_core::App& app = *game.app;
    zuv_input::SdlCursorWindow cursor_window{window};
    zuv_input::CursorCaptureState cursor_capture;
    CameraWatch camera;
    auto last = std::chrono::steady_clock::now();
    std::uint64_t frame_counter = 0;
    for (bool running = true; running;) {
        // Window events -> input.
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) running = false;
            if (event.type == SDL_WINDOWEVENT &&
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                SDL_Vulkan_GetDrawableSize(window, &pixel_w, &pixel_h);
                swapchain->request_resize(static_cast<std::uint32_t>(pixel_w),
                                          static_cast<std::uint32_t>(pixel_h));
            }
            zuv_input::translate_window_event(app.world,
                                              zuv_input::window_event_from_sdl(event, window));
            zuv_input::apply_device_motion(app.world, zuv_input::device_event_from_sdl(event));
        }
        if (!running) break;
        const bool focused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
        const zuv_base::Vec2 inner = cursor_window.inner_size();
        feed_window_state(app.world, cursor_window, focused, inner, cursor_capture);
        int points_w = 0, points_h = 0;
        SDL_GetWindowSize(window, &points_w, &points_h);
        app.world.insert_resource(
            window_ui_screen(inner, points_w > 0 ? inner.x / static_cast<float>(points_w) : 1.0f));

        auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        app.update(dt);

        holder.renderer->prepare_frame(**gfx, app.world);
        auto frame = swapchain->acquire_next_image(**gfx);
        if (!frame) return std::unexpected(std::move(frame.error()));
        if (!*frame) continue;  // minimised or being re-created: draw next time
        const auto& f = **frame;
        const float aspect =
            f.extent.height ? static_cast<float>(f.extent.width) / f.extent.height : 1.0f;
        const zuv_render::ViewTarget target{f.image, f.view, f.extent.width, f.extent.height,
                                            static_cast<std::uint32_t>(f.format)};
        ++frame_counter;
        if (auto view = camera.view(app, aspect)) {
            auto drawn = holder.renderer->render_view(**gfx, f.command_buffer, frame_counter,
                                                      target, *view, app.world);
            if (!drawn) return std::unexpected(std::move(drawn.error()));
        } else {
            zuv_render::record_clear_view(**gfx, f.command_buffer, target, kNoCameraClear);
        }
        if (auto ui = app.world.get_resource<zuv_xui::UiFrame>()) {
            auto ui_drawn = holder.renderer->record_interface(**gfx, f.command_buffer,
                                                              frame_counter, target, *ui);
            if (!ui_drawn) return std::unexpected(std::move(ui_drawn.error()));
        }
        auto presented = swapchain->submit_and_present(**gfx, f);
        if (!presented) return std::unexpected(std::move(presented.error()));
    }
    return {};
}

namespace {

int run_opened_game(zuv_base::Result<Game> game, const Options& options) {
    if (!game) {
        fmt::print(stderr, "zuv-player: {}\n", game.error().text());
        return kExitFailed;
    }
    zuv_base::Result<void> outcome;
    if (options.screenshot) {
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
