#pragma once
// GPU buffers and images. A Buffer or Image has exactly one owner and is
// released through the context that made it when the owner drops it (or
// earlier, by Gfx::destroy_buffer or Gfx::destroy_image, which are
// idempotent). An owner whose object a frame on the GPU may still use hands
// it to Gfx::retire instead of dropping it.

#include <cstdint>
#include <optional>
#include <span>

#include "zuv_graphics/allocator.hpp"
#include "zuv_graphics/vk.hpp"

namespace zuv_graphics {

class Gfx;

struct Buffer {
    VkBuffer handle = VK_NULL_HANDLE;
    VkDeviceSize size = 0;  // as requested, at least 4
    std::optional<Allocation> allocation;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer();

    // Copies bytes into the persistent mapping at `offset`. Fatal ("buffer is
    // not host visible") for an unmapped buffer, and fatal past the end of
    // the allocation. Nothing is flushed: host placements are coherent.
    void write_mapped(VkDeviceSize offset, std::span<const std::byte> bytes);
    template <typename T>
    void write_mapped(VkDeviceSize offset, std::span<const T> values) {
        write_mapped(offset, std::as_bytes(values));
    }
    // The mapped address (null for device-local buffers).
    void* mapped() const { return allocation ? allocation->mapped : nullptr; }

  private:
    friend class Gfx;
    const Gfx* owner_ = nullptr;  // null once released
};

struct Image {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    uint32_t width = 0;  // as requested (a 0 x 0 request makes a 1 x 1 image)
    uint32_t height = 0;
    std::optional<Allocation> allocation;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspect = 0;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;

    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    ~Image();

  private:
    friend class Gfx;
    const Gfx* owner_ = nullptr;  // null once released
};

// DEPTH for depth formats, DEPTH | STENCIL for depth-stencil formats,
// STENCIL for S8_UINT, COLOR for everything else.
VkImageAspectFlags aspect_of(VkFormat format);

}  // namespace zuv_graphics
