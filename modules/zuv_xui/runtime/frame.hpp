#pragma once
// The frame's interface drawing and the drawable area it was made for. The
// interface update writes UiFrame; the renderer reads it and never needs the
// rest of the interface runtime, so this header stands alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_xui {

// Four 8-bit channels, red, green and blue already multiplied by alpha.
// Every colour of the interface runtime and of the editor's UI is one.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
};

// The drawable area, inserted every frame by the program that draws the game.
// Without it the interface update draws nothing (the editor inserts none).
struct UiScreen {
    zuv_base::Vec2 size{};    // points
    zuv_base::Vec2 origin{};  // window pixels the pointer is measured from
    float pixels_per_point = 1.0f;
    float points_per_pixel = 1.0f;
};
ZUV_TYPE_NAME(UiScreen, "zuv_xui::UiScreen")

// Position in points, texture coordinates over the sampled texture, and a
// colour premultiplied by its alpha; 20 bytes, the interface pipeline's
// vertex layout.
struct UiVertex {
    std::array<float, 2> position{};
    std::array<float, 2> uv{};
    std::array<std::uint8_t, 4> color{};
    bool operator==(const UiVertex&) const = default;
};
static_assert(sizeof(UiVertex) == 20);
static_assert(offsetof(UiVertex, uv) == 8 && offsetof(UiVertex, color) == 16);

// What a primitive samples: one of the frame's two atlases, a project image
// or a texture the program registered beside the renderer (an offscreen
// view, an asset preview, a foreign interface's atlas). A registered id is
// the registry's; the renderer never interprets it. Texels are premultiplied
// except for project images and registered textures marked straight.
struct UiTexture {
    enum class Source : std::uint8_t {
        glyphs,         // the coverage atlas; solid fills sample its full-coverage texels
        colors,         // the RGBA8 colour atlas
        project_image,  // `path`, straight alpha
        registered,     // `id`
    };
    Source source = Source::glyphs;
    bool straight_alpha = false;  // registered only: the texels are straight alpha
    std::uint64_t id = 0;         // registered only
    std::string path;             // project_image only

    static UiTexture glyphs() { return {}; }
    static UiTexture colors() {
        UiTexture t;
        t.source = Source::colors;
        return t;
    }
    static UiTexture image(std::string project_path) {
        UiTexture t;
        t.source = Source::project_image;
        t.path = std::move(project_path);
        return t;
    }
    static UiTexture registered(std::uint64_t texture_id, bool straight = false) {
        UiTexture t;
        t.source = Source::registered;
        t.straight_alpha = straight;
        t.id = texture_id;
        return t;
    }
    // The project path of an image reference, else null.
    const std::string* image_path() const {
        return source == Source::project_image ? &path : nullptr;
    }
    bool operator==(const UiTexture&) const = default;
};

// One clipped triangle mesh over one texture.
struct UiPrimitive {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle
    UiTexture texture;                   // the glyph atlas
    std::array<float, 4> clip{};         // x0, y0, x1, y1 in points
};

// The glyph atlas as the font system last reported it: one f32 coverage
// (0 to 1) per texel, row by row. Shared between frames; consumers upload
// it again only when `version` changes.
struct UiAtlas {
    std::vector<std::uint8_t> pixels;  // 4 bytes per texel
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t version = 0;
};

// The colour glyph atlas (colour emoji): RGBA8 texels premultiplied by
// their alpha, row by row. Shared between frames like UiAtlas and uploaded
// again only when `version` changes.
struct UiColorAtlas {
    std::vector<std::uint8_t> pixels;  // 4 bytes per texel
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t version = 0;
};

struct UiFrame {
    std::vector<UiPrimitive> primitives;  // drawing order, later over earlier
    std::shared_ptr<const UiAtlas> atlas;
    std::shared_ptr<const UiColorAtlas> color_atlas;  // none until a colour glyph is drawn
    zuv_base::Vec2 size{};                            // points
    float pixels_per_point = 1.0f;
    bool pointer_over = false;  // a box under the pointer takes the pointer
};
ZUV_TYPE_NAME(UiFrame, "zuv_xui::UiFrame")

}  // namespace zuv_xui
