#include "zuv_shell/window.hpp"

#include <SDL2/SDL.h>

#include "zuv_shell/gpu_session.hpp"

namespace zuv_shell {

zuv_base::Result<WindowSystem> WindowSystem::start() {
    if (holders_ == 0 && SDL_Init(SDL_INIT_VIDEO) != 0) return zuv_base::fail("{}", SDL_GetError());
    WindowSystem system;
    ++holders_;
    return system;
}

WindowSystem::WindowSystem(const WindowSystem&) {
    ++holders_;
}

WindowSystem& WindowSystem::operator=(const WindowSystem&) {
    return *this;
}

WindowSystem::~WindowSystem() {
    if (--holders_ == 0) SDL_Quit();
}

int WindowSystem::holders() {
    return holders_;
}

zuv_base::Result<std::unique_ptr<Window>> Window::open(const WindowSystem& system,
                                                       const WindowSettings& settings) {
    Uint32 flags = SDL_WINDOW_VULKAN;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.high_dpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen_desktop) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const std::array<int, 2> at = settings.position.value_or(
        std::array<int, 2>{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED});
    SDL_Window* window =
        SDL_CreateWindow(settings.title.c_str(), at[0], at[1], static_cast<int>(settings.width),
                         static_cast<int>(settings.height), flags);
    if (!window) return zuv_base::fail("{}", SDL_GetError());
    return std::unique_ptr<Window>(new Window(system, window));
}

Window::Window(WindowSystem system, SDL_Window* window)
    : system_(std::move(system)), window_(window), id_(SDL_GetWindowID(window)), cursor_(window) {}

Window::~Window() {
    if (gpu_) gpu_->detach(*this);
    SDL_DestroyWindow(window_);
}

bool Window::focused() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

float Window::pixels_per_point() const {
    int points_w = 0, points_h = 0;
    SDL_GetWindowSize(window_, &points_w, &points_h);
    return points_w > 0 ? inner_size().x / static_cast<float>(points_w) : 1.0f;
}

zuv_base::Result<zuv_graphics::DisplayHandle> Window::display() const {
    return zuv_graphics::display_of(window_);
}

}  // namespace zuv_shell
