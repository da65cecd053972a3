#pragma once
// The plain values the facade speaks in: points, rectangles, premultiplied
// colours and 64-bit widget ids. Nothing here knows the UI library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_xui/runtime/frame.hpp"

namespace zuv_ui {

using zuv_base::Vec2;
using zuv_xui::Color32;

// A widget's identity: a hash with fixed keys, so one source gives one id on
// every run and every machine. Keys the context's memory and its popups.
using Id = std::uint64_t;

// The id of a text, and of a (prefix, text) pair, which differs from the id
// of either text alone.
Id id_from_text(std::string_view text);
Id child_id(std::string_view prefix, std::string_view text);
Id child_id(Id parent, std::string_view text);

// Screen rectangle in points, min inclusive; the empty rectangle has min at
// +infinity and max at -infinity so that it contains nothing and any union
// with it is the other rectangle.
struct Rect {
    Vec2 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    Vec2 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};

    static Rect from_min_size(Vec2 min, Vec2 size) {
        return {min, {min.x + size.x, min.y + size.y}};
    }
    bool is_empty() const { return !(min.x <= max.x && min.y <= max.y); }
    // Bounds included.
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    bool operator==(const Rect&) const = default;
};

// An opaque colour from 8-bit sRGB channels.
constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}

// A straight-alpha colour premultiplied, each channel rounded to nearest.
inline Color32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto times = [a](std::uint8_t c) {
        return static_cast<std::uint8_t>((static_cast<unsigned>(c) * a + 127) / 255);
    };
    return {times(r), times(g), times(b), a};
}

// Every channel, alpha included, scaled by `factor` (0 to 1): a colour
// faded while staying premultiplied.
inline Color32 scaled(Color32 c, float factor) {
    auto s = [factor](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * factor), 0L, 255L));
    };
    return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

// A step of a code field's own undo history, asked for from outside the
// field (a shortcut read while the field did not hold the keyboard).
enum class CodeStep : std::uint8_t { none, undo, redo };

}  // namespace zuv_ui
