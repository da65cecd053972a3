/*
 * Asks the X server for a window's two name properties and returns each one's type name and raw
 * bytes. SDL supplies only the window's id and its own connection, which is synced so that pending
 * title changes have arrived. The reading then goes over a second, short-lived connection, as
 * another client's would.
 */
#include "x_window_names.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace zuv_shell::testing {
namespace {

// One property's type name and bytes; empty for a missing property.
std::pair<std::string, std::string> read_property(Display* display, ::Window window,
                                                  const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    // The length 4096 counts 32-bit units, so at most 16384 bytes are read. AnyPropertyType
    // accepts whatever type is set, and a missing property leaves type at 0.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False,
                           AnyPropertyType, &type, &format, &count, &after, &value) != Success)
        return {};
    std::pair<std::string, std::string> read;
    if (type != 0) {
        char* type_name = XGetAtomName(display, type);
        read.first = type_name;
        XFree(type_name);
    }
    if (value) {
        read.second.assign(reinterpret_cast<const char*>(value), count);
        XFree(value);
    }
    return read;
}

}  // namespace

std::optional<XWindowNames> x_window_names(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL needs the caller's version filled in before it will write the struct.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    // Everything the program sent is done before another client looks.
    XSync(info.info.x11.display, False);
    const std::unique_ptr<Display, int (*)(Display*)> own(XOpenDisplay(nullptr), XCloseDisplay);
    if (!own) return std::nullopt;
    XWindowNames names;
    std::tie(names.utf8_type, names.utf8) =
        read_property(own.get(), info.info.x11.window, "_NET_WM_NAME");
    std::tie(names.legacy_type, names.legacy) =
        read_property(own.get(), info.info.x11.window, "WM_NAME");
    return names;
}

}  // namespace zuv_shell::testing
