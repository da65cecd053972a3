#include "zuv_shell/window_title_internal.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <array>
#include <string>

#include "zuv_base/utf8.hpp"

namespace zuv_shell {
namespace {

struct StandIn {
    char32_t code;
    std::string_view ascii;
};

// The characters the editor's titles and dialogs use, and typographic
// quotes a project's title may hold, as they read in plain ASCII.
constexpr std::array kStandIns{
    StandIn{.code = U'\u2013', .ascii = "-"},  StandIn{.code = U'\u2014', .ascii = "-"},
    StandIn{.code = U'\u2018', .ascii = "'"},  StandIn{.code = U'\u2019', .ascii = "'"},
    StandIn{.code = U'\u201C', .ascii = "\""}, StandIn{.code = U'\u201D', .ascii = "\""},
    StandIn{.code = U'\u2022', .ascii = "*"},  StandIn{.code = U'\u2026', .ascii = "..."},
};

// The title in ISO 8859-1, the encoding of the legacy name (type STRING),
// which holds no control characters: Latin-1 characters as they are, the
// others as their stand-in or "?".
[[maybe_unused]] std::string latin1_name(std::string_view title) {
    std::string name;
    name.reserve(title.size());
    for (std::size_t at = 0; at < title.size();) {
        const zuv_base::Utf8Char c = zuv_base::decode_utf8(title, at);
        at += c.length;
        if ((c.code >= 0x20 && c.code < 0x7F) || (c.code >= 0xA0 && c.code <= 0xFF)) {
            name += static_cast<char>(static_cast<unsigned char>(c.code));
            continue;
        }
        const auto* row = std::ranges::find(kStandIns, c.code, &StandIn::code);
        name += row != kStandIns.end() ? row->ascii : "?";
    }
    return name;
}

}  // namespace

void name_window(SDL_Window* window, std::string_view title) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    const std::string utf8 =
        zuv_base::is_valid_utf8(title) ? std::string(title) : zuv_base::utf8_lossy(title);
    const std::string latin1 = latin1_name(title);
    const auto bytes = [](const std::string& text) {
        return reinterpret_cast<const unsigned char*>(text.data());
    };
    XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace, bytes(utf8),
                    static_cast<int>(utf8.size()));
    XChangeProperty(display, xwindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes(latin1),
                    static_cast<int>(latin1.size()));
    // The window manager reads them on its own connection.
    XFlush(display);
#else
    (void)window;
    (void)title;
#endif
}

}  // namespace zuv_shell
