#pragma once
// One 3D view of the editor, drawn offscreen and shown by the UI as a
// texture: an sRGB colour image that the renderer draws into
// and the shell's texture registry samples. The editor keeps two, the main
// scene view and the second view; the frame sizes each to its panel.
//
// The registry id is handed out at the first sizing and kept for the
// view's life, across every resize, so the UI's reference stays good. The
// image is made in the colour-attachment layout: a frame draws into it and
// makes it sampled (OffscreenTarget's transitions) before the UI may show
// it. Old images and sets are retired after the frames that use them;
// nothing here waits for the device.
//
// Main thread only.

#include <cstdint>
#include <optional>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_render/view.hpp"
#include "zuv_shell/texture_registry.hpp"

namespace zuv_editor {

class ViewTexture {
  public:
    // The largest side; a larger request is drawn at this size.
    static constexpr std::uint32_t kMaxSide = 8192;

    ViewTexture() = default;
    ViewTexture(const ViewTexture&) = delete;
    ViewTexture& operator=(const ViewTexture&) = delete;

    // An image of the requested size, each side clamped into 1..kMaxSide;
    // true when it was made anew (the first call, or a new clamped size),
    // false when the one there already has that size. On failure the
    // earlier image stays.
    zuv_base::Result<bool> ensure(const zuv_graphics::Gfx& gfx,
                                  zuv_shell::TextureRegistry& registry, std::uint32_t width,
                                  std::uint32_t height);

    // The registry's id of the view, none before the first sizing.
    std::optional<zuv_shell::TextureId> texture() const;
    // The image the frame draws into, none before the first sizing.
    zuv_render::OffscreenTarget* target() { return target_ ? &*target_ : nullptr; }

    // Forgets the id and retires the image (at shutdown, before the
    // registry goes).
    void release(zuv_shell::TextureRegistry& registry);

  private:
    std::optional<zuv_render::OffscreenTarget> target_;
    zuv_shell::TextureId id_ = 0;
};

}  // namespace zuv_editor
