#pragma once
// A window manager's ping on a connection of the test's own: the window's
// program answers it only while it reads its window system's events, and a
// window manager marks a program that does not as not responding. Xlib's
// macros stay in window_manager_ping.cpp.

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace zuv_editor::testing {

class WindowManagerPing {
  public:
    // None without an X display, or where the window is not an X11 one.
    static std::unique_ptr<WindowManagerPing> open(SDL_Window* window);
    ~WindowManagerPing();
    WindowManagerPing(const WindowManagerPing&) = delete;
    WindowManagerPing& operator=(const WindowManagerPing&) = delete;

    // Sends a ping of its own, on the server before this returns.
    void send();
    // Whether the last ping sent has been answered.
    bool answered();

  private:
    WindowManagerPing(void* display, unsigned long window) : display_(display), window_(window) {}
    void* display_;               // the test's own connection
    unsigned long window_;        // the X window pinged
    std::uint32_t sent_ = 0;      // the mark of the last ping, none sent at 0
    std::uint32_t answered_ = 0;  // the mark of the last answer read
};

}  // namespace zuv_editor::testing
