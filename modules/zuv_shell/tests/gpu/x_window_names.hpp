#pragma once
// A window's names as the X server holds them, read on a connection of the
// test's own as a window manager reads them, not from SDL's copy. Xlib's
// macros stay in x_window_names.cpp.

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

struct SDL_Window;

namespace zuv_shell::testing {

struct XWindowNames {
    std::string utf8_type;    // the type of _NET_WM_NAME, "UTF8_STRING"
    std::string utf8;         // its bytes
    std::string legacy_type;  // the type of WM_NAME, "STRING" for Latin-1
    std::string legacy;       // its bytes
    bool operator==(const XWindowNames&) const = default;
};

// Bytes past ASCII as escapes: the legacy name's UTF-8 read as Latin-1 would
// print as the very text it spoils.
inline void PrintTo(const XWindowNames& names, std::ostream* out) {
    *out << "{_NET_WM_NAME " << names.utf8_type << " " << ::testing::PrintToString(names.utf8)
         << ", WM_NAME " << names.legacy_type << " " << ::testing::PrintToString(names.legacy)
         << "}";
}

// None where the window is not an X11 one.
std::optional<XWindowNames> x_window_names(SDL_Window* window);

}  // namespace zuv_shell::testing
