#pragma once
// Textures the interface pass samples besides its own atlases and the
// project's images: an editor's scene views, asset previews, a foreign
// interface's font atlas. Each id names one image and one descriptor set on
// the renderer's texture set layout and sampler (Renderer::texture_layout
// and texture_sampler), so the pass binds it like any other texture; an
// interface draw names it with zuv_xui::UiTexture::registered(id), which
// also says whether its texels are straight alpha.
//
// Images are uploaded (owned by the registry) or adopted (an image view the
// caller owns, such as an OffscreenTarget's, which must stay alive while it
// is registered and until the frames that sampled it have finished; an
// OffscreenTarget's retirement sees to that). Replacing or releasing an
// entry never waits for the GPU: the old set (and an owned image) go
// through the context's release queue, after the frames that may still
// sample them. Sets come from pools the registry owns, one more added
// whenever those it has are full; the pools outlive every queued free.
//
// Main thread only, like the renderer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"

namespace zuv_shell {

using zuv_base::Result;
using zuv_graphics::Gfx;

// 0 is never handed out.
using TextureId = std::uint64_t;

inline constexpr std::uint32_t kRegistrySetsPerPool = 64;

class TextureRegistry {
  public:
    // `layout` and `sampler` must outlive the registry.
    TextureRegistry(const Gfx& gfx, VkDescriptorSetLayout layout, VkSampler sampler);
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;
    // Releases every entry through the release queue.
    ~TextureRegistry();

    // A new texture of RGBA8 `pixels` (width x height x 4 bytes, row by row
    // from the top), sRGB-encoded or linear.
    Result<TextureId> upload(std::uint32_t width, std::uint32_t height,
                             std::span<const std::byte> pixels, bool srgb, std::string_view name);
    // A new texture sampling `view`, which is in SHADER_READ_ONLY_OPTIMAL
    // whenever a frame samples it.
    Result<TextureId> adopt(VkImageView view, std::uint32_t width, std::uint32_t height);

    // The entry's image and set replaced, its id kept (after a resize, or
    // new pixels); the old ones are released after the frames in flight.
    // An error for an id not registered, and for bad pixels (the old entry
    // stays then).
    Result<void> replace(TextureId id, std::uint32_t width, std::uint32_t height,
                         std::span<const std::byte> pixels, bool srgb, std::string_view name);
    Result<void> replace(TextureId id, VkImageView view, std::uint32_t width, std::uint32_t height);

    // Forgets the id at once; its set and image go after the frames in
    // flight. An id not registered is ignored.
    void release(TextureId id);

    // The set the interface pass binds for `id`, or null.
    VkDescriptorSet find(TextureId id) const;
    // The registered size, or none.
    std::optional<VkExtent2D> extent(TextureId id) const;
    // find() as Renderer::record_interface takes it; valid while the
    // registry lives.
    std::function<VkDescriptorSet(std::uint64_t)> lookup() const;

    std::size_t size() const { return entries_.size(); }
    // Sets allocated and not yet given back (released entries' sets wait
    // for the GPU), and the pools they come from.
    std::size_t live_sets() const;
    std::size_t pools() const;

  private:
    struct Pools;
    struct Entry {
        std::optional<zuv_graphics::Image> owned;  // uploaded textures only
        VkImageView view = VK_NULL_HANDLE;
        VkExtent2D extent{};
        VkDescriptorSet set = VK_NULL_HANDLE;
        std::size_t pool = 0;  // index into the pools
    };

    // An entry sampling `view` (and owning `owned`, if any).
    Result<Entry> make_entry(VkImageView view, VkExtent2D extent,
                             std::optional<zuv_graphics::Image> owned);
    Result<Entry> make_uploaded(std::uint32_t width, std::uint32_t height,
                                std::span<const std::byte> pixels, bool srgb,
                                std::string_view name);
    // Hands the entry's set and image to the release queue.
    void retire(Entry& entry);

    const Gfx& gfx_;
    VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
    VkSampler sampler_ = VK_NULL_HANDLE;
    // Shared with the queued frees, so the pools go only after the last.
    std::shared_ptr<Pools> pools_;
    std::map<TextureId, Entry> entries_;
    TextureId next_id_ = 1;
};

}  // namespace zuv_shell
