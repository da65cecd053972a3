/*
 * Decodes the embedded PNG on first use, keeps the pixels for the rest of the run and lends them
 * to SDL through a temporary surface.
 */
#include "zuv_editor_app/icon.hpp"

#include <cstddef>
#include <cstring>

#include <stb_image.h>

namespace zuv_editor {
namespace icon_data {
extern const std::uint8_t zuv_icon_png[];
extern const std::size_t zuv_icon_png_size;
}  // namespace icon_data

const std::optional<IconImage>& window_icon() {
    // The lambda runs once, on the first call. A failed decode is cached as well, so later calls
    // return the same nullopt without trying again.
    static const std::optional<IconImage> icon = []() -> std::optional<IconImage> {
        int w = 0, h = 0, channels = 0;
        // The final 4 makes stb_image return RGBA whatever the file holds, which the size computed
        // below relies on.
        stbi_uc* pixels = stbi_load_from_memory(icon_data::zuv_icon_png,
                                                static_cast<int>(icon_data::zuv_icon_png_size), &w,
                                                &h, &channels, 4);
        if (!pixels) return std::nullopt;
        IconImage image{
            w, h,
            std::vector<std::uint8_t>(
                pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)};
        // The vector holds its own copy by now.
        stbi_image_free(pixels);
        return image;
    }();
    return icon;
}

void set_window_icon(SDL_Window* window) {
    const std::optional<IconImage>& icon = window_icon();
    if (!icon) return;
    // SDL copies the pixels; the surface only borrows ours meanwhile.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(icon->rgba.data()), icon->width, icon->height, 32,
        icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace zuv_editor
