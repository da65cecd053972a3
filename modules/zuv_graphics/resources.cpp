/*
 * Creates, fills and releases GPU buffers and images, and runs the short blocking submissions that
 * fill them. A creator makes the Vulkan object, allocates and binds memory, and sets `owner_`
 * last, so until then the error paths clean up by hand and the destructor does nothing. Once set,
 * `owner_` leads the destructor back to the same Gfx. Uploads write a staging buffer, copy it
 * through submit_one_time, which waits on a fence, and can then drop the staging buffer at once.
 * The same wait lets submit_one_time carry out queued releases whose submissions have finished.
 */
#include "zuv_graphics/resources.hpp"

#include <cstring>

#include "zuv_base/fatal.hpp"
#include "zuv_graphics/gfx.hpp"

namespace zuv_graphics {

// A format not listed here, UNDEFINED included, counts as colour. create_image builds the view
// with this result, so a further depth format needs its own case.
VkImageAspectFlags aspect_of(VkFormat format) {
    switch (format) {
        case VK_FORMAT_D16_UNORM:
        case VK_FORMAT_X8_D24_UNORM_PACK32:
        case VK_FORMAT_D32_SFLOAT:
            return VK_IMAGE_ASPECT_DEPTH_BIT;
        case VK_FORMAT_D16_UNORM_S8_UINT:
        case VK_FORMAT_D24_UNORM_S8_UINT:
        case VK_FORMAT_D32_SFLOAT_S8_UINT:
            return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
        case VK_FORMAT_S8_UINT:
            return VK_IMAGE_ASPECT_STENCIL_BIT;
        default:
            return VK_IMAGE_ASPECT_COLOR_BIT;
    }
}

// Ownership moves with `owner_`: the source ends with a null handle, no allocation and no owner,
// so its destructor releases nothing. Its `size` stays behind and means nothing by then.
Buffer::Buffer(Buffer&& other) noexcept
    : handle(std::exchange(other.handle, VK_NULL_HANDLE)),
      size(other.size),
      allocation(std::exchange(other.allocation, std::nullopt)),
      owner_(std::exchange(other.owner_, nullptr)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
        // The buffer held so far is destroyed before its fields are overwritten, or its handle and
        // memory would be lost. This happens immediately, so the GPU must have finished with it.
        // The self-assignment test keeps this step from destroying the very object being moved.
        if (owner_) owner_->destroy_buffer(*this);
        handle = std::exchange(other.handle, VK_NULL_HANDLE);
        size = other.size;
        allocation = std::exchange(other.allocation, std::nullopt);
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

Buffer::~Buffer() {
    if (owner_) owner_->destroy_buffer(*this);
}

// Only the handles, the allocation and the owner are taken from the source; the plain description
// fields are copied and remain in the emptied image.
Image::Image(Image&& other) noexcept
    : image(std::exchange(other.image, VK_NULL_HANDLE)),
      view(std::exchange(other.view, VK_NULL_HANDLE)),
      width(other.width),
      height(other.height),
      allocation(std::exchange(other.allocation, std::nullopt)),
      format(other.format),
      aspect(other.aspect),
      samples(other.samples),
      owner_(std::exchange(other.owner_, nullptr)) {}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        // As with Buffer, the old image and view are destroyed at once, so a target that a pending
        // frame still reads must be retired first.
        if (owner_) owner_->destroy_image(*this);
        image = std::exchange(other.image, VK_NULL_HANDLE);
        view = std::exchange(other.view, VK_NULL_HANDLE);
        width = other.width;
        height = other.height;
        allocation = std::exchange(other.allocation, std::nullopt);
        format = other.format;
        aspect = other.aspect;
        samples = other.samples;
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

Image::~Image() {
    if (owner_) owner_->destroy_image(*this);
}

void Buffer::write_mapped(VkDeviceSize offset, std::span<const std::byte> bytes) {
    if (!allocation || !allocation->mapped) zuv_base::fatal("buffer is not host visible");
    VkDeviceSize limit = allocation->size;
    // Compares against the room left instead of adding offset and size, a sum that could wrap
    // around in 64 bits. With a limit of 256, offset 250 leaves 6 bytes, so 8 bytes are fatal;
    // offset 256 passes only with an empty write. Testing the offset first keeps the subtraction
    // from going below zero.
    if (offset > limit || bytes.size() > limit - offset) {
        zuv_base::fatal("write of {} bytes at offset {} is past the end of buffer `{}` ({} bytes)",
                        bytes.size(), offset, allocation->name, limit);
    }
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty())
        std::memcpy(static_cast<char*>(allocation->mapped) + offset, bytes.data(), bytes.size());
}

Result<Buffer> Gfx::create_buffer(VkDeviceSize size, VkBufferUsageFlags usage,
                                  MemoryPlacement placement, std::string_view name,
                                  bool dedicated) const {
    ++objects_made_;
    Buffer buffer;
    // Vulkan forbids zero-sized buffers, so a request for 0 bytes makes a 4-byte one, while a
    // request for 5 stays 5. The recorded size is the raised one.
    buffer.size = std::max<VkDeviceSize>(size, 4);
    auto bci = vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    bci.size = buffer.size;
    bci.usage = usage;
    bci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ZUV_VK_TRY(vk.CreateBuffer(device, &bci, nullptr, &buffer.handle));

    VkMemoryRequirements req{};
    vk.GetBufferMemoryRequirements(device, buffer.handle, &req);
    AllocationDesc desc;
    desc.name = name;
    desc.requirements = req;
    desc.placement = placement;
    // Buffers are linear resources and optimally tiled images are not; Vulkan's
    // bufferImageGranularity limit governs how close the two may lie in one memory block.
    desc.linear = true;
    if (dedicated) desc.dedicated_buffer = buffer.handle;
    auto allocation = allocator->allocate(desc);
    if (!allocation) {
        // No allocation exists yet and `owner_` is still null, so the bare handle is destroyed
        // here; the local's destructor would leave it alive.
        vk.DestroyBuffer(device, buffer.handle, nullptr);
        return std::unexpected(
            std::move(allocation.error()).with_context("allocating buffer {}", name));
    }
    buffer.allocation = std::move(*allocation);
    if (VkResult r = vk.BindBufferMemory(device, buffer.handle, buffer.allocation->memory,
                                         buffer.allocation->offset);
        r < 0) {
        // By now the buffer holds both handle and memory, so destroy_buffer can release the two
        // together.
        destroy_buffer(buffer);
        return vk_fail(r);
    }
    // From here on the destructor releases the buffer. The return moves this ownership into the
    // Result.
    buffer.owner_ = this;
    return buffer;
}

// Each field is emptied as it is released, so a second call, or the destructor after an explicit
// call, finds nothing to do. It also works on a half-built buffer without an owner, which
// create_buffer relies on. The memory may go before the buffer because Vulkan allows freeing bound
// memory as long as the buffer is not used again, except to destroy it.
void Gfx::destroy_buffer(Buffer& buffer) const {
    buffer.owner_ = nullptr;
    if (auto allocation = std::exchange(buffer.allocation, std::nullopt)) {
        (void)allocator->free(std::move(*allocation));
    }
    if (buffer.handle) {
        vk.DestroyBuffer(device, buffer.handle, nullptr);
        buffer.handle = VK_NULL_HANDLE;
    }
}

Result<Image> Gfx::create_image(uint32_t width, uint32_t height, VkFormat format,
                                VkImageUsageFlags usage, VkSampleCountFlagBits samples,
                                std::string_view name) const {
    ++objects_made_;
    Image image;
    image.width = width;
    image.height = height;
    image.format = format;
    image.aspect = aspect_of(format);
    image.samples = samples;

    auto ici = vk_struct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    ici.imageType = VK_IMAGE_TYPE_2D;
    ici.format = format;
    // Each side is raised to 1 separately, as Vulkan rejects a zero extent: 0 x 5 makes a 1 x 5
    // image, while `width` still reads 0.
    ici.extent = {std::max(width, 1u), std::max(height, 1u), 1};
    ici.mipLevels = 1;
    ici.arrayLayers = 1;
    ici.samples = samples;
    ici.tiling = VK_IMAGE_TILING_OPTIMAL;
    ici.usage = usage;
    ici.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // A new image starts with undefined contents and layout, so it needs a transition before its
    // first use; create_texture and init_layout do this for their images.
    ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    ZUV_VK_TRY(vk.CreateImage(device, &ici, nullptr, &image.image));

    VkMemoryRequirements req{};
    vk.GetImageMemoryRequirements(device, image.image, &req);
    AllocationDesc desc;
    desc.name = name;
    desc.requirements = req;
    desc.placement = MemoryPlacement::DeviceLocal;
    desc.linear = false;
    auto allocation = allocator->allocate(desc);
    if (!allocation) {
        vk.DestroyImage(device, image.image, nullptr);
        return std::unexpected(
            std::move(allocation.error()).with_context("allocating image {}", name));
    }
    image.allocation = std::move(*allocation);
    if (VkResult r = vk.BindImageMemory(device, image.image, image.allocation->memory,
                                        image.allocation->offset);
        r < 0) {
        destroy_image(image);
        return vk_fail(r);
    }

    auto vci = vk_struct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    vci.image = image.image;
    vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vci.format = format;
    vci.subresourceRange = {image.aspect, 0, 1, 0, 1};
    if (VkResult r = vk.CreateImageView(device, &vci, nullptr, &image.view); r < 0) {
        // Clears the view so that destroy_image skips it and releases only the image and its
        // memory.
        image.view = VK_NULL_HANDLE;
        destroy_image(image);
        return vk_fail(r);
    }
    image.owner_ = this;
    return image;
}

// The view goes first because it refers to the image. As in destroy_buffer, emptied fields make
// repeated calls harmless and let create_image use this on a partly built image.
void Gfx::destroy_image(Image& image) const {
    image.owner_ = nullptr;
    if (image.view) {
        vk.DestroyImageView(device, image.view, nullptr);
        image.view = VK_NULL_HANDLE;
    }
    if (auto allocation = std::exchange(image.allocation, std::nullopt)) {
        (void)allocator->free(std::move(*allocation));
    }
    if (image.image) {
        vk.DestroyImage(device, image.image, nullptr);
        image.image = VK_NULL_HANDLE;
    }
}

// Records, submits and waits until the GPU is done, so whatever `record` captures by reference
// need only live until this returns. The submission goes to the queue on its own, ahead of any
// frame command buffer still being recorded. The wait has no time limit, which makes this a call
// for loading and setup, not for steady per-frame work.
Result<void> Gfx::submit_one_time(const std::function<void(VkCommandBuffer)>& record) const {
    auto ai =
        vk_struct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    ai.commandPool = command_pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    ZUV_VK_TRY(vk.AllocateCommandBuffers(device, &ai, &cmd));
    auto release = [&] { vk.FreeCommandBuffers(device, command_pool, 1, &cmd); };

    auto bi = vk_struct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (VkResult r = vk.BeginCommandBuffer(cmd, &bi); r < 0) {
        release();
        return vk_fail(r);
    }
    // The outermost recording outside a frame is a submission of its own;
    // the others ride along with the command buffer being recorded.
    const bool own_ticket = !frame_open_ && one_time_depth_ == 0;
    // The depth is raised only while `record` runs, so a nested submit_one_time sees a nonzero
    // depth and takes no ticket. `own_ticket` has to be computed before this line, or it would
    // never be true.
    ++one_time_depth_;
    record(cmd);
    --one_time_depth_;
    if (VkResult r = vk.EndCommandBuffer(cmd); r < 0) {
        release();
        return vk_fail(r);
    }
    auto fci = vk_struct<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    VkFence fence = VK_NULL_HANDLE;
    if (VkResult r = vk.CreateFence(device, &fci, nullptr, &fence); r < 0) {
        release();
        return vk_fail(r);
    }
    auto si = vk_struct<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    si.commandBufferCount = 1;
    si.pCommandBuffers = &cmd;
    VkResult r = vk.QueueSubmit(queue, 1, &si, fence);
    // A failed submit never signals the fence, so waiting for it would hang; the wait is skipped
    // and the submit's error is kept in `r`.
    if (r >= 0) r = vk.WaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX);
    vk.DestroyFence(device, fence, nullptr);
    release();
    // With `next_ticket_` at 7 and a ticket of its own, it becomes 8 and the collect below covers
    // tickets up to 7. Inside a frame or a nested recording it stays 7 and only tickets up to 6
    // are collected, because the command buffer still being recorded may use objects released
    // under 7.
    if (own_ticket) ++next_ticket_;
    if (r < 0) return vk_fail(r);
    // Everything submitted so far has finished.
    releases_.collect(next_ticket_ - 1);
    return {};
}

Result<Image> Gfx::create_texture(uint32_t width, uint32_t height,
                                  std::span<const std::byte> pixels, bool srgb,
                                  std::string_view name) const {
    // Pixels are tightly packed at 4 bytes each, so 2 x 3 needs 24 bytes. The 64-bit product
    // matters: 65536 x 65536 x 4 would wrap to 0 in 32 bits.
    if (pixels.size() != uint64_t(width) * height * 4)
        zuv_base::fatal("texture data size mismatch");
    auto image = create_image(
        width, height, srgb ? VK_FORMAT_R8G8B8A8_SRGB : VK_FORMAT_R8G8B8A8_UNORM,
        VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, VK_SAMPLE_COUNT_1_BIT, name);
    if (!image) return image;
    auto staging = create_buffer(pixels.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                 MemoryPlacement::Upload, "texture staging", false);
    if (!staging) {
        destroy_image(*image);
        return std::unexpected(std::move(staging.error()));
    }
    staging->write_mapped(0, pixels);
    auto copied = submit_one_time([&](VkCommandBuffer cmd) {
        // UNDEFINED as the old layout suits a new image with nothing to keep, and there is no
        // earlier access to wait for.
        transition_image(cmd, image->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
        // A 0 x 0 texture has no pixels to copy; its 1 x 1 image keeps
        // undefined contents.
        if (!pixels.empty()) {
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {width, height, 1};
            vk.CmdCopyBufferToImage(cmd, staging->handle, image->image,
                                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        }
        // Makes the copy visible to fragment shader reads and leaves the image in the layout for
        // sampling. A first read in another stage would need its own barrier.
        transition_image(cmd, image->image, VK_IMAGE_ASPECT_COLOR_BIT,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                         VK_ACCESS_SHADER_READ_BIT);
    });
    // submit_one_time has already waited for the copy, so the staging buffer can go now instead of
    // through a release queue.
    destroy_buffer(*staging);
    if (!copied) {
        destroy_image(*image);
        return std::unexpected(std::move(copied.error()));
    }
    return image;
}

// Device-local memory need not be mapped, so the bytes take a detour through a mapped staging
// buffer. TRANSFER_DST is added to the caller's usage because the copy writes into the result.
Result<Buffer> Gfx::upload_bytes(VkBufferUsageFlags usage, std::span<const std::byte> bytes,
                                 std::string_view name) const {
    auto staging = create_buffer(bytes.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                 MemoryPlacement::Upload, "staging", false);
    if (!staging) return staging;
    staging->write_mapped(0, bytes);
    auto buffer = create_buffer(bytes.size(), usage | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                MemoryPlacement::DeviceLocal, name, false);
    if (!buffer) {
        destroy_buffer(*staging);
        return buffer;
    }
    // An empty upload still returns a (4-byte) buffer, but a copy of zero
    // bytes is not a valid command.
    Result<void> copied;
    // When the copy is skipped, `copied` keeps its default, which is success, and the buffer is
    // returned with undefined contents.
    if (!bytes.empty()) {
        copied = submit_one_time([&](VkCommandBuffer cmd) {
            VkBufferCopy region{0, 0, bytes.size()};
            vk.CmdCopyBuffer(cmd, staging->handle, buffer->handle, 1, &region);
        });
    }
    destroy_buffer(*staging);
    if (!copied) {
        destroy_buffer(*buffer);
        return std::unexpected(std::move(copied.error()));
    }
    return buffer;
}

namespace {
// Gives a new image a readable layout without writing any pixels, so it can be bound for sampling
// before something has rendered into it. Starting from UNDEFINED allows the driver to discard the
// contents, so this is for images whose contents do not matter yet. It blocks until the GPU has
// run the transition.
Result<void> init_layout(const Gfx& gfx, const Image& image, VkImageAspectFlags aspect) {
    return gfx.submit_one_time([&](VkCommandBuffer cmd) {
        gfx.transition_image(cmd, image.image, aspect, VK_IMAGE_LAYOUT_UNDEFINED,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                             VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
    });
}
}  // namespace

Result<void> Gfx::init_image_layout(const Image& image) const {
    return init_layout(*this, image, VK_IMAGE_ASPECT_COLOR_BIT);
}

Result<void> Gfx::init_depth_image_layout(const Image& image) const {
    return init_layout(*this, image, VK_IMAGE_ASPECT_DEPTH_BIT);
}

}  // namespace zuv_graphics
