#pragma once
// What one UI pass hands its painter, in the facade's own types: per window
// layer a mesh of 20-byte vertices (the library's vertex layout) with 16-bit
// indices and commands that each name a vertex offset, so a mesh may hold
// more than 65,535 vertices. Vertex colours are straight alpha, as the library makes
// them; the painter premultiplies them at upload.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zuv_ui/types.hpp"
#include "zuv_xui/runtime/frame.hpp"

namespace zuv_ui {

// A texture the UI samples: the context's font atlas, a texture the
// program registered (the shell's registry id), with its alpha form, or one
// of the context's user textures, which its painter resolves.
struct TextureRef {
    std::uint64_t id = 0;  // 0: the font atlas (or a user texture)
    bool straight_alpha = false;
    std::uint32_t user = 0;  // 1 + the index of a context's user texture; 0: none
    bool operator==(const TextureRef&) const = default;
    static TextureRef font_atlas() { return {}; }
    static TextureRef registered(std::uint64_t registry_id, bool straight = false) {
        return {registry_id, straight};
    }
    static TextureRef user_texture(std::uint32_t index) { return {0, true, index + 1}; }
};

// A picture a panel handed the UI by name (Context::register_texture):
// RGBA8, straight alpha, sRGB, rows from the top. The pixels stay here
// until a painter has uploaded them to the device; then they are dropped
// and the texture is drawn by reference. New pixels (a replacement) are
// uploaded over the same device texture. A released entry waits for the
// painter to release its device texture, which then empties the name: an
// entry without a name is a free slot.
struct UserTexture {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // empty once uploaded
    bool released = false;
};

struct DrawCommand {
    std::uint32_t index_count = 0;
    std::uint32_t first_index = 0;    // into the list's indices
    std::uint32_t vertex_offset = 0;  // added to every index
    std::array<float, 4> clip{};      // x0, y0, x1, y1 in points
    TextureRef texture{};
};

struct DrawList {
    std::vector<zuv_xui::UiVertex> vertices;  // colours straight alpha
    std::vector<std::uint16_t> indices;
    std::vector<DrawCommand> commands;
};

// The font atlas: RGBA8 texels, straight alpha (text is white with its
// coverage as alpha; colour glyphs keep their colours), row by row.
struct FontAtlasImage {
    std::vector<std::uint8_t> pixels;  // 4 bytes per texel
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t version = 0;  // rises with every rebuild
};

struct DrawData {
    std::vector<DrawList> lists;  // back to front
    Vec2 size{};                  // points
    float pixels_per_point = 1.0f;
    std::size_t total_vertices() const {
        std::size_t n = 0;
        for (const DrawList& l : lists) n += l.vertices.size();
        return n;
    }
};

}  // namespace zuv_ui
