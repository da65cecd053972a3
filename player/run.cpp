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
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_graphics/display.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/swapchain.hpp"
#include "zuv_input/sdl_window.hpp"
#include "zuv_input/window.hpp"
#include "zuv_render/frame_uniforms.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/view.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_player {
namespace {

constexpr float FIXED_DT = 1.0f / 60.0f;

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

zuv_base::Result<zuv_render::CameraView> game_camera(const zuv_core::App& app, float aspect) {
    auto view = zuv_render::active_camera_view(app.world, aspect);
    if (!view) return zuv_base::fail("the scene has no active camera");
    return *view;
}

}  // namespace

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
    app.update(FIXED_DT);
    gpu_->renderer->prepare_frame(*gpu_->gfx, app.world);
    auto view = game_camera(app, static_cast<float>(width_) / static_cast<float>(height_));
    if (!view) return std::unexpected(std::move(view.error()));
    auto drawn = zuv_render::render_offscreen(*gpu_->gfx, *gpu_->renderer, frames_, *gpu_->target,
                                              *view, app.world);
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
        return zuv_base::fail("cannot start the window system: {}", SDL_GetError());
    struct SdlGuard {
        ~SdlGuard() { SDL_Quit(); }
    } sdl_guard;

    Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (display.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(
        game.project.config.project.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        static_cast<int>(display.width), static_cast<int>(display.height), flags);
    if (!window) return zuv_base::fail("cannot open the game window: {}", SDL_GetError());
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
        auto view = game_camera(app, aspect);
        if (!view) return std::unexpected(std::move(view.error()));
        auto drawn = holder.renderer->render_view(**gfx, f.command_buffer, ++frame_counter,
                                                  {f.image, f.view, f.extent.width, f.extent.height,
                                                   static_cast<std::uint32_t>(f.format)},
                                                  *view, app.world);
        if (!drawn) return std::unexpected(std::move(drawn.error()));
        auto presented = swapchain->submit_and_present(**gfx, f);
        if (!presented) return std::unexpected(std::move(presented.error()));
    }
    return {};
}

namespace {

int run_opened_game(zuv_base::Result<Game> game, const Options& options) {
    if (!game) {
        fmt::print(stderr, "zuv-player: {}\n", game.error().text());
        return EXIT_FAILED;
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
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace

int run_game(const std::filesystem::path& folder, const Options& options) {
    return run_opened_game(open_game(folder), options);
}

int run_game(zuv_resource::Project project, const Options& options) {
    return run_opened_game(open_game(std::move(project)), options);
}

}  // namespace zuv_player
