/*
 * Drives the real pointer, left button and keyboard focus of an X server over a connection
 * separate from SDL's. Each action is followed by a sync, so the server has processed it on
 * return; the program under test still has to read the resulting events from its own connection.
 */
#include "server_pointer.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace zuv_shell::testing {

std::unique_ptr<ServerPointer> ServerPointer::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<ServerPointer>(new ServerPointer(display));
}

ServerPointer::~ServerPointer() {
    XCloseDisplay(static_cast<Display*>(display_));
}

void ServerPointer::move_to(int x, int y) {
    Display* display = static_cast<Display*>(display_);
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    // Sent, and seen by the server, before the caller reads its events.
    XSync(display, False);
}

void ServerPointer::move_to_in_steps(int x, int y, int steps,
                                     const std::function<void()>& between) {
    Display* display = static_cast<Display*>(display_);
    ::Window root = 0, child = 0;
    int from_x = 0, from_y = 0, in_x = 0, in_y = 0;
    unsigned int buttons = 0;
    // The start is asked of the server, since the pointer may have been moved by others.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &from_x, &from_y, &in_x,
                  &in_y, &buttons);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the integer steps even and ends exactly on the target:
        // from 10 to 20 in 4 steps gives 12, 15, 17, 20. With zero steps nothing moves.
        move_to(from_x + (x - from_x) * i / steps, from_y + (y - from_y) * i / steps);
        if (between) between();
    }
}

void ServerPointer::left_button(bool down) {
    Display* display = static_cast<Display*>(display_);
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
}

void ServerPointer::hand_keyboard_to(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL requires the version filled in before it will describe the window.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = static_cast<Display*>(display_);
    // Window ids are valid across the server, so SDL's window can be named on this connection.
    XSetInputFocus(display, info.info.x11.window, RevertToParent, CurrentTime);
    XSync(display, False);
}

}  // namespace zuv_shell::testing
