/*
 * Gives textures numeric ids that an interface draw resolves to descriptor sets through lookup().
 * Uploaded pixels and adopted views both pass through make_entry, which takes a set from the first
 * pool with room and writes the view and the shared sampler into it. An uploaded entry owns its
 * image; an adopted view stays the caller's. Replacing, releasing and destruction all go through
 * retire, which queues the freeing until the frames that may use the set are done, so an id can
 * vanish while its set still counts as live.
 */
#include "zuv_shell/texture_registry.hpp"

#include <utility>

#include "zuv_graphics/device_objects.hpp"

namespace zuv_shell {

using zuv_graphics::vk_struct;

// The descriptor pools and how many sets each has handed out.
struct TextureRegistry::Pools {
    // Pools are only appended, so the index kept in an entry or a queued release stays valid while
    // the vector grows.
    std::vector<zuv_graphics::DescriptorPool> pools;
    std::vector<std::uint32_t> used;  // per pool
    // Sets allocated and not yet freed, including those of retired entries whose release is still
    // queued.
    std::size_t live = 0;
};

TextureRegistry::TextureRegistry(const Gfx& gfx, VkDescriptorSetLayout layout, VkSampler sampler)
    : gfx_(gfx), layout_(layout), sampler_(sampler), pools_(std::make_shared<Pools>()) {}

TextureRegistry::~TextureRegistry() {
    for (auto& [id, entry] : entries_) retire(entry);
}

std::size_t TextureRegistry::live_sets() const {
    return pools_->live;
}

std::size_t TextureRegistry::pools() const {
    return pools_->pools.size();
}

Result<TextureRegistry::Entry> TextureRegistry::make_entry(
    VkImageView view, VkExtent2D extent, std::optional<zuv_graphics::Image> owned) {
    Pools& p = *pools_;
    // The search starts at the first pool each time, so room freed in an older pool is filled
    // before another is created.
    std::size_t pool = 0;
    while (pool < p.pools.size() && p.used[pool] >= kRegistrySetsPerPool) ++pool;
    if (pool == p.pools.size()) {
        const VkDescriptorPoolSize sizes[] = {
            {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kRegistrySetsPerPool},
            {VK_DESCRIPTOR_TYPE_SAMPLER, kRegistrySetsPerPool}};
        auto dpi =
            vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
        // Without this flag sets could not be freed one by one, only by resetting the whole pool.
        dpi.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
        dpi.maxSets = kRegistrySetsPerPool;
        dpi.poolSizeCount = 2;
        dpi.pPoolSizes = sizes;
        auto made = zuv_graphics::make_descriptor_pool(gfx_, dpi);
        if (!made)
            return std::unexpected(std::move(made.error()).with_context("registering a texture"));
        p.pools.push_back(std::move(*made));
        p.used.push_back(0);
    }
    auto set = zuv_graphics::allocate_set(gfx_, p.pools[pool].get(), layout_);
    if (!set) return std::unexpected(std::move(set.error()).with_context("registering a texture"));
    // Counted only once the allocation has succeeded, so a failure leaves both counts as they
    // were.
    ++p.used[pool];
    ++p.live;

    // The layout is a promise about draw time: an adopted view's image must have been turned to
    // shader-read before a draw samples it.
    VkDescriptorImageInfo image{VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkDescriptorImageInfo samp{sampler_, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
    const VkWriteDescriptorSet writes[2] = {
        zuv_graphics::descriptor_write(*set, 0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, &image),
        zuv_graphics::descriptor_write(*set, 1, VK_DESCRIPTOR_TYPE_SAMPLER, &samp)};
    zuv_graphics::write_sets(gfx_, std::span(writes, 2));

    Entry entry;
    entry.owned = std::move(owned);
    entry.view = view;
    entry.extent = extent;
    entry.set = *set;
    entry.pool = pool;
    return entry;
}

Result<TextureRegistry::Entry> TextureRegistry::make_uploaded(std::uint32_t width,
                                                              std::uint32_t height,
                                                              std::span<const std::byte> pixels,
                                                              bool srgb, std::string_view name) {
    // Widening to size_t before multiplying keeps large sizes from wrapping at 32 bits. A 2 x 2
    // texture needs exactly 16 bytes.
    if (width == 0 || height == 0 || pixels.size() != std::size_t{width} * height * 4) {
        return zuv_base::fail("texture \"{}\": {} x {} texels need {} bytes, it has {}", name,
                              width, height, std::size_t{width} * height * 4, pixels.size());
    }
    auto image = gfx_.create_texture(width, height, pixels, srgb, name);
    if (!image)
        return std::unexpected(std::move(image.error()).with_context("texture \"{}\"", name));
    // Read before the image is moved into the entry on the next line.
    const VkImageView view = image->view;
    return make_entry(view, {width, height}, std::move(*image));
}

Result<TextureId> TextureRegistry::upload(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::byte> pixels, bool srgb,
                                          std::string_view name) {
    auto entry = make_uploaded(width, height, pixels, srgb, name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // Taken only after the entry was made, so a failed upload uses up no id; ids are not handed
    // out again after a release.
    const TextureId id = next_id_++;
    entries_.emplace(id, std::move(*entry));
    return id;
}

Result<TextureId> TextureRegistry::adopt(VkImageView view, std::uint32_t width,
                                         std::uint32_t height) {
    auto entry = make_entry(view, {width, height}, std::nullopt);
    if (!entry) return std::unexpected(std::move(entry.error()));
    const TextureId id = next_id_++;
    entries_.emplace(id, std::move(*entry));
    return id;
}

Result<void> TextureRegistry::replace(TextureId id, std::uint32_t width, std::uint32_t height,
                                      std::span<const std::byte> pixels, bool srgb,
                                      std::string_view name) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return zuv_base::fail("no texture {} is registered", id);
    // The new entry is complete before the old one is retired, so a failure leaves the id showing
    // its old texture.
    auto entry = make_uploaded(width, height, pixels, srgb, name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    retire(found->second);
    found->second = std::move(*entry);
    return {};
}

Result<void> TextureRegistry::replace(TextureId id, VkImageView view, std::uint32_t width,
                                      std::uint32_t height) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return zuv_base::fail("no texture {} is registered", id);
    auto entry = make_entry(view, {width, height}, std::nullopt);
    if (!entry) return std::unexpected(std::move(entry.error()));
    retire(found->second);
    found->second = std::move(*entry);
    return {};
}

void TextureRegistry::release(TextureId id) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    retire(found->second);
    entries_.erase(found);
}

void TextureRegistry::retire(Entry& entry) {
    if (entry.set) {
        // The callback shares ownership of the pools instead of capturing the registry, which may
        // be destroyed before the callback runs.
        gfx_.release_after_use([&gfx = gfx_, pools = pools_, pool = entry.pool, set = entry.set] {
            (void)zuv_graphics::free_set(gfx, pools->pools[pool].get(), set);
            --pools->used[pool];
            --pools->live;
        });
    }
    // With the handle cleared and the image reset, retiring the same entry again does nothing.
    entry.set = VK_NULL_HANDLE;
    if (entry.owned) gfx_.retire(std::move(*entry.owned));
    entry.owned.reset();
}

VkDescriptorSet TextureRegistry::find(TextureId id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? VK_NULL_HANDLE : found->second.set;
}

std::optional<VkExtent2D> TextureRegistry::extent(TextureId id) const {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return std::nullopt;
    return found->second.extent;
}

std::function<VkDescriptorSet(std::uint64_t)> TextureRegistry::lookup() const {
    // Each call looks the id up afresh, so it sees later replacements. The function holds a plain
    // pointer to the registry and must not be called after it is gone.
    return [this](std::uint64_t id) { return find(id); };
}

}  // namespace zuv_shell
