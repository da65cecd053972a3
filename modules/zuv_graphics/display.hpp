#pragma once
// Window-system handles as the GPU context sees them. Windows are SDL2
// windows created with SDL_WINDOW_VULKAN; the display's kind decides which
// surface extension the instance enables.

#include "zuv_base/error.hpp"

struct SDL_Window;

namespace zuv_graphics {

enum class DisplayKind : unsigned char { Win32, Xlib, Xcb, Wayland, Android, Metal, Other };

// The display a context presents to: its kind and the native display
// pointer (X11 Display*, wl_display*, ...; null on Win32).
struct DisplayHandle {
    DisplayKind kind = DisplayKind::Other;
    void* native = nullptr;
};

// One window to present to.
struct WindowHandle {
    SDL_Window* sdl = nullptr;
};

// The display an SDL window lives on, from SDL's window-manager info.
zuv_base::Result<DisplayHandle> display_of(SDL_Window* window);

}  // namespace zuv_graphics
