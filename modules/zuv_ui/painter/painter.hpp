#pragma once
// The UI painter: draws a UI context's frames through the renderer's
// interface pass ("zuv ui": the 20-byte vertex, premultiplied blending,
// the sRGB handling of the pass), never through a pipeline of its own.
//
// - Vertex colours come straight from the UI library and are premultiplied
//   here, at upload.
// - Each command keeps its clip as the pass's scissor and its vertex
//   offset (meshes over 65,535 vertices).
// - The font atlas is a texture of the shell's registry (AtlasTexture):
//   uploaded as UNORM straight-alpha RGBA8 (an sRGB atlas would thin
//   text), replaced when its version changes, the old one retired after
//   the frames that sample it. Painters of contexts that share one set of
//   fonts share one AtlasTexture, so the atlas is on the device once.
// - A registered texture reference goes to the registry unchanged.
// - A context's user textures are uploaded (sRGB, straight alpha) the
//   first time the painter sees them, their pixels then dropped from the
//   context; a reference to one draws the registry's texture. New pixels
//   of an uploaded one replace its texture; a released one's texture is
//   released (after the frames in flight) and its slot freed. One painter
//   serves one context.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_render/ui_pass.hpp"
#include "zuv_shell/gpu_session.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/draw_data.hpp"

namespace zuv_ui {

// The pass's draw data for one UI frame: vertices premultiplied, textures
// resolved (the font atlas to `atlas`, user texture i to `user_textures[i]`,
// both registry ids), commands checked by the pass's 16-bit input form. A
// user texture with no registry id is a broken invariant (fatal).
void build_draw_data(const DrawData& data, std::uint64_t atlas, zuv_render::UiDrawData& out,
                     std::span<const std::uint64_t> user_textures = {});

// The atlas texels as uploaded: straight alpha, colour channels turned from
// sRGB to linear so the UNORM texture gives colour glyphs their colours
// (text texels are white and stay so).
std::vector<std::byte> atlas_texels(const FontAtlasImage& atlas);

// The font atlas on the device: one registry texture, replaced whenever
// the atlas's version moves on; released when the last painter sharing it
// goes.
class AtlasTexture {
  public:
    // `textures` must outlive it.
    explicit AtlasTexture(zuv_shell::TextureRegistry& textures) : textures_(textures) {}
    AtlasTexture(const AtlasTexture&) = delete;
    AtlasTexture& operator=(const AtlasTexture&) = delete;
    ~AtlasTexture();

    // Uploads the atlas when its version is new.
    zuv_base::Result<void> update(const FontAtlasImage& atlas);
    // The registry id, 0 before the first upload.
    std::uint64_t id() const { return id_; }
    std::uint64_t uploads() const { return uploads_; }

  private:
    zuv_base::Result<void> upload_pictures(std::vector<UserTexture>& textures);
    void release_textures(std::vector<UserTexture>& textures);

    zuv_shell::TextureRegistry& textures_;
    std::uint64_t id_ = 0;
    std::uint64_t version_ = 0;
    std::uint64_t uploads_ = 0;
};

class Painter {
  public:
    // `textures` must outlive the painter. A painter of a context that
    // shares another's fonts shares that painter's shared_atlas().
    explicit Painter(zuv_shell::TextureRegistry& textures,
                     std::shared_ptr<AtlasTexture> atlas = {});
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    // Releases the atlas and user textures (after the frames that sample
    // them).
    ~Painter();

    // Uploads the atlas when its version is new, then draws the frame over
    // the target.
    zuv_base::Result<void> paint(zuv_shell::ViewFrame& frame, const DrawData& data,
                                 const FontAtlasImage& atlas);

    // Uploads the user textures that still hold pixels, then paints the
    // context's last finished frame with its atlas.
    zuv_base::Result<void> paint(zuv_shell::ViewFrame& frame, Context& context);
    // Uploads (or replaces) the entries that hold pixels and empties them,
    // and releases the released ones, freeing their slots; call it before
    // paint(frame, data, atlas) when the frame draws user textures.
    zuv_base::Result<void> upload_textures(std::vector<UserTexture>& textures);

    // The atlas's registry id, 0 before the first paint.
    std::uint64_t atlas_texture() const { return atlas_->id(); }
    std::uint64_t atlas_uploads() const { return atlas_->uploads(); }
    const std::shared_ptr<AtlasTexture>& shared_atlas() const { return atlas_; }

  private:
    zuv_base::Result<void> upload_pictures(std::vector<UserTexture>& textures);
    void release_textures(std::vector<UserTexture>& textures);

    zuv_shell::TextureRegistry& textures_;
    std::shared_ptr<AtlasTexture> atlas_;
    std::vector<std::uint64_t> user_ids_;  // registry ids by user texture index; 0: none
    zuv_render::UiDrawData scratch_;       // reused: no allocation in steady frames
};

}  // namespace zuv_ui
