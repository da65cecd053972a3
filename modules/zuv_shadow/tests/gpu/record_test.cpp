// Recording shadow volumes on the device: a cube above a ground plane under a
// light straight from above must leave its square shadow in the mask.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "gpu_fixture.hpp"
#include "test_matrices.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_shadow/caster_cache.hpp"
#include "zuv_shadow/volumes.hpp"

namespace {

using namespace zuv_shadow;
using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;
using zuv_shadow::testing::kPi;
using zuv_shadow::testing::look_at;
using zuv_shadow::testing::mul;
using zuv_shadow::testing::perspective;
using zuv_shadow::testing::translation;

// Records shadow volumes for a unit cube over a ground quad, reads the resulting mask back to the
// CPU and compares single pixels, statistics and cached state with worked-out values. The fixture
// creates the shadow state, the geometry and two small pipelines; record_view then records and
// submits one view, and mask_at projects a world point with the same camera to find its pixel.
// Tests steer a recording through the fixture's eye, target, settings and extra_cubes, which have
// to be set before the scene is recorded and left alone until the mask is checked. Frame numbers
// come from the tests themselves, because read-back and caching depend on which frames share a
// slot.
constexpr std::uint64_t kCubeKey = 0x5EED;

// Position, normal, uv: the 8-float layout of the engine's mesh vertices.
void push_vertex(std::vector<float>& out, Vec3 p, Vec3 n) {
    // The uv is written as zero just to fill the layout. The eight floats have to stay in step
    // with the 32-byte stride of the receiver pipeline, the stride of 8 in casters() and the 8
    // given to mesh_from_vertices.
    out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, 0.0f, 0.0f});
}

// A unit cube as 12 counter-clockwise (from outside) triangles of their own
// vertices, as a seamed mesh is.
std::vector<float> cube_vertices() {
    constexpr float h = 0.5f;
    // Corner order decides the normal and the winding. For the first quad q[1] - q[0] is (0, 0,
    // -1) and q[2] - q[0] is (0, 1, -1), whose cross product is (1, 0, 0), pointing out of the +x
    // face. Swapping two corners would turn that face inwards.
    const std::array<std::array<Vec3, 4>, 6> quads{{
        {{{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}}},
        {{{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}},
        {{{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}}},
        {{{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}},
        {{{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}},
        {{{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}}},
    }};
    std::vector<float> out;
    for (const auto& q : quads) {
        const Vec3 n = zuv_base::normalize(zuv_base::cross(q[1] - q[0], q[2] - q[0]));
        // Each quad becomes the triangles 0 1 2 and 0 2 3, so six quads give 36 vertices. SetUp's
        // index list and the cube's draw count in receivers() both rely on that 36.
        for (const int i : {0, 1, 2, 0, 2, 3}) push_vertex(out, q[i], n);
    }
    return out;
}

std::vector<float> ground_vertices() {
    // Half the side of the ground, which thus spans -10 to 10 in x and z at height 0. Its two
    // triangles are the 6 vertices that receivers() draws.
    constexpr float s = 10.0f;
    std::vector<float> out;
    for (const Vec3 p : {Vec3{-s, 0, -s}, Vec3{s, 0, -s}, Vec3{s, 0, s}, Vec3{-s, 0, -s},
                         Vec3{s, 0, s}, Vec3{-s, 0, s}}) {
        push_vertex(out, p, {0, 1, 0});
    }
    return out;
}

// The receivers' depth, and a copy of the mask into a readable image.
constexpr std::string_view kTestShader = R"GLSL(
#extension GL_EXT_samplerless_texture_functions : require
layout(push_constant) uniform Push { mat4 view_proj; vec4 color; } pc;

#ifdef ZUV_VERTEX_vs_receiver
layout(location = 0) in vec3 position;
void main() { gl_Position = pc.view_proj * vec4(position, 1.0); }
#endif

#ifdef ZUV_FRAGMENT_fs_receiver
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(1.0); }
#endif

#ifdef ZUV_VERTEX_vs_copy
void main() {
    int i = gl_VertexIndex;
    vec2 uv = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(uv * 2.0 - 1.0, 0.5, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_copy
layout(set = 0, binding = 0) uniform texture2D shadow_mask;
layout(location = 0) out vec4 out_color;
void main() { out_color = texelFetch(shadow_mask, ivec2(gl_FragCoord.xy), 0); }
#endif
)GLSL";

// A CPU copy of one view's mask, four bytes per pixel, row after row without padding, as the
// buffer copy in copy_mask lays it out.
struct Mask {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // For a width of 96, pixel (10, 2) starts at byte (2 * 96 + 10) * 4 = 808. The coordinates
    // must lie inside the mask, as nothing is checked here. Returning int rather than bytes makes
    // a failed comparison print numbers instead of characters.
    std::array<int, 4> at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

// Fixture owning the shadow state and everything drawn with it. The tests look straight into the
// public members of state after a recording, so changes to its caches, pools or statistics show up
// here even when the mask stays the same.
class ShadowRecordTest : public zuv_graphics::testing::GpuTest {
  protected:
    static constexpr std::uint32_t kWidth = 96;
    static constexpr std::uint32_t kHeight = 64;
    // From here the ground under the cube can be seen past it: the line of sight to the origin
    // crosses height 1, the cube's underside, at z = 1, clear of the cube, which ends at z = 0.5.
    Vec3 eye{0, 6, 6};
    Vec3 target{0, 0, 0};

    void SetUp() override {
        GpuTest::SetUp();
        // An ASSERT that fails in the base class returns from that function alone, so the failure
        // has to be asked for before the device is used.
        if (HasFatalFailure()) return;
        // This local hides the fixture member of the same name. It sets the vertex budget for
        // creation, while record() is later given the member.
        zuv_gamesys::shadow::ShadowSettings settings;
        settings.vertex_budget = 65536;
        auto made = ShadowVolumes::create(gfx(), settings);
        ASSERT_TRUE(made) << made.error().text();
        state = std::move(*made);

        auto upload = [&](const std::vector<float>& floats, const char* name) {
            // The cube's buffer serves twice: receivers() binds it as a vertex buffer, and
            // casters() hands the same handle to the shadow code as the caster's source.
            auto buffer = gfx().upload_buffer(
                VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                std::span<const float>(floats), name);
            EXPECT_TRUE(buffer) << buffer.error().text();
            // ASSERT macros return void and cannot be used in a lambda that returns a value, hence
            // EXPECT and an empty buffer on failure.
            return buffer ? std::move(*buffer) : zuv_graphics::Buffer{};
        };
        const std::vector<float> cube_floats = cube_vertices();
        cube = upload(cube_floats, "test cube");
        ground = upload(ground_vertices(), "test ground");
        // The key under which the geometry is built is the one casters() puts into geometry_key.
        // They have to be the same for a recording to refer to this geometry.
        geometry = ShadowCasterCache::build(
            *state, gfx(), kCubeKey, [&]() -> std::optional<CasterMeshData> {
                std::vector<std::uint32_t> indices(36);
                // The vertices are already expanded triangle by triangle, so the indices simply
                // run from 0 to 35.
                for (std::uint32_t i = 0; i < 36; ++i) indices[i] = i;
                return mesh_from_vertices(cube_floats, 8, indices, 0, std::nullopt);
            });
        // casters() sets closed to true by hand and copies the bounds and counts from this
        // geometry, so all later expectations rest on the cube being recognised as closed although
        // its triangles share no vertices.
        ASSERT_EQ(geometry.closed, CasterClosure::Closed);

        auto module = gfx().create_shader_module(kTestShader, "shadow record test");
        ASSERT_TRUE(module) << module.error().text();
        shader = *module;
        zuv_graphics::PipelineDesc receiver;
        // Stride 32 is eight 4-byte floats. Position at offset 0 is the one attribute vs_receiver
        // reads, so normal and uv are stepped over.
        receiver.vertex_layout =
            zuv_graphics::VertexLayout{32, {{0, VK_FORMAT_R32G32B32_SFLOAT, 0}}};
        // The receivers are drawn by a callback from within record(), into depth of the state's
        // own format, and a pipeline has to match the format of the attachment it renders to.
        receiver.depth_format = state->depth_stencil_format;
        receiver.vertex_module = shader;
        // One source holds both shader pairs. The entry name matches the end of the macro around
        // its block, as in ZUV_VERTEX_vs_receiver, so renaming one means renaming the other.
        receiver.vertex_entry = "vs_receiver";
        receiver.fragment_entry = "fs_receiver";
        // Sharing the state's layout lets receivers() push a VolumePush and lets copy_mask bind
        // the state's own descriptor set. It also means that both pipelines depend on an object
        // belonging to state.
        receiver.layout = state->volume_layout;
        receiver.color_format = VK_FORMAT_R8G8B8A8_UNORM;
        receiver.depth_test = true;
        receiver.depth_write = true;
        auto made_receiver = zuv_graphics::create_graphics_pipeline(gfx(), receiver, shader);
        ASSERT_TRUE(made_receiver) << made_receiver.error().text();
        receiver_pipeline = *made_receiver;

        // The copy pipeline keeps the layout, module and colour format. It drops the vertex layout
        // because vs_copy makes its corners from gl_VertexIndex, and the depth format because
        // copy_mask attaches colour alone.
        zuv_graphics::PipelineDesc copy = receiver;
        copy.vertex_layout.reset();
        copy.depth_format.reset();
        copy.vertex_entry = "vs_copy";
        copy.fragment_entry = "fs_copy";
        copy.depth_test = false;
        copy.depth_write = false;
        auto made_copy = zuv_graphics::create_graphics_pipeline(gfx(), copy, shader);
        ASSERT_TRUE(made_copy) << made_copy.error().text();
        copy_pipeline = *made_copy;
    }

    void TearDown() override {
        // gtest runs TearDown even when SetUp stopped at an ASSERT, so the device, the state and
        // the handles may still have their initial null values at this point.
        if (gfx_) {
            // Work already submitted may still use these objects, so the device has to be idle
            // before the first one is destroyed. All of them go before the base class takes down
            // the device.
            gfx().wait_idle();
            if (state) state->destroy(gfx());
            gfx().destroy_buffer(cube);
            gfx().destroy_buffer(ground);
            zuv_graphics::release_now(gfx(), receiver_pipeline);
            zuv_graphics::release_now(gfx(), copy_pipeline);
            zuv_graphics::release_now(gfx(), shader);
        }
        GpuTest::TearDown();
    }

    Mat4 projection(std::uint32_t width, std::uint32_t height) const {
        // The aspect follows the requested size: 1.5 for the default 96 by 64 view, 1.0 for a 16
        // by 16 one.
        return perspective(60, static_cast<float>(width) / static_cast<float>(height), 0.1f, 100);
    }

    // Builds the view from the current eye and target. mask_at calls it again to rebuild the
    // matrix, so moving the camera between a recording and its checks would make it look up the
    // wrong pixels. The frame number has no influence on the matrices.
    VolumeViewDesc view(std::uint64_t frame, std::uint32_t width = kWidth,
                        std::uint32_t height = kHeight) const {
        VolumeViewDesc v;
        v.projection = projection(width, height);
        v.view = look_at(eye, target);
        v.volume_view.view_proj = v.projection * v.view;
        v.volume_view.camera_position = eye;
        v.volume_view.viewport_width = width;
        v.volume_view.viewport_height = height;
        v.volume_view.perspective = true;
        v.frame_index = frame;
        return v;
    }

    // The sun, straight down.
    std::vector<VolumeLight> sun(LightShadow shadow = {}) const {
        VolumeLight light;
        light.shadow = shadow;
        // The tests expect this entity, {1, 1}, in the channel list. The cube uses {2, 1}, the
        // point light {3, 1}, and the additional cubes start at {10, 1}.
        light.entity = {1, 1};
        light.brightness = 1.0f;
        light.direction = {0, -1, 0};
        light.kind = kKindDirectional;
        light.sun = true;
        return {light};
    }

    // The cube resting 1 above the ground.
    std::vector<VolumeCaster> casters() const {
        VolumeCaster c;
        // The mesh is centred on its origin with half size 0.5, so a centre at 1.5 puts it between
        // heights 1 and 2. receivers() repeats this translation; if they differed, the drawn cube
        // and the one casting the shadow would come apart.
        c.plan.model = translation({0, 1.5f, 0});
        c.plan.entity = {2, 1};
        c.plan.geometry_key = kCubeKey;
        c.plan.content_key = 1;
        // The bounds stay in the mesh's own space, and the model matrix alone carries the
        // placement. That is why the copies below can reuse them unchanged.
        c.plan.bounds_min = geometry.bounds_min;
        c.plan.bounds_max = geometry.bounds_max;
        c.plan.triangles = geometry.triangles;
        c.plan.edges = geometry.edges;
        c.plan.layers = 1;
        c.plan.closed = true;
        c.vertex_buffer = cube.handle;
        // Counted in floats here, while the receiver pipeline gives the same stride as 32 bytes.
        c.vertex_stride = 8;
        std::vector<VolumeCaster> list{c};
        // Copies out of sight, in the same volume set.
        for (std::uint32_t i = 0; i < extra_cubes; ++i) {
            // Each copy gets an entity of its own but keeps the geometry key and vertex buffer.
            // The copies stand in rows of 100, two units apart: copy 205 is at x = 40 + 2 * 5 = 50
            // and z = 2 * 2 = 4. With x at 40 or more, none is near the ground, which ends at 10.
            c.plan.entity = {10 + i, 1};
            c.plan.model = translation({40.0f + 2.0f * static_cast<float>(i % 100), 1.5f,
                                        2.0f * static_cast<float>(i / 100)});
            list.push_back(c);
        }
        return list;
    }

    // The ground and the cube into the pre-pass depth.
    PrepassDrawer receivers() {
        // The callback captures the fixture, not copies of its members, so the pipeline and
        // buffers must still exist when record() invokes it.
        return [this](VkCommandBuffer cmd, const Mat4& view_proj) -> std::uint32_t {
            const zuv_graphics::Recorder rec(gfx(), cmd);
            rec.bind_pipeline(receiver_pipeline);
            for (const auto& [buffer, model, count] :
                 {std::tuple{ground.handle, Mat4{}, 6u},
                  std::tuple{cube.handle, translation({0, 1.5f, 0}), 36u}}) {
                VolumePush push;
                // The shader's push block has a single matrix, so the model is folded in for each
                // draw. The ground uses a default-made Mat4 as its model.
                push.view_proj = view_proj * model;
                rec.push(state->volume_layout,
                         VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, push);
                rec.bind_vertex_buffer(0, buffer);
                rec.draw(count);
            }
            // The number of draws issued, which has to match the list above: it accounts for two
            // of the four draws the cache test finds in the statistics.
            return 2;
        };
    }

    // Records one view in a submission of its own; with `read` the mask is
    // copied out after it.
    Result<std::optional<VolumeShadowOutput>> record_view(const VolumeViewDesc& v,
                                                          const std::vector<VolumeLight>& lights,
                                                          Mask* read = nullptr) {
        // Creates the read-back objects first, because the copy is recorded into the same command
        // buffer as the view and needs them by then. The bytes are taken from mapped memory after
        // the submission returns, and the temporary image and buffer are destroyed before the
        // result is handed back.
        const std::uint32_t width = v.volume_view.viewport_width;
        const std::uint32_t height = v.volume_view.viewport_height;
        zuv_graphics::Image copy;
        zuv_graphics::Buffer pixels;
        if (read != nullptr) {
            auto image = gfx().create_image(
                width, height, VK_FORMAT_R8G8B8A8_UNORM,
                VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                VK_SAMPLE_COUNT_1_BIT, "test mask copy");
            auto buffer = gfx().create_buffer(std::uint64_t{width} * height * 4,
                                              VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                              MemoryPlacement::Readback, "test mask pixels");
            EXPECT_TRUE(image && buffer);
            if (!image || !buffer) return zuv_base::fail("no read-back objects");
            copy = std::move(*image);
            pixels = std::move(*buffer);
        }
        const std::vector<VolumeCaster> list = casters();
        const PrepassDrawer prepass = receivers();
        Result<std::optional<VolumeShadowOutput>> result = std::nullopt;
        auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
            result = state->record(gfx(), cmd, v, lights, list, settings, prepass);
            // With a failed recording or no planned light there is no mask to copy. A caller
            // asking for the mask must therefore check that the result holds a value before it
            // looks at any pixel.
            if (read == nullptr || !result || !*result) return;
            copy_mask(cmd, copy, pixels, width, height);
        });
        EXPECT_TRUE(submitted) << submitted.error().text();
        if (read != nullptr) {
            read->width = width;
            read->height = height;
            const auto* bytes = static_cast<const std::uint8_t*>(pixels.mapped());
            // Copies the pixels out while the buffer is still mapped; a 96 by 64 view is 24576
            // bytes. The vector in Mask then outlives the buffer destroyed below.
            read->rgba.assign(bytes, bytes + std::size_t{width} * height * 4);
            gfx().destroy_image(copy);
            gfx().destroy_buffer(pixels);
        }
        return result;
    }

    // Draws the mask into an image of the test's own, then copies that image to host-visible
    // memory. It reads the mask through state->debug_set, which record() leaves on the view just
    // recorded, so it has to follow that record() call before another view is recorded.
    void copy_mask(VkCommandBuffer cmd, const zuv_graphics::Image& copy,
                   const zuv_graphics::Buffer& pixels, std::uint32_t width, std::uint32_t height) {
        const zuv_graphics::Recorder rec(gfx(), cmd);
        // An old layout of UNDEFINED lets the driver discard the contents. That suits a new image
        // whose pixels are all about to be drawn, and it is also why the load operation below is
        // DONT_CARE.
        rec.image_barrier(
            copy.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        auto color =
            vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        color.imageView = copy.view;
        color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        auto info = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        info.renderArea = {{0, 0}, {width, height}};
        info.layerCount = 1;
        info.colorAttachmentCount = 1;
        info.pColorAttachments = &color;
        rec.begin_rendering(info);
        rec.set_viewport(width, height);
        rec.bind_pipeline(copy_pipeline);
        rec.bind_set(state->volume_layout, 0, state->debug_set);
        // One triangle covers the whole view. Vertex indices 0, 1 and 2 give uv (0, 0), (2, 0) and
        // (0, 2), thus clip positions (-1, -1), (3, -1) and (-1, 3), and the parts beyond the view
        // are clipped.
        rec.draw(3);
        rec.end_rendering();
        // The transfer must wait for the colour writes, and the image has to be in the source
        // layout named in the copy command.
        rec.image_barrier(
            copy.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_ACCESS_TRANSFER_READ_BIT);
        // The zeroed row length and image height mean tightly packed rows, which is what Mask::at
        // assumes.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {width, height, 1};
        rec.copy_image_to_buffer(copy.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, pixels.handle,
                                 std::span(&region, 1));
        // Makes the transfer's writes visible to the CPU. Waiting for the submission to finish
        // does not by itself do that for mapped memory.
        rec.memory_barrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                           VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    }

    // Words of a device-local buffer, copied out.
    std::vector<std::uint32_t> read_words(const zuv_graphics::Buffer& buffer, std::uint64_t offset,
                                          std::uint64_t words) {
        // The offset is in bytes while the length is in 4-byte words. The copy goes through a
        // read-back buffer in a submission of its own, after the recording whose results are
        // wanted.
        auto staging = gfx().create_buffer(words * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                           MemoryPlacement::Readback, "test words");
        EXPECT_TRUE(staging);
        if (!staging) return {};
        auto copied = gfx().submit_one_time([&](VkCommandBuffer cmd) {
            const zuv_graphics::Recorder rec(gfx(), cmd);
            const VkBufferCopy region{offset, 0, words * 4};
            rec.copy_buffer(buffer.handle, staging->handle, std::span(&region, 1));
            rec.memory_barrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                               VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
        });
        EXPECT_TRUE(copied);
        const auto* data = static_cast<const std::uint32_t*>(staging->mapped());
        std::vector<std::uint32_t> out(data, data + words);
        gfx().destroy_buffer(*staging);
        return out;
    }

    // The mask pixel a ground point lands on.
    std::array<int, 4> mask_at(const Mask& mask, Vec3 p) const {
        // Clip coordinates are divided by w and moved from -1..1 to pixels, without a flip in y,
        // since Vulkan's y runs downwards as the mask's rows do. With the default camera the
        // origin is the target, lands at (0, 0) after the division and so reads pixel (48, 32) of
        // a 96 by 64 mask.
        const VolumeViewDesc v = view(0, mask.width, mask.height);
        const Vec4 clip = mul(v.volume_view.view_proj, {p.x, p.y, p.z, 1});
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(mask.width);
        const float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(mask.height);
        // A point outside the view is a mistake in the test's choice of points and is reported
        // here, apart from any wrong mask value.
        EXPECT_TRUE(x >= 0 && y >= 0 && x < static_cast<float>(mask.width) &&
                    y < static_cast<float>(mask.height));
        return mask.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }

    // The cube's shadow from straight above is the square within 0.5 of the origin. The points
    // chosen lie either within 0.25 of the centre or at least one unit outside the square in x or
    // z, so the rounding of edge pixels cannot sway the result. Channels without a light stay at
    // 255.
    void expect_cube_shadow(const Mask& mask) const {
        // Below the cube (and seen past it): in shadow in R only.
        for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{0.25f, 0, 0.25f}, Vec3{-0.25f, 0, -0.1f}}) {
            SCOPED_TRACE(::testing::Message() << "shadowed " << p.x << " " << p.z);
            EXPECT_EQ(mask_at(mask, p), (std::array<int, 4>{0, 255, 255, 255}));
        }
        for (const Vec3 p : {Vec3{2, 0, 0}, Vec3{-2, 0, 1}, Vec3{0, 0, 1.5f}, Vec3{1.5f, 0, -1}}) {
            SCOPED_TRACE(::testing::Message() << "lit " << p.x << " " << p.z);
            EXPECT_EQ(mask_at(mask, p), (std::array<int, 4>{255, 255, 255, 255}));
        }
    }

    std::unique_ptr<ShadowVolumes> state;
    // Handed to each record() call, so a test changes it before recording. It plays no part in
    // creating the state.
    zuv_gamesys::shadow::ShadowSettings settings;
    // Number of additional cubes casters() adds to the visible one; 2999 makes a set of 3000.
    std::uint32_t extra_cubes = 0;
    zuv_graphics::Buffer cube;
    zuv_graphics::Buffer ground;
    CasterGeometry geometry;
    VkShaderModule shader = VK_NULL_HANDLE;
    VkPipeline receiver_pipeline = VK_NULL_HANDLE;
    VkPipeline copy_pipeline = VK_NULL_HANDLE;
};

TEST_F(ShadowRecordTest, CubeShadowFromCountedSetThenFromTheCache) {
    // Frame 1 counts the settled set on the GPU, frame 3 reads its sizes back
    // (same slot) and writes it once into a range of its own, later frames
    // draw it from the cache.
    struct Frame {
        std::uint32_t regenerated;
        std::uint32_t cached;
        std::uint32_t dispatches;
    };
    // Frame 2 still takes the counted path, as the sizes from frame 1 come back when its slot is
    // used again in frame 3. From then on the dispatches fall from two to one to none, so a set
    // wrongly rebuilt each frame fails here even though its mask looks right.
    const std::array<Frame, 5> frames{{{1, 0, 2}, {1, 0, 2}, {1, 0, 1}, {0, 1, 0}, {0, 1, 0}}};
    // f counts from 0 but frames from 1, so a condition such as f >= 2 below means frame 3 and
    // later.
    for (std::uint64_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(::testing::Message() << "frame " << f + 1);
        Mask mask;
        auto out = record_view(view(f + 1), sun(), &mask);
        ASSERT_TRUE(out) << out.error().text();
        ASSERT_TRUE(out->has_value());
        EXPECT_EQ((*out)->channels, (std::vector<ShadowSlot>{{{1, 1}, 0}}));
        EXPECT_EQ((*out)->mask_view, state->view_targets.front().mask.view);
        expect_cube_shadow(mask);

        const VolumeStats& stats = state->stats;
        EXPECT_EQ(stats.lights, 1u);
        EXPECT_EQ(stats.casters, 1u);
        EXPECT_EQ(stats.volumes, 1u);
        EXPECT_EQ(stats.regenerated, frames[f].regenerated);
        EXPECT_EQ(stats.cached, frames[f].cached);
        EXPECT_EQ(stats.dispatches, frames[f].dispatches);
        EXPECT_EQ(stats.draws, 4u);  // two receivers, one volume command, the mask
        EXPECT_EQ(stats.budget, 0u);
        EXPECT_EQ(stats.gpu_memory, state->shadow_gpu_memory());
        // Four silhouette edges, one triangle each towards the light's point
        // at infinity, once the first count has come back.
        EXPECT_EQ(stats.triangles, f >= 2 ? 4u : 0u);
        // The slot's timestamps of two frames ago are read from frame 3 on.
        if (f < 2) {
            EXPECT_EQ(stats.gpu_ms, 0.0f);
        } else if (state->timestamp_pool != VK_NULL_HANDLE) {
            EXPECT_GT(stats.gpu_ms, 0.0f);
        }
    }
    EXPECT_EQ(state->set_cache.size(), 1u);

    // A second view of the same frame is a cache hit too.
    auto again = record_view(view(5), sun());
    ASSERT_TRUE(again && again->has_value());
    // Counted from 0 and tied to the frame number: repeating frame 5 makes this its second view.
    EXPECT_EQ(state->view_in_frame, 1u);
    EXPECT_EQ(state->stats.cached, 1u);
    // The counted sets' commands all came back.
    EXPECT_EQ(state->free_commands.size(), kIndirectCommands - kFirstSetCommand - 2);
}

TEST_F(ShadowRecordTest, ViewWithoutPlannedLightsDrawsNothingButKeepsStatistics) {
    // A stale value put in on purpose. Finding 0 afterwards shows that the statistics are reset
    // even when the view returns without drawing.
    state->stats.lights = 99;
    auto out = record_view(view(1), {});
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_FALSE(out->has_value());
    EXPECT_TRUE(state->view_targets.empty());
    EXPECT_EQ(state->stats.lights, 0u);
    EXPECT_EQ(state->stats.draws, 0u);
    EXPECT_GT(state->stats.gpu_memory, 0u);
    EXPECT_EQ(state->stats.gpu_memory, state->shadow_gpu_memory());
}

TEST_F(ShadowRecordTest, AFifthViewSizeEvictsTheOldestTargets) {
    std::vector<std::uint64_t> ids;
    std::uint64_t frame = 0;
    // Each recording gets a new frame number, so the targets of earlier sizes no longer belong to
    // the frame being recorded and may be evicted. A failed recording gives 0, which matches none
    // of the expected ids, as they start at 1.
    auto record_width = [&](std::uint32_t width) {
        auto out = record_view(view(++frame, width, 16), sun());
        EXPECT_TRUE(out && out->has_value());
        return out && out->has_value() ? (*out)->target_id : 0;
    };
    for (const std::uint32_t width : {16u, 24u, 32u, 40u}) ids.push_back(record_width(width));
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(record_width(24), 2u);  // kept size, same targets

    EXPECT_EQ(record_width(48), 5u);
    ASSERT_EQ(state->view_targets.size(), kMaxViewTargets);
    std::vector<std::uint32_t> widths;
    for (const ViewTargets& t : state->view_targets) widths.push_back(t.width);
    // The order is that of creation. Had the second use of width 24 moved it to the back, the list
    // would read 32, 40, 24, 48.
    EXPECT_EQ(widths, (std::vector<std::uint32_t>{24, 32, 40, 48}));
    // The first size comes back with new targets.
    EXPECT_EQ(record_width(16), 6u);
    // Bringing back 16 pushed out 24, the oldest by creation, although 32 had gone unused for
    // longer.
    EXPECT_EQ(state->view_targets.front().width, 32u);
}

TEST_F(ShadowRecordTest, TargetsOfTheFrameBeingRecordedAreNeverEvicted) {
    // Five sizes in one command buffer: destroying the first size's images
    // would leave the earlier views' commands pointing at nothing.
    const std::vector<VolumeLight> lights = sun();
    const std::vector<VolumeCaster> list = casters();
    const PrepassDrawer prepass = receivers();
    // Calls record() directly, because record_view would put each size into a submission of its
    // own. All five views carry frame number 1, which is what protects their targets.
    auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
        for (const std::uint32_t width : {16u, 24u, 32u, 40u, 48u}) {
            auto out =
                state->record(gfx(), cmd, view(1, width, 16), lights, list, settings, prepass);
            EXPECT_TRUE(out && out->has_value());
        }
    });
    ASSERT_TRUE(submitted) << submitted.error().text();
    EXPECT_EQ(state->view_targets.size(), 5u);

    // A later frame trims them back to four.
    auto out = record_view(view(2, 56, 16), sun());
    ASSERT_TRUE(out && out->has_value());
    std::vector<std::uint32_t> widths;
    for (const ViewTargets& t : state->view_targets) widths.push_back(t.width);
    // The new width makes six targets, and the two oldest, 16 and 24, go at once.
    EXPECT_EQ(widths, (std::vector<std::uint32_t>{32, 40, 48, 56}));
}

TEST_F(ShadowRecordTest, EachPlannedLightShadowsItsOwnChannel) {
    // The sun (ranked first, R) shadows the square below the cube; a point
    // light just above it (G, drawn inside its scissor) a square three times
    // as wide.
    std::vector<VolumeLight> lights = sun();
    VolumeLight point;
    point.entity = {3, 1};
    point.brightness = 1.0f;
    // The light is 1 above the cube's top and 3 above the ground, so the top's half size of 0.5
    // grows to 0.5 * 3 / 1 = 1.5 on the ground. Hence x = 1 is dark for this light yet lit by the
    // sun, and x = 2.5 is lit by both.
    point.position = {0, 3, 0};
    point.range = 4.0f;
    point.kind = kKindPoint;
    lights.push_back(point);
    const auto scissor = light_scissor(view(1).volume_view.view_proj, point, kWidth, kHeight);
    ASSERT_TRUE(scissor);
    // Makes sure the scissor really is smaller than the view; with a full-size one the test would
    // pass without exercising it.
    ASSERT_LT(scissor->width * scissor->height, static_cast<int>(kWidth * kHeight));

    Mask mask;
    auto out = record_view(view(1), lights, &mask);
    ASSERT_TRUE(out && out->has_value());
    EXPECT_EQ((*out)->channels, (std::vector<ShadowSlot>{{{1, 1}, 0}, {{3, 1}, 1}}));
    EXPECT_EQ(mask_at(mask, {0, 0, 0}), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(mask_at(mask, {1.0f, 0, 0}), (std::array<int, 4>{255, 0, 255, 255}));
    EXPECT_EQ(mask_at(mask, {-1.0f, 0, 0.8f}), (std::array<int, 4>{255, 0, 255, 255}));
    EXPECT_EQ(mask_at(mask, {2.5f, 0, 0}), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(state->stats.lights, 2u);
    EXPECT_EQ(state->stats.volumes, 2u);
}

TEST_F(ShadowRecordTest, CameraInsideTheVolumeCountsWithCaps) {
    // Below the cube the camera sits in its shadow: only counting behind the
    // receivers (with the volume closed by caps) sees the ground as shadowed.
    eye = {0, 0.8f, 0};
    target = {0, 0, -0.6f};
    VolumeStats unused;
    const PlanCaster cube_plan = casters()[0].plan;
    // Runs the planning step on its own to confirm that this camera leads to a job with caps.
    // Without that check the mask could come out right by the other way of counting and the test
    // would prove nothing. Its statistics are thrown away.
    const ShadowPlan planned =
        plan(view(1).volume_view, sun(), std::span(&cube_plan, 1), {}, MotionTable{}, 1, unused);
    ASSERT_EQ(planned.lights.size(), 1u);
    ASSERT_EQ(planned.lights[0].samples[0].cached.jobs.size(), 1u);
    ASSERT_TRUE(planned.lights[0].samples[0].cached.jobs[0].caps);

    Mask mask;
    auto out = record_view(view(1), sun(), &mask);
    ASSERT_TRUE(out && out->has_value());
    // Only red is compared, as the sun is the one light. The first two points lie within 0.5 of
    // the centre, the next two beyond it.
    EXPECT_EQ(mask_at(mask, {0, 0, -0.3f})[0], 0);
    EXPECT_EQ(mask_at(mask, {0.2f, 0, -0.25f})[0], 0);
    EXPECT_EQ(mask_at(mask, {0, 0, -1.2f})[0], 255);
    EXPECT_EQ(mask_at(mask, {0.8f, 0, -0.8f})[0], 255);
}

TEST_F(ShadowRecordTest, SoftSamplesEachTakeTheirShare) {
    // Four samples tilted up to 10 degrees: the umbra loses all four weights,
    // the penumbra some of them, each sample counting in a stencil of its own.
    LightShadow shadow;
    shadow.soft.enabled = true;
    shadow.soft.light_size = 20.0f;
    shadow.soft.samples = 4;
    Mask mask;
    auto out = record_view(view(1), sun(shadow), &mask);
    ASSERT_TRUE(out && out->has_value());
    // At 10 degrees the cube's top, at height 2, shifts its shadow by at most 2 * tan(10) = 0.35.
    // That is less than the half size of 0.5, so the origin is dark for all four samples, while x
    // = 2 is far beyond the widest reach of 0.85.
    EXPECT_EQ(mask_at(mask, {0, 0, 0})[0], 0);
    EXPECT_EQ(mask_at(mask, {2, 0, 0})[0], 255);
    std::vector<bool> seen(256, false);
    for (std::size_t i = 0; i < mask.rgba.size(); i += 4) seen[mask.rgba[i]] = true;
    int partial = 0;
    // Skips 0 and 255, the fully dark and fully lit values. In 8 bits the quarters are about 64,
    // 128 and 191, and a difference of 1 is allowed for rounding.
    for (int v = 1; v < 255; ++v) {
        if (!seen[v]) continue;
        ++partial;
        // Only multiples of a quarter: 1 - k x 0.25.
        EXPECT_TRUE(std::abs(v - 64) <= 1 || std::abs(v - 128) <= 1 || std::abs(v - 191) <= 1) << v;
    }
    // Without at least one value in between, the loop above would have checked nothing, as would
    // happen if all samples had the same direction.
    EXPECT_GT(partial, 0);
    EXPECT_EQ(state->stats.volumes, 4u);
}

TEST_F(ShadowRecordTest, DebugViewsLeaveTheirStateForTheScenePass) {
    using zuv_gamesys::ShadowDebug;
    struct Case {
        ShadowDebug debug;
        std::size_t volume_draws;
        float alpha;
        std::size_t stencil_channels;
        std::uint32_t first_line;  // CPU lines append after the frame's earlier views
        std::uint32_t lines;
        bool gpu;
    };
    // The order matters, because all cases record frame 1 and the CPU lines pile up within a
    // frame: Bounds writes 24 vertices, two for each of a box's 12 edges, so Influence starts at
    // 24. Silhouettes comes last because its GPU commands are read after the loop.
    const std::vector<Case> cases{
        {ShadowDebug::Off, 0, 0, 0, 0, 0, false},
        {ShadowDebug::Volumes, 1, 0.18f, 0, 0, 0, false},
        {ShadowDebug::Wireframe, 1, 0.9f, 0, 0, 0, false},
        {ShadowDebug::Stencil, 0, 0, 1, 0, 0, false},
        {ShadowDebug::Bounds, 0, 0, 0, 0, 24, false},
        {ShadowDebug::Influence, 0, 0, 0, 24, 10, false},
        {ShadowDebug::Silhouettes, 0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "debug view " << static_cast<int>(c.debug));
        LightShadow shadow;
        shadow.debug = c.debug;
        auto out = record_view(view(1), sun(shadow));
        ASSERT_TRUE(out && out->has_value());
        EXPECT_EQ(state->debug_set, state->view_targets.front().mask_set);
        ASSERT_EQ(state->debug_volume_draws.size(), c.volume_draws);
        if (c.volume_draws > 0) {
            EXPECT_EQ(state->debug_volume_draws[0].color.w, c.alpha);
            EXPECT_EQ(state->debug_volume_draws[0].wireframe, c.debug == ShadowDebug::Wireframe);
        }
        EXPECT_EQ(state->debug_stencil_channels.size(), c.stencil_channels);
        EXPECT_EQ(state->cpu_debug_lines.has_value(), c.lines > 0);
        if (state->cpu_debug_lines) {
            EXPECT_EQ(state->cpu_debug_lines->first_vertex, c.first_line);
            EXPECT_EQ(state->cpu_debug_lines->vertex_count, c.lines);
        }
        // The GPU lines are drawn by indirect commands of four words each: vertex count, instance
        // count, first vertex and first instance. In the check after the loop, four edges with two
        // ends each give the 8 in the first word.
        EXPECT_EQ(state->gpu_debug, c.gpu);
        EXPECT_EQ(state->has_debug(), c.debug != ShadowDebug::Off);
    }
    // The silhouette view left the cube's four top edges in the line list
    // and an empty triangle list after it.
    EXPECT_EQ(read_words(state->indirect, 0, 8),
              (std::vector<std::uint32_t>{8, 1, 0, 0, 0, 1, kGpuDebugVertices, 0}));
}

TEST_F(ShadowRecordTest, ASetTooLargeForTheArenaDrawsNothingAndCountsInTheBudget) {
    // 3000 cubes of 12 volume vertices each overflow the 32768-vertex arena
    // of the smallest pool: the set gets nothing (never a partial volume),
    // and the read-back two frames later reports it.
    extra_cubes = 2999;
    // Raised so that all 3000 casters are admitted and the vertex arena is the limit that is hit.
    settings.caster_budget = 4096;
    for (const std::uint64_t frame : {1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        Mask mask;
        auto out = record_view(view(frame), sun(), &mask);
        ASSERT_TRUE(out && out->has_value());
        EXPECT_EQ(mask_at(mask, {0, 0, 0})[0], 255);
        EXPECT_EQ(state->stats.casters, 3000u);
        // Counts the set as one, not its 3000 casters, and appears in frame 3 because that is when
        // the slot of frame 1 is read back.
        EXPECT_EQ(state->stats.budget, frame == 3 ? 1u : 0u);
        EXPECT_EQ(state->stats.triangles, 0u);
    }
    // Its exact size came back but finds no room in the managed half either.
    ASSERT_EQ(state->set_sizes.size(), 1u);
    // 3000 cubes with four silhouette edges, one triangle per edge and three vertices per triangle
    // make 36000.
    EXPECT_EQ(state->set_sizes.begin()->second.count_a, 36000u);
    EXPECT_TRUE(state->set_cache.empty());
}

TEST_F(ShadowRecordTest, AnOverflowIsCountedOnceWhenAnEarlierViewCopiedNoTable) {
    // Frames 1, 3 and 5 share a slot. In frame 3 the first view plans no
    // light (no table copy) and the second overflows: the read-back in frame
    // 5 must not also count the stale copy frame 1's first view left.
    extra_cubes = 2999;
    settings.caster_budget = 4096;
    ASSERT_TRUE(record_view(view(1), sun()));
    // The empty light list makes this the view that copies no table, and the next line records the
    // second view of the same frame.
    ASSERT_TRUE(record_view(view(3), {}));
    ASSERT_TRUE(record_view(view(3), sun()));
    auto out = record_view(view(5), sun());
    ASSERT_TRUE(out && out->has_value());
    // A value of 2 would mean that the table left over from frame 1 had been counted beside the
    // one from frame 3.
    EXPECT_EQ(state->stats.budget, 1u);
}

}  // namespace
