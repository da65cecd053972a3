#include "zuv_shell/window.hpp"

#include <SDL2/SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "zuv_shell/gpu_session.hpp"
#include "zuv_shell/window_title_internal.hpp"

namespace zuv_shell {
namespace {

// SDL turns SIGINT and SIGTERM into its quit event, which each program
// answers with its close: the editor's saves, the game's Final. SIGHUP,
// what a closed terminal sends, would end the process at once and lose
// them; it is handed on as SIGTERM, so it takes that same path, a close
// refused included (the next signal quits).
void hang_up_as_terminate(int) {
    const int saved = errno;
    ::kill(::getpid(), SIGTERM);
    errno = saved;
}

struct sigaction g_hang_up_before {};
bool g_hang_up_routed = false;

void route_hang_up() {
    struct sigaction current {};
    // A hang-up the program was started to ignore (nohup) stays ignored.
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = hang_up_as_terminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_hang_up_routed = ::sigaction(SIGHUP, &action, &g_hang_up_before) == 0;
}

// As SDL puts SIGINT and SIGTERM back when it stops.
void unroute_hang_up() {
    if (!std::exchange(g_hang_up_routed, false)) return;
    struct sigaction current {};
    if (::sigaction(SIGHUP, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == hang_up_as_terminate)
        ::sigaction(SIGHUP, &g_hang_up_before, nullptr);
}

}  // namespace

zuv_base::Result<WindowSystem> WindowSystem::start() {
    if (holders_ == 0) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return zuv_base::fail("{}", SDL_GetError());
        route_hang_up();
    }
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
    if (--holders_ != 0) return;
    unroute_hang_up();
    SDL_Quit();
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
    name_window(window, settings.title);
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

void Window::set_title(std::string_view title) {
    SDL_SetWindowTitle(window_, std::string(title).c_str());
    name_window(window_, title);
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
