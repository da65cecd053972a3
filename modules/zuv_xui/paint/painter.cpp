// The tessellator. Solid shapes are drawn as a core in their colour and a
// ring fading to transparent over one pixel (the feather), half inside and
// half outside the geometric edge; a blurred rectangle widens that ring to
// its blur width. Strokes of rectangles lie inside the rectangle, so a
// border never reaches past its box.

#include "zuv_xui/paint/painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "zuv_xui/paint/fonts.hpp"

namespace zuv_xui {

namespace {

constexpr Color32 kTransparent{0, 0, 0, 0};
// Largest distance, in pixels, between a rounded corner and its polygon.
constexpr float kCornerTolerance = 0.25f;
constexpr int kMaxCornerSegments = 64;

bool invisible(Color32 c) {
    return c == kTransparent;
}

// Every channel of a premultiplied colour times `t` (0 to 1).
Color32 scaled(Color32 c, float t) {
    auto channel = [t](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * t));
    };
    return Color32{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

Rect grown(const Rect& r, float by) {
    return Rect{r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

// One outline of a rounded rectangle at a signed distance from its edge
// (outwards positive) and the colour the mesh has there.
struct Ring {
    float offset = 0.0f;
    Color32 color{};
};

class MeshBuilder {
  public:
    MeshBuilder(std::vector<ClippedMesh>& meshes, float pixels_per_point, const Fonts& fonts)
        : meshes_(meshes),
          pixels_per_point_(pixels_per_point),
          feather_(1.0f / pixels_per_point),
          white_(fonts.white_uv()),
          atlas_width_(static_cast<float>(fonts.atlas_width())),
          atlas_height_(static_cast<float>(fonts.atlas_height())) {}

    void draw(const DrawCommand& command) {
        clip_ = command.clip;
        if (!(clip_.x0 < clip_.x1 && clip_.y0 < clip_.y1)) return;
        std::visit([this](const auto& shape) { add(shape); }, command.shape);
    }

  private:
    void add(const RectShape& shape) {
        const Rect& r = shape.rect;
        if (!(r.x0 <= r.x1 && r.y0 <= r.y1)) return;
        const float radius =
            std::min(static_cast<float>(shape.radius), std::min(r.width(), r.height()) / 2.0f);
        if (!invisible(shape.fill)) {
            const float soft = std::max(shape.blur, feather_);
            if (overlaps(grown(r, soft / 2.0f), clip_)) {
                const Ring rings[] = {{soft / 2.0f, kTransparent}, {-soft / 2.0f, shape.fill}};
                add_rings(r, radius, rings, true);
            }
        }
        const float w = shape.stroke.width;
        if (w > 0.0f && !invisible(shape.stroke.color) && overlaps(grown(r, feather_), clip_)) {
            const Color32 c = shape.stroke.color;
            const float f = feather_ / 2.0f;
            if (w >= feather_) {
                const Ring rings[] = {
                    {f, kTransparent}, {-f, c}, {f - w, c}, {-f - w, kTransparent}};
                add_rings(r, radius, rings, false);
            } else {
                // Thinner than a pixel: one pixel wide, fainter.
                const float middle = -w / 2.0f;
                const Ring rings[] = {{middle + f, kTransparent},
                                      {middle, scaled(c, w / feather_)},
                                      {middle - f, kTransparent}};
                add_rings(r, radius, rings, false);
            }
        }
    }

    void add(const LineShape& shape) {
        const float w = shape.stroke.width;
        const Color32 c = shape.stroke.color;
        if (!(w > 0.0f) || invisible(c)) return;
        const float dx = shape.to.x - shape.from.x;
        const float dy = shape.to.y - shape.from.y;
        const float length = std::hypot(dx, dy);
        if (!(length > 0.0f)) return;
        const Pos2 normal{-dy / length, dx / length};
        const float reach = std::max(w, feather_) / 2.0f + feather_ / 2.0f;
        const Rect bounds{
            std::min(shape.from.x, shape.to.x) - reach, std::min(shape.from.y, shape.to.y) - reach,
            std::max(shape.from.x, shape.to.x) + reach, std::max(shape.from.y, shape.to.y) + reach};
        if (!overlaps(bounds, clip_)) return;
        const float f = feather_ / 2.0f;
        std::vector<Ring> rows;
        if (w >= feather_) {
            rows = {{w / 2.0f + f, kTransparent},
                    {w / 2.0f - f, c},
                    {f - w / 2.0f, c},
                    {-w / 2.0f - f, kTransparent}};
        } else {
            rows = {{f, kTransparent}, {0.0f, scaled(c, w / feather_)}, {-f, kTransparent}};
        }
        ClippedMesh& mesh = target(std::nullopt);
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (const Ring& row : rows) {
            const Pos2 off{normal.x * row.offset, normal.y * row.offset};
            mesh.vertices.push_back(solid(shape.from.x + off.x, shape.from.y + off.y, row.color));
            mesh.vertices.push_back(solid(shape.to.x + off.x, shape.to.y + off.y, row.color));
        }
        for (std::uint32_t i = 0; i + 1 < rows.size(); ++i) {
            const std::uint32_t a = base + 2 * i;
            mesh.indices.insert(mesh.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
        }
    }

    void add(const ImageShape& shape) {
        const Rect& r = shape.rect;
        if (!(r.x0 < r.x1 && r.y0 < r.y1) || invisible(shape.tint) || !overlaps(r, clip_)) return;
        const auto& uv = shape.uv;
        add_quad(target(shape.texture), r, uv, shape.tint);
    }

    void add(const TextShape& shape) {
        if (!shape.galley || invisible(shape.galley->color) || shape.galley->glyphs.empty()) {
            return;
        }
        // Glyph bitmaps are whole pixels; an origin on the pixel grid keeps
        // them one texel to one pixel, so text stays sharp.
        const float ox = std::round(shape.pos.x * pixels_per_point_) / pixels_per_point_;
        const float oy = std::round(shape.pos.y * pixels_per_point_) / pixels_per_point_;
        const Galley& galley = *shape.galley;
        const Rect bounds{ox, oy, ox + galley.width, oy + galley.height};
        if (!overlaps(grown(bounds, galley.height), clip_)) return;
        ClippedMesh& mesh = target(std::nullopt);
        for (const PlacedGlyph& glyph : galley.glyphs) {
            const Rect rect{ox + glyph.rect.x0, oy + glyph.rect.y0, ox + glyph.rect.x1,
                            oy + glyph.rect.y1};
            const Rect uv{glyph.uv.x0 / atlas_width_, glyph.uv.y0 / atlas_height_,
                          glyph.uv.x1 / atlas_width_, glyph.uv.y1 / atlas_height_};
            add_quad(mesh, rect, uv, galley.color);
        }
    }

    // The mesh the next triangles go to: the last one when it has the same
    // clip and texture, else a new one.
    ClippedMesh& target(std::optional<TextureHandle> texture) {
        if (meshes_.empty() || meshes_.back().clip != clip_ || meshes_.back().texture != texture) {
            meshes_.push_back(ClippedMesh{clip_, texture, {}, {}});
        }
        return meshes_.back();
    }

    UiVertex solid(float x, float y, Color32 c) const {
        return UiVertex{{x, y}, {white_.x, white_.y}, {c.r, c.g, c.b, c.a}};
    }

    static void add_quad(ClippedMesh& mesh, const Rect& r, const Rect& uv, Color32 c) {
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        const std::array<std::uint8_t, 4> color{c.r, c.g, c.b, c.a};
        mesh.vertices.push_back(UiVertex{{r.x0, r.y0}, {uv.x0, uv.y0}, color});
        mesh.vertices.push_back(UiVertex{{r.x1, r.y0}, {uv.x1, uv.y0}, color});
        mesh.vertices.push_back(UiVertex{{r.x1, r.y1}, {uv.x1, uv.y1}, color});
        mesh.vertices.push_back(UiVertex{{r.x0, r.y1}, {uv.x0, uv.y1}, color});
        mesh.indices.insert(mesh.indices.end(),
                            {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    // Points per corner for a corner of that radius (points), enough for
    // the polygon to stay within a quarter pixel of the arc.
    int corner_points(float radius) const {
        const float pixels = radius * pixels_per_point_;
        if (!(pixels > kCornerTolerance)) return 1;
        const float step = 2.0f * std::acos(1.0f - kCornerTolerance / pixels);
        const int segments = static_cast<int>(std::ceil(std::numbers::pi_v<float> / 2.0f / step));
        return std::clamp(segments, 1, kMaxCornerSegments) + 1;
    }

    // The outline of `r` moved out by `offset`, its corners rounded with
    // radius + offset (square corners stay square), clockwise from the left
    // end of the top-left corner.
    static void outline(const Rect& r, float radius, float offset, int per_corner,
                        std::vector<Pos2>& out) {
        float x0 = r.x0 - offset, x1 = r.x1 + offset;
        float y0 = r.y0 - offset, y1 = r.y1 + offset;
        if (x0 > x1) x0 = x1 = (r.x0 + r.x1) / 2.0f;
        if (y0 > y1) y0 = y1 = (r.y0 + r.y1) / 2.0f;
        const float rr = radius > 0.0f ? std::min(std::max(radius + offset, 0.0f),
                                                  std::min(x1 - x0, y1 - y0) / 2.0f)
                                       : 0.0f;
        const Pos2 centres[4] = {
            {x0 + rr, y0 + rr}, {x1 - rr, y0 + rr}, {x1 - rr, y1 - rr}, {x0 + rr, y1 - rr}};
        constexpr float quarter = std::numbers::pi_v<float> / 2.0f;
        for (int corner = 0; corner < 4; ++corner) {
            const float start = std::numbers::pi_v<float> + quarter * static_cast<float>(corner);
            for (int k = 0; k < per_corner; ++k) {
                const float t = per_corner == 1
                                    ? 0.5f
                                    : static_cast<float>(k) / static_cast<float>(per_corner - 1);
                const float a = start + quarter * t;
                out.push_back(Pos2{centres[corner].x + rr * std::cos(a),
                                   centres[corner].y + rr * std::sin(a)});
            }
        }
    }

    // Concentric outlines joined by strips, the innermost filled when
    // `fill` is set (the shape is convex, so a fan does).
    void add_rings(const Rect& r, float radius, std::span<const Ring> rings, bool fill) {
        const int per_corner =
            radius > 0.0f ? corner_points(radius + std::max(rings.front().offset, 0.0f)) : 1;
        const auto count = static_cast<std::uint32_t>(4 * per_corner);
        ClippedMesh& mesh = target(std::nullopt);
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        std::vector<Pos2> points;
        points.reserve(count);
        for (const Ring& ring : rings) {
            points.clear();
            outline(r, radius, ring.offset, per_corner, points);
            for (const Pos2& p : points) mesh.vertices.push_back(solid(p.x, p.y, ring.color));
        }
        for (std::uint32_t ring = 0; ring + 1 < rings.size(); ++ring) {
            const std::uint32_t outer = base + ring * count;
            const std::uint32_t inner = outer + count;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t j = (i + 1) % count;
                mesh.indices.insert(mesh.indices.end(), {outer + i, outer + j, inner + j, outer + i,
                                                         inner + j, inner + i});
            }
        }
        if (fill) {
            const std::uint32_t inner = base + static_cast<std::uint32_t>(rings.size() - 1) * count;
            for (std::uint32_t i = 1; i + 1 < count; ++i) {
                mesh.indices.insert(mesh.indices.end(), {inner, inner + i, inner + i + 1});
            }
        }
    }

    std::vector<ClippedMesh>& meshes_;
    float pixels_per_point_;
    float feather_;  // points
    Pos2 white_;
    float atlas_width_;
    float atlas_height_;
    Rect clip_{};
};

}  // namespace

std::vector<ClippedMesh> tessellate(const std::vector<DrawCommand>& commands,
                                    float pixels_per_point, const Fonts& fonts) {
    if (!(std::isfinite(pixels_per_point) && pixels_per_point > 0.0f)) pixels_per_point = 1.0f;
    std::vector<ClippedMesh> meshes;
    MeshBuilder builder(meshes, pixels_per_point, fonts);
    for (const DrawCommand& command : commands) builder.draw(command);
    return meshes;
}

}  // namespace zuv_xui
