/*
 * Keeps an offscreen image and its texture registry entry in step. A sizing request first brings
 * the image to the clamped size, then gives its view to the registry, under a new id the first
 * time and under the same id afterwards. An id of 0 means no entry is held.
 */
#include "zuv_editor_app/view_texture.hpp"

#include <algorithm>

namespace zuv_editor {

zuv_base::Result<bool> ViewTexture::ensure(const zuv_graphics::Gfx& gfx,
                                           zuv_shell::TextureRegistry& registry,
                                           std::uint32_t width, std::uint32_t height) {
    // Clamped before the comparison: 0 by 9000 becomes 1 by 8192, and repeating that request
    // changes nothing.
    const std::uint32_t w = std::clamp(width, 1u, kMaxSide);
    const std::uint32_t h = std::clamp(height, 1u, kMaxSide);
    if (target_ && target_->image.width == w && target_->image.height == h) return false;
    if (target_) {
        if (auto resized = target_->resize(w, h); !resized)
            return std::unexpected(std::move(resized.error()).with_context("sizing a view"));
    } else {
        auto made = zuv_render::OffscreenTarget::create(gfx, w, h, VK_FORMAT_R8G8B8A8_SRGB);
        if (!made) return std::unexpected(std::move(made.error()).with_context("making a view"));
        target_.emplace(std::move(*made));
    }
    const VkImageView view = target_->image.view;
    if (id_ == 0) {
        auto id = registry.adopt(view, w, h);
        if (!id) return std::unexpected(std::move(id.error()).with_context("registering a view"));
        id_ = *id;
    } else if (auto replaced = registry.replace(id_, view, w, h); !replaced) {
        return std::unexpected(std::move(replaced.error()).with_context("registering a view"));
    }
    return true;
}

std::optional<zuv_shell::TextureId> ViewTexture::texture() const {
    if (id_ == 0) return std::nullopt;
    return id_;
}

void ViewTexture::release(zuv_shell::TextureRegistry& registry) {
    // The entry goes back before the image it refers to is dropped; a second call finds 0 and does
    // nothing.
    if (id_ != 0) registry.release(id_);
    id_ = 0;
    target_.reset();
}

}  // namespace zuv_editor
