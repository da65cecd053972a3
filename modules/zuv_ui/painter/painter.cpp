/*
 * Turns a finished UI frame into the renderer's draw data and keeps the textures it samples in the
 * shell's registry. Pixels are uploaded or replaced first, which yields registry ids; then the
 * draw commands' texture references are resolved to ids, the vertex colours are premultiplied, and
 * the view frame draws the result. The painter's user ids pair slot i of a context's user textures
 * with a registry id, 0 for none. Uploads must come before the draw data is built, and releases
 * after the frame is recorded.
 */
#include "zuv_ui/painter/painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"

namespace zuv_ui {
namespace {

// Rounds to the nearest byte, so 0 and 255 map to themselves while 188 becomes 128 and 128 becomes
// 55.
std::array<std::uint8_t, 256> srgb_to_linear_bytes() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(l * 255.0));
    }
    return table;
}

// `ref.user` counts from one, with 0 for a reference that is no user texture: 2 reads
// `user_textures[1]`. Failing that, id 0 stands for the font atlas.
zuv_xui::UiTexture texture_of(TextureRef ref, std::uint64_t atlas,
                              std::span<const std::uint64_t> user_textures) {
    if (ref.user != 0) {
        // The size test must stay first, as it keeps the index in the second test within the span.
        if (ref.user > user_textures.size() || user_textures[ref.user - 1] == 0) {
            zuv_base::fatal("UI user texture {} drawn while it is not uploaded", ref.user - 1);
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
        // The colours are premultiplied in a copy, so the same frame data can be built again
        // without being multiplied twice.
        vertices.assign(list.vertices.begin(), list.vertices.end());
        for (zuv_xui::UiVertex& v : vertices) {
            const unsigned a = v.color[3];
            for (int c = 0; c < 3; ++c) {
                // Adding 127 rounds the division to nearest: 255 at alpha 128 gives 32767 / 255 =
                // 128. Alpha itself is left as it is, and at alpha 0 the colour becomes 0.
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
        // Every fourth byte is alpha, which is a coverage and not a colour, so it skips the table.
        out[i] = static_cast<std::byte>(i % 4 == 3 ? v : linear[v]);
    }
    return out;
}

AtlasTexture::~AtlasTexture() {
    if (id_ != 0) textures_.release(id_);
}

zuv_base::Result<void> AtlasTexture::update(const FontAtlasImage& atlas) {
    // The id is tested too because `version_` starts at 0: a first atlas of version 0 would
    // otherwise count as uploaded.
    if (id_ != 0 && atlas.version == version_) return {};
    // An empty atlas is no error; the version is not recorded, so a later call looks again.
    if (atlas.width == 0 || atlas.height == 0) return {};
    const std::vector<std::byte> texels = atlas_texels(atlas);
    if (id_ == 0) {
        auto id = textures_.upload(atlas.width, atlas.height, texels, false, "ui font atlas");
        if (!id)
            return std::unexpected(
                std::move(id.error()).with_context("uploading the UI font atlas"));
        id_ = *id;
    } else {
        // `id_` stays the same across a replacement, so painters sharing this object need not be
        // told.
        auto replaced =
            textures_.replace(id_, atlas.width, atlas.height, texels, false, "ui font atlas");
        if (!replaced) {
            return std::unexpected(
                std::move(replaced.error()).with_context("uploading the UI font atlas"));
        }
    }
    // Reached only on success: after a failure the old version stands and the next call tries
    // again.
    version_ = atlas.version;
    ++uploads_;
    return {};
}

Painter::Painter(zuv_shell::TextureRegistry& textures, std::shared_ptr<AtlasTexture> atlas)
    : textures_(textures),
      atlas_(atlas ? std::move(atlas) : std::make_shared<AtlasTexture>(textures)) {}

Painter::~Painter() {
    for (const std::uint64_t id : user_ids_) {
        if (id != 0) textures_.release(id);
    }
}

void Painter::release_textures(std::vector<UserTexture>& textures) {
    for (std::size_t i = 0; i < textures.size() && i < user_ids_.size(); ++i) {
        UserTexture& t = textures[i];
        if (!t.released) continue;
        // The registry keeps the texture until the frames that sample it
        // are done; the slot is free at once.
        if (user_ids_[i] != 0) textures_.release(user_ids_[i]);
        // Cleared so that neither the destructor nor a later pass releases the same id twice.
        user_ids_[i] = 0;
        t = UserTexture{};
    }
}

zuv_base::Result<void> Painter::upload_textures(std::vector<UserTexture>& textures) {
    release_textures(textures);
    return upload_pictures(textures);
}

zuv_base::Result<void> Painter::upload_pictures(std::vector<UserTexture>& textures) {
    // The list of ids only grows: cutting it to a shorter `textures` would lose ids that still
    // need releasing.
    user_ids_.resize(std::max(user_ids_.size(), textures.size()), 0);
    for (std::size_t i = 0; i < textures.size(); ++i) {
        UserTexture& t = textures[i];
        std::uint64_t& id = user_ids_[i];
        // Empty pixels mean nothing new since the last upload, so the texture is kept.
        if (t.released || t.pixels.empty()) continue;
        const auto pixels = std::as_bytes(std::span(t.pixels));
        if (id != 0) {
            if (auto replaced = textures_.replace(id, t.width, t.height, pixels, true, t.name);
                !replaced) {
                return std::unexpected(
                    std::move(replaced.error())
                        .with_context("replacing the UI texture \"{}\"", t.name));
            }
        } else {
            auto uploaded = textures_.upload(t.width, t.height, pixels, true, t.name);
            if (!uploaded) {
                return std::unexpected(
                    std::move(uploaded.error())
                        .with_context("uploading the UI texture \"{}\"", t.name));
            }
            id = *uploaded;
        }
        // Emptied only after success. When an entry fails, it and those after it keep their pixels
        // for the next call, while those before it are done.
        t.pixels = {};
    }
    return {};
}

zuv_base::Result<void> Painter::paint(zuv_shell::ViewFrame& frame, Context& context) {
    if (auto uploaded = upload_pictures(context.user_textures()); !uploaded) return uploaded;
    // A picture released during the frame may still be drawn in it: it goes
    // once the frame is recorded.
    auto painted = paint(frame, context.draw_data(), context.font_atlas());
    // Runs even when painting failed; the result is kept in `painted` and returned afterwards.
    release_textures(context.user_textures());
    return painted;
}

zuv_base::Result<void> Painter::paint(zuv_shell::ViewFrame& frame, const DrawData& data,
                                      const FontAtlasImage& atlas) {
    // Must come before the draw data is built, since the atlas has no id until its first upload.
    if (auto updated = atlas_->update(atlas); !updated) return updated;
    build_draw_data(data, atlas_->id(), scratch_, user_ids_);
    return frame.draw_interface(scratch_, textures_.lookup());
}

}  // namespace zuv_ui
