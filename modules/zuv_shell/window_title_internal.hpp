#pragma once
// The window's name as the window system keeps it, beside SDL's own copy.
// Internal to zuv_shell: Window::open and Window::set_title call it.

#include <string_view>

struct SDL_Window;

namespace zuv_shell {

// Writes `title` (UTF-8) into the window's name properties where the window
// system is X11, after SDL has set its own: SDL converts through the C
// library's locale, which this program leaves at "C", and so gives the
// UTF-8 name no character outside Latin-1 and the legacy name the UTF-8
// bytes read as Latin-1. Elsewhere SDL's own title stands.
void name_window(SDL_Window* window, std::string_view title);

}  // namespace zuv_shell
