#include "zuv_ui/painter/painter.hpp"

#include <array>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"

namespace zuv_ui {
namespace {

std::array<std::uint8_t, 256> srgb_to_linear_bytes() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(l * 255.0));
    }
    return table;
}

zuv_xui::UiTexture texture_of(TextureRef ref, std::uint64_t atlas,
                              std::span<const std::uint64_t> user_textures) {
    if (ref.user != 0) {
        if (ref.user > user_textures.size()) {
            zuv_base::fatal("UI user texture {} drawn before it was uploaded", ref.user - 1);
        }
        return zuv_xui::UiTexture::registered(user_textures[ref.user - 1], true);
    }
    if (ref.id == 0) return zuv_xui::UiTexture::registered(atlas, true);
    return zuv_xui::UiTexture::registered(ref.id, ref.straight_alpha);
}

}  // namespace

void build_draw_data(const DrawData& data, std::uint64_t atlas, zuv_render::UiDrawData& out,
                     std::span<const std::uint64_t> user_textures) {
    out.vertices.clear();
    out.indices.clear();
    out.draws.clear();
    out.pixels_per_point = data.pixels_per_point;
    std::vector<zuv_render::UiCommand16> commands;
    std::vector<zuv_xui::UiVertex> vertices;
    for (const DrawList& list : data.lists) {
        vertices.assign(list.vertices.begin(), list.vertices.end());
        for (zuv_xui::UiVertex& v : vertices) {
            const unsigned a = v.color[3];
            for (int c = 0; c < 3; ++c) {
                v.color[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
                    (v.color[static_cast<std::size_t>(c)] * a + 127) / 255);
            }
        }
        commands.clear();
        for (const DrawCommand& cmd : list.commands) {
            commands.push_back({
                .index_count = cmd.index_count,
                .first_index = cmd.first_index,
                .vertex_offset = cmd.vertex_offset,
                .clip = cmd.clip,
                .texture = texture_of(cmd.texture, atlas, user_textures),
            });
        }
        zuv_render::append_ui_list16(out, vertices, list.indices, commands);
    }
}

std::vector<std::byte> atlas_texels(const FontAtlasImage& atlas) {
    static const std::array<std::uint8_t, 256> linear = srgb_to_linear_bytes();
    std::vector<std::byte> out(atlas.pixels.size());
    for (std::size_t i = 0; i < atlas.pixels.size(); ++i) {
        const std::uint8_t v = atlas.pixels[i];
        out[i] = static_cast<std::byte>(i % 4 == 3 ? v : linear[v]);
    }
    return out;
}

Painter::~Painter() {
    if (atlas_id_ != 0) textures_.release(atlas_id_);
    for (const std::uint64_t id : user_ids_) textures_.release(id);
}

zuv_base::Result<void> Painter::upload_textures(std::vector<UserTexture>& textures) {
    for (std::size_t i = user_ids_.size(); i < textures.size(); ++i) {
        UserTexture& t = textures[i];
        auto id =
            textures_.upload(t.width, t.height, std::as_bytes(std::span(t.pixels)), true, t.name);
        if (!id) {
            return std::unexpected(
                std::move(id.error()).with_context("uploading the UI texture \"{}\"", t.name));
        }
        user_ids_.push_back(*id);
        t.pixels = {};
    }
    return {};
}

zuv_base::Result<void> Painter::paint(zuv_shell::ViewFrame& frame, Context& context) {
    if (auto uploaded = upload_textures(context.user_textures()); !uploaded) return uploaded;
    return paint(frame, context.draw_data(), context.font_atlas());
}

zuv_base::Result<void> Painter::update_atlas(const FontAtlasImage& atlas) {
    if (atlas_id_ != 0 && atlas.version == atlas_version_) return {};
    if (atlas.width == 0 || atlas.height == 0) return {};
    const std::vector<std::byte> texels = atlas_texels(atlas);
    if (atlas_id_ == 0) {
        auto id = textures_.upload(atlas.width, atlas.height, texels, false, "ui font atlas");
        if (!id)
            return std::unexpected(
                std::move(id.error()).with_context("uploading the UI font atlas"));
        atlas_id_ = *id;
    } else {
        auto replaced =
            textures_.replace(atlas_id_, atlas.width, atlas.height, texels, false, "ui font atlas");
        if (!replaced) {
            return std::unexpected(
                std::move(replaced.error()).with_context("uploading the UI font atlas"));
        }
    }
    atlas_version_ = atlas.version;
    ++uploads_;
    return {};
}

zuv_base::Result<void> Painter::paint(zuv_shell::ViewFrame& frame, const DrawData& data,
                                      const FontAtlasImage& atlas) {
    if (auto updated = update_atlas(atlas); !updated) return updated;
    build_draw_data(data, atlas_id_, scratch_, user_ids_);
    return frame.draw_interface(scratch_, textures_.lookup());
}

}  // namespace zuv_ui
