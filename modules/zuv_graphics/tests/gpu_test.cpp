/*
 * Runs the graphics context on a real Vulkan device: buffers, images, shader modules, a small
 * draw, and shutdown. Most tests use the GpuTest fixture, so a validation error or a leftover
 * allocation fails them even when their own checks pass. Results on the GPU are checked by copying
 * them into a readback buffer with read_buffer or read_pixels and comparing the bytes. The format
 * table needs no device, and the teardown test creates its own context because it destroys it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gpu_fixture.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_graphics/material.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_graphics/shader.hpp"
#include "zuv_graphics/swapchain.hpp"

namespace zuv_graphics {
namespace {

using testing::GpuTest;

// Relies on a fatal stop arriving as a zuv_base::Fatal exception; other exceptions pass through.
// If nothing is thrown the marker text comes back, so a missing stop shows up as a readable
// mismatch in the caller's EXPECT_EQ.
std::string fatal_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const zuv_base::Fatal& e) {
        return e.what();
    }
    return "<no fatal stop>";
}

// Deriving a class gives a suite its own name and its own context: the fixture creates the context
// before the suite's first test and resets it after the last.
class Context : public GpuTest {};

// The fixture creates the context with nullopt for the display, so both optional command tables
// are absent. Surface and swapchain creation must then return an error and not call through a
// missing table.
TEST_F(Context, HeadlessHasNoPresentation) {
    EXPECT_FALSE(gfx().surface_commands);
    EXPECT_FALSE(gfx().swapchain_commands);
    auto surface = gfx().create_surface(WindowHandle{});
    ASSERT_FALSE(surface);
    EXPECT_EQ(surface.error().text(), "Gfx was created without a display");
    auto swapchain = Swapchain::create(gfx(), VK_NULL_HANDLE, 64, 64, true, false);
    ASSERT_FALSE(swapchain);
    EXPECT_EQ(swapchain.error().text(), "Gfx has no surface support");
}

TEST_F(Context, ReportsTheDevicesCapabilities) {
    EXPECT_FALSE(gfx().gpu_name.empty());
    EXPECT_GE(gfx().api_version, kVulkan13);
    EXPECT_NE(gfx().command_pool, VK_NULL_HANDLE);
    EXPECT_TRUE(gfx().depth_stencil_format.has_value());
    // These values equal the VkSampleCountFlagBits for 1, 2 and 4 samples, which is why a later
    // test can cast the number directly.
    EXPECT_TRUE(gfx().msaa_samples == 1 || gfx().msaa_samples == 2 || gfx().msaa_samples == 4);
    // Without ray tracing the alignments are 1 and not 0, so rounding a size up to one of them
    // leaves it unchanged.
    if (!gfx().ray_tracing_pipeline && !gfx().ray_query) {
        EXPECT_EQ(gfx().shader_group_handle_size, 0u);
        EXPECT_EQ(gfx().shader_group_handle_alignment, 1u);
        EXPECT_EQ(gfx().shader_group_base_alignment, 1u);
        EXPECT_EQ(gfx().scratch_offset_alignment, 1u);
    }
    // The test run asks for validation; without the layer the other checks
    // here would prove nothing.
    if (validation_requested(std::getenv("ZUV_VALIDATION"))) {
        EXPECT_TRUE(gfx().debug_messenger);
    }
}

class Buffers : public GpuTest {};

// Vulkan does not permit a buffer of size 0, so small requests are raised: 0, 1 and 3 become 4,
// while 4 and 100 stay as they are. The allocation behind the buffer may be larger still.
TEST_F(Buffers, SizesAreAtLeastFourAndDestroyIsIdempotent) {
    for (VkDeviceSize size : {0u, 1u, 3u, 4u, 100u}) {
        auto buffer = gfx().create_buffer(size, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                          MemoryPlacement::DeviceLocal, "sized", false);
        ASSERT_TRUE(buffer) << buffer.error().text();
        EXPECT_EQ(buffer->size, std::max<VkDeviceSize>(size, 4));
        EXPECT_GE(buffer->allocation->size, buffer->size);
        gfx().destroy_buffer(*buffer);
        EXPECT_EQ(buffer->handle, VK_NULL_HANDLE);
        EXPECT_FALSE(buffer->allocation);
        // The first call cleared the handle and the allocation, so the second finds nothing to
        // release.
        gfx().destroy_buffer(*buffer);
    }
}

TEST_F(Buffers, MappedWritesAndTheirFatalStops) {
    auto upload = *gfx().create_buffer(16, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                       MemoryPlacement::Upload, "frame uniforms", false);
    const uint32_t values[] = {7, 8};
    // The two values take 8 bytes and end at 8 + 8 = 16, exactly the size of the buffer, which is
    // still allowed.
    upload.write_mapped(8, std::span<const uint32_t>(values));
    uint32_t back[2];
    std::memcpy(back, static_cast<char*>(upload.mapped()) + 8, 8);
    EXPECT_EQ(back[0], 7u);
    EXPECT_EQ(back[1], 8u);
    // Four bytes further on the write would end at 12 + 8 = 20, past the 16 bytes. The message
    // gives the length, the offset and the buffer's name.
    std::string past =
        fatal_text([&] { upload.write_mapped(12, std::span<const uint32_t>(values)); });
    EXPECT_EQ(
        past,
        "write of 8 bytes at offset 12 is past the end of buffer `frame uniforms` (16 bytes)");

    // The mapping follows the placement and not the memory type: on lavapipe the one type is
    // host-visible too, yet a device-local buffer must report no mapping.
    auto local = *gfx().create_buffer(16, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                      MemoryPlacement::DeviceLocal, "mesh", false);
    EXPECT_EQ(local.mapped(), nullptr);
    EXPECT_EQ(fatal_text([&] { local.write_mapped(0, std::span<const uint32_t>(values)); }),
              "buffer is not host visible");
    gfx().destroy_buffer(local);
    gfx().destroy_buffer(upload);
    // A default-constructed buffer has no allocation and has to end in the same message, not in a
    // null access.
    Buffer destroyed;
    EXPECT_EQ(fatal_text([&] { destroyed.write_mapped(0, std::span<const uint32_t>(values)); }),
              "buffer is not host visible");
}

TEST_F(Buffers, DedicatedScratchBuffersWork) {
    // The last argument asks for dedicated memory. The buffer then owns the whole allocation,
    // hence the offset of 0.
    auto buffer = gfx().create_buffer(1 << 16, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                      MemoryPlacement::DeviceLocal, "ray BLAS scratch", true);
    ASSERT_TRUE(buffer) << buffer.error().text();
    EXPECT_TRUE(buffer->allocation->dedicated);
    EXPECT_EQ(buffer->allocation->offset, 0u);
    gfx().destroy_buffer(*buffer);
}

// Copies a device-local buffer into a readback buffer and returns its bytes.
std::vector<std::byte> read_buffer(Gfx& gfx, const Buffer& source, VkDeviceSize size) {
    // `source` must have been created with VK_BUFFER_USAGE_TRANSFER_SRC_BIT, and `size` may not
    // exceed it.
    auto readback = *gfx.create_buffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                       MemoryPlacement::Readback, "test readback", false);
    // The mapped bytes are read right after this call, so the copy must be complete when
    // submit_one_time returns.
    EXPECT_TRUE(gfx.submit_one_time([&](VkCommandBuffer cmd) {
        VkBufferCopy region{0, 0, size};
        gfx.vk.CmdCopyBuffer(cmd, source.handle, readback.handle, 1, &region);
    }));
    std::vector<std::byte> bytes(size);
    std::memcpy(bytes.data(), readback.mapped(), size);
    gfx.destroy_buffer(readback);
    return bytes;
}

TEST_F(Buffers, UploadsLandInDeviceLocalBuffers) {
    std::vector<uint32_t> indices = {0, 1, 2, 2, 3, 0, 0xdeadbeef};
    // The transfer source usage is there for read_buffer; drawing with the indices would not need
    // it.
    auto buffer = gfx().upload_buffer<uint32_t>(
        VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT, indices, "indices");
    ASSERT_TRUE(buffer) << buffer.error().text();
    // Seven indices of 4 bytes make 28 bytes.
    EXPECT_EQ(buffer->size, indices.size() * 4);
    EXPECT_EQ(buffer->mapped(), nullptr);
    std::vector<std::byte> bytes = read_buffer(gfx(), *buffer, buffer->size);
    EXPECT_EQ(std::memcmp(bytes.data(), indices.data(), bytes.size()), 0);
    gfx().destroy_buffer(*buffer);

    struct Vertex {
        float position[3], normal[3], uv[2];
    };
    // 3 + 3 + 2 floats of 4 bytes make 32. Padding in the struct would change the size expected of
    // the uploaded buffer below.
    static_assert(sizeof(Vertex) == 32);
    std::vector<Vertex> vertices = {{{1, 2, 3}, {0, 1, 0}, {0.5f, 0.25f}}};
    auto vbuf =
        gfx().upload_buffer<Vertex>(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, vertices, "vertices");
    ASSERT_TRUE(vbuf);
    EXPECT_EQ(vbuf->size, 32u);
    gfx().destroy_buffer(*vbuf);
}

// The buffer gets the minimum size of 4. A copy region of size 0 is invalid in Vulkan, so
// recording one would count as a validation error where the layer is active.
TEST_F(Buffers, EmptyUploadsGiveASmallBufferWithoutACopy) {
    auto buffer = gfx().upload_buffer<uint32_t>(VK_BUFFER_USAGE_INDEX_BUFFER_BIT, {}, "no indices");
    ASSERT_TRUE(buffer) << buffer.error().text();
    EXPECT_EQ(buffer->size, 4u);
    gfx().destroy_buffer(*buffer);
}

TEST_F(Buffers, AllocationFailuresNameTheResource) {
    // An allocator on a device whose every allocation fails.
    struct Failing {
        // Offers a single type that suits every placement, so the choice of a type succeeds and
        // the failure comes from AllocateMemory itself.
        static void VKAPI_CALL props(VkPhysicalDevice, VkPhysicalDeviceMemoryProperties* p) {
            *p = {};
            p->memoryTypeCount = 1;
            p->memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT |
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                     VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                 0};
            p->memoryHeapCount = 1;
            p->memoryHeaps[0] = {1ull << 30, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
        }
        static VkResult VKAPI_CALL allocate(VkDevice, const VkMemoryAllocateInfo*,
                                            const VkAllocationCallbacks*, VkDeviceMemory*) {
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        }
    };
    // FreeMemory and MapMemory are not filled in: no allocation succeeds, so there is nothing to
    // map or free.
    InstanceCommands vki{};
    vki.GetPhysicalDeviceMemoryProperties = Failing::props;
    DeviceCommands vk{};
    vk.AllocateMemory = Failing::allocate;
    auto failing = *GpuAllocator::create(vki, vk, VK_NULL_HANDLE, VK_NULL_HANDLE, {});
    // Puts the failing allocator into the suite's shared context and keeps the real one for the
    // swap back.
    auto real = std::exchange(gfx().allocator, failing);

    auto buffer = gfx().create_buffer(64, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, MemoryPlacement::Upload,
                                      "staging", false);
    auto image = gfx().create_image(4, 4, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_SAMPLED_BIT,
                                    VK_SAMPLE_COUNT_1_BIT, "scene shadow map");
    // Restored before the first ASSERT, because a failing ASSERT leaves the test at once. The
    // fixture's TearDown and the later tests of the suite would otherwise work with the failing
    // allocator.
    gfx().allocator = real;
    ASSERT_FALSE(buffer);
    // The allocator's own error is just the Vulkan result text; the context puts the kind and name
    // of the resource in front.
    EXPECT_EQ(buffer.error().text(),
              "allocating buffer staging: A device memory allocation has failed.");
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().text(),
              "allocating image scene shadow map: A device memory allocation has failed.");
}

// A plain TEST, since aspect_of needs no device. Combined formats must give both aspects, and
// formats with neither depth nor stencil give colour.
TEST(Aspects, FollowTheFormat) {
    const VkImageAspectFlags D = VK_IMAGE_ASPECT_DEPTH_BIT, S = VK_IMAGE_ASPECT_STENCIL_BIT,
                             C = VK_IMAGE_ASPECT_COLOR_BIT;
    struct Case {
        VkFormat format;
        VkImageAspectFlags aspect;
    } cases[] = {{VK_FORMAT_D16_UNORM, D},
                 {VK_FORMAT_X8_D24_UNORM_PACK32, D},
                 {VK_FORMAT_D32_SFLOAT, D},
                 {VK_FORMAT_D16_UNORM_S8_UINT, D | S},
                 {VK_FORMAT_D24_UNORM_S8_UINT, D | S},
                 {VK_FORMAT_D32_SFLOAT_S8_UINT, D | S},
                 {VK_FORMAT_S8_UINT, S},
                 {VK_FORMAT_R8G8B8A8_UNORM, C},
                 {VK_FORMAT_R16G16B16A16_SFLOAT, C}};
    for (const Case& c : cases) EXPECT_EQ(aspect_of(c.format), c.aspect) << c.format;
}

class Images : public GpuTest {};

TEST_F(Images, ExtentsAspectsAndIdempotentDestroy) {
    // Vulkan needs an extent of at least 1, yet the image keeps the requested 0 x 0 as its
    // recorded size. It still has a view and can be moved to its first layout like other images.
    auto empty = gfx().create_image(0, 0, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_SAMPLED_BIT,
                                    VK_SAMPLE_COUNT_1_BIT, "placeholder");
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_EQ(empty->width, 0u);
    EXPECT_EQ(empty->height, 0u);
    EXPECT_NE(empty->view, VK_NULL_HANDLE);
    ASSERT_TRUE(gfx().init_image_layout(*empty));
    gfx().destroy_image(*empty);
    EXPECT_EQ(empty->image, VK_NULL_HANDLE);
    EXPECT_EQ(empty->view, VK_NULL_HANDLE);
    gfx().destroy_image(*empty);

    // Depends on the device offering a depth-stencil format, which ReportsTheDevicesCapabilities
    // checks.
    auto depth = gfx().create_image(
        16, 16, *gfx().depth_stencil_format, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
        static_cast<VkSampleCountFlagBits>(gfx().msaa_samples), "msaa depth");
    ASSERT_TRUE(depth) << depth.error().text();
    EXPECT_EQ(depth->aspect, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT);
    gfx().destroy_image(*depth);

    // D32_SFLOAT has no stencil part, so the aspect must be depth alone; naming stencil in a
    // barrier or view of such an image is invalid.
    auto shadow =
        gfx().create_image(32, 32, VK_FORMAT_D32_SFLOAT,
                           VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                           VK_SAMPLE_COUNT_1_BIT, "scene shadow map");
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->aspect, VK_IMAGE_ASPECT_DEPTH_BIT);
    ASSERT_TRUE(gfx().init_depth_image_layout(*shadow));
    gfx().destroy_image(*shadow);
}

// Copies a colour image (in `layout`) into host memory, tightly packed RGBA8.
std::vector<uint8_t> read_pixels(Gfx& gfx, const Image& image, VkImageLayout layout,
                                 VkPipelineStageFlags stage, VkAccessFlags access) {
    // Widening the width first makes the whole product 64-bit. A 4 x 4 image gives 4 * 4 * 4 = 64
    // bytes.
    VkDeviceSize size = VkDeviceSize(image.width) * image.height * 4;
    auto readback = *gfx.create_buffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                       MemoryPlacement::Readback, "test readback", false);
    EXPECT_TRUE(gfx.submit_one_time([&](VkCommandBuffer cmd) {
        // `layout`, `stage` and `access` must describe the last use of the image, or the copy
        // could read before that write is visible. Afterwards the image is in
        // TRANSFER_SRC_OPTIMAL, whatever layout it came in.
        gfx.transition_image(cmd, image.image, VK_IMAGE_ASPECT_COLOR_BIT, layout,
                             VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, stage, access,
                             VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        // A row length and image height of 0, left by the initialisation, mean tightly packed rows
        // in Vulkan.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {image.width, image.height, 1};
        gfx.vk.CmdCopyImageToBuffer(cmd, image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                    readback.handle, 1, &region);
    }));
    std::vector<uint8_t> pixels(size);
    std::memcpy(pixels.data(), readback.mapped(), size);
    gfx.destroy_buffer(readback);
    return pixels;
}

TEST_F(Images, TexturesUploadCleanly) {
    // Four RGBA texels, so 16 bytes, as a 2 x 2 texture needs. The texels are not read back here:
    // the test covers format, size and aspect, and the fixture catches validation errors from the
    // upload.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40};
    auto texture =
        gfx().create_texture(2, 2, std::as_bytes(std::span(rgba)), false, "white texture");
    ASSERT_TRUE(texture) << texture.error().text();
    EXPECT_EQ(texture->format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(texture->width, 2u);
    EXPECT_EQ(texture->aspect, VK_IMAGE_ASPECT_COLOR_BIT);
    gfx().destroy_image(*texture);

    auto srgb = gfx().create_texture(1, 1, std::as_bytes(std::span(rgba).first(4)), true, "srgb");
    ASSERT_TRUE(srgb);
    EXPECT_EQ(srgb->format, VK_FORMAT_R8G8B8A8_SRGB);
    gfx().destroy_image(*srgb);

    // One byte short of the 2 * 2 * 4 = 16 required. A wrong size is a fatal stop and not an error
    // result.
    std::vector<std::byte> short_data(15);
    EXPECT_EQ(fatal_text([&] { (void)gfx().create_texture(2, 2, short_data, false, "broken"); }),
              "texture data size mismatch");
}

TEST_F(Images, ClearedColourReadsBack) {
    // create_image also makes a view, which Vulkan does not allow on an image with transfer usages
    // alone; the colour attachment usage makes it valid.
    auto target =
        *gfx().create_image(4, 4, VK_FORMAT_R8G8B8A8_UNORM,
                            VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                            VK_SAMPLE_COUNT_1_BIT, "clear target");
    ASSERT_TRUE(gfx().submit_one_time([&](VkCommandBuffer cmd) {
        // UNDEFINED as the old layout lets the driver discard the contents, which is fine because
        // the clear writes every texel.
        gfx().transition_image(cmd, target.image, VK_IMAGE_ASPECT_COLOR_BIT,
                               VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT,
                               VK_ACCESS_TRANSFER_WRITE_BIT);
        VkClearColorValue colour{{0.25f, 0.5f, 0.75f, 1.0f}};
        VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        gfx().vk.CmdClearColorImage(cmd, target.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    &colour, 1, &range);
    }));
    // The arguments repeat the layout, stage and access the clear above left behind.
    std::vector<uint8_t> pixels =
        read_pixels(gfx(), target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
    ASSERT_EQ(pixels.size(), 64u);
    for (size_t p = 0; p < 16; ++p) {
        // An 8-bit UNORM channel stores value * 255: 0.25 gives 63.75, 0.5 gives 127.5 and 0.75
        // gives 191.25. The tolerance of 1 leaves room for rounding; 1.0 is exactly 255.
        EXPECT_NEAR(pixels[p * 4 + 0], 64, 1);
        EXPECT_NEAR(pixels[p * 4 + 1], 128, 1);
        EXPECT_NEAR(pixels[p * 4 + 2], 191, 1);
        EXPECT_EQ(pixels[p * 4 + 3], 255);
    }
    gfx().destroy_image(target);
}

// One text holds several entry points, each selected by a macro that ends in its name. Vertex
// indices 0, 1 and 2 give p = (0,0), (2,0) and (0,2), so the corners (-1,-1), (3,-1) and (-1,3)
// cover the whole target with one triangle. The uv is the same at all three corners, so every
// pixel sees (0.25, 0.75). It leaves at location 2, where the material shader below reads it.
constexpr const char* kDrawProgram = R"(#version 460
layout(push_constant) uniform Push { vec4 color; } push;

#ifdef ZUV_VERTEX_vs_fullscreen
layout(location = 2) out vec2 uv;
void main() {
    vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    uv = vec2(0.25, 0.75);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_push
layout(location = 0) out vec4 color;
void main() { color = push.color; }
#endif
)";

class Drawing : public GpuTest {};

// Draws one full-screen triangle into a cleared 8 x 8 target and returns
// the centre pixel.
std::array<uint8_t, 4> draw_centre(Gfx& gfx, VkShaderModule vertex, VkShaderModule fragment,
                                   const char* fragment_entry, const float (&push)[4]) {
    auto target =
        *gfx.create_image(8, 8, VK_FORMAT_R8G8B8A8_UNORM,
                          VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                          VK_SAMPLE_COUNT_1_BIT, "draw target");
    // 16 bytes hold the one vec4. The range names both stages, and CmdPushConstants must pass the
    // same stage flags for it, hence the reuse of range.stageFlags below.
    VkPushConstantRange range{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16};
    auto lci = vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    lci.pushConstantRangeCount = 1;
    lci.pPushConstantRanges = &range;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    EXPECT_EQ(gfx.vk.CreatePipelineLayout(gfx.device, &lci, nullptr, &layout), VK_SUCCESS);

    PipelineDesc desc;
    desc.vertex_module = vertex;
    desc.vertex_entry = "vs_fullscreen";
    desc.fragment_entry = fragment_entry;
    desc.layout = layout;
    // With dynamic rendering there is no render pass to take the format from, so it has to match
    // the attachment that is drawn to.
    desc.color_format = target.format;
    auto pipeline =
        create_graphics_pipeline(gfx.vk.CreateGraphicsPipelines, gfx.device, desc, fragment);
    EXPECT_TRUE(pipeline) << pipeline.error().text();

    EXPECT_TRUE(gfx.submit_one_time([&](VkCommandBuffer cmd) {
        // The target is new, so there is no earlier write to make available and the source access
        // is 0.
        gfx.transition_image(
            cmd, target.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            0, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        auto attachment =
            vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        attachment.imageView = target.view;
        attachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // Alpha is cleared to 0 while both shaders write 1, so a pixel the triangle missed cannot
        // pass for a drawn one.
        attachment.clearValue.color = {{0, 0, 0, 0}};
        auto rendering = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        rendering.renderArea = {{0, 0}, {8, 8}};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &attachment;
        gfx.vk.CmdBeginRendering(cmd, &rendering);
        // The viewport and scissor match the 8 x 8 target and are recorded here, before the draw
        // that depends on them.
        VkViewport viewport{0, 0, 8, 8, 0, 1};
        VkRect2D scissor{{0, 0}, {8, 8}};
        gfx.vk.CmdSetViewport(cmd, 0, 1, &viewport);
        gfx.vk.CmdSetScissor(cmd, 0, 1, &scissor);
        gfx.vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, *pipeline);
        gfx.vk.CmdPushConstants(cmd, layout, range.stageFlags, 0, 16, push);
        // Three vertices with no vertex buffer bound: the shader works out the positions from
        // gl_VertexIndex.
        gfx.vk.CmdDraw(cmd, 3, 1, 0, 0);
        gfx.vk.CmdEndRendering(cmd);
    }));
    std::vector<uint8_t> pixels = read_pixels(gfx, target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                              VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                              VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    // Row 4, column 4: (4 * 8 + 4) * 4 = byte 144 of 256.
    size_t centre = (4 * 8 + 4) * 4;
    std::array<uint8_t, 4> out{pixels[centre], pixels[centre + 1], pixels[centre + 2],
                               pixels[centre + 3]};
    // Destroying the pipeline, the layout and the target requires that the GPU is done with them,
    // so this comes after the submission and the read-back.
    if (pipeline) gfx.vk.DestroyPipeline(gfx.device, *pipeline, nullptr);
    gfx.vk.DestroyPipelineLayout(gfx.device, layout, nullptr);
    gfx.destroy_image(target);
    return out;
}

// The same module serves both stages, because it contains both entry points and the pipeline picks
// them by name. Channel values of 0 and 1 convert exactly, so the comparison needs no tolerance.
TEST_F(Drawing, CompiledProgramDrawsThePushedColour) {
    auto module = gfx().create_shader_module(kDrawProgram, "zuv builtin");
    ASSERT_TRUE(module) << module.error().text();
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    auto pixel = draw_centre(gfx(), *module, *module, "fs_push", red);
    EXPECT_EQ(pixel, (std::array<uint8_t, 4>{255, 0, 0, 255}));
    gfx().vk.DestroyShaderModule(gfx().device, *module, nullptr);
}

// Joins a vertex stage from one program with a separately compiled fragment stage. They meet at
// location 2 alone: the uv (0.25, 0.75) must come out as red 64 and green 191.
TEST_F(Drawing, MaterialShadersRunOnTheMeshUv) {
    auto vertex = gfx().create_shader_module(kDrawProgram, "zuv builtin");
    ASSERT_TRUE(vertex) << vertex.error().text();
    auto material_words = compile_shader(R"(#version 460
#ifdef ZUV_FRAGMENT_fs_main
layout(location = 2) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = vec4(uv, 0.0, 1.0); }
#endif
)",
                                         "material fixture");
    ASSERT_TRUE(material_words);
    // The compiled words go in as raw bytes, and prepare_material_spirv returns the words that the
    // module is made from.
    auto words = prepare_material_spirv(std::as_bytes(std::span(*material_words)));
    ASSERT_TRUE(words) << words.error().text();
    auto fragment = gfx().create_shader_module_from_words(*words);
    ASSERT_TRUE(fragment);
    // draw_centre always pushes 16 bytes for its layout, although this fragment shader reads none
    // of them.
    const float unused[4] = {};
    auto pixel = draw_centre(gfx(), *vertex, *fragment, "fs_main", unused);
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 191, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
    gfx().vk.DestroyShaderModule(gfx().device, *fragment, nullptr);
    gfx().vk.DestroyShaderModule(gfx().device, *vertex, nullptr);
}

TEST_F(Drawing, BadProgramTextGivesNoModule) {
    auto module = gfx().create_shader_module(
        "#version 460\n#ifdef ZUV_VERTEX_vs\nvoid main() { x; }\n#endif\n", "zuv ui");
    ASSERT_FALSE(module);
    EXPECT_TRUE(module.error().text().starts_with("shader zuv ui: vs: ERROR: glsl:3:"))
        << module.error().text();
}

TEST(Teardown, SharedAllocatorIsLeftAliveButInert) {
    std::vector<std::string> warnings;
    auto gfx = Gfx::create(std::nullopt, "zuv teardown test");
    ASSERT_TRUE(gfx) << gfx.error().text();
    // This second owner keeps the allocator alive after the context that created it is gone.
    std::shared_ptr<GpuAllocator> second = (*gfx)->allocator;
    zuv_base::set_log_sink(
        [&](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
            if (level == zuv_base::LogLevel::Warn && target == "zuv_graphics")
                warnings.emplace_back(text);
        });
    // Destroys the context held inside the result. The sink is installed just around this call, so
    // warnings from creation are not collected.
    gfx->reset();
    zuv_base::reset_log_sink();
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"GPU allocator still shared at shutdown; leaking it"}));
    AllocationDesc desc;
    desc.name = "late";
    desc.requirements = {64, 4, 1};
    // The request is an ordinary one, 64 bytes with memory type 0 allowed. It must still be
    // refused with an error, because the allocator no longer has a device to call.
    EXPECT_FALSE(second->allocate(desc));
}

}  // namespace
}  // namespace zuv_graphics
