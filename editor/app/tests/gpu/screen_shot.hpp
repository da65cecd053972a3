#pragma once
// A window's pixels as the X server shows them, for the tests that look at
// what the editor drew: grabbed with ImageMagick's import from the root
// window and cut to the window's place, one point a pixel.

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "zuv_ui/types.hpp"

namespace zuv_editor::testing {

using Rgb = std::array<int, 3>;

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb at(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x), 0, width - 1);
        const int py = std::clamp(static_cast<int>(y), 0, height - 1);
        const unsigned char* p = rgb.data() + (static_cast<std::size_t>(py) * width + px) * 3;
        return {p[0], p[1], p[2]};
    }
    // How far a pixel stands from `background`: the largest channel step.
    int contrast(float x, float y, Rgb background) const {
        const Rgb c = at(x, y);
        int most = 0;
        for (std::size_t i = 0; i < 3; ++i) most = std::max(most, std::abs(c[i] - background[i]));
        return most;
    }
    // The pixel of `r` standing furthest from `background`: the core of a
    // text's strokes, where anti-aliasing has not faded it.
    Rgb strongest_ink(const zuv_ui::Rect& r, Rgb background) const {
        Rgb best = background;
        int most = -1;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
                const int c = contrast(static_cast<float>(x), static_cast<float>(y), background);
                if (c > most) {
                    most = c;
                    best = at(static_cast<float>(x), static_cast<float>(y));
                }
            }
        }
        return best;
    }
    // The rows of `r` holding ink, first and last, or {-1, -1} for none.
    std::pair<int, int> ink_rows(const zuv_ui::Rect& r, Rgb background, int step = 60) const {
        int first = -1, last = -1;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
                if (contrast(static_cast<float>(x), static_cast<float>(y), background) > step) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
            }
        }
        return {first, last};
    }
    // The columns of `r` holding ink (pixels standing more than `step` from
    // `background`), first and last, or {-1, -1} for none.
    std::pair<int, int> ink_columns(const zuv_ui::Rect& r, Rgb background, int step = 60) const {
        int first = -1, last = -1;
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
            for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
                if (contrast(static_cast<float>(x), static_cast<float>(y), background) > step) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }
};

// How well two colours read against each other, as legibility guides
// count it: (lighter + 0.05) / (darker + 0.05) of their relative
// luminances, from 1 (the same) to 21 (black on white).
inline double contrast_ratio(Rgb a, Rgb b) {
    const auto luminance = [](Rgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The window as shown, its picture kept as `file` (and copied into the
// folder ZUV_LOOK_KEEP names, to be looked at).
inline Shot shoot(SDL_Window* window, const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    const std::string command = "import -window root '" + file.string() + "' 2>/dev/null";
    Shot s;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "ImageMagick's import could not read the screen";
        return s;
    }
    int sw = 0, sh = 0, n = 0;
    unsigned char* data = stbi_load(file.c_str(), &sw, &sh, &n, 3);
    if (!data) {
        ADD_FAILURE() << "unreadable " << file;
        return s;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &s.width, &s.height);
    s.rgb.resize(static_cast<std::size_t>(s.width) * s.height * 3);
    for (int row = 0; row < s.height; ++row) {
        for (int col = 0; col < s.width; ++col) {
            const int sx = std::clamp(x + col, 0, sw - 1), sy = std::clamp(y + row, 0, sh - 1);
            const unsigned char* from = data + (static_cast<std::size_t>(sy) * sw + sx) * 3;
            std::copy(from, from + 3,
                      s.rgb.data() + (static_cast<std::size_t>(row) * s.width + col) * 3);
        }
    }
    stbi_image_free(data);
    if (const char* keep = std::getenv("ZUV_LOOK_KEEP")) {
        fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
    }
    return s;
}

// A left click at `p` of the window `id`, as SDL reports a hand's: the
// pointer moves there in one frame, presses in the next and releases in the
// one after. `step` runs a frame.
template <typename Step>
void click_window(std::uint32_t id, zuv_ui::Vec2 p, Step&& step) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.x = static_cast<int>(p.x);
    event.motion.y = static_cast<int>(p.y);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    step();
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        event = {};
        event.type = type;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = static_cast<int>(p.x);
        event.button.y = static_cast<int>(p.y);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        step();
    }
}

}  // namespace zuv_editor::testing
