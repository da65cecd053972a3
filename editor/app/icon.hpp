#pragma once
// The editor's window icon: a 256 x 256 RGBA PNG carried in the program,
// decoded once. Main thread only.

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zuv_editor {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel
};

// The decoded icon; none when the carried picture does not decode.
const std::optional<IconImage>& window_icon();

// Gives `window` the icon; a window keeps the window system's default
// when there is none.
void set_window_icon(SDL_Window* window);

}  // namespace zuv_editor
