#pragma once
// The interface painter: the shapes a drawn interface is made of, and the
// tessellator that turns them into clipped triangle meshes in points. Every
// colour here is premultiplied by its alpha.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "zuv_xui/runtime/frame.hpp"

namespace zuv_xui {

class Fonts;
struct Galley;

struct Pos2 {
    float x = 0.0f, y = 0.0f;
    bool operator==(const Pos2&) const = default;
};

// (x0, y0) top left to (x1, y1) bottom right, y growing downwards.
struct Rect {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    bool operator==(const Rect&) const = default;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

struct Stroke {
    float width = 0.0f;  // 0 draws no stroke
    Color32 color{};
    bool operator==(const Stroke&) const = default;
};

// A rectangle with one radius for all four corners, a fill, an outline and
// a blur (a soft edge of that width, used for shadows).
struct RectShape {
    Rect rect{};
    std::uint8_t radius = 0;
    Color32 fill{};
    Stroke stroke{};
    float blur = 0.0f;
};

struct LineShape {
    Pos2 from{};
    Pos2 to{};
    Stroke stroke{};
};

// A texture handle is an index into the caller's own list of textures.
using TextureHandle = std::uint32_t;

struct ImageShape {
    TextureHandle texture = 0;
    Rect rect{};
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};  // left, top, right, bottom within 0..1
    Color32 tint{255, 255, 255, 255};
};

// Text already laid out by the font system, placed with its top-left corner
// at `pos`.
struct TextShape {
    Pos2 pos{};
    std::shared_ptr<const Galley> galley;
};

using Shape = std::variant<RectShape, LineShape, ImageShape, TextShape>;

// One painter shape and the rectangle it is clipped to.
struct DrawCommand {
    Rect clip{};
    Shape shape;
};

// A clipped mesh on either the font system's atlas (texture none) or one
// of the caller's textures.
struct ClippedMesh {
    Rect clip{};
    std::optional<TextureHandle> texture;
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// Tessellates the commands in order at `pixels_per_point`: positions stay in
// points, edges get a feather one pixel wide for anti-aliasing, and solid
// shapes sample the atlas's full-coverage texel. Consecutive commands on the
// same texture and clip share a mesh.
std::vector<ClippedMesh> tessellate(const std::vector<DrawCommand>& commands,
                                    float pixels_per_point, const Fonts& fonts);

}  // namespace zuv_xui
