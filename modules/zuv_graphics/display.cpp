/*
 * Asks SDL which window system a window lives on and turns the answer into a DisplayHandle, whose
 * native pointer is filled for X11 and Wayland and stays null for the rest.
 */
#include "zuv_graphics/display.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace zuv_graphics {

zuv_base::Result<DisplayHandle> display_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn which struct layout the caller was built with, so it must be
    // set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        return zuv_base::fail("reading the window's display: {}", SDL_GetError());
    }
    DisplayHandle display;
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWM_X11:
            display.kind = DisplayKind::Xlib;
            display.native = info.info.x11.display;
            break;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        case SDL_SYSWM_WAYLAND:
            display.kind = DisplayKind::Wayland;
            display.native = info.info.wl.display;
            break;
#endif
        case SDL_SYSWM_WINDOWS:
            display.kind = DisplayKind::Win32;
            break;
        case SDL_SYSWM_COCOA:
        case SDL_SYSWM_UIKIT:
            display.kind = DisplayKind::Metal;
            break;
        case SDL_SYSWM_ANDROID:
            display.kind = DisplayKind::Android;
            break;
        // An unlisted subsystem is not an error here; the caller gets Other.
        default:
            display.kind = DisplayKind::Other;
            break;
    }
    return display;
}

}  // namespace zuv_graphics
