#pragma once
// A program's desktop windows: the window system itself, started once per
// process however many windows use it, and the SDL2 windows the GPU session
// presents to.
//
// Errors of this file carry the window system's own reason only; the
// program words the message ("cannot open the game window: ...") and adds
// its own hints.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_graphics/display.hpp"
#include "zuv_input/sdl_window.hpp"

struct SDL_Window;

namespace zuv_shell {

class GpuSession;

// The window system (SDL's video part), started by the first holder and shut
// down when the last holder goes. Copies are further holders; every Window
// keeps one, so the system outlives the windows that use it. While it runs,
// SIGINT, SIGTERM and SIGHUP (a closed terminal) come as its quit event,
// once per signal, so a program ends through its own close.
class WindowSystem {
  public:
    static zuv_base::Result<WindowSystem> start();

    WindowSystem(const WindowSystem& other);
    WindowSystem& operator=(const WindowSystem& other);
    ~WindowSystem();

    // Holders in this process (0: the window system is not running).
    static int holders();

  private:
    WindowSystem() = default;
    static inline int holders_ = 0;
};

struct WindowSettings {
    std::string title;
    std::uint32_t width = 1280;  // in points
    std::uint32_t height = 720;
    // The top left corner, in the window system's units; none centres the
    // window on the screen.
    std::optional<std::array<int, 2>> position{};
    bool resizable = true;
    bool high_dpi = true;             // a drawable of the display's own pixels
    bool fullscreen_desktop = false;  // covers the desktop at its own resolution
};

// One open SDL window, made for Vulkan, where its settings place it, named
// with their title as set_title names it. It becomes a presentation target
// once a GpuSession attaches to it; either of the two may go first: the
// swapchain and surface go with whichever goes first.
class Window {
  public:
    static zuv_base::Result<std::unique_ptr<Window>> open(const WindowSystem& system,
                                                          const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    // SDL's id of the window, which its events carry.
    std::uint32_t id() const { return id_; }
    bool focused() const;
    // Names the window `title` (UTF-8), in its title bar and to the window
    // manager. On X11 both names carry it: the UTF-8 one as it is, the
    // legacy one in Latin-1 with an ASCII stand-in ("-" for a dash, "*"
    // for a bullet, "?" at worst) for each character Latin-1 lacks.
    void set_title(std::string_view title);
    // The drawable area in physical pixels.
    zuv_base::Vec2 inner_size() const { return cursor_.inner_size(); }
    // Physical pixels per point of the window's size (1 when the window
    // reports no width).
    float pixels_per_point() const;
    // Cursor capture on this window, for the game's input.
    zuv_input::SdlCursorWindow& cursor() { return cursor_; }
    // The display the window lives on, which the GPU context is made for.
    zuv_base::Result<zuv_graphics::DisplayHandle> display() const;

  private:
    friend class GpuSession;
    Window(WindowSystem system, SDL_Window* window);

    WindowSystem system_;
    SDL_Window* window_ = nullptr;
    std::uint32_t id_ = 0;
    zuv_input::SdlCursorWindow cursor_;
    GpuSession* gpu_ = nullptr;  // the session presenting to this window
};

}  // namespace zuv_shell
