/*
 * Plays the window manager's side of the _NET_WM_PING exchange over a second X connection beside
 * SDL's own. Each send puts a rising mark in its message, and answered drains the client messages
 * that have arrived, keeping the mark of the last one that matches. Only an answer to the newest
 * ping counts.
 */
#include "window_manager_ping.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zuv_editor::testing {
namespace {

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

}  // namespace

std::unique_ptr<WindowManagerPing> WindowManagerPing::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, and the query fails without it.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    // The answer goes to the root window, as for a window manager.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Puts the event selection in force on the server before a ping can go out, so no answer is
    // missed.
    XSync(display, False);
    return std::unique_ptr<WindowManagerPing>(new WindowManagerPing(display, info.info.x11.window));
}

WindowManagerPing::~WindowManagerPing() {
    XCloseDisplay(static_cast<Display*>(display_));
}

void WindowManagerPing::send() {
    Display* display = static_cast<Display*>(display_);
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window_;
    ping.xclient.message_type = atom(display, "WM_PROTOCOLS");
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(atom(display, "_NET_WM_PING"));
    // The timestamp the answer carries back marks which ping it answers.
    ping.xclient.data.l[1] = static_cast<long>(++sent_);
    ping.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display, window_, False, NoEventMask, &ping);
    XSync(display, False);
}

bool WindowManagerPing::answered() {
    Display* display = static_cast<Display*>(display_);
    XSync(display, False);
    const Atom protocols = atom(display, "WM_PROTOCOLS");
    const Atom ping = atom(display, "_NET_WM_PING");
    XEvent event;
    // This never blocks: it returns False once no client message is queued.
    while (XCheckTypedEvent(display, ClientMessage, &event)) {
        const XClientMessageEvent& m = event.xclient;
        if (m.message_type == protocols && m.format == 32 &&
            static_cast<Atom>(m.data.l[0]) == ping &&
            static_cast<unsigned long>(m.data.l[2]) == window_)
            answered_ = static_cast<std::uint32_t>(m.data.l[1]);
    }
    // Both marks start at 0, so equality alone would report an answer before the first send.
    return sent_ != 0 && answered_ == sent_;
}

}  // namespace zuv_editor::testing
